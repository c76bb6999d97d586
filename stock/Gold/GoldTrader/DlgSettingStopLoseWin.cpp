/*
 * Lets the user set, change or remove the stop-loss and take-profit of one open position. A caller
 * first passes the row to SetPosition, which creates the window if needed and loads the symbol's
 * limits, and then calls ShowDialog. The window moves from input to sending to result: OnSend
 * checks the typed levels and sends them, and ShowResult ends the wait with an answer or a
 * time-out. Both edits hold either prices or pips, as m_bPips says, so levels go through
 * LevelPrice before they are checked or sent. A timer and outside calls feed UpdateQuote, and the
 * allowed band follows the closing price.
 */
#include "Gold/GoldTrader/DlgSettingStopLoseWin.h"

#include <algorithm>
#include <cmath>

#include "Gold/GoldTrader/DlgOdd.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/RetCodeText.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeDlgCommon.h"
#include "Gold/GoldTrader/TradeSessionLink.h"
#include "controls/MemDCLy.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "data/DataBase.h"
#include "core/TraceLog.h"
#include "data/PriceHelpers.h"
#include "lang/TextRes.h"
#include "platform/PaintDc.h"
#include "platform/WinUser.h"

using namespace tradedlg;

namespace {

// The buttons and check boxes get these numbers at creation and send them back to the window,
// where the message map below picks the handler. The numbers must stay distinct from one another.
constexpr UINT kFirstMsg = WM_USER + 111;
constexpr UINT kSecondMsg = WM_USER + 112;
constexpr UINT kPipsMsg = WM_USER + 113;
constexpr UINT kDlgSettingStopLoseWinStopLossMsg = WM_USER + 115;
constexpr UINT kDlgSettingStopLoseWinTakeProfitMsg = WM_USER + 116;
constexpr UINT kDlgSettingStopLoseWinThirdMsg = WM_USER + 117;

constexpr UINT_PTR kDlgSettingStopLoseWinTimeoutTimer = 6001;
constexpr UINT_PTR kDlgSettingStopLoseWinAnimTimer = 6002;
constexpr UINT_PTR kDlgSettingStopLoseWinQuoteTimer = 6003;
constexpr UINT_PTR kDlgSettingStopLoseWinRepeatTimer = 2000;  // a held spin arrow steps again every 300 ms
// The spin frames' hover codes (the base dialog's hover is 0 on its close box, -1 elsewhere).
constexpr int kSpinStopLossUp = 54, kSpinTakeProfitUp = 56;

// Counts the ticks of the sending animation; the remainder by 3 picks the caption, so 0, 1, 2, 3
// show the first, second, third and again the first text.
int g_dlgSettingStopLoseWinAnim = 0;

// A level closer to 0 than 0.001 counts as "no level". Both ends are exclusive, so 0.001 itself is
// a value.
bool IsZero(double v) { return v > -0.001 && v < 0.001; }

}  // namespace

BEGIN_MESSAGE_MAP(CDlgSettingStopLoseWin, IBaseSkinDialog)
ON_MESSAGE(kFirstMsg, &CDlgSettingStopLoseWin::OnSend)
ON_MESSAGE(kSecondMsg, &CDlgSettingStopLoseWin::OnCloseButton)
ON_MESSAGE(kDlgSettingStopLoseWinThirdMsg, &CDlgSettingStopLoseWin::OnThirdButton)
ON_MESSAGE(kPipsMsg, &CDlgSettingStopLoseWin::OnPipsBox)
ON_MESSAGE(kDlgSettingStopLoseWinStopLossMsg, &CDlgSettingStopLoseWin::OnStopLossBox)
ON_MESSAGE(kDlgSettingStopLoseWinTakeProfitMsg, &CDlgSettingStopLoseWin::OnTakeProfitBox)
END_MESSAGE_MAP()

CDlgSettingStopLoseWin::CDlgSettingStopLoseWin() : IBaseSkinDialog(466) {
    // Both fonts are members because the controls keep pointers to them, so they have to live as
    // long as the controls do.
    m_defaultSize = CSize(kWidth, kHeight);
    m_textFont.CreateFont(14, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 32, u"宋体");
    m_smallFont.CreateFont(12, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 32, u"宋体");
    m_none = LANG_TEXT(11485);
}

// The registrations made in OnInitDialog are keyed by the window handle, so they are taken back
// while the handle still exists. Without a window there is nothing to take back.
CDlgSettingStopLoseWin::~CDlgSettingStopLoseWin() {
    if (GetSafeHwnd()) {
        CLangPublic::GetInstance()->RemoveWnd(GetSafeHwnd());
        CConfig::GetInstance()->RemoveWnd(GetSafeHwnd());
    }
}

// The pointers are stored without taking ownership. Either may be null: the methods below test
// them before use and then do less, for instance send nothing.
void CDlgSettingStopLoseWin::SetTrader(CGoldTraderDlg* trader, CTradeData* store) {
    m_trader = trader;
    m_store = store;
}

BOOL CDlgSettingStopLoseWin::OnInitDialog() {
    IBaseSkinDialog::OnInitDialog();

    // The window follows language and skin changes while it lives.
    CLangPublic::GetInstance()->AddWnd(GetSafeHwnd());
    // Registration brings WM_DATA_UPDATE, which WindowProc turns into ChangeLanguage or
    // ChangeSkin.
    CConfig::GetInstance()->AddWnd(GetSafeHwnd());
    LoadSharedResources();
    // Both edits start disabled with the "None" text, which matches two unticked boxes. FillLevels
    // and ApplyInputControls open them later.
    auto edit = [&](CEdit& e, UINT id, int top) {
        e.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, CRect(110, top, 190, top + 20), this, id);
        e.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_smallFont.GetSafeHandle()), TRUE);
        e.SetWindowText(m_none);
        e.EnableWindow(FALSE);
    };
    edit(m_editStopLoss, 4050, 31);
    edit(m_editTakeProfit, 4051, 71);
    m_checkStopLoss.Create(LANG_TEXT(11569).GetString(), CRect(30, 31, 100, 51), this, 1005, kDlgSettingStopLoseWinStopLossMsg);
    m_checkTakeProfit.Create(LANG_TEXT(11573).GetString(), CRect(30, 71, 100, 91), this, 1006, kDlgSettingStopLoseWinTakeProfitMsg);
    m_checkPips.Create(LANG_TEXT(11577).GetString(), CRect(50, 101, 140, 121), this, 1003, kPipsMsg);
    for (CMySkinCheckBox* box : {&m_checkStopLoss, &m_checkTakeProfit, &m_checkPips}) box->m_pFont = &m_smallFont;
    auto button = [&](CPngButtonEx& b, UINT id, UINT msg) {
        b.Create(LANG_TEXT(9230).GetString(), CRect(0, 0, 130, 28), this, id, msg);
        b.m_pFont = &m_textFont;
    };
    // The buttons come after the edits and boxes, so a handle on m_btnFirst tells ChangeSkin,
    // ChangeLanguage, OnSize and ApplyButtons that the other controls can be touched. The caption
    // given here is a start value that ApplyButtons replaces.
    button(m_btnFirst, 1001, kFirstMsg);
    button(m_btnSecond, 1002, kSecondMsg);
    button(m_btnThird, 1004, kDlgSettingStopLoseWinThirdMsg);
    ChangeSkin();
    MoveWindow(0, 0, kWidth, kHeight);
    CenterWindow(nullptr);
    ApplyInputControls();
    ApplyButtons();
    // The size may already be the final one: no size change would place the controls.
    CRect client;
    GetClientRect(&client);
    OnSize(SIZE_RESTORED, client.Width(), client.Height());
    return TRUE;
}

