// The general log: easylogging++ configured from config/log.conf of the program folder. Its lines
// carry file, line and function and begin with an area tag ("[app] ", "[main] ", "[login] ",
// "[realdemo] "). Secrets are masked before a line is written, as in the trace log.
#pragma once

#include <string>

#include "platform/CString.h"

// Adds the strict file-size check and coloured terminal output, loads the configuration file and
// applies it to every logger. Relative file names in it are taken from the program folder. A
// missing or unreadable file keeps the built-in defaults (terminal only) and returns false.
bool ConfigureGeneralLog(const CString& confPath);

// One line at the default logger's trace level.
void GeneralLogWrite(const char* file, int line, const char* func, const char* text);
void GeneralLogWrite(const char* file, int line, const char* func, const std::string& text);
void GeneralLogWrite(const char* file, int line, const char* func, const CString& text);

// Writes out what the loggers still hold (before the process ends abnormally or normally).
void FlushGeneralLog();

#define GENERAL_LOG(text) GeneralLogWrite(__FILE__, __LINE__, __func__, (text))
