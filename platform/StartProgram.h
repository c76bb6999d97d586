// Starting another program (the updater, a restart of this one). The arguments go as a list,
// never as one command line, so no value (a version, a URL from a reply) can add a command or
// change the program run. The program must be given by absolute path to an executable file.
#pragma once

#include <vector>

#include "platform/CString.h"

namespace platform {

// Starts the program detached; returns its process id, or 0 (logged) when it could not start.
long long StartProgram(const CString& program, const std::vector<CString>& arguments,
                       const CString& workingDir = CString());

}  // namespace platform