void CDlgSettingStopLoseWin::ChangeSkin() {
    // A skin change or size message can arrive before the controls exist; OnInitDialog calls this
    // again once they do.
    if (!m_btnFirst.GetSafeHwnd()) return;
    const bool white = CColorManager::GetInstance()->m_nSkin == 1;
    const COLORREF text = white ? 0x000000 : 0xFFFFFF;
    // The first and third buttons share one picture and the second has another; each picture is a
    // strip of three states.
    m_btnFirst.m_image.SetImage(white ? 640 : 645, 3, 1, u"png");
    m_btnThird.m_image.SetImage(white ? 640 : 645, 3, 1, u"png");
    m_btnSecond.m_image.SetImage(white ? 641 : 644, 3, 1, u"png");
    for (CPngButtonEx* b : {&m_btnFirst, &m_btnSecond, &m_btnThird}) {
        b->m_crText = text;
        // The pictures' rounded corners show the window's face, not a dark square.
        b->m_crBack = b->m_crPressedBack = Colour(124);
    }
    for (CMySkinCheckBox* box : {&m_checkStopLoss, &m_checkTakeProfit, &m_checkPips}) {
        // The skin is applied first and the background set after it, so the window's own face
        // colour has the last word.
        box->ApplySkin(white);
        box->m_crBack = Colour(124);  // the window's own face
    }
    Invalidate(FALSE);
}

void CDlgSettingStopLoseWin::ChangeLanguage() {
    // Renewed even without a window, because HasValue compares the edits' text with m_none and
    // FillLevels writes it.
    m_none = LANG_TEXT(11485);
    if (!m_btnFirst.GetSafeHwnd()) return;
    CString title;
    title.Format(u"%s #%s", LANG_TEXT(12894).GetString(), m_row.Key.GetString());
    SetWindowText(title);
    m_checkStopLoss.SetWindowText(LANG_TEXT(11569));
    m_checkTakeProfit.SetWindowText(LANG_TEXT(11573));
    m_checkPips.SetWindowText(LANG_TEXT(11577));
    ApplyButtons();
    m_editStopLoss.SetWindowText(m_none);
    m_editTakeProfit.SetWindowText(m_none);
    Invalidate(FALSE);
}

void CDlgSettingStopLoseWin::OnSize(UINT type, int cx, int cy) {
    IBaseSkinDialog::OnSize(type, cx, cy);
    // Placed after the base class has handled the size, so this window's own position for the
    // close box is the one that stays.
    m_rcClose = CRect(cx - 20, 3, cx - 5, 18);
    if (!m_btnFirst.GetSafeHwnd()) return;
    const int first = (cx - 260) / 2;
    // The third button shares the row with the other two and overlaps them. That works because
    // ApplyButtons shows either the pair or the third button, not all at once.
    m_btnFirst.MoveWindow(first, cy - 43, 130, 28);
    m_btnSecond.MoveWindow(first + 150, cy - 43, 130, 28);
    m_btnThird.MoveWindow(cx / 2 - 60, cy - 43, 120, 28);
}

// Shows a text by the first way available: the m_message callback, then the trader's own message
// window, and with neither of them a line in the log.
void CDlgSettingStopLoseWin::Message(const CString& text) {
    if (m_message) m_message(text, LANG_TEXT(10441), 0, false);
    else if (m_trader && m_trader->GetTradeWindows()) m_trader->GetTradeWindows()->ShowMessage(text, LANG_TEXT(10441), 0, false);
    else WriteLog(LOG_LEVEL_WARNING, u"stop window: %s", text.GetString());
}

// ---------------------------------------------------------------------------------------------
// Loading and showing

void CDlgSettingStopLoseWin::LoadParameters() {
    // Reset before the lookup, so a symbol that is not found does not keep the previous symbol's
    // distances. IsOutOfRange then skips its check because m_bHasSymbol is false.
    m_bHasSymbol = false;
    m_dMinDistancePips = 0;
    m_dMaxDistancePips = 0;
    const TradeProductEntry* e = m_store ? m_store->FindSymbolEntry(m_tradeCode) : nullptr;
    m_name = m_store ? m_store->DisplayName(m_tradeCode) : Wide(m_tradeCode);
    // The name falls back to the trade code when the store has none.
    if (m_name.IsEmpty()) m_name = Wide(m_tradeCode);
    if (!e || !e->symbol) {
        // Without symbol data the digits are still wanted, since PriceText formats with them.
        if (m_store) m_nDigits = m_store->GetDigits(m_tradeCode);
        return;
    }
    const KVZ3_DATA_SYMBOL& s = *e->symbol;
    m_bHasSymbol = true;
    m_productId = e->productId;
    m_nDigits = s.Digits;
    m_dPointSize = m_store->GetPointSize(m_tradeCode);
    m_dPipsPerUnit = m_store->GetPointsPerUnit(m_tradeCode);
    // A ratio of 0 or less is replaced by 1, which keeps the divisions below valid.
    const int ratio = GetPointRatio(s) > 0 ? GetPointRatio(s) : 1;
    m_nPipDecimals = 0;
    // Counts the decimals a pip value needs: a ratio of 1 gives 0, 10 gives 1 and 100 gives 2.
    for (int r = ratio; r > 9; r /= 10) ++m_nPipDecimals;
    // The symbol gives its distances in points and the window works in pips: a StopLevel of 50
    // with a ratio of 10 is 5.0 pips. A largest distance of 0 is taken by Band as no limit.
    m_dMinDistancePips = static_cast<double>(s.StopLevel) / ratio;
    m_dMaxDistancePips = static_cast<double>(s.MaxStopL) / ratio;
}

