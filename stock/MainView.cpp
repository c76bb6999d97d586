#include "MainView.h"

#include "FrameSkin.h"
#include "GoldTrade.h"
#include "MainFrm.h"
#include "TradeWindowHost.h"
#include "ZPStatusBar.h"
#include "controls/MenuBar.h"
#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/GeneralLog.h"
#include "core/LangPublic.h"
#include "core/TraceLog.h"
#include "data/DataBase.h"
#include "dlg/SkinMessageBox.h"
#include "lang/TextRes.h"
#include "platform/Dc.h"
#include "platform/Menu.h"
#include "platform/MessageQueue.h"
#include "platform/PaintDc.h"
#include "views/ReportView.h"
#include "views/TradeCell.h"

CMainView* g_pMainView = nullptr;

namespace {
constexpr UINT kMainMenus[4] = {129, 1426, 1427, 1429};

CString MenuText(HMENU menu, int pos) {
    const int len = GetMenuStringW(menu, static_cast<UINT>(pos), nullptr, 0, MF_BYPOSITION);
    std::u16string buf(static_cast<std::size_t>(len) + 1, u'\0');
    GetMenuStringW(menu, static_cast<UINT>(pos), buf.data(), len + 1, MF_BYPOSITION);
    return CString(buf.c_str());
}
}  // namespace

CMainView::CMainView() { g_pMainView = this; }

CMainView::~CMainView() {
    if (GetSafeHwnd()) DestroyWindow();
    if (m_hMainMenu) DestroyMenu(m_hMainMenu);
    if (g_pMainView == this) g_pMainView = nullptr;
}

BOOL CMainView::Create(CWnd* parent, UINT id) {
    if (!CWnd::Create(u"KvzMainView", u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), parent, id))
        return FALSE;
    m_strPageName = CTextRes::GetInstance()->LoadStringW(16036, 1);
    if (!ReloadLangMainMenu()) return FALSE;
    CLangPublic::GetInstance()->AddWnd(m_hWnd);
    CConfig::GetInstance()->AddWnd(m_hWnd);
    // A click on a board's Bid or Ask opens the order window for that product.
    CReportView::GetHooks().openOrder = [](std::int32_t id, int side) {
        CGoldTrade::GetInstance()->OpenOrderWindow(id, side, 0);
    };
    CReportView::GetHooks().openTradeSettings = [] { CTradeWindowHost::OpenTradeSettings(); };
    // The depth board's trade tiles open the order window or trade at once, by the trade mode.
    CTradeCell::GetHooks().openOrder = [](std::int32_t id, int direction) {
        CGoldTrade::GetInstance()->OpenOrderWindow(id, direction, 0);
    };
    CTradeCell::GetHooks().addTrade = [](std::int32_t id, int direction, int range, double lots) {
        return CGoldTrade::GetInstance()->AddTrade(id, direction, range, lots);
    };
    ShowBoardOnPage(this);
    return TRUE;
}

void CMainView::OnDestroy() {
    CLangPublic::GetInstance()->RemoveWnd(m_hWnd);
    CConfig::GetInstance()->RemoveWnd(m_hWnd);
    RemoveBoardFromPage(this);
    CWnd::OnDestroy();
}

