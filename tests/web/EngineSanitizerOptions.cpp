// Programs that start the web engine: the engine frees some of its own objects with a sized
// delete of another size when a page goes, and keeps its profile until the process ends (both
// inside libQt6WebEngineCore, not in this program).
//
// On a display the engine draws through Mesa's software GL driver (dri/swrast_dri.so), which
// keeps a few allocations of its own to the end and is unloaded when the X connection closes, so
// the leak report could only say "unknown module". The driver stays loaded to the end here, so
// its allocations are still reachable from its globals, and named (and suppressed) if not.
#include <dlfcn.h>
#include <link.h>

#include <cstring>

extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libQt6WebEngineCore\nleak:swrast_dri.so\n"; }

namespace {

int PinDriver(dl_phdr_info* info, size_t, void*) {
    const char* name = info->dlpi_name;
    if (name && std::strstr(name, "/dri/") && std::strstr(name, "_dri.so")) dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

// Runs as the application object goes, before its window system connection closes.
void PinGraphicsDrivers() { dl_iterate_phdr(&PinDriver, nullptr); }

// Qt's post routines (qAddPostRoutine), looked up at run time: not every program with this file
// links Qt itself (the toolkit comes with the program's own libraries).
bool PinOnExit() {
    using AddPostRoutine = void (*)(void (*)());
    auto add = reinterpret_cast<AddPostRoutine>(dlsym(RTLD_DEFAULT, "_Z15qAddPostRoutinePFvvE"));
    if (add) add(&PinGraphicsDrivers);
    return add != nullptr;
}

[[maybe_unused]] const bool g_pinOnExit = PinOnExit();

}  // namespace
