// Texts of the gateway's result codes, and prices compared at a product's precision.
#pragma once

#include "platform/CString.h"

// The code's text in the current interface language followed by "(code)"; a refusal whose code has
// no text of its own reads as a plain refusal, and 0 (no refusal) gives only "(0)".
CString GetRetCodeText(int code);
// The code's English text followed by "(code)"; `english` receives the bare English text.
CString GetRetCodeTextEn(int code, CString& english);
// Text id of a result code, 0 when it has none.
unsigned RetCodeTextId(int code);
// True when a lies strictly within e of b, e being one unit of the decimal after the last one
// the product shows (10^-(digits+1)); negative digits count tens (10^(|digits|-1)).
bool IsPriceEqual(int digits, double a, double b);