// Loads a position into the window without showing it. It returns false, and the caller should not
// go on to ShowDialog, when the product is unknown, when a request is still waiting for its answer
// or when the window cannot be created.
bool CDlgSettingStopLoseWin::SetPosition(const KVZ3_CHICANG_INDENT& row, int preset) {
    const std::string code = m_store ? m_store->GetTradeCode(std::string(row.Code)) : std::string(row.Code);
    const TradeProductEntry* entry = row.Product ? row.Product : (m_store ? m_store->FindSymbolEntry(code) : nullptr);
    if (!entry) {
        Message(LANG_TEXT(41356));
        return false;
    }
    // While a request is out, the row must stay the one it was sent for, because the result page
    // prints the key from m_row.
    if (m_nState == STATE_SENDING) return false;
    // OnSend compares this number with the current one and refuses to send when the session has
    // changed in between.
    m_nSessionGen = m_trader ? m_trader->SessionGeneration() : 0;
    // The window is created on first use and kept afterwards. It has to exist before the boxes and
    // edits are filled below.
    if (!GetSafeHwnd() && !Create(0u, nullptr)) return false;
    m_none = LANG_TEXT(11485);
    m_nState = STATE_INPUT;
    m_nResultCode = 0;
    // The levels filled in below are prices, so the mode flag and its tick go back to price mode
    // together.
    m_bPips = false;
    m_checkPips.SetCheck(FALSE);
    m_row = row;
    m_row.Product = const_cast<TradeProductEntry*>(entry);
    // With a preset, the row passed in may carry suggested levels. The edits get those from row
    // further down, while m_row keeps the position's own levels from the store.
    if (preset != -1) {
        // Only the row as listed brings the position's own levels.
        if (const KVZ3_CHICANG_INDENT* listed = m_store ? m_store->FindPositionRow(row.Key) : nullptr) {
            m_row.StopLoss = listed->StopLoss;
            m_row.TakeProfit = listed->TakeProfit;
        }
    }
    // The order matters here: LoadParameters looks the symbol up by m_tradeCode, and FillLevels
    // formats with the digits it loads.
    m_tradeCode = code;
    LoadParameters();
    FillLevels(row.StopLoss, row.TakeProfit);
    // The last quote seen for this code is used first, then one asked from the service, and
    // failing both an empty quote replaces that of the previous position.
    auto kept = m_quotes.find(code);
    if (kept != m_quotes.end()) m_quote = kept->second;
    else if (!(m_productId && tradesvc::GetQuote(m_productId, m_quote))) m_quote = TradeQuote{};
    ApplyInputControls();
    ApplyButtons();
    Invalidate(FALSE);
    return true;
}

// Expects prices, not pips. A level of 0 unticks its box, shows the "None" text and disables the
// edit.
void CDlgSettingStopLoseWin::FillLevels(double stopLoss, double takeProfit) {
    auto fill = [&](CMySkinCheckBox& box, CEdit& edit, double v) {
        const bool set = !IsZero(v);
        box.SetCheck(set);
        edit.SetWindowText(set ? PriceText(v) : m_none);
        edit.EnableWindow(set);
    };
    fill(m_checkStopLoss, m_editStopLoss, stopLoss);
    fill(m_checkTakeProfit, m_editTakeProfit, takeProfit);
}

// Shows the window for the position that SetPosition loaded. While a request is out it just comes
// to the front, so the waiting state and its timers stay untouched.
void CDlgSettingStopLoseWin::ShowDialog(int preset) {
    if (!GetSafeHwnd()) return;
    if (m_nState == STATE_SENDING) {
        BringWindowToTop();
        return;
    }
    m_nState = STATE_INPUT;
    CString title;
    title.Format(u"%s #%s", LANG_TEXT(12894).GetString(), m_row.Key.GetString());
    SetWindowText(title);
    m_bPips = false;
    m_checkPips.SetCheck(FALSE);
    // The limits are set for price mode before any price is written into the edits.
    ApplyEditLimits();
    // With a preset, the edits keep the levels SetPosition put there; without one they are
    // refilled from the position, which drops what was typed before.
    if (preset == -1) FillLevels(m_row.StopLoss, m_row.TakeProfit);
    ApplyInputControls();
    ApplyButtons();
    // A window that is already visible stays where the user moved it.
    if (!IsWindowVisible()) CenterWindow(nullptr);
    // The timer polls the quote and checks that the position still exists. HideWindow stops it, so
    // each showing has to start it again.
    SetTimer(kDlgSettingStopLoseWinQuoteTimer, 500);
    ShowWindow(SW_SHOW);
    BringWindowToTop();
    Invalidate(FALSE);
}

// Derives the visibility and enabling of the inputs from m_nState and the ticks. Call it after
// changing either. The result page hides the inputs; while sending they stay visible but disabled.
void CDlgSettingStopLoseWin::ApplyInputControls() {
    if (!m_editStopLoss.GetSafeHwnd()) return;
    const bool input = m_nState == STATE_INPUT, result = m_nState == STATE_RESULT;
    for (CWnd* w : std::initializer_list<CWnd*>{&m_editStopLoss, &m_editTakeProfit, &m_checkStopLoss, &m_checkTakeProfit, &m_checkPips})
        w->ShowWindow(result ? SW_HIDE : SW_SHOW);
    m_checkStopLoss.EnableWindow(input);
    m_checkTakeProfit.EnableWindow(input);
    m_editStopLoss.EnableWindow(input && m_checkStopLoss.GetCheck());
    m_editTakeProfit.EnableWindow(input && m_checkTakeProfit.GetCheck());
    // Pips only make sense for a level that is set, so this box needs at least one of the other
    // two ticked.
    m_checkPips.EnableWindow(input && (m_checkStopLoss.GetCheck() || m_checkTakeProfit.GetCheck()));
}

void CDlgSettingStopLoseWin::ApplyButtons() {
    if (!m_btnFirst.GetSafeHwnd()) return;
    auto set = [](CPngButtonEx& b, UINT text, bool shown, bool enabled) {
        // A text id of 0 keeps the present caption, which is enough for a button being hidden.
        if (text) b.SetWindowText(LANG_TEXT(text));
        b.ShowWindow(shown ? SW_SHOW : SW_HIDE);
        b.EnableWindow(enabled);
    };
    // Input, success and a refusal show the first and second buttons; sending and the time-out
    // show the third alone. While sending the third is disabled and serves as the animated
    // caption.
    if (m_nState == STATE_INPUT) {
        set(m_btnFirst, 9230, true, true);
        set(m_btnSecond, 9234, true, true);
        set(m_btnThird, 0, false, false);
    } else if (m_nState == STATE_SENDING) {
        set(m_btnFirst, 0, false, false);
        set(m_btnSecond, 0, false, false);
        set(m_btnThird, 13828, true, false);
    } else if (m_nResultCode == 0) {
        set(m_btnFirst, 26932, true, true);
        set(m_btnSecond, 12597, true, true);
        set(m_btnThird, 0, false, false);
    } else if (m_nResultCode == kTimeoutResult) {
        set(m_btnFirst, 0, false, false);
        set(m_btnSecond, 0, false, false);
        set(m_btnThird, 9230, true, true);
    } else {
        set(m_btnFirst, 16428, true, true);
        set(m_btnSecond, 12597, true, true);
        set(m_btnThird, 0, false, false);
    }
}

// ---------------------------------------------------------------------------------------------
// Values, limits and hints

CString CDlgSettingStopLoseWin::PriceText(double v) const { return Fixed(v, m_nDigits); }

// The "None" text counts as empty, so the edit must have been written with the current m_none for
// this to hold.
bool CDlgSettingStopLoseWin::HasValue(const CEdit& edit) const {
    CString t;
    edit.GetWindowText(t);
    t.Trim();
    return !t.IsEmpty() && t != m_none;
}

// Gives 0 both for an empty edit and for a typed 0. Callers that must tell them apart ask HasValue
// as well.
double CDlgSettingStopLoseWin::EditValue(const CEdit& edit) const {
    if (!HasValue(edit)) return 0;
    CString t;
    edit.GetWindowText(t);
    return ParseNumber(t);
}

// A buy is closed by selling, so its levels are measured from the sell quote, and those of a sell
// from the buy quote.
double CDlgSettingStopLoseWin::ClosePrice() const { return m_row.Direction == 1 ? m_quote.sell : m_quote.buy; }

