#include "MainView.h"

#include <algorithm>

#include "FrameSkin.h"
#include "GoldTrade.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "MainFrm.h"
#include "MiniModeHost.h"
#include "TradeWindowHost.h"
#include "ZPStatusBar.h"
#include "ZPToolBar.h"
#include "controls/MenuBar.h"
#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/GeneralLog.h"
#include "core/LangPublic.h"
#include "core/TraceLog.h"
#include "core/UserUsageHabit.h"
#include "data/DataBase.h"
#include "dlg/EditBlockStock.h"
#include "dlg/SkinMessageBox.h"
#include "dlg/WatchListUpload.h"
#include "lang/TextRes.h"
#include "platform/Dc.h"
#include "platform/Menu.h"
#include "platform/MessageQueue.h"
#include "platform/PaintDc.h"
#include "data/Data.h"
#include "TradeStripHooks.h"
#include "views/FenbiView.h"
#include "views/KLineView.h"
#include "views/ReportView.h"
#include "views/SeparateBar.h"
#include "views/TradeCell.h"
#include "views/ToolsView.h"
#include "web/PortfolioSync.h"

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

CMainView::CMainView() {
    WriteLog(LOG_LEVEL_EVENT, u"cmainview construct...");
    g_pMainView = this;
}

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
    CReportView::GetHooks().actions = this;
    // The watch-list dialogs ask the portfolio sync for an upload after every change.
    SetWatchListUploader([] { CPortfolioSync::GetInstance()->RequestUpload(); });
    CReportView::GetHooks().mainView = m_hWnd;
    InstallMiniModeHooks();
    // A board's selection reaches the linked charts (the board itself already shows it).
    CReportView::GetHooks().linkProduct = [this](std::int32_t id) { LinkProduct(id, FindFirstPane(BUSINESS_QUOTE_BOARD)); };
    CReportView::GetHooks().openTradeSettings = [] { CTradeWindowHost::OpenTradeSettings(); };
    // The depth board's trade tiles open the order window or trade at once, by the trade mode.
    CTradeCell::GetHooks().openOrder = [](std::int32_t id, int direction) {
        CGoldTrade::GetInstance()->OpenOrderWindow(id, direction, 0);
    };
    CKLineView::GetHooks().openOrder = [](int id) { CGoldTrade::GetInstance()->OpenOrderWindow(id, 0, 0); };
    CKLineView::GetHooks().applyChartMode = [this] { PostMessage(WM_MAINVIEW_CHARTMODE, 0, 0); };
    // A chart's own product choice reaches the rest of the page only while the trading window has
    // its window. The chart that chose is passed so it is not loaded a second time.
    CKLineView::GetHooks().linkProduct = [this](int id, IBusinessWnd* from) {
        const CGoldTraderDlg* trader = CGoldTrade::GetInstance()->GetTraderDlg();
        if (trader && trader->GetSafeHwnd()) LinkProduct(id, from);
    };
    CKLineView::GetHooks().productShown = [this](int id, IBusinessWnd* from) {
        const CGoldTraderDlg* trader = CGoldTrade::GetInstance()->GetTraderDlg();
        if (trader && trader->GetSafeHwnd()) FollowChart(id, from);
    };
    // Dropping the cached chart type makes the next activation build the indicator lists anew.
    CKLineView::GetHooks().indicatorsEdited = [this] { ForgetAnalysisOwner(); };
    // A chart's Move To Last button is the strip's: every chart takes the margin.
    CKLineView::GetHooks().moveToLast = [this] {
        const HWND strip = GetToolStripWindow();
        if (!strip) return false;
        ::PostMessage(strip, CToolsWnd::kMoveToLastMsg, 0, 0);
        return true;
    };
    // The main toolbar marks the button of the period a chart was given.
    CKLineView::GetHooks().periodChosen = [](UINT command) {
        if (g_pZPToolBar) g_pZPToolBar->SetCheckedButton(command);
    };
    CKLineView::GetHooks().periodKept = [] {
        if (g_pZPToolBar) g_pZPToolBar->RestoreSelectedButton();
    };
    CTradeCell::GetHooks().addTrade = [](std::int32_t id, int direction, int range, double lots) {
        return CGoldTrade::GetInstance()->AddTrade(id, direction, range, lots);
    };
    LoadBusinessWndResources();
    m_layout.SetHost(this);
    m_layout.SetMaximisedClearedHook([] {});
    IBusinessWnd::ActivePaneChangedHook() = [this](IBusinessWnd* pane) { UpdateMenusForPane(pane); };
    CData::GetInstance()->GetZiXuan().AddWnd(m_hWnd);
    InstallToolStripActions();
    InstallTradeStripActions();
    WriteLog(LOG_LEVEL_EVENT, u"cmainview oncreate end...");
    return TRUE;
}

