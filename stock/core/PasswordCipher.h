// Saved passwords of User.ini: DES with the password key, as upper-case hex text.
#pragma once

#include <string>

#include "platform/CString.h"

// Empty password gives empty text; also empty (with a log line) when DES is unavailable.
CString EncryptPassword(const CString& password);
// Empty for an empty, odd-length, non-hex or partial-block text (a damaged entry), with a log line.
CString DecryptPassword(const CString& hexText);
// The bytes of a hex text; empty when its length is odd.
std::string HexToString(const CString& hex);