// Gives the levels nearest to the closing price that the smallest distance allows. For a buy with
// a sell quote of 2000.00, a point size of 0.1 and 5 pips, the distance is 0.5: the stop-loss
// limit is 1999.50 and the take-profit limit 2000.50. A sell has them the other way round.
void CDlgSettingStopLoseWin::Limits(double& stopLossLimit, double& takeProfitLimit) const {
    const double distance = m_dPointSize * m_dMinDistancePips;
    if (m_row.Direction == 1) {
        stopLossLimit = m_quote.sell - distance;
        takeProfitLimit = m_quote.sell + distance;
    } else {
        stopLossLimit = m_quote.buy + distance;
        takeProfitLimit = m_quote.buy - distance;
    }
}

// Turns an edit's value into a price. In price mode it is returned as it is. In pips it counts
// from the open price, not from the quote: for a buy opened at 2000.00 with a point size of 0.1,
// 30 pips give a stop-loss of 1997.00 and a take-profit of 2003.00.
double CDlgSettingStopLoseWin::LevelPrice(bool stopLoss, double value) const {
    if (!m_bPips) return value;
    // A buy's stop-loss and a sell's take-profit lie below the open price.
    const bool below = (m_row.Direction == 1) == stopLoss;
    return below ? m_row.OpenPrice - m_dPointSize * value : m_row.OpenPrice + m_dPointSize * value;
}

// Gives both ends of the allowed prices, measured from the closing price. For a buy's stop-loss
// with a close of 2000.00, a point size of 0.1 and distances of 5 and 100 pips, the band runs from
// 1990.00 to 1999.50.
void CDlgSettingStopLoseWin::Band(bool stopLoss, double& lower, double& upper) const {
    const double close = ClosePrice();
    const double minD = m_dMinDistancePips * m_dPointSize;
    const double maxD = m_dMaxDistancePips > 0 ? m_dMaxDistancePips * m_dPointSize : 0;
    const bool below = (m_row.Direction == 1) == stopLoss;
    if (below) {
        // Without a largest distance the far end is open: 0 below the price, and 1e12 above it.
        lower = maxD > 0 ? close - maxD : 0;
        upper = close - minD;
    } else {
        lower = close + minD;
        upper = maxD > 0 ? close + maxD : 1e12;
    }
}

// Serves both the red text in the edits and the check before sending. An unknown symbol, an empty
// edit and a plain "0" are not reported, because there is no band or no level to judge.
bool CDlgSettingStopLoseWin::IsOutOfRange(bool stopLoss) const {
    const CEdit& edit = stopLoss ? m_editStopLoss : m_editTakeProfit;
    CString t;
    edit.GetWindowText(t);
    t.Trim();
    if (!m_bHasSymbol || t == u"0" || !HasValue(edit)) return false;
    double lower = 0, upper = 0;
    Band(stopLoss, lower, upper);
    // The value is turned into a price first, since the band holds prices in both modes. The call
    // takes the upper end before the lower one.
    return !CDlgOdd::CompareRoundedPrices(m_nDigits, LevelPrice(stopLoss, EditValue(edit)), upper, lower);
}

// Builds the texts beside the edits. In price mode there is a limit and a separate distance in
// pips; in pips mode one text holds the resulting price and the limit, and the distance fields
// stay empty.
CDlgSettingStopLoseWin::Hints CDlgSettingStopLoseWin::InputHints() const {
    Hints h;
    double slLimit = 0, tpLimit = 0;
    Limits(slLimit, tpLimit);
    const bool buy = m_row.Direction == 1;
    if (!m_bPips) {
        h.stopLossLimit = (buy ? u"≤" : u"≥") + PriceText(slLimit);
        h.takeProfitLimit = (buy ? u"≥" : u"≤") + PriceText(tpLimit);
        auto distance = [&](bool stopLoss, const CEdit& edit, bool ticked) {
            const double v = EditValue(edit);
            CString s;
            if (!ticked || IsZero(v)) {
                s.Format(u"(%s)", LANG_TEXT(12421).GetString());
                return s;
            }
            // The distance is positive on the usual side of the open price. For a buy opened at
            // 2000.00 with 10 pips per unit, a stop-loss of 1997.00 and a take-profit of 2003.00
            // both give 30, while a stop-loss of 2001.00 gives -10.
            const double d = (stopLoss == buy ? m_row.OpenPrice - v : v - m_row.OpenPrice) * m_dPipsPerUnit;
            CString f;
            // Formatting runs twice: the first pass writes the number of decimals into a new
            // format, such as "%.1f" for one decimal, and the second puts the distance in.
            f.Format(u"(%s %%.%df)", LANG_TEXT(12421).GetString(), m_nPipDecimals);
            s.Format(f.GetString(), d);
            return s;
        };
        h.stopLossDistance = distance(true, m_editStopLoss, m_checkStopLoss.GetCheck() != 0);
        h.takeProfitDistance = distance(false, m_editTakeProfit, m_checkTakeProfit.GetCheck() != 0);
        return h;
    }
    auto pipsHint = [&](bool stopLoss, const CEdit& edit, double limit) {
        const double v = EditValue(edit);
        const CString price = IsZero(v) ? CString() : PriceText(LevelPrice(stopLoss, v));
        // A buy's stop-loss and a sell's take-profit lie below the market, so their limit is an
        // upper one.
        const bool le = stopLoss == buy;
        CString s;
        s.Format(le ? u"(%s %s)≤%s" : u"(%s %s)≥%s", LANG_TEXT(9146).GetString(), price.GetString(), PriceText(limit).GetString());
        return s;
    };
    h.stopLossLimit = pipsHint(true, m_editStopLoss, slLimit);
    h.takeProfitLimit = pipsHint(false, m_editTakeProfit, tpLimit);
    return h;
}

// Gives the money expected at each level. OnPaint recognises the "---" of an unset level by its
// text, so both places must use the same string.
void CDlgSettingStopLoseWin::ExpectedTexts(CString& stopLoss, CString& takeProfit) const {
    const bool buy = m_row.Direction == 1;
    auto amount = [&](bool isStop, const CEdit& edit, bool ticked) -> CString {
        const double v = EditValue(edit);
        if (!ticked || IsZero(v)) return u"---";
        // StopProfit is given a price, so a value in pips is converted first.
        const double level = LevelPrice(isStop, v);
        const double value = m_store ? m_store->StopProfit(m_store->FindSymbolEntry(m_tradeCode), buy, m_row.OpenPrice, level, m_row.Volume) : 0;
        CString s;
        s.Format(u"%.2f", value);
        return s;
    };
    stopLoss = amount(true, m_editStopLoss, m_checkStopLoss.GetCheck() != 0);
    takeProfit = amount(false, m_editTakeProfit, m_checkTakeProfit.GetCheck() != 0);
}

// ---------------------------------------------------------------------------------------------
// Boxes, pips and stepping

LRESULT CDlgSettingStopLoseWin::OnStopLossBox(WPARAM, LPARAM) {
    const bool ticked = m_checkStopLoss.GetCheck() != 0;
    m_editStopLoss.EnableWindow(ticked);
    if (!ticked) m_editStopLoss.SetWindowText(m_none);
    else if (m_bPips) m_editStopLoss.SetWindowText(u"0");
    else {
        // In price mode a fresh tick offers the nearest level the smallest distance allows, taken
        // from the current quote, so the user starts at the edge of the band.
        double sl = 0, tp = 0;
        Limits(sl, tp);
        m_editStopLoss.SetWindowText(CTradeData::FormatPrice(m_nDigits, m_row.Direction != 1, sl));
    }
    // The pips box depends on both ticks, so it may have to be enabled or disabled now.
    ApplyInputControls();
    Invalidate(FALSE);
    return 0;
}

