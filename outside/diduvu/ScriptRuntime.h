// diDuvu, the updater's script runtime, reduced to what the updater asks of it: a check that the
// script library is there, three named script operations (make a folder, delete a path, start a
// program), and a pause. Texts are UTF-8.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace diduvu {

using ScriptArgs = std::vector<std::string>;

// The first line every script library file starts with.
inline constexpr char kScriptLibraryMagic[] = "diDuvu script library";

// True when the file exists and is a script library of ours.
bool LoadScriptLibrary(const std::string& path);

// Runs a named script operation; false for an unknown name or a wrong number of arguments, or
// when the operation failed (callers that follow the original ignore the answer).
//   "create_dir" (folder)                 creates the folder and the missing folders above it
//   "del_path"   (path)                   deletes the file or folder with everything in it
//   "exec"       (program, arg1, arg2 ...) starts the program with that argument list and does
//                                         not wait; the program is an absolute path
bool CallScript(const std::string& name, const ScriptArgs& args);

// Sees every CallScript first (tests record the calls); answering true swallows the call.
// Returns the previous hook.
using ScriptHook = std::function<bool(const std::string& name, const ScriptArgs& args)>;
ScriptHook SetScriptHook(ScriptHook hook);

// Pauses the calling thread.
void Sleep(int milliseconds);

}  // namespace diduvu
