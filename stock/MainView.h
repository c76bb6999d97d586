// The main view: the page area of the main window, and the keeper of the program's main menu
// (loaded in the interface language, with the hot keys written behind the item texts). Until the
// business windows exist the page is an empty one; commands for them say so in the log.
#pragma once

#include "platform/CString.h"
#include "platform/Wnd.h"

class CMainView;
extern CMainView* g_pMainView;

// Menu commands of the language sub-menu: 32860 + LangType.
constexpr UINT ID_LANG_FIRST = 32860;
constexpr UINT ID_LANG_LAST = 32863;
// Black and white skins: 33211 + skin.
constexpr UINT ID_SKIN_FIRST = 33211;
constexpr UINT ID_SKIN_LAST = 33212;

class CMainView : public CWnd {
public:
    // Sub-menu positions of the main menu.
    int m_nSystemPos = 0, m_nChartPos = 1, m_nAnalysisPos = -1, m_nTradePos = 2, m_nToolsPos = 3, m_nHelpPos = 4;

    CMainView();
    ~CMainView() override;

    using CWnd::Create;
    BOOL Create(CWnd* parent, UINT id);

    // The main menu of the interface language; false (message shown, old menu kept) on failure.
    bool LoadLangMainMenu();
    bool ReloadLangMainMenu();
    // Loads the frame's menu bar from the main menu.
    void RefreshMenuBar();
    HMENU GetMainMenu() const { return m_hMainMenu; }
    // The View sub-menu of the system sub-menu (the second one when the audio menu is shown).
    HMENU GetViewMenu() const;
    HMENU GetLanguageMenu() const;
    // Writes the hot keys behind the item texts, recursively.
    void AddHotKeyLabels(HMENU menu);
    static CString HotKeyLabel(const CString& text);
    bool InsertAnalysisMenu(HMENU popup, const CString& text);
    void RemoveAnalysisMenu();

    // The name of the page shown; the empty page is the system page.
    CString GetPageName() const { return m_strPageName; }
    // Tells the status bar the page's name.
    void PostPageName();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnDestroy() override;

private:
    void OnLanguageChanged();
    HMENU m_hMainMenu = nullptr;
    CString m_strPageName;
};
