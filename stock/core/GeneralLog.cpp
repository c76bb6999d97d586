/*
 * Sets up easylogging++ from a configuration file and writes the program's general log lines
 * through it. Relative file names in the configuration are rewritten before it is applied to the
 * loggers. The write overloads for narrow text convert it and pass it on to the CString one, so
 * masking happens in a single place.
 */
#include "core/GeneralLog.h"

#include <easylogging++.h>

#include <filesystem>

#include "core/TraceLog.h"
#include "platform/AppDir.h"

// Defines the library's global storage, so it must stand in exactly one source file of the
// program.
INITIALIZE_EASYLOGGINGPP

namespace {

bool IsRelative(const std::string& p) { return !p.empty() && p.front() != '/'; }

}  // namespace

bool ConfigureGeneralLog(const CString& confPath) {
    el::Loggers::addFlag(el::LoggingFlag::StrictLogFileSizeCheck);
    el::Loggers::addFlag(el::LoggingFlag::ColoredTerminalOutput);
    const std::string path = CStringA(platform::NativePath(confPath)).GetString();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        WriteLog(LOG_LEVEL_WARNING, u"general log configuration missing: %s", confPath.GetString());
        return false;
    }
    el::Configurations conf;
    if (!conf.parseFromFile(path)) {
        WriteLog(LOG_LEVEL_WARNING, u"general log configuration unreadable: %s", confPath.GetString());
        return false;
    }
    // The configuration names its files relative to the program folder, not to wherever the
    // program was started from.
    const std::string appDir = CStringA(GetAppDir()).GetString();
    for (el::Level level : {el::Level::Global, el::Level::Trace, el::Level::Debug, el::Level::Fatal,
                            el::Level::Error, el::Level::Warning, el::Level::Verbose, el::Level::Info}) {
        el::Configuration* c = conf.get(level, el::ConfigurationType::Filename);
        // An entry the configuration does not set comes back null, and an absolute path stays as
        // it is; "logs/a.log" gets the program folder in front.
        if (c && IsRelative(c->value())) conf.set(level, el::ConfigurationType::Filename, appDir + c->value());
    }
    // With true, loggers that already exist are reconfigured too, not just those created later.
    el::Loggers::setDefaultConfigurations(conf, true);
    return true;
}

void GeneralLogWrite(const char* file, int line, const char* func, const char* text) {
    GeneralLogWrite(file, line, func, CString(text));
}

void GeneralLogWrite(const char* file, int line, const char* func, const std::string& text) {
    GeneralLogWrite(file, line, func, CString(text));
}

void GeneralLogWrite(const char* file, int line, const char* func, const CString& text) {
    const CStringA masked(MaskSecretsForLog(text));
    // The temporary writer puts out the line when it is destroyed at the end of this statement.
    el::base::Writer(el::Level::Trace, file, static_cast<el::base::type::LineNumber>(line), func)
            .construct(1, el::base::consts::kDefaultLoggerId)
        << masked.GetString();
}

void FlushGeneralLog() { el::Loggers::flushAll(); }
