/*
 * Follows one one-click order from sending to its outcome in a single window. ShowSending copies
 * the order and starts an animation timer and a time-out timer; SetAcceptedOrder stores the
 * acknowledgement, and CheckPosition then looks for the resulting position in the store, at once
 * and at each animation tick. ShowResult ends the wait with a position, a time-out or another
 * result code. m_bSending tells the wait from the outcome, and the closing handlers, timers, texts
 * and painting go by it. ViewLines supplies the words and OnPaint their places, so the two must
 * test the states in the same order.
 */
#include "Gold/GoldTrader/DlgFlashTradeShow.h"

#include "Gold/GoldTrader/RetCodeText.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeDlgCommon.h"
#include "controls/MemDCLy.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/TraceLog.h"
#include "data/DataBase.h"
#include "data/PriceHelpers.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"
#include "platform/PaintDc.h"
#include "platform/Pen.h"
#include "platform/Profile.h"
#include "platform/WinUser.h"

using namespace tradedlg;

namespace {

constexpr UINT kCloseMsg = WM_USER + 111;
constexpr UINT_PTR kDlgFlashTradeShowTimeoutTimer = 100;
constexpr UINT_PTR kDlgFlashTradeShowAnimTimer = 204;

// Counts animation ticks; the remainder by 3 picks the button's waiting text.
int g_dlgFlashTradeShowAnim = 0;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgFlashTradeShow, IBaseSkinDialog)
ON_MESSAGE(kCloseMsg, &CDlgFlashTradeShow::OnCloseButton)
END_MESSAGE_MAP()

CDlgFlashTradeShow::CDlgFlashTradeShow() : IBaseSkinDialog(504) {
    m_defaultSize = CSize(kWidth, kHeight);
    m_font0.CreateFont(14, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 32, u"宋体");
    m_font3.CreateFont(12, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 32, u"宋体");
    m_font1.CreateFont(14, 0, 0, 0, 700, 0, 0, 0, 136, 0, 0, 2, 32, u"宋体");
}

CDlgFlashTradeShow::~CDlgFlashTradeShow() {
    // Both lists hold the window by its handle, so it is taken off them while that handle still
    // exists.
    if (GetSafeHwnd()) {
        CLangPublic::GetInstance()->RemoveWnd(GetSafeHwnd());
        CConfig::GetInstance()->RemoveWnd(GetSafeHwnd());
    }
}

