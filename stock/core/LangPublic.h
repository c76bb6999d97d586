// The process-wide owner of the interface language: reads the saved language at start-up, applies
// a change to everything that caches language-dependent data, and tells the registered windows.
#pragma once

#include "data/DataBase.h"
#include "platform/CString.h"

class CLangPublic : public CDataBase {
public:
    static constexpr int kNotSet = 9999;

    static CLangPublic* GetInstance();

    bool Load() override { return LoadLang(); }
    // Reads [INFO] nLang of UserData/User.ini (default 3, Vietnamese) and sets it.
    bool LoadLang();
    bool SetLang(int language);
    // The user's choice (the login window's list, the main frame's language commands): switched
    // and kept as [INFO] nLang, so the next start comes up in it.
    bool ChooseLang(int language);
    int GetLang() const { return m_nLanguage; }
    // Deletes the instance (the application's exit).
    void Release() override;

    // The product dictionary rebuilds its name index through this (the data hub registers it).
    using LanguageHook = void (*)(int language);
    static void SetDictionaryHook(LanguageHook hook);

    virtual ~CLangPublic() override = default;

private:
    CLangPublic() = default;
    int m_nLanguage = kNotSet;
};

// Copy of the current language that several windows read directly.
extern int g_nCurrentLang;

// The text of an id in the current language.
CString LoadLangString(UINT textId);
// What a dialog's data exchange says of a value it refuses (not a number, out of its range), in the
// interface language (the language change sets them).
void SetDataExchangePrompts();
