#include "core/LangPublic.h"

#include <atomic>

#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/IniValues.h"
#include "core/StockPublic.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"
#include "platform/DataExchange.h"
#include "platform/MessageBox.h"
#include "platform/Resource.h"
#include "platform/ToolkitLanguage.h"

int g_nCurrentLang = CLangPublic::kNotSet;

namespace {
// Reached from the market-data threads too (the dictionary asks for the language).
std::atomic<CLangPublic*> g_lang{nullptr};

// System message boxes show their buttons in the interface language, like the program's own.
void SetMessageBoxButtons() {
    static const struct { int button; UINT text; } kButtons[] = {
        {IDOK, 9230}, {IDCANCEL, 9234}, {IDYES, 18400}, {IDNO, 18404}};
    for (const auto& b : kButtons) platform::SetMessageBoxButtonText(b.button, LoadLangString(b.text));
}
}  // namespace

void SetDataExchangePrompts() {
    static const struct { UINT prompt; UINT text; } kPrompts[] = {
        {AFX_IDP_PARSE_INT, 49960},        {AFX_IDP_PARSE_REAL, 49964},        {AFX_IDP_PARSE_INT_RANGE, 49968},
        {AFX_IDP_PARSE_REAL_RANGE, 49972}, {AFX_IDP_PARSE_STRING_SIZE, 49976}, {AFX_IDP_PARSE_UINT, 49980},
        {AFX_IDP_PARSE_DATETIME, 49984}};
    for (const auto& p : kPrompts) platform::Resource::RegisterString(p.prompt, LoadLangString(p.text));
}

namespace {
// The standard dialogs (open, save, print) speak the interface language where the system has
// their translation.
void SetToolkitTexts(int language) {
    static const char* const kLocales[] = {"zh_CN", "zh_TW", "en", "vi"};
    platform::SetToolkitLanguage(kLocales[language >= 0 && language <= 3 ? language : 2]);
}
CLangPublic::LanguageHook g_dictHook = nullptr;
}  // namespace

CLangPublic* CLangPublic::GetInstance() {
    CLangPublic* lang = g_lang.load();
    if (lang) return lang;
    // Two threads may arrive at once: one object wins, the other is dropped.
    auto* made = new CLangPublic();
    if (g_lang.compare_exchange_strong(lang, made)) return made;
    delete made;
    return lang;
}

void CLangPublic::SetDictionaryHook(LanguageHook hook) { g_dictHook = hook; }

bool CLangPublic::LoadLang() {
    int lang = kvz3cfg::IniInt(CConfig::GetUserIniPath(), u"INFO", u"nLang", 3);
    // A damaged value would shift every text id into the next group; it reads as the default.
    if (lang < 0 || lang > 3) lang = 3;
    SetLang(lang);
    return true;
}

bool CLangPublic::SetLang(int language) {
    if (language == m_nLanguage) return true;
    if (CClientConfig::GetInt(u"FUNCCTL", u"onlychsimple", 0) != 0) language = 0;
    m_nLanguage = language;
    g_nCurrentLang = language;
    if (g_dictHook) g_dictHook(language);
    CTextRes::GetInstance()->SetLangType(language);
    // The column captions are the boards' headers: they change with the language before any window
    // hears of it, so a board retitled first does not keep the old language's words.
    CStockPublic::GetInstance()->LoadColumnCaptions();
    SetMessageBoxButtons();
    SetDataExchangePrompts();
    SetToolkitTexts(language);
    Notify(DU_LANGUAGE, 0);
    return true;
}

bool CLangPublic::ChooseLang(int language) {
    if (language < 0 || language > 3) return false;
    SetLang(language);
    // The start reads this key before any login; without it every start came up in the default.
    SHCreateDirectoryExW(nullptr, GetAppDir() + u"UserData", nullptr);
    kvz3cfg::IniWrite(CConfig::GetUserIniPath(), u"INFO", u"nLang", kvz3cfg::IntText(m_nLanguage));
    return true;
}

void CLangPublic::Release() {
    if (g_lang.load() == this) {
        g_lang = nullptr;
        g_nCurrentLang = kNotSet;
        delete this;
    }
}

CString LoadLangString(UINT textId) { return CTextRes::GetInstance()->LoadStringW(textId, 1); }
