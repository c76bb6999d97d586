// Programs that start the web engine: the engine frees some of its own objects with a sized
// delete of another size when a page goes, and keeps its profile until the process ends (both
// inside libQt6WebEngineCore, not in this program).
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libQt6WebEngineCore\n"; }
