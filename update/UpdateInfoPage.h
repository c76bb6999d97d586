// The release-notes page "updateInfo.html" the update window shows: the new version and its
// comment, UTF-8 without a byte-order mark.
#pragma once

#include <string>

#include "platform/CString.h"

std::string WideToUtf8(const CString& text);
// The page text for this version and comment.
CString BuildUpdateInfoPage(const CString& version, const CString& comment);
// Writes the page (replacing a file of that name); nothing is reported when it cannot be written.
void WriteUpdateInfoPage(const CString& path, const CString& version, const CString& comment);
