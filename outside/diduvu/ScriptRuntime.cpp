/*
 * Runs the updater's named operations, offering each call to an optional hook before the built-in
 * ones. Failures come back as false: the file operations use error codes instead of exceptions.
 */
#include "outside/diduvu/ScriptRuntime.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/StartProgram.h"
#include "platform/Utf.h"

namespace diduvu {

namespace fs = std::filesystem;

namespace {

std::mutex g_hookMutex;
ScriptHook g_hook;

CString ToCString(const std::string& s) { return CString(platform::Utf8ToUtf16(s).c_str()); }

}  // namespace

bool LoadScriptLibrary(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string first;
    std::getline(in, first);
    // A prefix test, so a carriage return or more text after the magic on the first line does no
    // harm; an empty file fails.
    return first.rfind(kScriptLibraryMagic, 0) == 0;
}

ScriptHook SetScriptHook(ScriptHook hook) {
    std::lock_guard lock(g_hookMutex);
    std::swap(hook, g_hook);
    return hook;
}

bool CallScript(const std::string& name, const ScriptArgs& args) {
    ScriptHook hook;
    {
        // The hook is copied under the lock and called outside it, so it may itself call
        // CallScript or SetScriptHook without a deadlock.
        std::lock_guard lock(g_hookMutex);
        hook = g_hook;
    }
    if (hook && hook(name, args)) return true;
    std::error_code ec;
    if (name == "create_dir") {
        if (args.size() != 1 || args[0].empty()) return false;
        fs::create_directories(fs::path(args[0]), ec);
        // create_directories answers false for a folder that is there already, so success is
        // judged by the error code and the folder's presence.
        return !ec && fs::is_directory(fs::path(args[0]), ec);
    }
    if (name == "del_path") {
        if (args.size() != 1 || args[0].empty()) return false;
        // remove_all deletes symbolic links themselves, never what they point at.
        fs::remove_all(fs::path(args[0]), ec);
        // A path that does not exist is no error and counts as deleted.
        return !ec;
    }
    if (name == "exec") {
        if (args.empty() || args[0].empty()) return false;
        std::vector<CString> list;
        for (std::size_t i = 1; i < args.size(); ++i) list.push_back(ToCString(args[i]));
        return platform::StartProgram(ToCString(args[0]), list) != 0;
    }
    return false;
}

void Sleep(int milliseconds) {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace diduvu
