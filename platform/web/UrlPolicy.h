// Which addresses the program's browser may load. Remote pages come over http or https; the
// blank page is always allowed; local files only from the program's own page folders. Every
// other scheme (javascript:, data:, file: elsewhere ...) is refused.
#pragma once

#include <vector>

#include "platform/CString.h"

namespace platform::web {

enum class UrlClass {
    Remote,  // http or https
    Blank,   // about:blank
    Local,   // a file inside one of the allowed folders
    Refused,
};

// roots: absolute folders (with or without a trailing '/'). A file address is resolved ("..",
// "." and repeated slashes) before it is compared, so it cannot climb out of its folder.
UrlClass ClassifyUrl(const CString& url, const std::vector<CString>& roots);

// A plain path or a file:// address as a file:// address; other addresses unchanged.
CString ToUrl(const CString& address);

// The folders local pages come from: <program>/htmlpage and <program>/webdlg.
std::vector<CString> ProgramPageRoots();

}  // namespace platform::web