LRESULT CDlgSettingStopLoseWin::OnTakeProfitBox(WPARAM, LPARAM) {
    const bool ticked = m_checkTakeProfit.GetCheck() != 0;
    m_editTakeProfit.EnableWindow(ticked);
    if (!ticked) m_editTakeProfit.SetWindowText(m_none);
    else if (m_bPips) m_editTakeProfit.SetWindowText(u"0");
    else {
        double sl = 0, tp = 0;
        Limits(sl, tp);
        m_editTakeProfit.SetWindowText(CTradeData::FormatPrice(m_nDigits, m_row.Direction == 1, tp));
    }
    ApplyInputControls();
    Invalidate(FALSE);
    return 0;
}

// Switches between prices and pips and converts the ticked edits, so the level itself stays the
// same.
LRESULT CDlgSettingStopLoseWin::OnPipsBox(WPARAM, LPARAM) {
    const bool pips = m_checkPips.GetCheck() != 0;
    // A repeated message for the mode already in force must not convert the values a second time.
    if (pips == m_bPips) return 0;
    const bool buy = m_row.Direction == 1;
    auto convert = [&](bool stopLoss, CEdit& edit, bool ticked) {
        if (!ticked) return;
        const bool had = HasValue(edit);
        const double v = EditValue(edit);
        double out = 0;
        if (pips) {
            // From price to pips: a buy opened at 2000.00 with a stop-loss of 1997.00 and 10 pips
            // per unit gives 30.
            out = (stopLoss == buy ? m_row.OpenPrice - v : v - m_row.OpenPrice) * m_dPipsPerUnit;
        } else {
            const double d = static_cast<float>(v) * m_dPointSize;
            // From pips back to a price: 30 pips at a point size of 0.1 are 3.00, so that
            // stop-loss becomes |3.00 - 2000.00| = 1997.00, and a take-profit of 30 pips becomes
            // 2003.00.
            out = stopLoss == buy ? std::fabs(d - m_row.OpenPrice) : std::fabs(d + m_row.OpenPrice);
        }
        // An empty edit stays "None", and a value that is 0 or converts to 0 becomes a plain "0".
        // Without this test, 0 pips would turn into the open price.
        if (!had || IsZero(v) || std::fabs(RoundTo(out, 4)) < 1e-5) {
            edit.SetWindowText(had ? CString(u"0") : m_none);
            return;
        }
        edit.SetWindowText(Fixed(out, pips ? m_nPipDecimals : m_nDigits));
    };
    // The mode and the edits' limits change before the new texts are written, because decimals,
    // range and colour all depend on the mode.
    m_bPips = pips;
    ApplyEditLimits();
    convert(true, m_editStopLoss, m_checkStopLoss.GetCheck() != 0);
    convert(false, m_editTakeProfit, m_checkTakeProfit.GetCheck() != 0);
    Invalidate(FALSE);
    return 0;
}

void CDlgSettingStopLoseWin::ApplyEditLimits() {
    for (CTradeEdit2* e : {&m_editStopLoss, &m_editTakeProfit}) {
        e->SetDecimals(m_bPips ? m_nPipDecimals : m_nDigits);
        if (!m_bPips) e->SetRange(0, 999999.9999);
        else e->SetRange(-999999.0, e == &m_editStopLoss ? 999999.0 : 999999.9999);
    }
}

// Moves a level by one step, for the arrow keys, a click on a spin arrow and its repeat timer.
// Nothing happens outside the input state or while the level is unticked.
void CDlgSettingStopLoseWin::Step(CTradeEdit2& edit, bool up) {
    const bool ticked = &edit == &m_editStopLoss ? m_checkStopLoss.GetCheck() != 0 : m_checkTakeProfit.GetCheck() != 0;
    if (m_nState != STATE_INPUT || !ticked) return;
    ApplyEditLimits();
    // One step is a whole pip in pips mode and the size of one point in price mode.
    const double step = m_bPips ? 1.0 : m_dPointSize;
    // An edit showing the "None" text steps from nothing, not from the text.
    if (!HasValue(edit)) edit.SetWindowText(u"0");
    // Pips may step below 0, which puts the level on the other side of the open price. A price
    // stops at 0: from 0.01 or less, a step down writes "0".
    if (up) edit.AddValue(step);
    else if (m_bPips) edit.MinusValue(step);
    else if (EditValue(edit) > 0.01001) edit.MinusValue(step);
    else edit.SetWindowText(u"0");
    Invalidate(FALSE);
}

// ---------------------------------------------------------------------------------------------
// Sending and results

