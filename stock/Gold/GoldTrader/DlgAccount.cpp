/*
 * Shows one trading account's figures in a disabled grid, labels in columns 0 and 2 and their
 * values in columns 1 and 3. OnInitDialog builds the grid and registers the window with the trade
 * store, language and configuration, whose WM_DATA_UPDATE notices WindowProc turns into new
 * figures, labels or colours. UpdateAccountInfo works the figures out afresh from the store, and
 * ChangeSkin calls it too. ChangeLanguage refits the columns and through them the window's width.
 * The low-margin sound depends on a flag shared by all such windows.
 */
#include "Gold/GoldTrader/DlgAccount.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Gold/GoldTrader/DlgIndent.h"
#include "Gold/GoldTrader/TradeData.h"
#include "controls/MemDCLy.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "data/DataBase.h"
#include "data/PriceHelpers.h"
#include "data/State.h"
#include "lang/TextRes.h"
#include "platform/PaintDc.h"

namespace {

// Set while equity is at or below the stop-out level, so the sound plays once per fall and not on
// every account notice.
bool g_accountWarned = false;

// The trade windows number their colour kinds from 2: kind k is entry k - 2 of the current set.
COLORREF DlgAccountKind(int kind) { return CColorManager::GetInstance()->GetColor(kind - 2); }

// Halves go away from zero: 0.125 gives 0.13 and -0.125 gives -0.13.
double DlgAccountRound2(double v) { return v >= 0 ? std::floor(v * 100.0 + 0.5) / 100.0 : std::ceil(v * 100.0 - 0.5) / 100.0; }

}  // namespace

bool CDlgAccount::MarginWarned() { return g_accountWarned; }
void CDlgAccount::ResetMarginWarning() { g_accountWarned = false; }

CDlgAccount::CDlgAccount(CTradeData* store) : IBaseSkinDialog(1701), m_store(store) {}

CDlgAccount::~CDlgAccount() {
    if (GetSafeHwnd()) {
        CConfig::GetInstance()->RemoveWnd(GetSafeHwnd());
        DestroyWindow();
    }
}

CTradeData* CDlgAccount::Store() const { return m_store ? m_store : CTradeData::GetInstance(); }

