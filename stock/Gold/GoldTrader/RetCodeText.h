// Texts of the gateway's result codes.
#pragma once

#include "platform/CString.h"

// The code's text in the current interface language followed by "(code)"; codes without a text
// give only "(code)".
CString GetRetCodeText(int code);
// Text id of a result code, 0 when it has none.
unsigned RetCodeTextId(int code);