LRESULT CDlgSettingStopLoseWin::OnSend(WPARAM, LPARAM) {
    // Enter also leads here, so a second press while waiting must not send the request again.
    if (m_nState == STATE_SENDING) return 0;
    // On the result page the same button has another job: after success it closes the window, and
    // after a refusal it brings up the open trade dialog or, without one, returns to the input.
    if (m_nState == STATE_RESULT) {
        if (m_nResultCode == 0) {
            HideWindow();
            return 0;
        }
        if (m_nResultCode != kTimeoutResult) {
            ITradeWindows* w = m_trader ? m_trader->GetTradeWindows() : nullptr;
            if (w && w->IsTradeDlgOpen()) w->ActivateTradeDlg();
            else BackToInput();
            return 0;
        }
    }
    if (!m_store) return 0;
    // The request starts from the store's present copy of the position, so that only the two
    // levels differ from it.
    _st_Data2_Pos pos;
    if (!m_store->GetPosition(m_row.Key, pos)) return 0;  // closed meanwhile
    const bool buy = m_row.Direction == 1;
    const bool slTicked = m_checkStopLoss.GetCheck() != 0, tpTicked = m_checkTakeProfit.GetCheck() != 0;
    // An unticked box counts as 0, and 0 is sent as "no level". This is how a single level is
    // removed while the other stays.
    const double slValue = slTicked ? EditValue(m_editStopLoss) : 0;
    const double tpValue = tpTicked ? EditValue(m_editTakeProfit) : 0;
    // One level other than 0 is enough to take this branch with its checks. Otherwise the request
    // is to remove both levels, which needs no band.
    if ((slTicked || tpTicked) && (!IsZero(slValue) || !IsZero(tpValue))) {
        auto bandText = [&](bool stopLoss) {
            double lower = 0, upper = 0;
            Band(stopLoss, lower, upper);
            // Without a largest distance the band has one end: the other is no price to show.
            if (m_dMaxDistancePips <= 0) {
                const bool below = (m_row.Direction == 1) == stopLoss;
                return below ? u"\r\n(≤" + PriceText(upper) + u")" : u"\r\n(≥" + PriceText(lower) + u")";
            }
            CString f, s;
            f.Format(u"\r\n(%%.%df - %%.%df)", m_nDigits, m_nDigits);
            s.Format(f.GetString(), lower, upper);
            return s;
        };
        // A ticked level of 0 skips the band check, as it asks for removal and not for a price.
        if (slTicked && !IsZero(slValue) && IsOutOfRange(true)) {
            Message(LANG_TEXT(13250) + bandText(true));
            return 0;
        }
        if (tpTicked && !IsZero(tpValue) && IsOutOfRange(false)) {
            Message(LANG_TEXT(13258) + bandText(false));
            return 0;
        }
        double sl = 0, tp = 0;
        // A value of 0 pips must stay 0: LevelPrice would turn it into the open price and set a
        // level the user did not ask for.
        if (m_bPips) {
            if (std::fabs(RoundTo(slValue, 4)) >= 1e-5) sl = LevelPrice(true, slValue);
            if (std::fabs(RoundTo(tpValue, 4)) >= 1e-5) tp = LevelPrice(false, tpValue);
        } else {
            sl = slValue;
            tp = tpValue;
        }
        // Rounded to the symbol's digits before the comparison, so what is compared is exactly
        // what would be sent.
        sl = RoundTo(sl, m_nDigits);
        tp = RoundTo(tp, m_nDigits);
        // Nothing is sent when both levels equal those the position already has; the user gets a
        // message and stays in the input state.
        if (IsPriceEqual(m_nDigits, sl, pos.StopLoss) && IsPriceEqual(m_nDigits, tp, pos.TakeProfit)) {
            Message(LANG_TEXT(9262));
            return 0;
        }
        pos.StopLoss = sl;
        pos.TakeProfit = tp;
    } else {
        // Both levels are already absent, so there is nothing to remove.
        if (IsZero(pos.StopLoss) && IsZero(pos.TakeProfit)) {
            Message(LANG_TEXT(9262));
            return 0;
        }
        pos.StopLoss = 0;
        pos.TakeProfit = 0;
    }
    (void)buy;
    ITradeSessionLink* session = m_trader ? m_trader->GetSession() : nullptr;
    if (!session) return 0;
    // A window left over from an earlier session holds that session's position id.
    if (m_trader->SessionGeneration() != m_nSessionGen) {
        WriteLog(LOG_LEVEL_EVENT, u"stop window: position %s belongs to an ended session, nothing sent", m_row.Key.GetString());
        EndSession();
        return 0;
    }
    const std::uint32_t seq = CGoldTraderDlg::NextClientSeq();
    // The request is recorded before it is sent, so an answer that comes at once already finds its
    // sequence number.
    m_store->AddRequest(seq, TRADE_REQ_SLTP);
    if (!session->UpdatePosition(pos, seq)) {
        // The link is down: nothing went out, so nothing waits for an answer.
        m_store->RemoveRequest(seq);
        WriteLog(LOG_LEVEL_EVENT, u"stop window: not sent, the trading link is down, seq=%u", seq);
        Message(LANG_TEXT(10697));
        return 0;
    }
    // The state changes only after the request went out. From here ShowResult accepts an answer,
    // and the time-out timer ends the wait if none comes.
    m_nState = STATE_SENDING;
    ApplyInputControls();
    ApplyButtons();
    SetTimer(kDlgSettingStopLoseWinTimeoutTimer, m_timeoutMs);
    SetTimer(kDlgSettingStopLoseWinAnimTimer, 300);
    Invalidate(FALSE);
    return 0;
}

// Ends the wait, either with an answer or with kTimeoutResult from the timer. On a time-out pos is
// null and m_result keeps its old content, which the result page reads only for code 0.
void CDlgSettingStopLoseWin::ShowResult(const _st_Data2_Pos* pos, int code) {
    // Only the request the window sent is answered here; a late answer finds it elsewhere.
    if (m_nState != STATE_SENDING) return;
    // On a time-out OnTimer has already stopped this timer. The animation timer is left to stop
    // itself at its next tick, when it sees that the state has changed.
    if (code != kTimeoutResult) KillTimer(kDlgSettingStopLoseWinTimeoutTimer);
    if (pos) m_result = *pos;
    m_nResultTime = tradesvc::TradeServerTime();
    m_nResultCode = code;
    m_nState = STATE_RESULT;
    ApplyInputControls();
    ApplyButtons();
    PlayTradeSound(SOUND_PL_SET, u"pl_set.wav");
    Invalidate(FALSE);
}

// Hides the window when its own position arrives with status 2. The row's key is text, so the
// numeric id is written as decimal text for the comparison.
void CDlgSettingStopLoseWin::UpdatePosition(const _st_Data2_Pos& pos) {
    CString id;
    id.Format(u"%d", static_cast<int>(pos.id));
    if (id == m_row.Key && pos.Status == 2 && GetSafeHwnd() && IsWindowVisible()) HideWindow();
}

// Returns to the input after a refusal. The edits are left alone, so the user can correct the
// typed levels and send again.
void CDlgSettingStopLoseWin::BackToInput() {
    m_nState = STATE_INPUT;
    m_nResultCode = 0;
    ApplyInputControls();
    ApplyButtons();
    Invalidate(FALSE);
}

// Cancels from the input and closes the result page. While sending it does nothing.
LRESULT CDlgSettingStopLoseWin::OnCloseButton(WPARAM, LPARAM) {
    if (m_nState == STATE_SENDING) return 0;
    m_nState = STATE_INPUT;
    HideWindow();
    return 0;
}

// This button can be pressed on the time-out page; there it goes through OnCancel, which also
// reloads the lists.
LRESULT CDlgSettingStopLoseWin::OnThirdButton(WPARAM, LPARAM) {
    if (m_nState == STATE_RESULT) OnCancel();
    return 0;
}

// Drops everything tied to the session, even a request still waiting. With the state back at
// input, ShowResult ignores a late answer.
void CDlgSettingStopLoseWin::EndSession() {
    for (UINT_PTR id : {kDlgSettingStopLoseWinTimeoutTimer, kDlgSettingStopLoseWinAnimTimer, kDlgSettingStopLoseWinQuoteTimer, kDlgSettingStopLoseWinRepeatTimer}) KillTimer(id);
    m_nState = STATE_INPUT;
    if (GetSafeHwnd()) ShowWindow(SW_HIDE);
}

void CDlgSettingStopLoseWin::HideWindow() {
    KillTimer(kDlgSettingStopLoseWinQuoteTimer);
    // The result state ends with hiding, but a sending state is kept so that its answer or
    // time-out can still be handled.
    if (m_nState == STATE_RESULT) m_nState = STATE_INPUT;
    ShowWindow(SW_HIDE);
}

void CDlgSettingStopLoseWin::OnOK() {
    if (m_nState == STATE_RESULT) HideWindow();
}

void CDlgSettingStopLoseWin::OnCancel() {
    if (m_nState == STATE_SENDING) return;
    // After a time-out it is unknown whether the levels were changed, so the lists are loaded
    // again. This has to come before HideWindow, which resets the result state tested here.
    if (m_nState == STATE_RESULT && m_nResultCode == kTimeoutResult) ReloadAllTradeLists(m_trader);
    HideWindow();
}

