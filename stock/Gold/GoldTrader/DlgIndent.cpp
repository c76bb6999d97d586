// The trade panel's frame: lists and buttons, tabs, layout, painting and the account column.
#include "Gold/GoldTrader/DlgIndent.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <tuple>

#include "Gold/GoldTrader/DlgIndentTop.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeEventText.h"
#include "controls/BaseSkinDialog.h"
#include "controls/MemDCLy.h"
#include "controls/PngButtonEx.h"
#include "controls/SkinButton.h"
#include "core/ClientConfig.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/TraceLog.h"
#include "core/UserUsageHabit.h"
#include "data/Data.h"
#include "data/PriceHelpers.h"
#include "data/State.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"
#include "platform/Brush.h"
#include "platform/Cursor.h"
#include "platform/DcBatch.h"
#include "platform/MessageQueue.h"
#include "platform/PaintDc.h"
#include "platform/Pen.h"
#include "platform/PostCoalesced.h"
#include "platform/Utf.h"

namespace {

// The trade windows number their colour kinds from 2: kind k is entry k - 2 of the current set.
COLORREF DlgIndentKind(int kind) { return CColorManager::GetInstance()->GetColor(kind - 2); }

constexpr UINT kDealIds[11] = {9978, 10074, 9982, 9986, 9990, 9994, 9998, 10575, 10002, 10006, 12517};
constexpr UINT kOrderIds[10] = {10042, 10046, 10050, 10225, 10054, 10058, 10062, 10066, 10070, 10074};
constexpr UINT kWinIds[12] = {10090, 10094, 10098, 10102, 10106, 10110, 10575, 10114, 10122, 10126, 10130, 10134};
constexpr UINT kWinSumIds[6] = {9430, 9422, 9438, 9442, 10575, 9446};
constexpr UINT kAccountLabels[8] = {8653, 8657, 8661, 11561, 8677, 8669, 8673, 11565};
// The room the eye (and go-front) button takes at the account column's right edge.
constexpr int kEyeRoom = 24;

enum ButtonSlot { BTN_SUMMARY = 0, BTN_MODIFY, BTN_CANCEL, BTN_CLOSEMODE, BTN_DEVIATION, BTN_EYE, BTN_GOFRONT };

bool g_marginWarned = false;

constexpr COLORREF kYellowFace = 0x1E8CE6;
constexpr COLORREF kBlueFace = 0xE6B45A;

// The close mode's caption: confirmation, single click, double click.
UINT ModeText(int mode) { return mode == 0 ? 13270 : mode == 1 ? 13274 : 13346; }

// Rounded half away from zero to 2 decimals.
double DlgIndentRound2(double v) { return v >= 0 ? std::floor(v * 100.0 + 0.5) / 100.0 : std::ceil(v * 100.0 - 0.5) / 100.0; }

// Printed with three decimals and read back, then printed with two (the gateway's figures carry
// binary noise below the cent).
CString ThreeThenTwo(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", v + 0.0000101);
    CString s;
    s.Format(u"%.2f", std::atof(buf) + 0.000501);
    return s;
}

}  // namespace

bool CDlgIndent::MarginWarned() { return g_marginWarned; }
void CDlgIndent::ResetMarginWarning() { g_marginWarned = false; }

CDlgIndent::CDlgIndent(CTradeData* store) : m_store(store) {
    // The summary opens as the account left it; before the account is known it opens expanded
    // and takes the account's state once the login names it (FollowSavedSummaryState). A panel
    // made again in the same run takes the state the configuration holds.
    CConfig* config = CConfig::GetInstance();
    const CString account = config->GetAccount();
    if (!account.IsEmpty()) {
        m_strSummaryAccount = account;
        if (config->m_bIndentExpanded >= 0)
            m_bSummaryExpanded = config->m_bIndentExpanded != 0;
        else
            m_bSummaryExpanded = config->LacksIndentSection() || config->IsIndentExpanded();
        config->m_bIndentExpanded = m_bSummaryExpanded ? 1 : 0;
    }
    m_fontBold14.CreateFont(-14, 0, 0, 0, 700, 0, 0, 0, 136, 0, 0, 2, 32, u"宋体");
    m_fontNormal13.CreateFont(-13, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 32, u"宋体");
    m_fontLabel13.CreateFont(-13, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 32, u"宋体");
    m_fontValue12.CreateFont(-12, 0, 0, 0, 700, 0, 0, 0, 136, 0, 0, 2, 32, u"宋体");
    // The summary button's Latin caption runs down the button as one turned line.
    m_fontVertical.CreateFont(14, 0, 2700, 2700, 400, 0, 0, 0, 1, 0, 0, 0, 0, u"Arial");
    for (int i = 0; i < kTabs; ++i) m_strTabCaption[i] = CString();
}

CDlgIndent::~CDlgIndent() {
    if (m_store || CTradeData::GetInstance()) ClearAllLists();
    for (CWnd*& b : m_pButtons) {
        if (b && b->GetSafeHwnd()) b->DestroyWindow();
        delete b;
        b = nullptr;
    }
    if (m_pTop) {
        if (m_pTop->GetSafeHwnd()) m_pTop->DestroyWindow();
        delete m_pTop;
        m_pTop = nullptr;
    }
    if (GetSafeHwnd()) DestroyWindow();
}

CTradeData* CDlgIndent::Store() const { return m_store ? m_store : CTradeData::GetInstance(); }

CGoldTraderDlg* CDlgIndent::Trader() const { return m_trader ? m_trader() : CGoldTraderDlg::GetInstance(); }

BOOL CDlgIndent::Create(CWnd* parent) {
    if (GetSafeHwnd()) return TRUE;
    // Without a parent (tests, a program without its main frame) the panel is a window of its own.
    const DWORD style = (parent ? WS_CHILD : WS_POPUP) | WS_CLIPCHILDREN;
    if (!CreateEx(0, u"KvzTradePanel", u"", style, CRect(0, 0, kFloatWidth, kFloatHeight), parent, parent ? 1663 : 0))
        return FALSE;
    m_bAccountHidden = m_bAccountHideStored = CUserUsageHabit::GetInstance()->IsAccountHidden();
    m_nSkinSeen = CColorManager::GetInstance()->m_nSkin;
    CLangPublic::GetInstance()->AddWnd(m_hWnd);
    CConfig::GetInstance()->AddWnd(m_hWnd);
    CState::GetInstance()->AddWnd(m_hWnd);
    Store()->AddWnd(m_hWnd);
    // The display time zone's changes (DU_DETAIL_RESET) come from the data hub.
    CData::GetInstance()->AddWnd(m_hWnd);
    LoadOrderArrows();
    CreateGrids();
    SetupHeaders();
    CreateCloseModeTip();
    auto png = [this](int slot, UINT text, UINT id, UINT msg, COLORREF textColour) {
        auto* b = new CPngButtonEx();
        b->Create(text ? LANG_TEXT(text).GetString() : u"", CRect(0, 0, 0, 0), this, id, msg);
        b->m_crText = textColour;
        b->m_crBack = DlgIndentKind(92);
        b->m_pFont = &m_fontNormal13;
        b->ShowWindow(SW_HIDE);
        m_pButtons[slot] = b;
    };
    auto* summary = new CSkinButton();
    summary->Create(u"<<", CRect(0, 0, 0, 0), this, 6001, kMsgSummary);
    summary->m_bVerticalText = 1;
    summary->m_crText = 0xFFFFFF;
    summary->m_crRadioBack = DlgIndentKind(92);
    summary->ShowWindow(SW_HIDE);
    m_pButtons[BTN_SUMMARY] = summary;
    png(BTN_MODIFY, 11505, 5003, kMsgModify, 0xFFFFFF);
    png(BTN_CANCEL, 11509, 5004, kMsgCancel, 0xFFFFFF);
    png(BTN_CLOSEMODE, ModeText(GetCloseMode()), 5005, kMsgCloseMode, 0xFFFFFF);
    png(BTN_DEVIATION, 7547, 5006, kMsgDeviation, 0);
    // Flat faces in the colours of the yellow and blue button pictures.
    for (int slot : {BTN_MODIFY, BTN_CANCEL, BTN_CLOSEMODE})
        static_cast<CPngButtonEx*>(m_pButtons[slot])->m_crBack = kYellowFace;
    static_cast<CPngButtonEx*>(m_pButtons[BTN_DEVIATION])->m_crBack = kBlueFace;
    // The account column's picture buttons: the eye (figures shown or hidden) and the go-front
    // button; ApplyAccountButtonImages gives them the theme's pictures.
    for (const auto& [slot, id, msg] : {std::tuple{BTN_EYE, 5007u, kMsgAccountEye}, std::tuple{BTN_GOFRONT, 5008u, kMsgGoFront}}) {
        auto* b = new CPngButtonEx();
        b->Create(u"", CRect(0, 0, 0, 0), this, id, msg);
        b->m_crBack = DlgIndentKind(92);
        b->ShowWindow(SW_HIDE);
        m_pButtons[slot] = b;
    }
    ApplyAccountButtonImages();
    m_pTop = new CDlgIndentTop();
    m_pTop->Create(this);
    m_pTop->ShowWindow(SW_HIDE);
    ApplySkin();
    ShowTabControls();
    UpdateTabCaptions();
    UpdateSummaryButtonText();
    LayoutControls();
    RefillFromStore();
    SetTimer(kSummaryTimer, 500);
    return TRUE;
}

