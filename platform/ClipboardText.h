// The desktop clipboard as text. CF_TEXT callers convert through the ANSI code page themselves.
#pragma once

#include "platform/CString.h"

namespace platform {
bool SetClipboardText(const CString& text);
// False when the clipboard holds no text.
bool GetClipboardText(CString* text);
bool ClipboardHasText();
}  // namespace platform
