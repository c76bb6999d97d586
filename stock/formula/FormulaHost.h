// What the formula engine needs from its neighbours (language texts, interface language, the
// period table of the settings, program folder and user, prompts, trace log), as one small
// interface. The program installs its own; tests and tools use the one without a user.
#pragma once

#include <array>
#include <cstdint>

#include "platform/CString.h"

// Answers of the import clash question.
enum class FormulaClashAnswer { Overwrite, OverwriteAll, Skip, SkipAll };

class IFormulaHost {
public:
    virtual ~IFormulaHost() = default;
    // Text of a language-library id in the current interface language.
    virtual CString LoadText(int id);
    // Text of a language-library id in the given language (GetLangType's numbering).
    virtual CString LoadTextIn(int id, int lang);
    // 0 simplified Chinese, 1 traditional Chinese, 2 English, 3 Vietnamese.
    virtual int GetLangType();
    // The 16 period codes of the settings' period slots (per-period parameters).
    virtual std::array<int, 16> GetPeriodSlots();
    // Program folder with a trailing "/".
    virtual CString GetAppDir();
    virtual CString GetUserName() = 0;
    virtual bool AskYesNo(const CString& text) = 0;
    virtual void ShowMessage(const CString& text) = 0;
    virtual FormulaClashAnswer AskImportClash(const CString& name) = 0;
    // Trace log line (level as the trace logger's).
    virtual void WriteLog(int level, const CString& text);
};

// The engine without a user (tests, tools, before the program installs its host): no user
// library, nothing shown, every question answered No or Skip.
class CNoUserFormulaHost : public IFormulaHost {
public:
    CString GetUserName() override { return CString(); }
    bool AskYesNo(const CString&) override { return false; }
    void ShowMessage(const CString&) override {}
    FormulaClashAnswer AskImportClash(const CString&) override { return FormulaClashAnswer::SkipAll; }
};

// The process-wide host; never null. SetFormulaHost(nullptr) puts the one without a user back.
IFormulaHost& FormulaHost();
void SetFormulaHost(IFormulaHost* host);

// Formula time-zone offset in hours; applied only within -15..15.
int GetFormulaTimeZone();
void SetFormulaTimeZone(int hours);

// Calendar fields of a bar time in the formula time zone.
struct FormulaTimeParts {
    int second, minute, hour, day, month, year, weekday, yearDay;
};
FormulaTimeParts SplitBarTime(std::int32_t time);
