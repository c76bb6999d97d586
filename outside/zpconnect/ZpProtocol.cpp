/*
 * Log lines go through one atomic function pointer, so the sink can be swapped while other threads
 * log.
 */
#include "outside/zpconnect/ZpProtocol.h"

#include <atomic>
#include <cstdio>

namespace zpconnect {
namespace {

void StderrSink(int level, const char* text) { std::fprintf(stderr, "[zpconnect %d] %s\n", level, text); }

std::atomic<LogSink> g_sink{&StderrSink};

}  // namespace

// Null restores stderr, so Log can call the pointer unchecked.
void SetLogSink(LogSink sink) { g_sink.store(sink ? sink : &StderrSink); }
void Log(int level, const std::string& text) { g_sink.load()(level, text.c_str()); }

}  // namespace zpconnect