BOOL CDlgAccount::OnInitDialog() {
    IBaseSkinDialog::OnInitDialog();
    LoadSharedResources();
    Store()->AddWnd(m_hWnd);
    CLangPublic::GetInstance()->AddWnd(m_hWnd);
    // A skin switch reaches the window whether it shows or not.
    CConfig::GetInstance()->AddWnd(m_hWnd);
    MoveWindow(0, 0, kWidth, kHeight);
    m_grid.Create(CRect(0, 0, 0, 0), this, kGridId, nullptr);
    m_grid.SetListMode(FALSE);
    m_grid.SetRowCount(5);
    m_grid.SetColumnCount(4);
    m_grid.SetFixedRowCount(0);
    m_grid.SetFixedColumnCount(0);
    // Labels in the dialogs' 16-pixel Arial, figures in their 14-pixel text font.
    const Shared& shared = Resources();
    for (int r = 0; r < 5; ++r) {
        m_grid.SetRowHeight(r, 35);
        for (int c = 0; c < 4; ++c) {
            m_grid.SetItemFormat(r, c, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
            m_grid.SetItemFont(r, c, c % 2 ? &shared.textFont2Log : &shared.gridCellLog);
        }
    }
    for (int c = 0; c < 4; ++c) m_grid.SetColumnWidth(c, c % 2 ? kValueWidth : kLabelWidth);
    // Both need the five rows set above: UpdateAccountInfo, which ChangeSkin calls, returns at
    // once with fewer.
    ChangeSkin();
    ChangeLanguage();
    for (int r = 0; r < 5; ++r)
        for (int c : {1, 3}) m_grid.SetItemText(r, c, u"0");
    m_grid.SetItemText(0, 3, u"");
    m_grid.EnableWindow(FALSE);
    CRect rc;
    GetClientRect(&rc);
    // Earlier size changes may have come before the grid existed, when OnSize could not place it.
    OnSize(0, rc.Width(), rc.Height());
    UpdateAccountInfo();
    return TRUE;
}

// Figures are refreshed before the window shows. Over a window at left 100 and 1000 wide, a
// 550-wide one goes to 100 + (1000 - 550) / 2 = 325; with no such window CenterWindow places it.
void CDlgAccount::ShowCentred(CWnd* over) {
    if (!GetSafeHwnd() && !Create(0u, nullptr)) return;
    UpdateAccountInfo();
    if (over && over->GetSafeHwnd()) {
        CRect o;
        over->GetWindowRect(&o);
        const int w = WindowWidth();
        MoveWindow(o.left + (o.Width() - w) / 2, o.top + (o.Height() - kHeight) / 2, w, kHeight);
    } else {
        CenterWindow();
    }
    ShowWindow(SW_SHOW);
    BringWindowToTop();
}

void CDlgAccount::ChangeLanguage() {
    if (GetSafeHwnd()) SetWindowText(LANG_TEXT(8649));
    static constexpr struct {
        int row, col;
        UINT text;
    } kLabels[] = {{0, 0, 8653}, {1, 0, 12650}, {1, 2, 8657}, {2, 0, 12958}, {2, 2, 8677},
                   {3, 0, 11561}, {3, 2, 8669}, {4, 0, 8673}, {4, 2, 11565}};
    // The grid draws its cells as they are: "P&&L", written for labels, reads "P&L".
    for (const auto& l : kLabels) m_grid.SetItemText(l.row, l.col, CTextRes::AsShown(LANG_TEXT(l.text)).GetString());
    FitLabels();
    if (m_grid.GetSafeHwnd()) m_grid.Invalidate(FALSE);
}

int CDlgAccount::WindowWidth() const {
    int grid = 0;
    for (int c = 0; c < m_grid.GetColumnCount(); ++c) grid += m_grid.GetColumnWidth(c);
    // 30 is the 15 pixels OnSize leaves on either side. Four columns of 120 make 510, so kWidth,
    // 550, wins.
    return std::max(kWidth, grid + 30);
}

void CDlgAccount::FitLabels() {
    // Each label column takes its longest label in the current language at the labels' own size
    // (the Vietnamese stop-out label is the longest); the window widens around them, its centre kept.
    if (!m_grid.GetSafeHwnd()) return;
    // Each pair starts again from its least width, so a long language's widths, or room shared out
    // before, do not linger after a switch.
    for (int c : {0, 2}) {
        int widest = kLabelWidth;
        for (int r = 0; r < m_grid.GetRowCount(); ++r)
            if (CGridCellBase* cell = m_grid.GetCell(r, c)) widest = std::max(widest, static_cast<int>(cell->GetTextExtent(cell->GetText()).cx) + 12);
        m_grid.SetColumnWidth(c, widest);
        m_grid.SetColumnWidth(c + 1, kValueWidth);
    }
    // Room to spare is shared out, so the grid fills the usual width.
    int total = 0;
    for (int c = 0; c < 4; ++c) total += m_grid.GetColumnWidth(c);
    // With all four columns at 120, spare is 550 - 30 - 480 = 40 and each grows to 130. What does
    // not divide by four goes to the last column. Long labels can make spare zero or negative, and
    // then nothing is added.
    const int spare = kWidth - 30 - total;
    for (int c = 0; spare > 0 && c < 4; ++c) m_grid.SetColumnWidth(c, m_grid.GetColumnWidth(c) + spare / 4 + (c == 3 ? spare % 4 : 0));
    if (!GetSafeHwnd()) return;
    CRect rc;
    GetWindowRect(&rc);
    const int w = WindowWidth();
    if (rc.Width() == w) return;
    MoveWindow(rc.CenterPoint().x - w / 2, rc.top, w, rc.Height());
}

void CDlgAccount::ChangeSkin() {
    m_grid.SetGridBkColor(DlgAccountKind(142));
    for (int r = 0; r < m_grid.GetRowCount(); ++r)
        for (int c = 0; c < m_grid.GetColumnCount(); ++c) {
            m_grid.SetItemBkColour(r, c, DlgAccountKind(142));
            m_grid.SetItemFgColour(r, c, DlgAccountKind(c % 2 ? 143 : 144));
        }
    // The coloured figures take the new skin's colours.
    UpdateAccountInfo();
    if (GetSafeHwnd()) Invalidate(FALSE);
}

CString CDlgAccount::GetCell(int row, int col) const { return m_grid.IsValid(row, col) ? m_grid.GetItemText(row, col) : CString(); }

COLORREF CDlgAccount::GetCellColour(int row, int col) const { return m_grid.GetItemFgColour(row, col); }

COLORREF CDlgAccount::GetCellBackColour(int row, int col) const { return m_grid.GetItemBkColour(row, col); }

void CDlgAccount::UpdateAccountInfo() {
    if (m_grid.GetRowCount() < 5) return;
    const CTradeData* store = Store();
    const KVZ3_ACCOUNT_INFO& acc = store->m_Account;
    const double net = store->FloatingProfit();
    CState* state = CState::GetInstance();
    // Both links must be up for the figures to count as current; set, below, writes dashes
    // otherwise.
    const bool online = CState::IsTradeUp(state->m_nTradeNetState.load()) && CState::IsUp(state->m_nMarketState.load());
    m_grid.SetRedraw(FALSE);
    CString account = store->GetLoginAccount();
    if (account.IsEmpty()) account.Format(u"%d", static_cast<int>(acc.AccID));
    m_grid.SetItemText(0, 1, account.GetString());
    const double margin = store->UsedMargin();
    const double equity = acc.Balance + net;
    const double stopOut = acc.StopOut;
    // Without used margin there is nothing to stop out. With balance 1000, net -950 and a stop-out
    // of 60, equity is 50, so the sound plays unless it already has; equity above 60 clears the
    // flag for the next fall.
    if (stopOut > 0 && margin > 0.000001 && stopOut >= equity) {
        if (!g_accountWarned && CDlgIndent::s_soundPlayer) CDlgIndent::s_soundPlayer(4, u"margin_warn.wav");
        g_accountWarned = true;
    } else {
        g_accountWarned = false;
    }
    auto set = [&](int r, int c, const CString& text) { m_grid.SetItemText(r, c, online ? text.GetString() : u"---"); };
    CString s;
    set(1, 1, store->m_Group.Currency);
    // Balance and net are rounded before they are added, so the equity matches the figures shown
    // beside it: 100.125 and 0.125 show as 100.13 and 0.13 and give 100.26, where rounding the sum
    // would give 100.25.
    s.Format(u"%.2f", DlgAccountRound2(acc.Balance));
    set(1, 3, s);
    set(2, 1, FormatMoney(DlgAccountRound2(net) + DlgAccountRound2(acc.Balance), 2));
    set(2, 3, std::fabs(margin) < 0.0001 ? CString(u"0.00") : FormatMoney(DlgAccountRound2(margin), 2));
    set(3, 1, DlgAccountRound2(stopOut) == 0 ? CString(u"---") : FormatPrice(false, 2, stopOut));
    // Under the warning level the stop-out figure is coloured.
    const bool warned = online && acc.MarginWarn > 0.000001 && acc.MarginWarn >= equity;
    // Set on each update, so the usual colour comes back when equity recovers or a link drops.
    m_grid.SetItemFgColour(3, 1, DlgAccountKind(warned ? 147 : 149));
    set(3, 3, std::fabs(equity - margin) < 0.0001 ? CString(u"0.00") : FormatMoney(DlgAccountRound2(acc.Balance) + DlgAccountRound2(net) - DlgAccountRound2(margin), 2));
    set(4, 1, std::fabs(net) < 0.0001 ? CString(u"0.00") : FormatMoney(DlgAccountRound2(net), 2));
    // The rise and fall colours of the trade lists: the summary's own kinds are white on the
    // white skin's white cells, and differ in meaning between the two skins.
    m_grid.SetItemFgColour(4, 1, DlgAccountKind(net > 0.0001 ? 174 : net < -0.0001 ? 175 : 143));
    // A zero margin would divide by zero, so the level shows dashes. Equity 1500 on margin 400
    // gives 375.00%.
    if (margin > 0.000001) {
        s.Format(u"%.2f%%", std::floor(equity / margin * 100.0 * 100.0 + 0.5) / 100.0);
        set(4, 3, s);
    } else {
        set(4, 3, CString(u"---"));
    }
    // Redrawing was held back so that the whole set of figures appears at once; a return added
    // above must turn it on again.
    m_grid.SetRedraw(TRUE);
}

void CDlgAccount::OnSize(UINT type, int cx, int cy) {
    IBaseSkinDialog::OnSize(type, cx, cy);
    // The grid leaves 25 pixels above for the title and line that OnPaint draws, and 15 on the
    // other sides; a tiny window gives it size zero rather than a negative one.
    if (m_grid.GetSafeHwnd()) m_grid.MoveWindow(15, 25, std::max(0, cx - 30), std::max(0, cy - 40));
}

void CDlgAccount::OnPaint() {
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paint, rc);
    dc.FillSolidRect(&rc, DlgAccountKind(142));
    dc.FillSolidRect(16, 24, std::max(0, static_cast<int>(rc.Width()) - 45), 1, 0x777777);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(DlgAccountKind(144));
    CRect title(16, 3, rc.right - 30, 22);
    dc.DrawText(LANG_TEXT(8649), &title, DT_SINGLELINE | DT_VCENTER);
}

BOOL CDlgAccount::PreTranslateMessage(MSG* msg) {
    // Enter does nothing here.
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) return TRUE;
    return IBaseSkinDialog::PreTranslateMessage(msg);
}

LRESULT CDlgAccount::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DATA_UPDATE) {
        if (static_cast<int>(wParam) == DU_TRADE_ACCOUNT) UpdateAccountInfo();
        else if (static_cast<int>(wParam) == DU_LANGUAGE) ChangeLanguage();
        else if (static_cast<int>(wParam) == DU_CONFIG) ChangeSkin();
        return 0;
    }
    if (message == WM_USER + 111 || message == WM_USER + 112) return 1;
    return IBaseSkinDialog::WindowProc(message, wParam, lParam);
}
