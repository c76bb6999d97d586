// The toolkit's own texts (the buttons and labels of the standard file, print and colour dialogs)
// in the program's language, where the system has the toolkit's translation for it.
#pragma once

#include "platform/CString.h"

namespace platform {

// locale: "zh_CN", "zh_TW", "vi", "en"... The translation of the language before is dropped; true
// when one was found and is in use (English, and a language the system has none for, keep the
// toolkit's English).
bool SetToolkitLanguage(const char* locale);
// A text of the toolkit as its dialogs show it now (context and source as the toolkit names them).
CString ToolkitText(const char* context, const char* source);

}  // namespace platform
