// Writing a user's file whole: the bytes go to a temporary file beside it, which is then moved over
// it in one step, so the file is either the new one or as it was. A write that fails leaves no
// temporary file behind and is reported once (platform/DamagedFiles.h) with the system's reason.
#pragma once

#include <string_view>

#include "platform/CString.h"

namespace platform {

struct ReplaceOptions {
    CString temp;             // the temporary file's name; "<path>.tmp" when empty
    bool makeFolder = false;  // make the file's folder first (its failure is the write's)
};

// True when `path` is a regular file that holds exactly `bytes`.
bool FileHolds(const CString& path, std::string_view bytes);

// True when `path` now holds `bytes`. A file that holds them already is left alone (nothing is
// written, so a user who may not write it is not told of a write nothing needed). The file keeps
// its permission bits. On failure `error` gets the system's error number.
bool ReplaceFileWhole(const CString& path, std::string_view bytes, const ReplaceOptions& options = {}, int* error = nullptr);

// Removes what writes that were cut off (the program ended during one) left in `folder` and the
// folders below it: the temporary files of ReplaceFileWhole ("*.tmp") and "<name>备份". Each
// folder is cleared once in a process; the number of files removed.
int ClearInterruptedWrites(const CString& folder);

}  // namespace platform
