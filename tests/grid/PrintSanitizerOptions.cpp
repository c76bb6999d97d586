// The printing tests load Qt's print support and image format plugins after start-up, and their
// libraries come with thread-local storage of their own. With this toolchain's leak checker
// (clang 14's runtime on glibc 2.36) the record it keeps of such storage can end up naming no
// memory, and its tracer then crashes at exit instead of checking for leaks; without tracking
// that storage the check runs as usual.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