void CDlgIndent::OnTimer(UINT_PTR id) {
    if (id != kSummaryTimer) {
        CWnd::OnTimer(id);
        return;
    }
    RefreshSummaryIfDue();
    FollowLinkState();
    // The mini window hides and shows the figures too; its choice (kept in memory, read from the
    // file once per account) is followed here, not with every burst of quotes.
    const bool stored = CUserUsageHabit::GetInstance()->IsAccountHidden();
    if (stored != m_bAccountHideStored) {
        m_bAccountHideStored = stored;
        UpdateAccountRow();
        ApplyAccountButtonImages();
    }
}

void CDlgIndent::CreateGrids() {
    struct G {
        CtrlDll::CGridCtrl2* grid;
        UINT id;
        const char16_t* name;
    } grids[] = {{&m_gridChiCang, ID_CHICANG, u"ChiCang"},       {&m_gridTodayDeal, ID_TODAYDEAL, u"TodayDeal"},
                 {&m_gridGuaDan, ID_GUADAN, u"GuaDan"},          {&m_gridTodayWin, ID_TODAYWIN, u"TodayWin"},
                 {&m_gridRealInfo, ID_REALINFO, u"RealInfo"},    {&m_gridAccount, ID_ACCOUNT, nullptr},
                 {&m_gridChiCangSum, ID_CHICANG_SUM, nullptr},   {&m_gridGuaDanSum, ID_GUADAN_SUM, nullptr},
                 {&m_gridDealSum, ID_DEAL_SUM, nullptr},         {&m_gridTodayWinSum, ID_TODAYWIN_SUM, nullptr}};
    for (const G& g : grids) {
        g.grid->Create(CRect(0, 0, 0, 0), this, g.id, g.name);
        g.grid->SetListMode(TRUE);
        g.grid->EnableSelection(TRUE);
        // The window's own image already buffers its paint; a second buffer of the update box
        // would fill and copy the whole box for the few cells a quote changes.
        g.grid->m_bDoubleBuffer = FALSE;
    }
    m_gridChiCang.SetStaleRowWriter([this](int row) { WriteStalePosition(row); });
    m_gridChiCangSum.SetStaleRowWriter([this](int row) { WriteStaleSummary(row); });
    m_gridGuaDan.SetStaleRowWriter([this](int row) { WriteStaleOrder(row); });
}

void CDlgIndent::InitGrid(CtrlDll::CGridCtrl2& grid, int columns, const UINT* ids) {
    if (ids) InitSkinGridTitles(&grid, columns, ids);
    else InitSkinGrid(&grid, 1, columns, 0);
}

void CDlgIndent::SetupHeaders() {
    InitSkinGrid(&m_gridChiCang, 1, 12, 9870);
    InitSkinGridTitles(&m_gridTodayDeal, 11, kDealIds);
    InitSkinGridTitles(&m_gridGuaDan, 10, kOrderIds);
    InitSkinGridTitles(&m_gridTodayWin, 12, kWinIds);
    InitSkinGrid(&m_gridRealInfo, 1, 3, 9966);
    InitSkinGrid(&m_gridChiCangSum, 1, 5, 9382);
    InitSkinGrid(&m_gridGuaDanSum, 1, 4, 9402);
    InitSkinGrid(&m_gridDealSum, 1, 3, 9418);
    InitSkinGridTitles(&m_gridTodayWinSum, 6, kWinSumIds);
    for (CtrlDll::CGridCtrl2* g : {&m_gridChiCang, &m_gridTodayDeal, &m_gridGuaDan, &m_gridTodayWin, &m_gridRealInfo,
                                   &m_gridChiCangSum, &m_gridGuaDanSum, &m_gridDealSum, &m_gridTodayWinSum}) {
        g->SetFixedRowCount(1);
        g->AutoSizeColumns(0, 20);
    }
}

CtrlDll::CGridCtrl2* CDlgIndent::GetGrid(UINT id) {
    switch (id) {
    case ID_CHICANG: return &m_gridChiCang;
    case ID_TODAYDEAL: return &m_gridTodayDeal;
    case ID_GUADAN: return &m_gridGuaDan;
    case ID_TODAYWIN: return &m_gridTodayWin;
    case ID_REALINFO: return &m_gridRealInfo;
    case ID_ACCOUNT: return &m_gridAccount;
    case ID_CHICANG_SUM: return &m_gridChiCangSum;
    case ID_GUADAN_SUM: return &m_gridGuaDanSum;
    case ID_DEAL_SUM: return &m_gridDealSum;
    case ID_TODAYWIN_SUM: return &m_gridTodayWinSum;
    default: return nullptr;
    }
}

CString CDlgIndent::GetCellText(UINT id, int row, int col) {
    ApplyQuoteMoves();
    if (id == ID_CHICANG_SUM) SettleSummaryTotal();
    const CtrlDll::CGridCtrl2* g = GetGrid(id);
    if (!g || !g->IsValid(row, col)) return CString();
    return g->GetItemText(row, col);
}

int CDlgIndent::GetDataRowCount(UINT id) const {
    const CtrlDll::CGridCtrl2* g = GetGrid(id);
    return g ? std::max(0, g->GetRowCount() - g->GetFixedRowCount()) : 0;
}