bool CMainView::LoadLangMainMenu() {
    m_nSystemPos = 0;
    m_nChartPos = 1;
    m_nAnalysisPos = -1;
    m_nTradePos = 2;
    m_nToolsPos = 3;
    m_nHelpPos = 4;
    int lang = CLangPublic::GetInstance()->GetLang();
    if (lang < 0 || lang > 3) lang = CTextRes::GetInstance()->GetLangType();
    HMENU menu = (lang >= 0 && lang <= 3) ? CTextRes::GetInstance()->LoadMenuFromId(kMainMenus[lang], 0) : nullptr;
    if (!menu) {
        SkinMessageBox(CTextRes::GetInstance()->LoadStringW(19896, 1));
        return false;
    }
    if (m_hMainMenu) DestroyMenu(m_hMainMenu);
    m_hMainMenu = menu;
    // Simplified Chinese stays choosable (otherwise a user who left it could never come back);
    // with "only simplified Chinese" the traditional item goes.
    if (CClientConfig::GetInt(u"FUNCCTL", u"onlychsimple", 0) != 0) DeleteMenu(menu, 32861, MF_BYCOMMAND);
    if (CConfig::GetInstance()->m_bDemo) {
        DeleteMenu(menu, 33712, MF_BYCOMMAND);
        DeleteMenu(menu, 33780, MF_BYCOMMAND);
    }
    DeleteMenu(menu, 33752, MF_BYCOMMAND);
    const int button = CClientConfig::FindToolbarButton();
    if (button > 0) {
        if (HMENU trade = GetSubMenu(menu, m_nTradePos))
            ModifyMenuW(trade, 2, MF_BYPOSITION | MF_STRING, 51056,
                        CClientConfig::GetToolbarButtonName(button, CTextRes::GetInstance()->GetLangType()));
    }
    return true;
}

bool CMainView::ReloadLangMainMenu() {
    if (!LoadLangMainMenu()) return false;
    AddHotKeyLabels(m_hMainMenu);
    if (HMENU langMenu = GetLanguageMenu()) {
        const int lang = CTextRes::GetInstance()->GetLangType();
        for (UINT id = ID_LANG_FIRST; id <= ID_LANG_LAST; ++id)
            CheckMenuItem(langMenu, id, MF_BYCOMMAND | (id == ID_LANG_FIRST + static_cast<UINT>(lang) ? MF_CHECKED : MF_UNCHECKED));
    }
    return true;
}

HMENU CMainView::GetLanguageMenu() const {
    HMENU system = m_hMainMenu ? GetSubMenu(m_hMainMenu, m_nSystemPos) : nullptr;
    return system ? GetSubMenu(system, 0) : nullptr;
}

HMENU CMainView::GetViewMenu() const {
    HMENU system = m_hMainMenu ? GetSubMenu(m_hMainMenu, m_nSystemPos) : nullptr;
    if (!system) return nullptr;
    const bool audio = CClientConfig::GetInt(u"FUNCCTL", u"audiomenu-show", 1) != 0;
    return GetSubMenu(system, audio ? 1 : 0);
}

CString CMainView::HotKeyLabel(const CString& text) {
    for (HotKeyRecord* r : CConfig::GetInstance()->GetHotKeyList()) {
        if (r && CString(r->name) == text && r->key[0]) return text + u"\t" + CString(r->key);
    }
    if (text == CTextRes::GetInstance()->LoadStringW(19704, 1)) return text + u"\tCtrl+P";
    if (text == CTextRes::GetInstance()->LoadStringW(16404, 1)) return text + u"\tCtrl+Alt+X";
    if (text == CTextRes::GetInstance()->LoadStringW(19712, 1)) return text + u"\tCtrl+F4";
    return CString();
}

void CMainView::AddHotKeyLabels(HMENU menu) {
    if (!IsMenu(menu)) return;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            AddHotKeyLabels(sub);
            continue;
        }
        const UINT id = GetMenuItemID(menu, i);
        if (id == 0) continue;
        CString text = MenuText(menu, i);
        const int tab = text.Find(u'\t');
        if (tab >= 0) text = text.Left(tab);
        const CString label = HotKeyLabel(text);
        if (label.IsEmpty()) continue;
        const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        ModifyMenuW(menu, static_cast<UINT>(i), MF_BYPOSITION | MF_STRING | (state & (MF_CHECKED | MF_GRAYED)), id,
                    label);
    }
}