void CDlgSettingStopLoseWin::OnLButtonUp(UINT flags, CPoint point) {
    // Any release ends the repeat first, whether or not the pointer is still over the arrow.
    KillTimer(kDlgSettingStopLoseWinRepeatTimer);
    m_nHeldSpin = -1;
    if (GetCapture() == this) ReleaseCapture();
    // A hover of 0 is the close box, and it acts on release only when the press began there as
    // well.
    if (m_bPressed && m_nHover == 0) {
        m_bPressed = 0;
        // Closed while sending it stays in the sending state: the time-out still ends it.
        if (m_nState == STATE_SENDING) ShowWindow(SW_HIDE);
        else OnCancel();
        return;
    }
    IBaseSkinDialog::OnLButtonUp(flags, point);
}

void CDlgSettingStopLoseWin::OnCaptureChanged(CWnd* wnd) {
    // Another window took the mouse: the button-up will not come here.
    KillTimer(kDlgSettingStopLoseWinRepeatTimer);
    m_nHeldSpin = -1;
    IBaseSkinDialog::OnCaptureChanged(wnd);
}

// Keys are caught here before the focused edit gets them. Enter closes the result page or sends;
// the up and down arrows step the edit that has the focus and then go on to the base class.
BOOL CDlgSettingStopLoseWin::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_HOTKEY) return TRUE;
    if (msg->message == WM_KEYDOWN) {
        if (msg->wParam == VK_RETURN) {
            if (m_nState == STATE_RESULT) OnOK();
            else OnSend();
            return TRUE;
        }
        if (msg->wParam == VK_UP || msg->wParam == VK_DOWN) {
            if (msg->hwnd == m_editStopLoss.GetSafeHwnd()) Step(m_editStopLoss, msg->wParam == VK_UP);
            else if (msg->hwnd == m_editTakeProfit.GetSafeHwnd()) Step(m_editTakeProfit, msg->wParam == VK_UP);
        }
    }
    return IBaseSkinDialog::PreTranslateMessage(msg);
}

LRESULT CDlgSettingStopLoseWin::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DATA_UPDATE) {
        if (wParam == DU_LANGUAGE) ChangeLanguage();
        else if (wParam == DU_CONFIG) ChangeSkin();
        return 0;
    }
    if (message == WM_LBUTTONDOWN) {
        // The coordinates are signed: with the mouse captured or several screens they can be
        // negative, and a plain LOWORD would turn -1 into 65535.
        const CPoint p(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        for (int row = 0; row < 2; ++row) {
            const int top = 31 + row * 40;
            CTradeEdit2& edit = row == 0 ? m_editStopLoss : m_editTakeProfit;
            for (int half = 0; half < 2; ++half) {
                // Each edit has two arrows of 12 by 10 to its right, 11 apart. The lower one of
                // the second row covers 190 to 202 across and 82 to 92 down.
                if (!CRect(190, top + 11 * half, 202, top + 10 + 11 * half).PtInRect(p)) continue;
                Step(edit, half == 0);
                // The held arrow is coded as row times 2 plus half: 0 and 1 are stop-loss up and
                // down, 2 and 3 take-profit up and down. OnTimer decodes it and -1 means none.
                m_nHeldSpin = row * 2 + half;
                SetTimer(kDlgSettingStopLoseWinRepeatTimer, 300);
                // The button may come up outside the window: it still ends the repeat.
                SetCapture();
            }
        }
    }
    if (message == WM_COMMAND && (LOWORD(wParam) == 4050 || LOWORD(wParam) == 4051)) {
        CEdit& edit = LOWORD(wParam) == 4050 ? m_editStopLoss : m_editTakeProfit;
        if (HIWORD(wParam) == EN_SETFOCUS) {
            CString t;
            edit.GetWindowText(t);
            // Entering an edit that shows "None" clears it.
            if (std::fabs(RoundTo(EditValue(edit), 4)) < 1e-5 && t != u"0") edit.SetWindowText(u"");
        } else if (HIWORD(wParam) == EN_KILLFOCUS) {
            CString t;
            edit.GetWindowText(t);
            // An edit left empty gets the "None" text back, which HasValue still reads as no
            // value.
            if (t.IsEmpty()) edit.SetWindowText(m_none);
        } else if (HIWORD(wParam) == EN_CHANGE) {
            // The edit's colour, the hints and the expected amounts all depend on the typed value,
            // so both the edit and the window are painted again.
            edit.Invalidate(FALSE);
            Invalidate(FALSE);
        }
    }
    return IBaseSkinDialog::WindowProc(message, wParam, lParam);
}

void CDlgSettingStopLoseWin::OnTimer(UINT_PTR id) {
    if (id == kDlgSettingStopLoseWinTimeoutTimer) {
        // A window timer repeats until it is stopped, and this one must fire once per request.
        KillTimer(kDlgSettingStopLoseWinTimeoutTimer);
        KillTimer(kDlgSettingStopLoseWinAnimTimer);
        if (m_nState == STATE_SENDING) {
            ShowResult(nullptr, kTimeoutResult);
            // The user may have closed the window while it was sending; it comes back to say that
            // no answer arrived.
            if (!IsWindowVisible()) ShowWindow(SW_SHOW);
        }
        return;
    }
    if (id == kDlgSettingStopLoseWinAnimTimer) {
        if (m_nState != STATE_SENDING) {
            KillTimer(kDlgSettingStopLoseWinAnimTimer);
            g_dlgSettingStopLoseWinAnim = 0;
            return;
        }
        static const UINT kTexts[] = {13828, 13832, 13836};
        m_btnThird.SetWindowText(LANG_TEXT(kTexts[g_dlgSettingStopLoseWinAnim % 3]));
        ++g_dlgSettingStopLoseWinAnim;
        return;
    }
    if (id == kDlgSettingStopLoseWinRepeatTimer) {
        if (m_nHeldSpin < 0) {
            KillTimer(kDlgSettingStopLoseWinRepeatTimer);
            return;
        }
        // For example, code 3 is not below 2 and is odd, so it steps the take-profit down.
        Step(m_nHeldSpin < 2 ? m_editStopLoss : m_editTakeProfit, m_nHeldSpin % 2 == 0);
        return;
    }
    if (id == kDlgSettingStopLoseWinQuoteTimer) {
        TradeQuote q;
        // The polled quote takes the same path as one passed in from outside, so the cache and the
        // repainting are handled in one place.
        if (m_productId && tradesvc::GetQuote(m_productId, q)) UpdateQuote(q, m_tradeCode);
        // A position closed meanwhile (by its stops or elsewhere) takes the window with it.
        _st_Data2_Pos pos;
        // Checked in the input state only: while sending or showing a result, the window has to
        // stay to report the outcome.
        if (m_nState == STATE_INPUT && m_store && !m_store->GetPosition(m_row.Key, pos)) HideWindow();
        return;
    }
    IBaseSkinDialog::OnTimer(id);
}

void CDlgSettingStopLoseWin::UpdateQuote(const TradeQuote& quote, const std::string& code) {
    // Kept for every code, even those not on show, so SetPosition has a quote at once when another
    // symbol is opened.
    m_quotes[code] = quote;
    if (code != m_tradeCode) return;
    // Differences up to 1e-9 count as no move, which saves a repaint for an unchanged quote.
    const bool moved = std::fabs(quote.buy - m_quote.buy) > 1e-9 || std::fabs(quote.sell - m_quote.sell) > 1e-9;
    m_quote = quote;
    // The result page shows nothing that depends on the quote, so it is not painted again.
    if (moved && m_nState != STATE_RESULT) {
        // The band moves with the price: the edits' colour follows.
        for (CEdit* e : {&m_editStopLoss, &m_editTakeProfit})
            if (e->GetSafeHwnd()) e->Invalidate(FALSE);
        Invalidate(FALSE);
    }
}