int CDlgIndent::FindRow(UINT id, int col, const CString& text) const {
    const CtrlDll::CGridCtrl2* g = GetGrid(id);
    if (!g) return -1;
    for (int r = g->GetFixedRowCount(); r < g->GetRowCount(); ++r)
        if (g->GetItemText(r, col) == text) return r;
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Tabs

void CDlgIndent::SelectTab(int tab) {
    if (tab < 0 || tab >= kTabs) return;
    m_nCurTab = tab;
    LayoutControls();
    UpdateTabCaptions();
    ShowTabControls();
    UpdateSummaryButtonText();
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void CDlgIndent::ShowTabControls() {
    if (!GetSafeHwnd()) return;
    auto show = [](CWnd& w, bool on) {
        if (w.GetSafeHwnd()) w.ShowWindow(on ? SW_SHOW : SW_HIDE);
    };
    const int t = m_nCurTab;
    show(m_gridChiCang, t == TAB_POSITIONS);
    show(m_gridTodayDeal, t == TAB_DEALS);
    show(m_gridGuaDan, t == TAB_ORDERS);
    show(m_gridTodayWin, t == TAB_PROFIT);
    show(m_gridRealInfo, t == TAB_EVENTS);
    if (m_bSummaryExpanded) {
        show(m_gridChiCangSum, t == TAB_POSITIONS);
        show(m_gridTodayWinSum, t == TAB_PROFIT);
    } else {
        show(m_gridChiCangSum, false);
        show(m_gridTodayWinSum, false);
    }
    show(m_gridGuaDanSum, false);
    show(m_gridDealSum, false);
    RefreshSummaryIfDue();
    show(*m_pButtons[BTN_SUMMARY], t == TAB_POSITIONS || t == TAB_PROFIT);
    show(m_gridAccount, false);  // the column is painted by the panel itself
    show(*m_pButtons[BTN_CLOSEMODE], t == TAB_POSITIONS);
    show(*m_pButtons[BTN_DEVIATION], t == TAB_POSITIONS && GetCloseMode() != 0);
    show(*m_pButtons[BTN_MODIFY], t == TAB_ORDERS);
    show(*m_pButtons[BTN_CANCEL], t == TAB_ORDERS);
    show(*m_pButtons[BTN_EYE], true);
    show(*m_pButtons[BTN_GOFRONT], true);
}

void CDlgIndent::FollowSavedSummaryState() {
    CConfig* config = CConfig::GetInstance();
    const CString account = config->GetAccount();
    if (account.IsEmpty() || account == m_strSummaryAccount) return;
    // The account's own file: a file without the section opens expanded.
    m_strSummaryAccount = account;
    const bool expanded = config->LacksIndentSection() || config->IsIndentExpanded();
    config->m_bIndentExpanded = expanded ? 1 : 0;
    if (expanded == m_bSummaryExpanded) return;
    m_bSummaryExpanded = expanded;
    ApplySummaryLayout();
}

void CDlgIndent::ToggleSummary() {
    m_bSummaryExpanded = !m_bSummaryExpanded;
    ApplySummaryLayout();
    CConfig* config = CConfig::GetInstance();
    config->m_bIndentExpanded = m_bSummaryExpanded ? 1 : 0;
    config->SaveIndentExpanded(config->m_bIndentExpanded);
}

void CDlgIndent::ApplySummaryLayout() {
    if (!GetSafeHwnd()) return;
    LayoutControls();
    UpdateTabCaptions();
    if (m_bSummaryExpanded) {
        FitSummaryColumns(m_gridChiCangSum);
        FitSummaryColumns(m_gridTodayWinSum);
    }
    ShowTabControls();
    UpdateSummaryButtonText();
    Invalidate(FALSE);
}

void CDlgIndent::UpdateEmptyState() {
    if (GetDataRowCount(ID_CHICANG) > 0) return;
    m_bSummaryExpanded = false;
    // The configuration keeps the folded state too: its save at the quit writes it. The fold is
    // the account's state now, also when the account's saved state is read after it.
    CConfig* config = CConfig::GetInstance();
    config->m_bIndentExpanded = 0;
    if (!config->GetAccount().IsEmpty()) m_strSummaryAccount = config->GetAccount();
    for (CWnd* g : std::initializer_list<CWnd*>{&m_gridChiCangSum, &m_gridGuaDanSum, &m_gridDealSum, &m_gridTodayWinSum})
        if (g->GetSafeHwnd()) g->ShowWindow(SW_HIDE);
    ShowTabControls();
    LayoutControls();
    UpdateTabCaptions();
    UpdateSummaryButtonText();
}

void CDlgIndent::UpdateSummaryButtonText() {
    auto* b = static_cast<CSkinButton*>(m_pButtons[BTN_SUMMARY]);
    if (!b || !b->GetSafeHwnd()) return;
    const int lang = CTextRes::GetInstance()->GetLangType();
    const bool latin = lang == 2 || lang == 3;
    CString text = LANG_TEXT(m_nCurTab == TAB_PROFIT ? 12181 : 12177);
    if (m_bSummaryExpanded) text += latin ? u" 》" : u"》";
    else text += latin ? u" 《 " : u"《 ";
    b->m_bVerticalText = 1;
    b->m_nLineSpacing = lang;
    b->m_pFont = latin ? &m_fontVertical : nullptr;
    b->SetText(text.GetString());
    b->Invalidate(FALSE);
}

void CDlgIndent::UpdateTabCaptions() {
    static constexpr UINT kCaption[4] = {8633, 13716, 8637, 8681};
    const int counts[4] = {GetDataRowCount(ID_CHICANG), GetDataRowCount(ID_GUADAN), GetDataRowCount(ID_TODAYDEAL),
                           GetDataRowCount(ID_TODAYWIN)};
    for (int i = 0; i < 4; ++i) {
        if (counts[i] == 0) m_strTabCaption[i] = LANG_TEXT(kCaption[i]);
        else m_strTabCaption[i].Format(u"%s(%d)", LANG_TEXT(kCaption[i]).GetString(), counts[i]);
    }
    m_strTabCaption[4] = LANG_TEXT(8645);
    // Tabs 0 to 3 are as wide as their captions (83 at least); tab 4 is fixed.
    const int lang = CTextRes::GetInstance()->GetLangType();
    const int top = m_nPaneState == PANE_DOCKED && m_pTop ? kTopStripHeight : 0;
    int x = m_nAccountWidth;  // the column's right edge in this language
    const bool window = GetSafeHwnd() != nullptr;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont* old = dc.SelectObject(&m_fontBold14);
    int widths[kTabs];
    int total = 0;
    for (int i = 0; i < kTabs; ++i) {
        int w = 83;
        if (i == 4) {
            w = lang == 2 || lang == 3 ? 150 : 83;
        } else {
            const int text = static_cast<int>(dc.GetTextExtent(m_strTabCaption[i]).cx);
            w = text < 83 ? 83 : text + 20;
        }
        widths[i] = w;
        total += w;
    }
    // A narrow panel (the main window at its smallest) would run the tabs under the buttons of the
    // tab-strip row. The tabs then give up their padding down to 10 pixels, then draw their
    // captions smaller, a pixel at a time down to 9 pixels; only when even that does not fit do
    // they share the room left of the leftmost button, their captions cut short with an ellipsis.
    int fontHeight = 13;
    if (window) {
        CRect client;
        GetClientRect(&client);
        const int room = client.right + TabButtonsLeft(lang) - 2 - x;
        if (room > 0 && total > room) {
            for (fontHeight = 13; fontHeight >= 9; --fontHeight) {
                CFont font;
                font.CreateFont(-fontHeight, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 32, u"宋体");
                dc.SelectObject(&font);
                total = 0;
                for (int i = 0; i < kTabs; ++i) {
                    widths[i] = static_cast<int>(dc.GetTextExtent(m_strTabCaption[i]).cx) + 10;
                    total += widths[i];
                }
                dc.SelectObject(&m_fontBold14);
                if (total <= room) break;
            }
            if (total > room) {
                // Too little room even for small captions: the usual size, cut short.
                fontHeight = 13;
                int used = 0;
                for (int i = 0; i < kTabs; ++i) {
                    widths[i] = i == kTabs - 1 ? room - used : std::max(1, widths[i] * room / total);
                    used += widths[i];
                }
            } else {
                // What is left over goes to the tabs evenly.
                const int extra = (room - total) / kTabs;
                for (int& w : widths) w += extra;
            }
        }
    }
    if (fontHeight != m_nTabFontHeight || !m_fontTabs.GetSafeHandle()) {
        m_fontTabs.DeleteObject();
        m_fontTabs.CreateFont(-fontHeight, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 32, u"宋体");
        m_nTabFontHeight = fontHeight;
    }
    for (int i = 0; i < kTabs; ++i) {
        m_rcTab[i] = CRect(x, top, x + widths[i], top + 22);
        x += widths[i];
    }
    if (old) dc.SelectObject(old);
    if (window) Invalidate(FALSE);
}

// ---------------------------------------------------------------------------------------------
// Layout and painting

int CDlgIndent::TabButtonsLeft(int lang) { return lang == 3 ? -300 : lang == 2 ? -280 : -260; }

void CDlgIndent::LayoutControls() {
    if (!GetSafeHwnd()) return;
    CRect rc;
    GetClientRect(&rc);
    const int R = rc.right, B = rc.bottom;
    const int lang = CTextRes::GetInstance()->GetLangType();
    const int H = m_nPaneState == PANE_DOCKED ? kTopStripHeight : 0;
    FitAccountColumn(lang);
    const int L = m_nAccountWidth;
    if (m_pTop && m_pTop->GetSafeHwnd()) {
        m_pTop->MoveWindow(0, 0, R, H);
        m_pTop->ShowWindow(H ? SW_SHOW : SW_HIDE);
    }
    m_rcAccount = CRect(0, H + 1, L, B - 1);
    // The eye and go-front buttons stand at the column's right edge, after the account's figure
    // (FitAccountColumn leaves them kEyeRoom).
    const int eyeX = L - kEyeRoom + 2;
    if (m_pButtons[BTN_EYE]) m_pButtons[BTN_EYE]->MoveWindow(eyeX, H + 3, 20, 20);
    if (m_pButtons[BTN_GOFRONT]) m_pButtons[BTN_GOFRONT]->MoveWindow(eyeX, H + 3 + 24, 20, 20);
    CRect list(L, H + 20, m_bSummaryExpanded ? R - 500 : R - 30, B);
    list.DeflateRect(10, 10);
    CRect wide = list;
    wide.right = R - 15;
    m_gridChiCang.MoveWindow(list);
    m_gridTodayWin.MoveWindow(list);
    m_gridTodayDeal.MoveWindow(wide);
    m_gridGuaDan.MoveWindow(wide);
    m_gridRealInfo.MoveWindow(wide);
    if (m_pButtons[BTN_SUMMARY]) {
        if (m_bSummaryExpanded) m_pButtons[BTN_SUMMARY]->MoveWindow(R - 500, H + 30, 27, std::max(0, B - 10 - H - 30));
        else m_pButtons[BTN_SUMMARY]->MoveWindow(R - 27, H + 30, 27, std::max(0, B - 10 - H - 30));
    }
    const CRect sum = m_bSummaryExpanded ? CRect(R - 473, H + 30, R - 5, B - 10) : CRect();
    m_gridChiCangSum.MoveWindow(sum);
    m_gridTodayWinSum.MoveWindow(sum);
    const bool vi = lang == 3;
    auto place = [&](int slot, int l, int r) {
        if (m_pButtons[slot]) m_pButtons[slot]->MoveWindow(R + l, H + 1, r - l, 20);
    };
    place(BTN_MODIFY, vi ? -260 : -170, vi ? -140 : -100);
    place(BTN_CANCEL, vi ? -130 : -90, vi ? -10 : -20);
    place(BTN_DEVIATION, vi ? -200 : -180, vi ? -80 : -110);
    place(BTN_CLOSEMODE, TabButtonsLeft(lang), vi ? -210 : -190);
    m_rcStatusTime = CRect(40, B - 25, 190, B - 7);
    m_rcStatusText = CRect(190, B - 25, R - 2, B - 7);
    m_rcStatusIcon = CRect(12, B - 20, 24, B - 8);
    // A wider list gives the texts their room back; a narrower one takes it first.
    FitDataLists(false);
    Invalidate(FALSE);
}

void CDlgIndent::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    LayoutControls();
    UpdateTabCaptions();
}

void CDlgIndent::OnPaint() {
    // Straight onto the window's own (already buffered) image, clipped to what changed: a quote
    // that only touches the account column repaints that column, not the whole panel.
    CPaintDC dc(this);
    const platform::DcBatch batch(&dc);  // the account figures' texts share one painter
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, DlgIndentKind(2));
    DrawPanel(&dc);
    CBrush frame(DlgIndentKind(168));
    dc.FrameRect(&rc, &frame);
    CPen pen(PS_SOLID, 1, DlgIndentKind(168));
    CPen* old = dc.SelectObject(&pen);
    dc.MoveTo(m_rcTab[0].left, m_rcTab[0].bottom);
    dc.LineTo(rc.right, m_rcTab[0].bottom);
    dc.MoveTo(m_rcAccount.right, m_rcAccount.top - 2);
    dc.LineTo(m_rcAccount.right, m_rcAccount.bottom);
    for (const CRect& t : m_rcTab) {
        dc.MoveTo(t.right, t.top);
        dc.LineTo(t.right, t.bottom);
    }
    dc.SelectObject(old);
}

