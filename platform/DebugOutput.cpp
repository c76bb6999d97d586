#include "platform/DebugOutput.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/CString.h"
#include "platform/DisplayLoss.h"

namespace {

std::atomic<platform::DebugOutputSink> g_sink{nullptr};
QtMessageHandler g_toolkitDefault = nullptr;

// One line at a time, without its line end; blank lines say nothing.
void ToSink(platform::DebugOutputSink sink, std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
        if (!line.empty()) sink(std::string(line).c_str());
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

void ToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // A broken display connection ends the program here, before the toolkit's own exit().
    platform::detail::NoteToolkitMessage();
    const platform::DebugOutputSink sink = g_sink.load();
    // A fatal message ends the process: it stays where a person who saw the program end looks.
    if (type == QtFatalMsg || !sink) {
        if (g_toolkitDefault) g_toolkitDefault(type, context, message);
        return;
    }
    const char* kind = type == QtDebugMsg ? "debug" : type == QtInfoMsg ? "info" : type == QtWarningMsg ? "warning" : "error";
    std::string line = std::string("toolkit ") + kind;
    if (context.category && std::string_view(context.category) != "default") line += std::string(" (") + context.category + ")";
    line += ":";
    // A message of several lines (the web engine's settings) stays one line of the log.
    bool first = true;
    for (const QString& part : message.split(u'\n')) {
        const QString text = part.trimmed();
        if (text.isEmpty()) continue;
        line += (first ? " " : "; ") + text.toStdString();
        first = false;
    }
    sink(line.c_str());
}

}  // namespace

void OutputDebugStringW(LPCWSTR text) {
    if (text) OutputDebugStringA(CStringA(CString(text)).GetString());
}

void OutputDebugStringA(const char* text) {
    if (!text) return;
    if (const platform::DebugOutputSink sink = g_sink.load()) {
        ToSink(sink, text);
        return;
    }
    std::fputs(text, stderr);
    std::fflush(stderr);
}

namespace platform {

void SetDebugOutputSink(DebugOutputSink sink) {
    g_sink.store(sink);
    detail::InstallToolkitMessageHandler();
}

namespace detail {

void InstallToolkitMessageHandler() {
    // Installed once: with no sink it hands every message to the toolkit's own handler.
    static const bool installed = [] {
        g_toolkitDefault = qInstallMessageHandler(&ToolkitMessage);
        return true;
    }();
    (void)installed;
}

}  // namespace detail

}  // namespace platform