void CMainView::OnDestroy() {
    CLangPublic::GetInstance()->RemoveWnd(m_hWnd);
    CConfig::GetInstance()->RemoveWnd(m_hWnd);
    CData::GetInstance()->GetZiXuan().RemoveWnd(m_hWnd);
    ClearPage();
    m_layout.DeleteRetired(true);
    IBusinessWnd::ActivePaneChangedHook() = nullptr;
    CKLineView::GetHooks() = CKLineView::Hooks{};
    auto& hooks = CReportView::GetHooks();
    hooks.linkProduct = nullptr;
    if (hooks.actions == this) hooks.actions = nullptr;
    CToolsWnd::GetActions() = CToolsWnd::Actions{};
    FreeBusinessWndResources();
    SavePageList();
    CWnd::OnDestroy();
}

void CMainView::CompleteLanguageMenu(HMENU menu) {
    HMENU system = GetSubMenu(menu, m_nSystemPos);
    HMENU langMenu = system ? GetSubMenu(system, 0) : nullptr;
    if (!langMenu) return;
    // Each language named in its own writing unless the resource names it, all of them in the
    // order of the language numbers.
    CString names[] = {u"简体中文(&C)", u"繁體中文(&T)", u"English(&E)", u"Vietnam(&V)"};
    for (UINT id = ID_LANG_FIRST; id <= ID_LANG_LAST; ++id) {
        char16_t text[128] = {};
        if (GetMenuStringW(langMenu, id, text, 128, MF_BYCOMMAND) > 0) names[id - ID_LANG_FIRST] = text;
        DeleteMenu(langMenu, id, MF_BYCOMMAND);
    }
    for (UINT id = ID_LANG_LAST + 1; id-- > ID_LANG_FIRST;)
        InsertMenuW(langMenu, 0, MF_BYPOSITION | MF_STRING, id, names[id - ID_LANG_FIRST].GetString());
}

bool CMainView::LoadLangMainMenu() {
    m_nSystemPos = 0;
    m_nChartPos = 1;
    m_nAnalysisPos = -1;
    m_nMenuChartType = -1;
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
    // The language items in the order of the language numbers, each named in its own writing.
    // Simplified Chinese is never offered here (it is chosen in the login window); with "only
    // simplified Chinese" the traditional item goes too.
    CompleteLanguageMenu(menu);
    if (CClientConfig::GetInt(u"FUNCCTL", u"onlychsimple", 0) != 0) DeleteMenu(menu, 32861, MF_BYCOMMAND);
    DeleteMenu(menu, 32860, MF_BYCOMMAND);
    if (CConfig::GetInstance()->m_bDemo) {
        DeleteMenu(menu, 33712, MF_BYCOMMAND);
        DeleteMenu(menu, 33780, MF_BYCOMMAND);
    }
    DeleteMenu(menu, 33752, MF_BYCOMMAND);
    // The configured toolbar button 51056 takes the deposit item's place in the Trade menu, under
    // the button's name (a demo account's menu has no deposit item, and gets none).
    const int button = CClientConfig::FindToolbarButton();
    HMENU trade = button > 0 ? GetSubMenu(menu, m_nTradePos) : nullptr;
    for (int i = 0; trade && i < GetMenuItemCount(trade); ++i) {
        if (GetMenuItemID(trade, i) != 33712) continue;
        ModifyMenuW(trade, static_cast<UINT>(i), MF_BYPOSITION | MF_STRING, 51056,
                    CClientConfig::GetToolbarButtonName(button, CTextRes::GetInstance()->GetLangType()));
        break;
    }
    return true;
}

bool CMainView::ReloadLangMainMenu() {
    // The chart the Analysis menu was built for gets it back in the new menu, whichever pane is
    // active now (the board clicked last, say): the reload alone dropped it.
    IBusinessWnd* chart = m_nAnalysisPos != -1 ? AnalysisChart() : nullptr;
    if (!LoadLangMainMenu()) return false;
    AddHotKeyLabels(m_hMainMenu);
    if (HMENU langMenu = GetLanguageMenu()) {
        const int lang = CTextRes::GetInstance()->GetLangType();
        for (UINT id = ID_LANG_FIRST; id <= ID_LANG_LAST; ++id)
            CheckMenuItem(langMenu, id, MF_BYCOMMAND | (id == ID_LANG_FIRST + static_cast<UINT>(lang) ? MF_CHECKED : MF_UNCHECKED));
    }
    if (chart) UpdateMenusForPane(chart);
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
    bool named = false;
    for (HotKeyRecord* r : CConfig::GetInstance()->GetHotKeyList()) {
        if (!r || CString(r->name) != text) continue;
        if (r->key[0]) return text + u"\t" + CString(r->key);
        named = true;
    }
    // A hot key whose key was cleared: the item loses the key it showed.
    if (named) return text;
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
    RenameLatestPage();
    ReloadLangMainMenu();
    // The new menu gets the Analysis menu of the active chart in the new language.
    if (IBusinessWnd* active = GetActivePane()) UpdateMenusForPane(active);
    PostPageName();
}