void CDlgIndent::DrawPanel(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    // A quote repaints a few account figures: texts outside the update region are not laid out.
    const CRect strip(240, m_rcTab[0].top, client.right, m_rcTab[0].bottom);
    CRect tabs = strip;
    for (const CRect& t : m_rcTab) tabs.UnionRect(&tabs, &t);
    if (dc->RectVisible(&tabs)) {
        dc->FillSolidRect(&strip, DlgIndentKind(92));
        dc->FillSolidRect(&m_rcTab[m_nCurTab], DlgIndentKind(93));
        DrawTabs(dc);
    }
    // Account rows, alternately shaded.
    for (int i = 0; i < 8; ++i) {
        const int top = m_rcAccount.top + 24 * i;
        dc->FillSolidRect(CRect(m_rcAccount.left, top, m_rcAccount.right, top + 24), GetAccountBackColour(i));
    }
    DrawAccountColumn(dc);
}

void CDlgIndent::FollowLinkState() {
    CGoldTraderDlg* trader = Trader();
    CString notice = trader ? trader->GetLinkNotice() : CString();
    // With the link up, the day's deals that did not come are told in the same place.
    if (notice.IsEmpty() && trader) notice = trader->GetDealsNotice();
    if (notice == m_strLinkNotice) return;
    m_strLinkNotice = notice;
    // The title that shows it: the strip while docked, the floating window's caption otherwise.
    if (m_pTop && m_pTop->GetSafeHwnd()) m_pTop->Invalidate(FALSE);
    if (CWnd* holder = GetParent(); holder && holder->GetSafeHwnd() && m_nPaneState == PANE_FLOATING) holder->Invalidate(FALSE);
}