BOOL CDlgFlashTradeShow::OnInitDialog() {
    IBaseSkinDialog::OnInitDialog();

    // The window follows language and skin changes while it lives.
    CLangPublic::GetInstance()->AddWnd(GetSafeHwnd());
    CConfig::GetInstance()->AddWnd(GetSafeHwnd());
    LoadSharedResources();
    m_btnClose.Create(LANG_TEXT(7350).GetString(), CRect(0, 0, 132, 28), this, 4058, kCloseMsg);
    m_btnClose.m_pFont = &m_font0;
    ChangeSkin();
    SetWindowPos(nullptr, 0, 0, kWidth, kHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CenterWindow(nullptr);
    SetWindowText(LANG_TEXT(26872));
    // The size may already be the final one: no size change would place the controls.
    CRect client;
    GetClientRect(&client);
    OnSize(SIZE_RESTORED, client.Width(), client.Height());
    return TRUE;
}

void CDlgFlashTradeShow::ChangeSkin() {
    if (!m_btnClose.GetSafeHwnd()) return;
    const bool white = CColorManager::GetInstance()->m_nSkin == 1;
    m_btnClose.m_image.SetImage(white ? 640 : 645, 3, 1, u"png");
    m_btnClose.m_crText = white ? 0x000000 : 0xFFFFFF;
    m_btnClose.m_crBack = white ? 0xFFFFFF : 0x000000;
    Invalidate(FALSE);
}

void CDlgFlashTradeShow::ChangeLanguage() {
    if (!GetSafeHwnd()) return;
    SetWindowText(LANG_TEXT(26872));
    // While an order is out, the next animation tick puts a waiting text back on the button.
    m_btnClose.SetWindowText(LANG_TEXT(7350));
    Invalidate(FALSE);
}

void CDlgFlashTradeShow::OnSize(UINT type, int cx, int cy) {
    IBaseSkinDialog::OnSize(type, cx, cy);
    // The close box is 15 pixels square in the top right corner. The button is centred: 400 pixels
    // of width put it at (400 - 132) / 2 = 134.
    m_rcClose = CRect(cx - 20, 3, cx - 5, 18);
    if (m_btnClose.GetSafeHwnd()) m_btnClose.MoveWindow((cx - 132) / 2, cy - 48, 132, 28);
}

// Returns 0 only when an order is still awaited in a visible window, which is then just raised and
// keeps its order. A null order or a window that cannot be made gives 1, as a fresh start does. If
// the waiting window was hidden, the new order takes the old one's place.
int CDlgFlashTradeShow::ShowSending(const KVZ3_DATA_ORDER* order) {
    if (!order) return 1;
    if (!GetSafeHwnd() && !Create(0u, nullptr)) return 1;
    if (m_bSending && IsWindowVisible()) {
        BringWindowToTop();
        return 0;
    }
    m_bSending = 1;
    m_bSessionEnded = false;
    m_sent = *order;
    // A leftover position id would let CheckPosition report the previous order's position as this
    // one's.
    m_accepted = KVZ3_DATA_ORDER{};
    // A time-out may have left the window at kTimeoutHeight.
    SetWindowPos(nullptr, 0, 0, kWidth, kHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_nDigits = m_store ? m_store->GetDigits(m_store->GetTradeCode(Narrow(order->Symbol))) : 2;
    m_btnClose.SetWindowText(LANG_TEXT(26888));
    CenterWindow(nullptr);
    ShowWindow(SW_SHOW);
    BringWindowToTop();
    SetTimer(kDlgFlashTradeShowAnimTimer, 300);
    // Setting a timer whose id is already running restarts it, so a new order gets the full time.
    SetTimer(kDlgFlashTradeShowTimeoutTimer, m_timeoutMs);
    Invalidate(FALSE);
    return 1;
}

void CDlgFlashTradeShow::SetAcceptedOrder(const KVZ3_DATA_ORDER& order) {
    // An acknowledgement that comes after the wait has ended, by time-out for instance, is
    // ignored.
    if (!m_bSending) return;
    m_accepted = order;
    CheckPosition();
}

void CDlgFlashTradeShow::CheckPosition() {
    if (!m_bSending || !m_accepted.PositionID || !m_store) return;
    CString key;
    key.Format(u"%d", static_cast<int>(m_accepted.PositionID));
    if (const KVZ3_CHICANG_INDENT* row = m_store->FindPositionRow(key)) {
        // The row lies in the store's list, which may change while the window is being shown, so
        // ShowResult gets a copy.
        const KVZ3_CHICANG_INDENT copy = *row;
        ShowResult(&copy, 0);
    }
}

void CDlgFlashTradeShow::ShowResult(const KVZ3_CHICANG_INDENT* row, int code) {
    if (!GetSafeHwnd() && !Create(0u, nullptr)) return;
    // Clearing this first ends the wait for all the handlers. The time-out timer is stopped here;
    // the animation timer stops itself at its next tick.
    m_bSending = 0;
    KillTimer(kDlgFlashTradeShowTimeoutTimer);
    if (code == kTimeoutResult) SetWindowPos(nullptr, 0, 0, kWidth, kTimeoutHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_btnClose.SetWindowText(LANG_TEXT(7350));
    CenterWindow(nullptr);
    ShowWindow(SW_SHOW);
    BringWindowToTop();
    m_nResultCode = code;
    m_bSuccess = code == 0;
    if (code == 0 && row) {
        m_shown = *row;
        const std::string code8 = m_store ? m_store->GetTradeCode(std::string(row->Code)) : std::string(row->Code);
        m_shownName = m_store ? m_store->DisplayName(code8) : Wide(code8);
        if (m_shownName.IsEmpty()) m_shownName = Wide(code8);
        if (m_store) m_nDigits = m_store->GetDigits(code8);
        SaveOrderInputs();
    }
    Invalidate(FALSE);
    PlayTradeSound(SOUND_DEAL_BUILD, u"deal_build.wav");
    m_accepted.id = m_accepted.PositionID = 0;
    m_sent.id = m_sent.PositionID = 0;
}

// Keeps the lots and deviation of a successful order in the user's OrderInfo.ini, one section per
// trade code. Lots of 0.1 are written as Hands=0.100000. Without a store, a code or a file path
// nothing is written.
void CDlgFlashTradeShow::SaveOrderInputs() {
    if (!m_store) return;
    const std::string code = m_store->GetTradeCode(Narrow(m_sent.Symbol));
    const CString file = TradeUserFilePath(u"OrderInfo.ini");
    if (code.empty() || file.IsEmpty()) return;
    const int slash = file.ReverseFind(u'/');
    if (slash > 0) SHCreateDirectoryExW(nullptr, file.Left(slash).GetString(), nullptr);
    CString hands, band;
    hands.Format(u"%f", m_sent.Lots);
    band.Format(u"%d", static_cast<int>(m_sent.Deviation));
    platform::WriteProfileString(file, Wide(code), u"Hands", hands);
    platform::WriteProfileString(file, Wide(code), u"Band", band);
}

LRESULT CDlgFlashTradeShow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DATA_UPDATE) {
        if (wParam == DU_LANGUAGE) ChangeLanguage();
        else if (wParam == DU_CONFIG) ChangeSkin();
        return 0;
    }
    return IBaseSkinDialog::WindowProc(message, wParam, lParam);
}

// If the session ends while a visible window waits, the order's fate is unknown: the wait becomes
// a time-out result and stays on screen, as does a time-out already shown. In any other state the
// window is hidden and both timers stop.
void CDlgFlashTradeShow::EndSession() {
    if (!GetSafeHwnd()) return;
    const bool waiting = m_bSending && IsWindowVisible();
    if (waiting || (!m_bSending && m_nResultCode == kTimeoutResult && IsWindowVisible())) {
        if (waiting) {
            KillTimer(kDlgFlashTradeShowAnimTimer);
            ShowResult(nullptr, kTimeoutResult);
        }
        m_bSessionEnded = true;
        WriteLog(LOG_LEVEL_EVENT, u"one-click window: the session ended with an order of unknown outcome");
        return;
    }
    KillTimer(kDlgFlashTradeShowTimeoutTimer);
    KillTimer(kDlgFlashTradeShowAnimTimer);
    ShowWindow(SW_HIDE);
}

void CDlgFlashTradeShow::Leave() {
    // The time-out's advice says leaving reconnects: nobody knows what became of the order. After
    // a lost link the reconnection under way loads the lists.
    const bool reload = !m_bSending && m_nResultCode == kTimeoutResult && !m_bSessionEnded && IsWindowVisible();
    // Only now may the flag and the visibility change: the test above reads both, and a window
    // hidden first would never reload.
    m_bSessionEnded = false;
    ShowWindow(SW_HIDE);
    if (reload) ReloadAllTradeLists(m_trader);
}

// While an order is out the button, OnOK and OnCancel do nothing, so the wait cannot be closed by
// them.
LRESULT CDlgFlashTradeShow::OnCloseButton(WPARAM, LPARAM) {
    if (!m_bSending) Leave();
    return 1;
}

void CDlgFlashTradeShow::OnOK() {
    if (!m_bSending) Leave();
}

void CDlgFlashTradeShow::OnCancel() {
    if (!m_bSending) Leave();
}

void CDlgFlashTradeShow::OnLButtonUp(UINT flags, CPoint point) {
    if (m_bPressed && m_nHover == 0) {
        m_bPressed = 0;
        // This path works during the wait too, but only hides the window: the timers run on, and
        // ShowResult brings it back with the outcome.
        if (m_bSending) ShowWindow(SW_HIDE);
        else Leave();
        return;
    }
    IBaseSkinDialog::OnLButtonUp(flags, point);
}

BOOL CDlgFlashTradeShow::PreTranslateMessage(MSG* msg) {
    if (msg->wParam == 13) return TRUE;
    return IBaseSkinDialog::PreTranslateMessage(msg);
}

void CDlgFlashTradeShow::OnTimer(UINT_PTR id) {
    if (id == kDlgFlashTradeShowTimeoutTimer) {
        KillTimer(kDlgFlashTradeShowTimeoutTimer);
        KillTimer(kDlgFlashTradeShowAnimTimer);
        if (m_bSending) ShowResult(nullptr, kTimeoutResult);
        return;
    }
    if (id == kDlgFlashTradeShowAnimTimer) {
        // The first tick after the outcome stops the animation and resets the counter, so that the
        // next order starts with the first text.
        if (!m_bSending) {
            KillTimer(kDlgFlashTradeShowAnimTimer);
            m_btnClose.SetWindowText(LANG_TEXT(7350));
            g_dlgFlashTradeShowAnim = 0;
            return;
        }
        static const UINT kTexts[] = {13828, 13832, 13836};
        m_btnClose.SetWindowText(LANG_TEXT(kTexts[g_dlgFlashTradeShowAnim % 3]));
        ++g_dlgFlashTradeShowAnim;
        // The position of an accepted order may have arrived after the acknowledgement.
        CheckPosition();
        return;
    }
    IBaseSkinDialog::OnTimer(id);
}

CString CDlgFlashTradeShow::OrderLine(const CString& name, int direction, double lots, double price) const {
    CString f, priceText, s;
    // Two passes: the first builds a format with the product's digits, the second fills in the
    // price. With two digits the format is " @%.2f", and 1234.5 becomes " @1234.50".
    f.Format(u" @%%.%df", m_nDigits);
    priceText.Format(f.GetString(), price);
    s.Format(u"%s %s  %s %s%s", name.GetString(), (direction == 1 ? LANG_TEXT(8272) : LANG_TEXT(8276)).GetString(),
             Fixed(lots, 2).GetString(), LANG_TEXT(13856).GetString(), priceText.GetString());
    return s;
}

// Gives two lines while sending, after a time-out and on failure, and four on success. OnPaint
// takes them by index, so a change in their number or order must be made in both.
std::vector<CString> CDlgFlashTradeShow::ViewLines() const {
    std::vector<CString> lines;
    if (m_bSending) {
        const int mode = m_store ? m_store->m_TradeSetting.TradeMode : 0;
        lines.push_back(LANG_TEXT(mode == 2 ? 26880 : 26884));
        const std::string code = m_store ? m_store->GetTradeCode(Narrow(m_sent.Symbol)) : Narrow(m_sent.Symbol);
        CString name = m_store ? m_store->DisplayName(code) : m_sent.Symbol;
        if (name.IsEmpty()) name = m_sent.Symbol;
        lines.push_back(OrderLine(name, m_sent.Direction, m_sent.Lots, m_sent.Price));
        return lines;
    }
    if (m_bSuccess) {
        lines.push_back(LANG_TEXT(11617));
        lines.push_back(FormatUserTime(m_shown.OpenTime));
        lines.push_back(OrderLine(m_shownName, m_shown.Direction, m_shown.Volume, m_shown.OpenPrice));
        lines.push_back(LANG_TEXT(26876) + m_shown.Key);
        return lines;
    }
    if (m_nResultCode == kTimeoutResult) {
        lines.push_back(LANG_TEXT(7639));
        lines.push_back(LANG_TEXT(12934));
        return lines;
    }
    lines.push_back(LANG_TEXT(9086));
    // kNotSentResult has a text of its own; other codes are looked up by GetRetCodeText.
    lines.push_back(m_nResultCode == kNotSentResult ? LANG_TEXT(10697) : GetRetCodeText(m_nResultCode));
    return lines;
}

void CDlgFlashTradeShow::OnPaint() {
    CPaintDC paintDc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paintDc, rc);
    DrawFrame(&dc, Colour(109), FALSE);
    dc.SetBkMode(TRANSPARENT);
    const COLORREF text = Colour(114);
    CFont* old = dc.SelectObject(&m_font0);
    const int x0 = rc.Width() / 3 - 25;
    auto item = [&](const CString& s, int l, int t, int r, int b, CFont* font) {
        dc.SelectObject(font);
        dc.SetTextColor(text);
        CRect rr(l, t, r, b);
        dc.DrawText(s.GetString(), s.GetLength(), &rr, DT_VCENTER);
    };
    auto separator = [&](int y) {
        CPen pen(PS_SOLID, 1, 0x333333);
        CPen* op = dc.SelectObject(&pen);
        dc.MoveTo(rc.left + 80, y);
        dc.LineTo(rc.right - 80, y);
        // The pen is local to the call, so the old one goes back in before it is destroyed.
        dc.SelectObject(op);
    };
    const std::vector<CString> lines = ViewLines();
    if (m_bSending) {
        DrawResultIcon(&dc, ICON_ATTENTION, x0 + 15, 30);
        item(lines[0], x0 + 60, 37, x0 + 350, 65, &m_font1);
        separator(80);
        item(lines[1], x0 - 40, 88, rc.right, 118, &m_font0);
        separator(110);
    } else if (m_bSuccess) {
        DrawResultIcon(&dc, ICON_SUCCESS, x0 - 50, 30);
        item(lines[0], x0 - 5, 37, x0 + 295, 65, &m_font1);
        item(lines[1], x0 - 40, 62, rc.right, 90, &m_font0);
        separator(80);
        item(lines[2], x0 - 40, 88, rc.right, 118, &m_font0);
        separator(110);
        item(lines[3], x0 - 40, 118, rc.right, 148, &m_font0);
        separator(140);
    } else if (m_nResultCode == kTimeoutResult) {
        DrawResultIcon(&dc, ICON_ATTENTION, x0 + 15, 30);
        item(lines[0], x0 + 60, 37, x0 + 250, 65, &m_font1);
        // The advice is drawn by this helper and not from lines[1].
        DrawTimeoutAdvice(&dc, &m_font0, 30, 75, rc.Width() - 60);
    } else {
        DrawResultIcon(&dc, ICON_FAILURE, x0, 40);
        item(lines[0], x0 + 45, 47, x0 + 245, 75, &m_font1);
        dc.SelectObject(&m_font0);
        dc.SetTextColor(Colour(112));
        DrawTextLines(&dc, lines[1], CRect(x0, 80, rc.right - 10, 140));
    }
    dc.SelectObject(old);
}
