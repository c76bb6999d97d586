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

}  // namespace platform
