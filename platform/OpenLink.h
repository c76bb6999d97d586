// Opening a web address in the desktop's browser. Only http and https addresses are opened:
// a link that comes from configuration or a reply can never start a local program or file.
#pragma once

#include <functional>

#include "platform/CString.h"

namespace platform {

// True when the address was handed to the browser.
bool OpenWebLink(const CString& url);
// Tests see the addresses instead of a browser opening; nullptr restores the browser.
void SetOpenWebLinkHook(std::function<void(const CString&)> hook);

// Whether the path names one of the program's own documents: an existing regular file inside
// the program folder that is not a program.
bool IsProgramDocument(const CString& path);
// Opens one of the program's own documents (a user guide) with the desktop's application for its
// kind: only a program document; true when it was handed over (false too when the desktop has no
// application for it).
bool OpenProgramDocument(const CString& path);
// Tests see the documents' paths instead; nullptr restores the desktop.
void SetOpenProgramDocumentHook(std::function<void(const CString&)> hook);
// Tests stand in for the desktop: the hook answers whether it opened the document.
void SetDesktopDocumentHook(std::function<bool(const CString&)> hook);

}  // namespace platform
