// Vietnamese descriptions of the built-in indicators. The formula file keeps three language slots
// (simplified and traditional Chinese, English), and a Vietnamese interface shows the English
// one; for the indicators the program ships, whose English description is known, the Vietnamese
// is shown instead. A description the user has changed is not in the table and stays as written.
#pragma once

#include "platform/CString.h"

// The Vietnamese text of a built-in indicator's English description, or an empty string.
CString VietnameseFormularText(const CString& english);