bool CMainView::InsertAnalysisMenu(HMENU popup, const CString& text) {
    if (m_nAnalysisPos != -1 || !m_hMainMenu) return false;
    m_nAnalysisPos = m_nChartPos + 1;
    ++m_nTradePos;
    ++m_nToolsPos;
    ++m_nHelpPos;
    InsertMenuW(m_hMainMenu, static_cast<UINT>(m_nAnalysisPos), MF_BYPOSITION | MF_POPUP,
                reinterpret_cast<UINT_PTR>(popup), text);
    return true;
}

void CMainView::RemoveAnalysisMenu() {
    if (m_nAnalysisPos == -1 || !m_hMainMenu) return;
    DeleteMenu(m_hMainMenu, static_cast<UINT>(m_nAnalysisPos), MF_BYPOSITION);
    m_nAnalysisPos = -1;
    --m_nTradePos;
    --m_nToolsPos;
    --m_nHelpPos;
}

void CMainView::RefreshMenuBar() {
    CMainFrame* frame = dynamic_cast<CMainFrame*>(GetParent());
    if (!frame || !frame->m_pMenuBar) return;
    frame->m_pMenuBar->LoadMenu(m_hMainMenu);
    frame->RecalcLayout();
}

void CMainView::PostPageName() {
    if (g_pZPStatusBar && g_pZPStatusBar->GetSafeHwnd()) g_pZPStatusBar->SetPageName(m_strPageName);
}

void CMainView::OnLanguageChanged() {
    if (m_strPageName == u"系统页面" || m_strPageName == u"系統頁面" || m_strPageName == u"System Layout" ||
        m_strPageName == u"Bố cục hệ thống")
        m_strPageName = CTextRes::GetInstance()->LoadStringW(16036, 1);
    ReloadLangMainMenu();
    PostPageName();
}

LRESULT CMainView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SIZE) LayoutBoardOnPage(this);
    if (message == WM_DATA_UPDATE) {
        if (wParam == DU_CONFIG) Invalidate();
        // The frame follows a language change itself and asks the view first (menus before the bar).
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// Commands of the chart and page world whose windows are not part of the program yet.
BOOL CMainView::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    if (nCode != CN_COMMAND) return FALSE;
    if (nID == 33763) {  // trade menu "New Order", its toolbar button and hot key
        CTradeWindowHost::OpenNewOrder();
        return TRUE;
    }
    if (nID == 33229 || nID == 33230) {  // the quote board as its grid, or as the depth board
        if (CReportView* board = GetPageBoard()) board->ShowBlock(nID == 33229);
        return TRUE;
    }
    if (nID == 33210 || nID == 57680 || nID == 57681) {
        // The page has no pane yet, so none is active: closing asks for one first.
        if (nID == 33210) SkinMessageBox(CTextRes::GetInstance()->LoadStringW(18744, 1), 0, GetParent() ? GetParent()->GetSafeHwnd() : nullptr);
        return TRUE;
    }
    static const UINT kPageCommands[] = {57600, 57601, 57607, 57608, 57609, 33332, 33204, 33205, 33206, 32980, 33227, 33208,
                                         33209, 33228, 33231, 33232, 33233, 33235, 33237,
                                         33713, 33714, 33715, 33716, 33719, 33721, 33732, 33334, 33364};
    for (UINT id : kPageCommands) {
        if (id != nID) continue;
        GENERAL_LOG("[mainframe] command " + std::to_string(nID) + ": not available yet");
        WriteLog(LOG_LEVEL_WARNING, u"command %u: not available yet", nID);
        return TRUE;
    }
    return FALSE;
}

void CMainView::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    // An empty page: the chart background with a frame, as an empty pane shows.
    dc.FillSolidRect(&rc, FrameColour(2));
    const COLORREF line = FrameWhiteSkin() ? 0xC8C8C8 : 0x3C3C3C;
    dc.FillSolidRect(rc.left, rc.top, rc.Width(), 1, line);
    dc.FillSolidRect(rc.left, rc.bottom - 1, rc.Width(), 1, line);
}