bool CDlgIndent::OffersRetry() const {
    CGoldTraderDlg* trader = Trader();
    // What the panel shows (it may wait for the timer to follow a language change) is the deals' notice.
    return trader && !m_strLinkNotice.IsEmpty() && trader->GetLinkNotice().IsEmpty() && !trader->GetDealsNotice().IsEmpty();
}

void CDlgIndent::RetryFromNotice() {
    if (!OffersRetry()) return;
    if (CGoldTraderDlg* trader = Trader()) trader->RetryDeals();
    FollowLinkState();
}

void CDlgIndent::DrawLinkNotice(CDC* dc, const CRect& area) {
    if (m_strLinkNotice.IsEmpty() || area.IsRectEmpty()) return;
    dc->SetBkMode(TRANSPARENT);
    CFont* old = dc->SelectObject(&m_fontNormal13);
    dc->SetTextColor(kLinkNoticeColour);
    CRect rc = area;
    dc->DrawText(m_strLinkNotice, &rc, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);  // "P&L" is text
    dc->SelectObject(old);
}

void CDlgIndent::DrawTabs(CDC* dc) {
    dc->SetBkMode(TRANSPARENT);
    CFont* old = dc->SelectObject(&m_fontNormal13);
    if (m_nCurTab == TAB_POSITIONS) {
        const CString value = LANG_TEXT(m_bDeviationDefault ? 13278 : 13724);
        CRect valueRc = DeviationValueRect();
        if (m_pButtons[BTN_DEVIATION] && m_pButtons[BTN_DEVIATION]->IsWindowVisible()) {
            dc->SetTextColor(DlgIndentKind(91));
            dc->DrawText(value, &valueRc, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
        }
    }
    dc->SetTextColor(DlgIndentKind(91));
    if (m_fontTabs.GetSafeHandle()) dc->SelectObject(&m_fontTabs);
    for (int i = 0; i < kTabs; ++i) {
        CRect r = m_rcTab[i];
        dc->DrawText(m_strTabCaption[i], &r, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_CENTER);
    }
    dc->SelectObject(old);
}

void CDlgIndent::DrawAccountColumn(CDC* dc) {
    if (m_bAccountDirty) UpdateAccountRow(false);
    dc->SetBkMode(TRANSPARENT);
    for (int i = 0; i < 8; ++i) {
        CRect label = AccountLabelRect(i);
        CRect figure = AccountFigureRect(i);
        CFont* old = dc->SelectObject(&m_fontLabel13);
        dc->SetTextColor(DlgIndentKind(100));
        // The layout gave the labels the room of the longest one (FitAccountColumn).
        const CString text = LANG_TEXT(kAccountLabels[i]);
        if (dc->RectVisible(&label)) dc->DrawText(text, &label, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
        dc->SelectObject(&m_fontValue12);
        if (!dc->RectVisible(&figure)) {
            dc->SelectObject(old);
            continue;
        }
        if (m_bAccountHidden && i > 0) {
            dc->SetTextColor(0x999999);
            dc->DrawText(CString(u"******"), &figure, DT_SINGLELINE | DT_VCENTER);
        } else {
            dc->SetTextColor(GetAccountValueColour(i));
            dc->DrawText(m_strAccountValue[i], &figure, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
        }
        dc->SelectObject(old);
    }
}

void CDlgIndent::OnMouseMove(UINT flags, CPoint point) {
    CWnd::OnMouseMove(flags, point);
    m_nHover = -1;
    for (int i = 0; i < kTabs; ++i)
        if (m_rcTab[i].PtInRect(point)) {
            m_nHover = i + 1;
            break;
        }
    if (m_nHover > 0) ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
}

void CDlgIndent::OnLButtonUp(UINT flags, CPoint point) {
    if (m_nHover >= 1 && m_nHover <= kTabs) {
        if (m_nHover - 1 != m_nCurTab) SelectTab(m_nHover - 1);
    } else if ((m_rcStatusIcon.PtInRect(point) || m_rcStatusTime.PtInRect(point) || m_rcStatusText.PtInRect(point)) &&
               !m_strLastEventText.IsEmpty()) {
        SelectRealInfoTab();
    }
    UpdateSummaryButtonText();
    Invalidate(FALSE);
    CWnd::OnLButtonUp(flags, point);
}

CSize CDlgIndent::LoadFloatSize() const {
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    const int w = std::max(kFloatWidth, habit->ReadInt(u"IndentInfo", u"FloatWidth", kFloatWidth));
    const int h = std::max(kFloatHeight, habit->ReadInt(u"IndentInfo", u"FloatHeight", kFloatHeight));
    return CSize(w, h);
}

void CDlgIndent::SetPaneState(int state) {
    m_nPaneState = state;
    if (m_pTop) {
        // The strip's buttons take the skin of the moment as the pane moves.
        m_pTop->ApplySkin();
        m_pTop->SetPaneState(state);
    }
    LayoutControls();
    UpdateTabCaptions();
}

// ---------------------------------------------------------------------------------------------
// Language and skin

void CDlgIndent::ApplySkin() {
    for (UINT id : {ID_CHICANG, ID_TODAYDEAL, ID_GUADAN, ID_TODAYWIN, ID_REALINFO, ID_CHICANG_SUM, ID_GUADAN_SUM, ID_DEAL_SUM,
                    ID_TODAYWIN_SUM}) {
        CtrlDll::CGridCtrl2* g = GetGrid(id);
        ApplySkinGridColors(g, id == ID_CHICANG ? TRUE : FALSE);
        if (g->GetSafeHwnd()) g->Invalidate(FALSE);
    }
    for (int slot : {BTN_MODIFY, BTN_CANCEL, BTN_CLOSEMODE, BTN_DEVIATION})
        if (auto* b = static_cast<CPngButtonEx*>(m_pButtons[slot]); b && b->GetSafeHwnd()) b->Invalidate(FALSE);
    ApplyAccountButtonImages();
    const int white = CColorManager::GetInstance()->m_nSkin == 1 ? 1 : 0;
    if (auto* b = static_cast<CSkinButton*>(m_pButtons[BTN_SUMMARY])) {
        b->m_crRadioBack = DlgIndentKind(92);
        // The summary strip's face follows the skin: the panel's light grey with dark text on the
        // white skin, the dark face with white text on the black one.
        if (white) {
            const COLORREF faces[3] = {DlgIndentKind(92), 0xD7D1C7, 0xCBC4B9};
            std::copy(std::begin(faces), std::end(faces), std::begin(b->m_crFace));
            b->m_crFrame = 0xCBC4B9;
            b->m_crText = DlgIndentKind(91);
        } else {
            std::copy(std::begin(CSkinButton::kFace), std::end(CSkinButton::kFace), std::begin(b->m_crFace));
            b->m_crFrame = CSkinButton::kFrame;
            b->m_crText = 0xFFFFFF;
        }
        if (b->GetSafeHwnd()) b->Invalidate(FALSE);
    }
    // The id cells' close and cancel buttons: light on the black skin, dark on the white one.
    if (!m_bmpCellButton[white].GetSafeHandle() && !m_bmpCellButton[white].LoadBitmap(white ? 582 : 1671))
        WriteLog(LOG_LEVEL_WARNING, u"trade panel: no cell button picture");
    m_gridChiCang.SetCellButtonBitmap(&m_bmpCellButton[white]);
    m_gridGuaDan.SetCellButtonBitmap(&m_bmpCellButton[white]);
    if (m_pTop) m_pTop->ApplySkin();
    // A floating pane's window (caption and buttons) takes the skin too.
    if (HWND pm = CDlgIndentTop::GetPaneManager(); pm && m_nPaneState == PANE_FLOATING && GetSafeHwnd())
        ::PostMessageW(pm, WM_SHOW_TRADE_PANE, 180, reinterpret_cast<LPARAM>(GetSafeHwnd()));
    m_bAccountDirty = true;
    if (GetSafeHwnd()) {
        // The rows take the new skin's colours by being written again; then every list is painted
        // again (a refill leaves an empty list's background as it was).
        RewriteListsInPlace();
        Invalidate(FALSE);
        for (UINT id : {ID_CHICANG, ID_TODAYDEAL, ID_GUADAN, ID_TODAYWIN, ID_REALINFO, ID_CHICANG_SUM, ID_GUADAN_SUM,
                        ID_DEAL_SUM, ID_TODAYWIN_SUM})
            if (CtrlDll::CGridCtrl2* g = GetGrid(id); g && g->GetSafeHwnd()) g->Invalidate(TRUE);
    }
}

void CDlgIndent::ResetGridHeaders() {
    if (m_pButtons[BTN_CLOSEMODE]) m_pButtons[BTN_CLOSEMODE]->SetWindowText(LANG_TEXT(ModeText(GetCloseMode())));
    // The positions list's tip names the close mode too.
    if (m_closeTip.GetSafeHwnd()) m_closeTip.UpdateTipText(LANG_TEXT(ModeText(GetCloseMode())).GetString(), &m_gridChiCang);
    // The button keeps the name it was made with ("Deviation"), in the new language.
    if (m_pButtons[BTN_DEVIATION]) m_pButtons[BTN_DEVIATION]->SetWindowText(LANG_TEXT(7547));
    if (m_pButtons[BTN_MODIFY]) m_pButtons[BTN_MODIFY]->SetWindowText(LANG_TEXT(11505));
    if (m_pButtons[BTN_CANCEL]) m_pButtons[BTN_CANCEL]->SetWindowText(LANG_TEXT(11509));
    UpdateSummaryButtonText();
    auto headers = [](CtrlDll::CGridCtrl2& g, const UINT* ids, UINT first) {
        for (int c = 0; c < g.GetColumnCount(); ++c)
            g.SetItemText(0, c, LANG_TEXT(ids ? ids[c] : first + 4 * static_cast<UINT>(c)).GetString());
    };
    headers(m_gridChiCang, nullptr, 9870);
    headers(m_gridTodayDeal, kDealIds, 0);
    headers(m_gridGuaDan, kOrderIds, 0);
    headers(m_gridTodayWin, kWinIds, 0);
    headers(m_gridRealInfo, nullptr, 9966);
    headers(m_gridChiCangSum, nullptr, 9382);
    headers(m_gridGuaDanSum, nullptr, 9402);
    headers(m_gridDealSum, nullptr, 9418);
    headers(m_gridTodayWinSum, kWinSumIds, 0);
    // The language-dependent cells come back with the rows.
    RewriteListsInPlace();
    // A header text set in place is not painted by itself: an empty list would keep showing the
    // previous language's titles.
    for (UINT id : {ID_CHICANG, ID_TODAYDEAL, ID_GUADAN, ID_TODAYWIN, ID_REALINFO, ID_CHICANG_SUM, ID_GUADAN_SUM,
                    ID_DEAL_SUM, ID_TODAYWIN_SUM})
        if (CtrlDll::CGridCtrl2* g = GetGrid(id); g && g->GetSafeHwnd()) g->Invalidate(FALSE);
    if (m_pTop && m_pTop->GetSafeHwnd()) m_pTop->Invalidate(FALSE);
    LayoutControls();
    UpdateTabCaptions();
    m_bAccountDirty = true;
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void CDlgIndent::OnDataUpdate(int kind, LPARAM value) {
    switch (kind) {
    case DU_LANGUAGE:
        ResetGridHeaders();
        break;
    case DU_CONFIG:
    case DU_USER_HABIT:
        // A skin change re-colours every list; other settings change nothing here.
        if (m_nSkinSeen != CColorManager::GetInstance()->m_nSkin) {
            m_nSkinSeen = CColorManager::GetInstance()->m_nSkin;
            ApplySkin();
        } else if (kind == DU_USER_HABIT) {
            ApplyAccountButtonImages();  // the theme chooses the account column's pictures
        }
        RefreshAccountRow();
        break;
    case 133:
        SetPaneState(static_cast<int>(value));
        break;
    case 36:
        // The account's trade settings were loaded (1): its close mode applies afresh; any other
        // change shows the mode as stored.
        if (value == 1) ApplyTradeMode();
        else SetCloseMode(GetCloseMode(), false);
        FollowSavedSummaryState();
        break;
    case DU_TRADE_ACCOUNT:
        // The logged-in account is known by now: its saved summary state applies.
        FollowSavedSummaryState();
        RefreshAccountRow();
        break;
    case DU_NET_STATE:
    case DU_TRADE_NET_STATE:
        RefreshAccountRow();
        break;
    case DU_DETAIL_RESET:
        // The display time zone changed: every time column follows it.
        RefreshRealInfoList();
        break;
    default:
        break;
    }
}

int CDlgIndent::GetCloseMode() const { return Store()->m_TradeSetting.CloseMode; }

void CDlgIndent::CycleProductNames() {
    CConfig::GetInstance()->CycleDisplayMode();
    // Every row writes its product's name again.
    RewriteListsInPlace();
    Invalidate(FALSE);
}

void CDlgIndent::CreateCloseModeTip() {
    if (!m_gridChiCang.GetSafeHwnd() || !m_closeTip.Create(this, TTS_ALWAYSTIP | TTS_NOPREFIX | TTS_CLOSE)) return;
    TOOLINFO ti{};
    ti.cbSize = sizeof ti;
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = m_hWnd;
    ti.uId = reinterpret_cast<UINT_PTR>(m_gridChiCang.GetSafeHwnd());
    const CString text = LANG_TEXT(ModeText(GetCloseMode()));
    ti.lpszText = const_cast<LPWSTR>(text.GetString());
    m_closeTip.AddTool(&ti);
    // The tip comes almost at once (0.1 s) and stays while the pointer rests on the list.
    m_closeTip.SetMaxTipWidth(150);
    m_closeTip.SetDelayTime(TTDT_INITIAL, 100);
    m_closeTip.SetDelayTime(TTDT_RESHOW, 100);
    m_closeTip.SetDelayTime(TTDT_AUTOPOP, 65534);
    m_closeTip.SetTitle(TTI_ERROR, u"");
    m_bCloseTipActive = GetCloseMode() != 0;
    m_closeTip.Activate(m_bCloseTipActive);
}

CString CDlgIndent::GetCloseModeTip() const {
    CString text;
    if (m_closeTip.GetSafeHwnd()) m_closeTip.GetText(text, const_cast<CtrlDll::CGridCtrl2*>(&m_gridChiCang));
    return text;
}

void CDlgIndent::SetCloseMode(int mode, bool save) {
    CTradeData* store = Store();
    store->m_TradeSetting.CloseMode = mode;
    const CString text = LANG_TEXT(ModeText(mode));
    if (m_pButtons[BTN_CLOSEMODE]) {
        m_pButtons[BTN_CLOSEMODE]->SetWindowText(text);
        if (m_pButtons[BTN_CLOSEMODE]->GetSafeHwnd()) m_pButtons[BTN_CLOSEMODE]->Invalidate(FALSE);
    }
    if (m_closeTip.GetSafeHwnd()) {
        m_closeTip.UpdateTipText(text.GetString(), &m_gridChiCang);
        // The tip tells how a price click closes; confirmation needs no tip.
        m_bCloseTipActive = mode != 0;
        m_closeTip.Activate(m_bCloseTipActive);
    }
    if (save) store->SaveTradeSetting();
    ShowTabControls();
}

void CDlgIndent::CycleCloseMode() {
    const int mode = GetCloseMode();
    SetCloseMode(mode == 0 ? 2 : mode == 2 ? 1 : 0);
}

int CDlgIndent::OnCloseModeButton() {
    if (GetCloseMode() == 1) {
        SetCloseMode(0);
        return 1;
    }
    if (CUserUsageHabit::GetInstance()->m_bFxsmNoShowAgain || (s_disclaimer && s_disclaimer() == IDOK)) CycleCloseMode();
    return 0;
}

void CDlgIndent::OnDeviationButton() {
    m_bDeviationDefault = !m_bDeviationDefault;
    if (CGoldTraderDlg* trader = Trader()) trader->SetDeviationDefault(m_bDeviationDefault);
    if (GetSafeHwnd()) Invalidate(TRUE);
}

void CDlgIndent::ApplyTradeMode() {
    SetCloseMode(GetCloseMode());
    m_bDeviationDefault = true;
    if (CGoldTraderDlg* trader = Trader()) trader->SetDeviationDefault(true);
    if (GetSafeHwnd()) Invalidate(TRUE);
}

// ---------------------------------------------------------------------------------------------
// Account column

void CDlgIndent::RefreshAccountRow() {
    // Every quote asks; the figures are worked out once, with the burst's changed cells, and only
    // the figures whose text or colour moved are repainted.
    if (m_bAccountDirty) return;
    m_bAccountDirty = true;
    if (GetSafeHwnd() && !m_bRepaintPosted) m_bRepaintPosted = platform::PostCoalesced(GetSafeHwnd(), kMsgRepaintCells, 0, 0) != FALSE;
}

CRect CDlgIndent::AccountLabelRect(int i) const {
    const int top = m_rcAccount.top + 24 * i;
    return CRect(7, top, m_nAccountLabelRight, top + 24);
}

void CDlgIndent::FitAccountColumn(int lang) {
    // The usual edges of the language, pushed right when its longest label needs more (the
    // Vietnamese stop-out label): the figures keep their room after the labels.
    const int usualRight = lang == 2 ? 127 : lang == 3 ? 137 : 97;
    const int usualWidth = lang == 3 ? 250 : 240;
    // The account's own figure (login and currency) shares its row with the eye button at the
    // column's right edge, and must end before it.
    int widest = 0, account = 0;
    // A memory DC measures: the window's own DC would make and fill the panel's whole image.
    if (CDC dc; GetSafeHwnd() && dc.CreateCompatibleDC(nullptr)) {
        CFont* old = dc.SelectObject(&m_fontLabel13);
        for (UINT id : kAccountLabels) widest = std::max(widest, static_cast<int>(dc.GetTextExtent(LANG_TEXT(id)).cx));
        dc.SelectObject(&m_fontValue12);
        account = static_cast<int>(dc.GetTextExtent(m_strAccountValue[0]).cx);
        dc.SelectObject(old);
    }
    m_nAccountLabelRight = std::max(usualRight, 7 + widest + 10);
    m_nAccountWidth = std::max({usualWidth, m_nAccountLabelRight + usualWidth - usualRight, m_nAccountLabelRight + account + 4 + kEyeRoom});
}

CRect CDlgIndent::DeviationValueRect() const {
    CRect client;
    GetClientRect(&client);
    const int R = client.right, H = m_rcTab[0].top;
    // The Vietnamese button is wider: its value keeps to the room left before the frame.
    if (CTextRes::GetInstance()->GetLangType() == 3) return CRect(R - 76, H + 1, R - 4, H + 21);
    return CRect(R - 100, H + 1, R - 20, H + 21);
}

CRect CDlgIndent::AccountFigureRect(int i) const {
    const CRect label = AccountLabelRect(i);
    // To the column's edge; the first two rows end before the eye and go-front buttons.
    const int right = m_nAccountWidth - (i < 2 ? kEyeRoom : 2);
    return CRect(label.right, label.top, std::max(right, static_cast<int>(label.right)), label.bottom);
}

COLORREF CDlgIndent::GetAccountValueColour(int i) const { return i == 2 ? m_clrEquity : i == 6 ? m_clrNetProfit : DlgIndentKind(100); }

COLORREF CDlgIndent::GetAccountBackColour(int i) const { return DlgIndentKind(i % 2 == 0 ? 97 : 99); }

CString CDlgIndent::GetAccountValue(int i) const {
    if (m_bAccountDirty) const_cast<CDlgIndent*>(this)->UpdateAccountRow();
    return i >= 0 && i < 8 ? m_strAccountValue[i] : CString();
}

void CDlgIndent::UpdateAccountRow(bool invalidate) {
    m_bAccountDirty = false;
    const CString before[8] = {m_strAccountValue[0], m_strAccountValue[1], m_strAccountValue[2], m_strAccountValue[3],
                               m_strAccountValue[4], m_strAccountValue[5], m_strAccountValue[6], m_strAccountValue[7]};
    const COLORREF equityBefore = m_clrEquity, netBefore = m_clrNetProfit;
    const bool hiddenBefore = m_bAccountHidden;
    m_bAccountHidden = m_bAccountHideStored;
    const CTradeData* store = Store();
    const KVZ3_ACCOUNT_INFO& acc = store->m_Account;
    const double net = store->FloatingProfit();
    CState* state = CState::GetInstance();
    const bool online = CState::IsTradeUp(state->m_nTradeNetState.load()) && CState::IsUp(state->m_nMarketState.load());
    const CString currency = store->m_Group.Currency;
    CString account;
    const CString login = store->GetLoginAccount();
    if (!login.IsEmpty()) account.Format(u"%s(%s)", login.GetString(), currency.GetString());
    else account.Format(u"%d(%s)", static_cast<int>(acc.AccID), currency.GetString());
    m_strAccountValue[0] = account;
    const double balance = DlgIndentRound2(acc.Balance);
    const double netR = DlgIndentRound2(net);
    const double margin = store->UsedMargin();
    const double stopOut = acc.StopOut;
    m_clrEquity = GetUpDownColorOf(balance + netR - acc.Balance);
    m_clrNetProfit = GetUpDownColorOf(net);
    // The warning plays once each time the equity falls to the stop-out level; without a level
    // (none served, nothing held, not logged in) there is nothing to warn of.
    if (stopOut > 0 && stopOut >= acc.Balance + net) {
        if (!g_marginWarned && s_soundPlayer) s_soundPlayer(4, u"margin_warn.wav");
        g_marginWarned = true;
    } else {
        g_marginWarned = false;
    }
    const CString dash = u"---";
    if (!online) {
        for (int i = 1; i < 8; ++i) m_strAccountValue[i] = dash;
    } else {
        m_strAccountValue[1].Format(u"%.2f", balance);
        m_strAccountValue[2] = FormatMoney(netR + balance, 2);
        m_strAccountValue[3] = DlgIndentRound2(stopOut) == 0 ? dash : ThreeThenTwo(stopOut);
        m_strAccountValue[4] = std::fabs(margin) < 0.0001 ? CString(u"0.00") : ThreeThenTwo(margin);
        m_strAccountValue[5] = std::fabs(acc.Balance + net - margin) < 0.0001 ? CString(u"0.00")
                                                                               : FormatMoney(balance + netR - DlgIndentRound2(margin), 2);
        m_strAccountValue[6] = std::fabs(net) < 0.0001 ? CString(u"0.00") : FormatMoney(netR, 2);
        if (margin > 0.000001) {
            const double m = RoundByFormat(2, margin);
            if (std::fabs(m) <= 0.000001) {
                m_strAccountValue[7] = u"0.00%";
            } else {
                m_strAccountValue[7].Format(u"%.2f%%", RoundByFormat(2, acc.Balance + net) / m * 100.0);
            }
        } else {
            m_strAccountValue[7] = dash;
        }
    }
    // Another login or currency can need another width beside the eye button.
    if (before[0] != m_strAccountValue[0] && GetSafeHwnd()) {
        const int labelRight = m_nAccountLabelRight, width = m_nAccountWidth;
        FitAccountColumn(CTextRes::GetInstance()->GetLangType());
        if (labelRight != m_nAccountLabelRight || width != m_nAccountWidth) PostMessage(kMsgRelayout);
    }
    if (!invalidate || !GetSafeHwnd() || m_rcAccount.IsRectEmpty()) return;
    if (hiddenBefore != m_bAccountHidden) {
        InvalidateRect(&m_rcAccount, FALSE);
        return;
    }
    for (int i = 0; i < 8; ++i) {
        const bool recoloured = (i == 2 && equityBefore != m_clrEquity) || (i == 6 && netBefore != m_clrNetProfit);
        if (recoloured || before[i] != m_strAccountValue[i]) {
            const CRect figure = AccountFigureRect(i);
            InvalidateRect(&figure, FALSE);
        }
    }
}

void CDlgIndent::ApplyAccountButtonImages() {
    const bool whiteTheme = CUserUsageHabit::GetInstance()->m_nTheme != 0;
    if (auto* eye = static_cast<CPngButtonEx*>(m_pButtons[BTN_EYE])) {
        // The white theme crosses the eye out while the figures are hidden.
        if (!whiteTheme) eye->m_image.SetImage(659, 4, 1, u"png");
        else if (m_bAccountHidden) eye->m_image.SetImage(662, 3, 1, u"png");
        else eye->m_image.SetImage(654, 4, 1, u"png");
        eye->m_crBack = DlgIndentKind(92);
        if (eye->GetSafeHwnd()) eye->Invalidate(FALSE);
    }
    if (auto* front = static_cast<CPngButtonEx*>(m_pButtons[BTN_GOFRONT])) {
        // The server configuration may name a picture; without one the deposit picture stands.
        const CString file = whiteTheme ? CClientConfig::GetIndentFrontImage() : CClientConfig::GetIndentGoFrontImage();
        if (file.IsEmpty() || !PathFileExistsW(file.GetString()) || !front->m_image.SetImage(file, 4, 1, u"png"))
            front->m_image.SetImage(whiteTheme ? 653 : 657, 4, 1, u"png");
        front->m_crBack = DlgIndentKind(92);
        if (front->GetSafeHwnd()) front->Invalidate(FALSE);
    }
}

void CDlgIndent::ToggleAccountHidden() {
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    const bool now = !habit->IsAccountHidden();
    habit->SetAccountHidden(now);
    m_bAccountHidden = m_bAccountHideStored = now;
    ApplyAccountButtonImages();
    UpdateAccountRow();
    if (GetSafeHwnd()) Invalidate(FALSE);
}

// ---------------------------------------------------------------------------------------------
// Messages

BOOL CDlgIndent::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* nm = reinterpret_cast<const GV_NOTIFY*>(lParam);
    if (!nm) return CWnd::OnNotify(wParam, lParam, result);
    const UINT id = static_cast<UINT>(nm->hdr.idFrom);
    const int code = static_cast<int>(nm->hdr.code);
    bool handled = true;
    if ((code == GVN_SELCHANGED || code == GVN_CLICK) && nm->iRow >= 1) {
        const int keyCol = id == ID_CHICANG ? 11 : id == ID_GUADAN ? 9 : id == ID_TODAYDEAL ? 0 : id == ID_TODAYWIN ? 8 : -1;
        if (CtrlDll::CGridCtrl2* g = keyCol >= 0 ? GetGrid(id) : nullptr; g && g->IsValid(nm->iRow, keyCol))
            m_pickedKey[id] = g->GetItemText(nm->iRow, keyCol);
    }
    // A click on the product column's header switches how product names are shown.
    const int nameColumn = id == ID_TODAYDEAL ? 2 : 0;
    if (code == GVN_CLICK && nm->iRow == 0 && nm->iColumn == nameColumn &&
        (id == ID_CHICANG || id == ID_GUADAN || id == ID_TODAYDEAL || id == ID_TODAYWIN)) {
        CycleProductNames();
        if (GetSafeHwnd()) PostMessage(kMsgRepick, id, 0);
        if (result) *result = 0;
        return TRUE;
    }
    if (id == ID_CHICANG && code == GVN_CLICK) OnChiCangClick(nm->iRow, nm->iColumn);
    else if (id == ID_CHICANG && code == GVN_DBLCLICK) OnChiCangDblClk(nm->iRow, nm->iColumn);
    else if (id == ID_CHICANG && code == GVN_RCLICK) ShowMenu(ChiCangMenuItems(nm->iRow));
    else if (id == ID_GUADAN && code == GVN_CLICK) OnGuaDanClick(nm->iRow, nm->iColumn);
    else if (id == ID_GUADAN && code == GVN_DBLCLICK) OnGuaDanDblClick(nm->iRow, nm->iColumn);
    else if (id == ID_GUADAN && code == kCellButtonNotify) OnGuaDanCellButton(nm->iRow, nm->iColumn);
    else if (id == ID_CHICANG && code == kCellButtonNotify) OnChiCangCellButton(nm->iRow, nm->iColumn);
    else if (id == ID_GUADAN && code == GVN_RCLICK) OnGuaDanRClick(nm->iRow);
    else handled = false;
    if (!handled) return CWnd::OnNotify(wParam, lParam, result);
    if (result) *result = 0;
    return TRUE;
}

BOOL CDlgIndent::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (id == CMD_MODIFY || id == CMD_CANCEL || id == CMD_CLOSE || id == CMD_SLTP) {
        OnMenuCommand(id);
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

LRESULT CDlgIndent::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kMsgModify: OnModifyButton(); return 0;
    case kMsgCancel: OnCancelButton(); return 0;
    case kMsgSummary: ToggleSummary(); return 0;
    case kMsgAccountEye: ToggleAccountHidden(); return 0;
    case kMsgGoFront:
        // The server configuration chooses where the button leads: the deposit page or the
        // real-account registration.
        switch (CClientConfig::GetServerInt(u"INDENT", u"gofrontid")) {
        case 0:
            if (s_openDeposit) s_openDeposit();
            break;
        case 1:
            if (CGoldTraderDlg* trader = Trader()) trader->RegisterRealAccount();
            break;
        default: break;
        }
        return 0;
    case kMsgCloseMode:
        OnCloseModeButton();
        return 0;
    case kMsgDeviation:
        OnDeviationButton();
        return 0;
    case WM_DATA_UPDATE:
        OnDataUpdate(static_cast<int>(wParam), lParam);
        return 0;
    case kMsgRepaintCells:
        RepaintDirtyCells();
        return 0;
    case kMsgRelayout:
        LayoutControls();
        UpdateTabCaptions();
        return 0;
    case kMsgRepick:
        RepickRow(static_cast<UINT>(wParam));
        return 0;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