HBRUSH CDlgSettingStopLoseWin::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    HBRUSH brush = IBaseSkinDialog::OnCtlColor(dc, wnd, ctlColor);
    // The text colour is set after the base class has run, so its own choice does not replace the
    // red or black.
    if (ctlColor == CTLCOLOR_EDIT && wnd && (wnd == &m_editStopLoss || wnd == &m_editTakeProfit))
        dc->SetTextColor(IsOutOfRange(wnd == &m_editStopLoss) ? RGB(255, 0, 0) : RGB(0, 0, 0));
    return brush;
}

// ---------------------------------------------------------------------------------------------
// Painting

std::vector<CString> CDlgSettingStopLoseWin::ResultLines() const {
    // OnPaint reads these lines by index: four for success and two each for a time-out and a
    // refusal. A change of count or order here must be matched there.
    std::vector<CString> lines;
    if (m_nState != STATE_RESULT) return lines;
    if (m_nResultCode == kTimeoutResult) {
        lines.push_back(LANG_TEXT(7639));
        lines.push_back(LANG_TEXT(12934));
        return lines;
    }
    if (m_nResultCode != 0) {
        lines.push_back(LANG_TEXT(11693));
        lines.push_back(GetRetCodeText(m_nResultCode));
        return lines;
    }
    // "SL/TP" and "submitted" are two words in the languages that part words by spaces.
    const int lang = CTextRes::GetInstance()->GetLangType();
    const bool spaced = lang == LANG_ENG || lang == LANG_VIE;
    lines.push_back(LANG_TEXT(12894) + (spaced ? u" " : u"") + LANG_TEXT(26924));
    CString s;
    s.Format(u"#%s  %s", m_row.Key.GetString(), FormatUserTime(m_nResultTime).GetString());
    lines.push_back(s);
    auto level = [&](double v) { return IsZero(v) ? m_none : PriceText(v); };
    s.Format(u"%s：%s", LANG_TEXT(9938).GetString(), level(m_result.StopLoss).GetString());
    lines.push_back(s);
    s.Format(u"%s：%s", LANG_TEXT(9942).GetString(), level(m_result.TakeProfit).GetString());
    lines.push_back(s);
    return lines;
}

void CDlgSettingStopLoseWin::OnPaint() {
    CPaintDC paintDc(this);
    CRect rc;
    GetClientRect(&rc);
    // Everything is drawn into a memory picture first, which avoids flicker with the frequent
    // repaints from quotes and typing.
    CMemDCLy dc(&paintDc, rc);
    DrawFrame(&dc, Colour(124), FALSE);
    dc.SetBkMode(TRANSPARENT);
    const COLORREF text = Colour(128);
    CFont* old = dc.SelectObject(&m_smallFont);
    auto line = [&](const CString& s, int x, int y, int w, COLORREF c) {
        dc.SetTextColor(c);
        CRect r(x, y, x + w, y + 20);
        dc.DrawText(s.GetString(), s.GetLength(), &r, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    };
    const int lang = CTextRes::GetInstance()->GetLangType();
    if (m_nState != STATE_RESULT) {
        const Hints h = InputHints();
        if (m_bPips) {
            line(h.stopLossLimit, 210, 31, 190, text);
            line(h.takeProfitLimit, 210, 71, 190, text);
        } else {
            line(h.stopLossLimit, 210, 31, 60, text);
            line(h.stopLossDistance, 275, 31, 190, text);
            line(h.takeProfitLimit, 210, 71, 60, text);
            line(h.takeProfitDistance, 275, 71, 190, text);
        }
        // The edits' frames with their spin arrows, greyed with a disabled edit (a value outside
        // its band reads red in its edit).
        DrawSpinFrame(this, &m_editStopLoss, &dc, kSpinStopLossUp);
        // The arrows drawn here must cover the areas WindowProc tests for clicks, beside the edits
        // at 31 and 71.
        DrawSpinFrame(this, &m_editTakeProfit, &dc, kSpinTakeProfitUp);
        dc.SelectObject(&m_textFont);
        // The label stands in the window's margin; outside Chinese it is as wide as its words and
        // the figures follow it.
        const bool chinese = lang != 2 && lang != 3;
        const int labelX = 30;
        // Measured as drawn: the drawing reads "P&&L" as "P&L".
        const int labelW = chinese ? 70 : static_cast<int>(dc.GetTextExtent(CTextRes::AsShown(LANG_TEXT(12581))).cx) + 2;
        line(LANG_TEXT(12581), labelX, 131, labelW, text);
        CString sl, tp;
        ExpectedTexts(sl, tp);
        auto colourOf = [&](const CString& s) {
            if (s == u"---") return Colour(176);
            // The colour follows the shown text: above 0.0001 is a gain, below -0.0001 a loss, and
            // "0.00" gets the same neutral colour as "---".
            const double v = ParseNumber(s);
            return Colour(v > 0.0001 ? 174 : (v < -0.0001 ? 175 : 176));
        };
        // In Chinese the figures start at 105. Otherwise they follow the label but not further
        // left than that: a label 90 wide gives 30 + 90 + 6 = 126, and one 60 wide still gives
        // 105.
        int x = chinese ? 105 : std::max(105, labelX + labelW + 6);
        // The stop-loss figure is measured with the font it is drawn in, so the slash and the
        // take-profit figure follow it whatever its length.
        const CSize slSize = dc.GetTextExtent(sl.GetString(), sl.GetLength());
        line(sl, x, 131, slSize.cx + 2, colourOf(sl));
        x += slSize.cx + 4;
        line(u"/", x, 131, 10, text);
        line(tp, x + 12, 131, 120, colourOf(tp));
    } else {
        const std::vector<CString> lines = ResultLines();
        dc.SelectObject(&m_textFont);
        if (m_nResultCode == 0) {
            DrawResultIcon(&dc, ICON_SUCCESS, 140, 42);
            line(lines[0], 180, 48, 280, text);
            line(lines[1], 140, 82, 290, text);
            line(lines[2], 140, 112, 200, text);
            line(lines[3], 140, 137, 200, text);
        } else if (m_nResultCode == kTimeoutResult) {
            DrawResultIcon(&dc, ICON_ATTENTION, 140, 19);
            line(lines[0], 180, 22, 280, text);
            DrawTimeoutAdvice(&dc, &m_smallFont, 30, 58, 400);
        } else {
            DrawResultIcon(&dc, ICON_FAILURE, 140, 42);
            line(lines[0], 180, 48, 280, text);
            dc.SetTextColor(text);
            // A reason longer than 15 characters starts further left to gain width; shorter ones
            // line up with the icon at 140.
            const int x = lines[1].GetLength() > 15 ? 95 : 140;
            tradedlg::DrawTextLines(&dc, lines[1], CRect(x, 92, rc.Width() - 30, 132));
        }
    }
    // The earlier font goes back in before the drawing surface is destroyed, so none of the
    // window's fonts stays selected in it.
    dc.SelectObject(old);
}