void CMainView::InstallToolStripActions() {
    CToolsWnd::Actions& a = CToolsWnd::GetActions();
    a.toggleSide = [this](int side) {
        if (IBusinessWnd* max = m_layout.GetMaximised()) {
            PostMessage(WM_BUSINESSWND_CMD, BWC_RESTORE, reinterpret_cast<LPARAM>(max->GetSafeHwnd()));
            return;
        }
        // The default page's left split holds its board, the right split its tick view. Either
        // collapses to 1 pixel and comes back at its saved width; the tick view also hides its
        // lists while folded.
        IBusinessWnd* pane = side == 0 ? m_layout.GetBoard() : m_layout.GetTickView();
        if (!pane || !pane->GetSafeHwnd()) return;
        if (auto* tick = dynamic_cast<CFenbiView*>(pane)) {
            tick->ToggleFold();
        } else if (pane->m_bCollapsed) {
            pane->m_nFixedWidth = pane->m_nSavedFixedWidth > 0 ? pane->m_nSavedFixedWidth : 300;
            pane->m_bCollapsed = false;
        } else {
            pane->m_nSavedFixedWidth = pane->m_nFixedWidth;
            pane->m_bCollapsed = true;
            pane->m_nFixedWidth = 1;
        }
        CUserUsageHabit::GetInstance()->WriteInt(u"MainGrid", side == 0 ? u"ReportViewShow" : u"FenbiViewShow",
                                                 pane->m_bCollapsed ? 0 : 1);
        m_layout.RecalcLayout(nullptr);
    };
    a.chartLayout = [this](int count) {
        if (!m_layout.GetPrimary()) return;
        if (count == 2) m_layout.LayoutTwoCharts();
        else if (count == 4) m_layout.LayoutFourCharts();
        else m_layout.KeepPrimaryOnly();
        m_layout.RecalcLayout(nullptr);
    };
    a.chartCount = [this] { return static_cast<int>(m_layout.RegisteredViews().size()); };
    a.refreshCharts = [this] {
        for (IBusinessWnd* chart : m_layout.RegisteredViews()) chart->RefreshData();
    };
    a.applyChartLines = [this] {
        const ChartLineFlags& f = GetChartLineFlags();
        std::vector<IBusinessWnd*> charts;
        FindKLineViews(charts);
        for (IBusinessWnd* chart : charts)
            if (auto* v = dynamic_cast<CKLineView*>(chart)) v->ApplyChartLineFlags(f.askLine != 0, f.bidLine != 0, f.dealLine != 0);
    };
    a.setChartOffset = [this](bool on) {
        std::vector<IBusinessWnd*> charts;
        FindKLineViews(charts);
        for (IBusinessWnd* chart : charts)
            if (auto* v = dynamic_cast<CKLineView*>(chart)) v->SetRightMargin(on);
    };
    a.indicatorManager = [this] {
        if (CWnd* frame = GetParent()) frame->PostMessage(WM_COMMAND, 33333, 0);
    };
}

void CMainView::ActivateNeighbour(bool next) {
    // Tree order over all kinds but the tool strip.
    std::vector<IBusinessWnd*> ordered;
    std::vector<ITreeNode*> stack{GetRoot()};
    while (!stack.empty()) {
        ITreeNode* n = stack.back();
        stack.pop_back();
        if (!n) continue;
        if (n->IsLeaf()) {
            auto* p = dynamic_cast<IBusinessWnd*>(n);
            if (p && p->GetSafeHwnd() && p->GetViewKind() != BUSINESS_TOOL_STRIP) ordered.push_back(p);
        } else {
            auto* s = static_cast<CSeparateBar*>(n);
            stack.push_back(s->m_pSecond);
            stack.push_back(s->m_pFirst);
        }
    }
    if (ordered.empty()) return;
    auto it = std::find(ordered.begin(), ordered.end(), GetActivePane());
    std::size_t i = it == ordered.end() ? 0 : static_cast<std::size_t>(it - ordered.begin());
    if (it != ordered.end()) i = next ? (i + 1) % ordered.size() : (i + ordered.size() - 1) % ordered.size();
    IBusinessWnd::Activate(ordered[i]);
}
