/*
 * Lets the user enter, check and send a market order, a pending order or a change to a standing
 * pending order, and then shows what became of it. ShowNewOrder or ShowModifyOrder fills the
 * window, and LoadFacts copies the product's terms into m_facts, which the checks, spins and hints
 * share. OnSend validates the inputs, builds the order, registers it with the store under a fresh
 * sequence number and passes it to the session. m_nSendState moves from input to sending to
 * result; an answer or a time-out ends the wait, and BackToInput or HideWindow returns to input.
 * UpdateControls derives the whole view from that state, so it has to run after the state, kind or
 * result code changes.
 */
#include "Gold/GoldTrader/DlgOdd.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/RetCodeText.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeDlgCommon.h"
#include "Gold/GoldTrader/TradeEventText.h"
#include "Gold/GoldTrader/TradeSessionLink.h"
#include "controls/ImageHelpers.h"
#include "controls/MemDCLy.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "data/DataBase.h"
#include "data/DataInterface.h"
#include "data/PriceHelpers.h"
#include "core/TraceLog.h"
#include "platform/DecimalText.h"
#include "core/UserUsageHabit.h"
#include "lang/TextRes.h"
#include "outside/zpconnect/CommTools.h"
#include "platform/AppDir.h"
#include "platform/Cursor.h"
#include "platform/PaintDc.h"
#include "platform/Profile.h"
#include "platform/Utf.h"
#include "platform/WinUser.h"

namespace {

// Each button, check box and radio is created with one of these numbers beside its control id, and
// the message map routes the number to a handler. The values must stay distinct within this
// window, as two controls sharing one would land in the same handler.
constexpr UINT kSendMsg = WM_USER + 111;
constexpr UINT kDlgOddCancelMsg = WM_USER + 112;
constexpr UINT kTimeoutOkMsg = 1525;
constexpr UINT kBuyMsg = 1245;
constexpr UINT kSellMsg = 1246;
constexpr UINT kDlgOddStopLossMsg = 1247;
constexpr UINT kDlgOddTakeProfitMsg = 1248;
constexpr UINT kMarketTabMsg = 1255;
constexpr UINT kPendTabMsg = 1256;
constexpr UINT kStopBuyMsg = 1251;    // radio 2204
constexpr UINT kStopSellMsg = 1252;   // radio 2203
constexpr UINT kLimitBuyMsg = 1253;   // radio 2206
constexpr UINT kLimitSellMsg = 1254;  // radio 2205
constexpr UINT kInPipMsg = 1249;
constexpr UINT kExpandMsg = 1250;

// OnTimer tells the timers apart by id alone, so these values and kSpinTimer must all differ.
constexpr UINT_PTR kDlgOddTimeoutTimer = 100;
constexpr UINT_PTR kDlgOddAnimTimer = 204;
constexpr UINT_PTR kDlgOddQuoteTimer = 300;
constexpr UINT_PTR kDlgOddShowTimer = 101;
// The quote is polled at this interval while the window is up, which is twice a second.
constexpr UINT kQuoteMs = 500;

// PlaceControls and OnPaint both work from these measures: the labels are painted, not controls,
// so changing a number in one place only would part a label from its input.
constexpr int kLabelX = 23;
constexpr int kProductLabelX = 200;  // the product's label, right of the tabs
constexpr int kInputX = 113;
constexpr int kRowTop = 70;
constexpr int kRowStep = 28;
constexpr int kPriceWidth = 120;
constexpr int kVolumeWidth = 72;
constexpr int kStopWidth = 120;
constexpr int kSpinWidth = 12;
constexpr int kEditHeight = 22;
// The details below the margin row: the "In Pip" box, the two stops and their expected profit.
constexpr int kDetailTop = kRowTop + 5 * kRowStep + 8;

// A pending order's type takes two rows (limit and stop): the rows below it move down.
constexpr int kPendTypeExtra = 24;
// The stop row starts 24 below the limit row and a frame is 22 high, which leaves a gap of 2
// between the two frames.
constexpr int kPendFrameHeight = 22;
// A market order has no expiry row: its margin row (and the expand button) take that place.
int MarginRow(int orderKind) { return orderKind == 0 ? 3 : 4; }

// The store looks products up by UTF-8 std::string codes while the window and the order structs
// hold UTF-16 text; this is the bridge between them.
std::string DlgOddNarrow(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

// Formats twice, because the number of decimals is known only at run time: with digits 2 the first
// pass makes "%.2f" and the second applies it to the value.
CString DlgOddFixed(double v, int digits) {
    CString f, s;
    f.Format(u"%%.%df", digits);
    s.Format(f.GetString(), v);
    return s;
}

}  // namespace

// The preset messages 1625 to 1629 stand here as plain numbers and are built in OnInitDialog as
// 1625 + i, so both places must change together. Data updates and the mouse press on a spin are
// not mapped here; WindowProc takes them before the map is consulted.
BEGIN_MESSAGE_MAP(CDlgOdd, IBaseSkinDialog)
ON_MESSAGE(kSendMsg, &CDlgOdd::OnSend)
ON_MESSAGE(kDlgOddCancelMsg, &CDlgOdd::OnCancelButton)
ON_MESSAGE(kTimeoutOkMsg, &CDlgOdd::OnTimeoutOk)
ON_MESSAGE(kBuyMsg, &CDlgOdd::OnBuyRadio)
ON_MESSAGE(kSellMsg, &CDlgOdd::OnSellRadio)
ON_MESSAGE(kDlgOddStopLossMsg, &CDlgOdd::OnStopLossCheck)
ON_MESSAGE(kDlgOddTakeProfitMsg, &CDlgOdd::OnTakeProfitCheck)
ON_MESSAGE(kMarketTabMsg, &CDlgOdd::OnMarketTab)
ON_MESSAGE(kPendTabMsg, &CDlgOdd::OnPendTab)
ON_MESSAGE(kLimitBuyMsg, &CDlgOdd::OnLimitBuyRadio)
ON_MESSAGE(kLimitSellMsg, &CDlgOdd::OnLimitSellRadio)
ON_MESSAGE(kStopBuyMsg, &CDlgOdd::OnStopBuyRadio)
ON_MESSAGE(kStopSellMsg, &CDlgOdd::OnStopSellRadio)
ON_CBN_SELCHANGE(1118, &CDlgOdd::OnPendTypeChanged)
ON_EN_CHANGE(1557, &CDlgOdd::OnInputChange)
ON_EN_CHANGE(1338, &CDlgOdd::OnInputChange)
ON_EN_CHANGE(4050, &CDlgOdd::OnInputChange)
ON_EN_CHANGE(4051, &CDlgOdd::OnInputChange)
ON_EN_SETFOCUS(4050, &CDlgOdd::OnStopLossSetFocus)
ON_EN_SETFOCUS(4051, &CDlgOdd::OnTakeProfitSetFocus)
ON_EN_KILLFOCUS(4050, &CDlgOdd::OnStopLossKillFocus)
ON_EN_KILLFOCUS(4051, &CDlgOdd::OnTakeProfitKillFocus)
ON_MESSAGE(kInPipMsg, &CDlgOdd::OnInPipCheck)
ON_MESSAGE(kExpandMsg, &CDlgOdd::OnExpandMsg)
ON_MESSAGE(1625, &CDlgOdd::OnPreset1)
ON_MESSAGE(1626, &CDlgOdd::OnPreset2)
ON_MESSAGE(1627, &CDlgOdd::OnPreset3)
ON_MESSAGE(1628, &CDlgOdd::OnPreset4)
ON_MESSAGE(1629, &CDlgOdd::OnPreset5)
ON_CBN_SELCHANGE(1119, &CDlgOdd::OnProductChanged)
ON_CBN_SELCHANGE(1120, &CDlgOdd::OnExpiryChanged)
END_MESSAGE_MAP()

// ---------------------------------------------------------------------------------------------
// Rules of the inputs

bool CDlgOdd::CheckVolumeValue(double v, double openVolume, double minV, double maxV, double step, CString* text) {
    // The volume the window was opened with, and the maximum itself, pass as they stand.
    if ((std::fabs(v - openVolume) < 0.001 || std::fabs(v - maxV) < 0.001) && v > 1e-5) return true;
    // The volume must be a whole number of steps. With step 0.1, 0.3 gives q of about 3 and n = 3
    // and passes, while 0.25 gives q = 2.5 and n = 3, half a step off, and is refused. A step of
    // practically zero makes q and n both 0, so the step rule is skipped instead of dividing by
    // zero.
    const double q = std::fabs(step) < 1e-6 ? 0 : v / step;
    const int n = static_cast<int>(q + 0.501);
    if (std::fabs(n - q) >= 0.001) {
        if (text) *text = LANG_TEXT(10417);
        return false;
    }
    // The 1e-5 slack keeps a volume equal to a limit from failing on its binary remainder. The
    // 0.0001 floor refuses zero and negative volumes even when the product's minimum is 0.
    if (v < 0.0001 || v < minV - 1e-5 || v > maxV + 1e-5) {
        if (text) text->Format(u"%s(%.2f-%.2f)", LANG_TEXT(11124).GetString(), minV, maxV);
        return false;
    }
    // The text is written only on refusal, so a caller must not read it after true. CheckInputs
    // passes null and words its own message.
    return true;
}

// True when the value lies within the two limits, both ends included, after all three are rounded
// to the product's digits. The upper limit comes before the lower one in the parameters; swapped
// arguments would refuse nearly everything.
bool CDlgOdd::CompareRoundedPrices(int digits, double value, double upper, double lower) {
    // Rounded in double precision: single precision loses the last decimal of large prices.
    const double v = tradedlg::RoundTo(value, digits), u = tradedlg::RoundTo(upper, digits), l = tradedlg::RoundTo(lower, digits);
    // A tenth of the last decimal, for example 0.001 with two digits: wide enough to absorb binary
    // remainders of the rounding, too narrow to let a price one whole unit beyond the limit pass.
    const double eps = PowerOfTen(-(digits + 1));
    return u - v >= -eps && v - l >= -eps;
}

// Gives the allowed prices on one side of a reference. With reference 2000, minimum distance 1 and
// maximum 50, BAND_ABOVE gives 2001 to 2050 and the other side 1950 to 1999. A maximum distance of
// 0 means no far limit, expressed as 1e12 above and 0 below.
void CDlgOdd::PriceBand(int kind, double reference, double minDistance, double maxDistance, double& lower, double& upper) {
    if (kind & BAND_ABOVE) {
        lower = reference + minDistance;
        upper = maxDistance > 0 ? reference + maxDistance : 1e12;
    } else {
        lower = maxDistance > 0 ? reference - maxDistance : 0;
        upper = reference - minDistance;
    }
}

// Without the product's terms nothing counts as outside: there is no distance or number of digits
// to judge by.
bool CDlgOdd::IsOutsideBand(int kind, double reference, double value, const OrderProductFacts& f) {
    if (!f.known) return false;
    double lower = 0, upper = 0;
    PriceBand(kind, reference, f.minDistance, f.maxDistance, lower, upper);
    return !CompareRoundedPrices(f.digits, value, upper, lower);
}

// The nearest stop the product allows. A buy at 2000.00 with a minimum distance of 0.50 gets a
// stop loss from 1999.50 and a take profit from 2000.50; a sell gets them the other way round. The
// value passes through FormatPrice with the same arguments as in ApplyStopBox, so it agrees with
// what that method writes into the box.
double CDlgOdd::DefaultStop(bool buy, bool stopLoss, double reference, const OrderProductFacts& f) {
    // A buy's stop loss and a sell's take profit lie below the price, the others above.
    const bool below = buy == stopLoss;
    const double limit = below ? reference - f.minDistance : reference + f.minDistance;
    return ParseNumber(CTradeData::FormatPrice(f.digits, !below, limit));
}

// The types are 0 buy limit, 1 sell limit, 2 buy stop and 3 sell stop. Buys are measured from the
// ask and sells from the bid: with ask 2000.5, bid 2000.0 and distance 1 the results are 1999.5,
// 2001.0, 2001.5 and 1999.0.
double CDlgOdd::DefaultPendPrice(int pendType, double ask, double bid, double minDistance) {
    switch (pendType) {
    case 0: return ask - minDistance;
    case 1: return bid + minDistance;
    case 2: return ask + minDistance;
    default: return bid - minDistance;
    }
}

double CDlgOdd::ParseNumber(const CString& text) { return tradedlg::ParseNumber(text); }

// ---------------------------------------------------------------------------------------------
// Window

CDlgOdd::CDlgOdd() : IBaseSkinDialog(1657) {
    m_defaultSize = CSize(kWidth, kCollapsedHeight);
    m_textFont.CreateFont(14, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 32, u"宋体");
    m_boldFont.CreateFont(14, 0, 0, 0, 700, 0, 0, 0, 136, 0, 0, 2, 32, u"宋体");
    m_smallFont.CreateFont(12, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 32, u"宋体");
    // The word an unset stop box shows. StopText and the focus handlers compare the box's text
    // with it, so whenever the word changes, the boxes that show the old one must be rewritten
    // too.
    m_none = LANG_TEXT(11485);
}

// Hiding the window already drops the subscription and zeroes m_nSubscribed; this covers a window
// destroyed with one still held.
CDlgOdd::~CDlgOdd() {
    if (m_nSubscribed) CDataInterface::GetInstance()->RemoveSubscription(m_nSubscribed, true);
}

// Both pointers are borrowed and may be null. Set them before the window is first opened:
// OnInitDialog is where the window is registered with the store, and it skips that when there is
// none yet.
void CDlgOdd::SetTrader(CGoldTraderDlg* trader, CTradeData* store) {
    m_trader = trader;
    m_store = store;
}

// Builds every control once; later openings reuse them. Most rectangles given here are
// provisional, since PlaceControls moves the controls to suit the order kind, the language and the
// window's size.
BOOL CDlgOdd::OnInitDialog() {
    IBaseSkinDialog::OnInitDialog();
    LoadSharedResources();
    const bool white = CColorManager::GetInstance()->m_nSkin == 1;
    // Captures the skin once for the whole set-up; ChangeSkin repeats the picture and text colour
    // choices when the skin changes, so a new button has to be added there as well.
    auto button = [&](CPngButtonEx& b, const CString& text, UINT id, UINT msg, UINT png, CRect rc) {
        b.Create(text.GetString(), rc, this, id, msg);
        b.m_image.SetImage(png, 3, 1, u"png");
        b.m_crText = white ? 0x333333 : 0xFFFFFF;
        b.m_pFont = &m_textFont;
    };
    button(m_btnMarketTab, LANG_TEXT(9194), 3101, kMarketTabMsg, white ? 641 : 644, CRect(10, 26, 100, 50));
    button(m_btnPendTab, LANG_TEXT(26912), 3102, kPendTabMsg, white ? 641 : 644, CRect(104, 26, 194, 50));
    auto edit = [&](CEdit& e, UINT id, int row, int width) {
        const int top = kRowTop + row * kRowStep;
        e.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, CRect(kInputX, top, kInputX + width, top + 22), this, id);
        e.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_textFont.GetSafeHandle()), TRUE);
    };
    // Row 0: direction; row 1: deviation or price; row 2: volume; rows 3 and 4: stops.
    const int dirTop = kRowTop + 2;
    m_radioBuy.Create(LANG_TEXT(8272).GetString(), CRect(kInputX, dirTop, kInputX + 70, dirTop + 20), this, 2202, kBuyMsg);
    m_radioSell.Create(LANG_TEXT(8276).GetString(), CRect(kInputX + 80, dirTop, kInputX + 150, dirTop + 20), this, 2201, kSellMsg);
    // The pending type: Buy and Sell in the limit row and in the stop row, and the list of the four.
    const struct {
        CMySkinRadioButton* radio;
        UINT text, id, msg;
    } pendRadios[] = {{&m_radioLimitBuy, 8272, 2206, kLimitBuyMsg},
                      {&m_radioLimitSell, 8276, 2205, kLimitSellMsg},
                      {&m_radioStopBuy, 8272, 2204, kStopBuyMsg},
                      {&m_radioStopSell, 8276, 2203, kStopSellMsg}};
    // The limit and stop radios carry the same two captions, Buy and Sell. What tells the rows
    // apart is the name OnPaint draws in the coloured box before them.
    for (const auto& r : pendRadios) {
        r.radio->Create(LANG_TEXT(r.text).GetString(), CRect(0, 0, 50, 20), this, r.id, r.msg);
        r.radio->m_pFont = &m_textFont;
    }
    SkinRadios();
    m_comboPendType.Create(WS_CHILD | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, CRect(0, 0, 120, 120), this, 1118);
    m_comboPendType.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_textFont.GetSafeHandle()), TRUE);
    // The order of the entries is the numbering of m_nPendType, 0 to 3. OnPendTypeChanged takes
    // the list index as the type without translating it, so the entries must not be reordered.
    for (UINT text : {11641u, 11645u, 11649u, 11653u}) m_comboPendType.AddString(LANG_TEXT(text).GetString());
    edit(m_editPrice, 1557, 1, 120);
    edit(m_editVolume, 1338, 2, 90);
    const int presetTop = kRowTop + 2 * kRowStep + 1;
    for (int i = 0; i < 5; ++i) {
        const int left = kInputX + 96 + i * 32;
        // Button i sends 1625 + i, which the message map binds to the handler for that slot. The
        // caption is empty and the button hidden until UpdateLotPresets finds a preset for it.
        button(m_btnPresets[i], CString(), 9001 + i, 1625 + i, white ? 586 : 637, CRect(left, presetTop, left + 30, presetTop + 20));
        m_btnPresets[i].m_crText = 0xFFFFFF;
        m_btnPresets[i].ShowWindow(SW_HIDE);
    }
    const int slTop = kRowTop + 3 * kRowStep + 2, tpTop = kRowTop + 4 * kRowStep + 2;
    m_checkStopLoss.Create(LANG_TEXT(11569).GetString(), CRect(kLabelX - 4, slTop, kInputX - 2, slTop + 20), this, 8001, kDlgOddStopLossMsg);
    m_checkTakeProfit.Create(LANG_TEXT(11573).GetString(), CRect(kLabelX - 4, tpTop, kInputX - 2, tpTop + 20), this, 8002, kDlgOddTakeProfitMsg);
    edit(m_editStopLoss, 4050, 3, 120);
    edit(m_editTakeProfit, 4051, 4, 120);
    // A stop box starts as unset, matching its unticked check box.
    m_editStopLoss.SetWindowText(m_none);
    m_editTakeProfit.SetWindowText(m_none);
    // For a drop-down list the height given includes the opened list, so 200 is the room for the
    // products and not the height of the closed box.
    m_comboProduct.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, CRect(200, 27, kWidth - 10, 227), this,
                          1119);
    m_comboProduct.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_textFont.GetSafeHandle()), TRUE);
    const int expiryTop = kRowTop + 5 * kRowStep;
    // Created empty and not visible: UpdateControls adds the two entries when it finds the count
    // is not 2, and shows the list for pending orders only.
    m_comboExpiry.Create(WS_CHILD | WS_TABSTOP | CBS_DROPDOWNLIST, CRect(kInputX, expiryTop, kInputX + 120, expiryTop + 80), this, 1120);
    m_comboExpiry.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_textFont.GetSafeHandle()), TRUE);
    const CRect placed(0, 0, 90, 26);  // every control is put in its place by the size handler
    button(m_btnOk, LANG_TEXT(9230), 1362, kSendMsg, white ? 640 : 645, placed);
    button(m_btnCancel, LANG_TEXT(9234), 1363, kDlgOddCancelMsg, white ? 641 : 644, placed);
    button(m_btnSending, LANG_TEXT(13828), 1364, kTimeoutOkMsg, white ? 640 : 645, placed);
    m_btnSending.ShowWindow(SW_HIDE);
    m_checkInPip.Create(LANG_TEXT(11577).GetString(), CRect(kLabelX - 4, kDetailTop, kLabelX + 116, kDetailTop + 20), this, 2233,
                        kInPipMsg);
    // Stays disabled until a stop is ticked, as pips describe nothing but the stops.
    m_checkInPip.EnableWindow(FALSE);
    for (CMySkinCheckBox* box : {&m_checkStopLoss, &m_checkTakeProfit, &m_checkInPip}) {
        box->ApplySkin(white);
        box->m_crBack = tradedlg::Colour(109);
    }
    for (CTradeComboboxEx* c : {&m_comboPendType, &m_comboProduct, &m_comboExpiry}) {
        c->SetBkCol(tradedlg::Colour(109));
        c->SetSkin(white ? 1 : 0);
    }
    button(m_btnExpand, CString(), 3001, kExpandMsg, 693, CRect(0, 0, 24, 22));
    ApplyExpandImage();
    GroundButtons();
    ApplyWindowSize();
    SetCaption();
    CRect client;
    GetClientRect(&client);
    // Runs after ApplyWindowSize because the right-hand controls and the buttons below are placed
    // from the client area's final width and height.
    PlaceControls(client.Width(), client.Height());
    UpdateControls();
    // Centred once: later openings and other products leave it where the user put it.
    CenterWindow(nullptr);
    // Registered last, when all controls exist: OnDataUpdate redraws, refills and re-skins them,
    // and has cases for trade data, language and configuration changes.
    if (m_store) m_store->AddWnd(m_hWnd);
    CLangPublic::GetInstance()->AddWnd(m_hWnd);
    CConfig::GetInstance()->AddWnd(m_hWnd);
    return TRUE;
}

// Swaps pictures and colours without touching the inputs or the state. The buttons are repainted
// only if they have a window, so the method can also run before the dialog has been created.
void CDlgOdd::ChangeSkin() {
    const bool white = CColorManager::GetInstance()->m_nSkin == 1;
    auto skin = [white](CPngButtonEx& b, bool accept) {
        b.m_image.SetImage(accept ? (white ? 640 : 645) : (white ? 641 : 644), 3, 1, u"png");
        b.m_crText = white ? 0x333333 : 0xFFFFFF;
        if (b.GetSafeHwnd()) b.Invalidate(FALSE);
    };
    for (CPngButtonEx* b : {&m_btnMarketTab, &m_btnPendTab, &m_btnCancel}) skin(*b, false);
    // The loop above has just given both tabs the unselected picture. Clearing the remembered look
    // forces MarkKindTabs to mark the selected one again, even if neither kind nor skin differs
    // from last time.
    m_nTabLook = -1;
    MarkKindTabs();
    // The lot presets have a picture of their own, white-lettered in both skins.
    for (CPngButtonEx& b : m_btnPresets) {
        b.m_image.SetImage(white ? 586 : 637, 3, 1, u"png");
        if (b.GetSafeHwnd()) b.Invalidate(FALSE);
    }
    skin(m_btnOk, true);
    skin(m_btnSending, true);
    // While inputs are taken, OK wears a buy or sell picture, which the plain skin picture above
    // has just replaced; this restores it.
    UpdateOkButtonImage();
    ApplyExpandImage();
    GroundButtons();
    SkinRadios();
    // The lists take the skin's face.
    for (CTradeComboboxEx* c : {&m_comboPendType, &m_comboProduct, &m_comboExpiry}) {
        c->SetBkCol(tradedlg::Colour(109));
        c->SetSkin(white ? 1 : 0);
    }
    // The boxes stand on the window's body.
    for (CMySkinCheckBox* box : {&m_checkStopLoss, &m_checkTakeProfit, &m_checkInPip}) {
        box->ApplySkin(white);
        box->m_crBack = tradedlg::Colour(109);
    }
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void CDlgOdd::ChangeLanguage() {
    if (!GetSafeHwnd()) return;
    // The old word is kept to recognise the boxes that still show it: those get the new word,
    // while a number the user typed is left alone.
    const CString oldNone = m_none;
    m_none = LANG_TEXT(11485);
    const struct {
        CWnd* w;
        UINT text;
    } labels[] = {{&m_btnMarketTab, 9194}, {&m_btnPendTab, 26912}, {&m_radioBuy, 8272},     {&m_radioSell, 8276},
                  {&m_checkStopLoss, 11569}, {&m_checkTakeProfit, 11573}, {&m_checkInPip, 11577}, {&m_btnOk, 9230},
                  {&m_btnCancel, 9234}, {&m_radioLimitBuy, 8272}, {&m_radioLimitSell, 8276}, {&m_radioStopBuy, 8272},
                  {&m_radioStopSell, 8276}};
    for (const auto& l : labels) {
        l.w->SetWindowText(LANG_TEXT(l.text));
        l.w->Invalidate(FALSE);
    }
    for (CEdit* e : {&m_editStopLoss, &m_editTakeProfit}) {
        CString t;
        e->GetWindowText(t);
        if (t == oldNone) e->SetWindowText(m_none);
    }
    if (m_store) {
        if (const TradeProductEntry* e = m_productId ? m_store->FindProduct(TradeProductIdToKey(m_productId)) : nullptr; e && e->symbol)
            m_name = m_store->DisplayNameW(e->symbol->Name);
    }
    // Emptying is enough here, as UpdateControls further down refills the list when it does not
    // hold two entries and selects the one m_nExpiry stands for.
    m_comboExpiry.ResetContent();  // filled again in the new language
    m_comboPendType.ResetContent();
    for (UINT text : {11641u, 11645u, 11649u, 11653u}) m_comboPendType.AddString(LANG_TEXT(text).GetString());
    FillProductList();
    SetCaption();
    // Vietnamese needs the wider window.
    ApplyWindowSize();
    UpdateControls();
    Invalidate(FALSE);
}

// Brings the feed in line with what the window shows: the wanted product is m_productId while the
// window is visible, else none, and m_nSubscribed holds what is subscribed now. Call it after
// ShowWindow, as before that the window still counts as hidden and nothing would be subscribed.
void CDlgOdd::SubscribeQuotes() {
    // The window's product is on the market feed while the window shows it.
    const std::int32_t id = GetSafeHwnd() && IsWindowVisible() ? m_productId : 0;
    if (id == m_nSubscribed) return;
    CDataInterface* data = CDataInterface::GetInstance();
    // Three cases remain once the ids differ: one product replaces another, the first one is
    // added, or the last one is removed.
    if (m_nSubscribed && id) data->ReplaceSubscription(m_nSubscribed, id, true);
    else if (id) {
        data->GetRegistry().Add(true, {id});
        data->SendSubscription(true);
    } else {
        data->RemoveSubscription(m_nSubscribed, true);
        data->SendSubscription(true);
    }
    m_nSubscribed = id;
}

void CDlgOdd::SetCaption() {
    // One title for a new order whatever its kind (the tabs say which); a modification names its
    // order.
    CString caption = LANG_TEXT(11629);
    if (m_nModify) caption.Format(u"%s #%d", LANG_TEXT(26892).GetString(), static_cast<int>(m_nStoredOrderId));
    if (GetSafeHwnd()) SetWindowText(caption);
}

// Looks by product id first and falls back on the trading code, so an order opened by symbol still
// finds its terms. Null when there is no store or neither finds an entry; callers must allow for
// that.
const TradeProductEntry* CDlgOdd::ProductEntry() const {
    if (!m_store) return nullptr;
    const TradeProductEntry* e = m_productId ? m_store->FindProduct(TradeProductIdToKey(m_productId)) : nullptr;
    if (!e && !m_code.empty()) e = m_store->FindSymbolEntry(m_code);
    return e;
}

// Starts from empty facts, so a product that cannot be found leaves known at false and not the
// previous product's limits. Checks that depend on the terms are then skipped. m_productId and
// m_code must be set before the call.
void CDlgOdd::LoadFacts() {
    m_facts = OrderProductFacts{};
    const TradeProductEntry* e = ProductEntry();
    if (!e || !e->symbol) return;
    const KVZ3_DATA_SYMBOL& s = *e->symbol;
    m_facts.known = true;
    m_facts.enabled = s.Enable != 0;
    m_facts.digits = s.Digits;
    // The ratio is how many units of the last decimal make one pip. Anything not positive counts
    // as 1, since the distances below divide by it.
    const int ratio = GetPointRatio(s) > 0 ? GetPointRatio(s) : 1;
    m_facts.pointRatio = ratio;
    // With 2 digits and a ratio of 10 a pip is 10 * 0.01 = 0.1; with a ratio of 1 it is the last
    // decimal itself.
    m_facts.pointSize = ratio * PowerOfTen(-s.Digits);
    // One more decimal in the pip inputs for every factor of ten in the ratio: 10 adds one, 100
    // adds two, 1 adds none. A pip count can then express a single unit of the last decimal.
    for (int r = ratio; r > 9; r /= 10) ++m_facts.pipDecimals;
    m_facts.minVolume = s.MinVolume;
    m_facts.maxVolume = s.MaxVolume;
    m_facts.volumeStep = s.VolumeStep;
    // The stop level counts points of the last decimal.
    m_facts.minDistance = static_cast<double>(s.StopLevel) / ratio * m_facts.pointSize;
    // A limit of 500 with 2 digits and ratio 10 becomes 500 / 10 * 0.1 = 5.00 in price, which is
    // 500 units of 0.01. A result of 0 is read by PriceBand as no far limit.
    m_facts.maxDistance = static_cast<double>(s.MaxStopL) / ratio * m_facts.pointSize;
    // A range of 0 counts as 1, so the deviation box always has at least one point to offer.
    m_facts.maxDeviation = s.uRange_ ? s.uRange_ : 1;
    m_facts.contractSize = s.ContractSize;
    // At most five are taken because there are five buttons; a shorter list is kept short, and the
    // buttons left over are hidden.
    m_facts.presets.assign(s.LotPresets.begin(), s.LotPresets.begin() + std::min<std::size_t>(5, s.LotPresets.size()));
}

// Resets the window for a new order and shows it, creating it on first use. The order of steps
// matters: product and code, then the facts, then the quote and the remembered inputs, and only
// then SetKind, whose default price and stops are worked out from all of these. False means the
// window was left as it was or could not be created.
BOOL CDlgOdd::ShowNewOrder(const OrderWindowParam& param) {
    // An order waiting for its answer keeps the window; refilling it now would lose which request
    // the answer belongs to.
    if (m_nSendState == SEND_SENDING) return FALSE;
    if (!GetSafeHwnd() && !Create(0u, nullptr)) return FALSE;
    m_bBuy = param.direction == 1;
    m_nModify = 0;
    m_nStoredOrderId = 0;
    m_nWaitedId = 0;
    m_nWaitedSeq = 0;
    m_nResultCode = 0;
    m_bHasResult = false;
    m_none = LANG_TEXT(11485);
    m_productId = param.productId;
    m_code = DlgOddNarrow(param.code);
    if (m_store && !m_code.empty()) m_code = m_store->GetTradeCode(m_code);
    // Opened by product id the caller may name the product by its quote key ("102"): the window
    // keeps the trading code, which its stops are valued and its inputs remembered under.
    if (const TradeProductEntry* e = m_store && m_productId ? m_store->FindProduct(TradeProductIdToKey(m_productId)) : nullptr;
        e && e->symbol)
        m_code = m_store->GetTradeCode(DlgOddNarrow(e->symbol->Name));
    m_name = m_store && m_productId ? m_store->DisplayNameW(param.code) : param.code;
    if (m_name.IsEmpty()) m_name = param.code;
    // Reads m_productId and m_code, so both have to hold the new product by now.
    LoadFacts();
    if (m_store && m_productId) {
        if (const TradeProductEntry* e = m_store->FindProduct(TradeProductIdToKey(m_productId)); e && e->symbol)
            m_name = m_store->DisplayNameW(e->symbol->Name);
    }
    m_nPendType = m_bBuy ? 0 : 1;
    m_nExpiry = 2;
    m_nPriceMove = 0;
    FillProductList();
    // UpdateQuote stores the last quote of every product it is told of. A product seen before
    // shows that price at once; otherwise the quote service is asked, and the quote stays zero if
    // it has nothing, which the hints treat as no price.
    auto cached = m_quotes.find(m_productId);
    if (cached != m_quotes.end()) m_quote = cached->second;
    else {
        m_quote = TradeQuote{};
        if (m_productId) tradesvc::GetQuote(m_productId, m_quote);
    }
    m_checkStopLoss.SetCheck(FALSE);
    m_checkTakeProfit.SetCheck(FALSE);
    m_editStopLoss.SetWindowText(m_none);
    m_editTakeProfit.SetWindowText(m_none);
    m_nSendState = SEND_INPUT;
    // A product starts in price mode; its remembered inputs may switch to pips.
    m_checkInPip.SetCheck(FALSE);
    // No conversion, as both boxes have just been set to the unset word and hold no figure to
    // translate.
    SetPipsMode(false, false);
    // Has to precede SetKind, which fills a market order's deviation and lots from m_inputs.
    m_inputs = ReadOrderInfo(m_code);
    SetKind(param.orderKind == 1 ? 1 : 0);
    // SetKind fills the lots itself only for a market order, so this is where a pending one gets
    // its remembered lots and its pips setting.
    ApplyOrderInputs(m_nOrderKind == 0);
    CString opened;
    m_editVolume.GetWindowText(opened);
    // CheckVolumeValue lets this volume pass as it stands. It is read back from the box so that it
    // is the rounded number the user sees.
    m_dOpenVolume = ParseNumber(opened);
    UpdateLotPresets();
    SetCaption();
    UpdateControls();
    // The prices follow the market while the window is up.
    SetTimer(kDlgOddQuoteTimer, kQuoteMs);
    ShowWindow(SW_SHOW);
    // Follows ShowWindow because the subscription depends on the window being visible.
    SubscribeQuotes();
    BringWindowToTop();
    Invalidate(FALSE);
    return TRUE;
}

// Opens a standing pending order for change. The boxes show the values of the order passed in,
// while m_stored keeps the ones SendModify compares against, so the two may differ on purpose.
BOOL CDlgOdd::ShowModifyOrder(const KVZ3_DATA_ORDER& order, int source) {
    if (m_nSendState == SEND_SENDING) return FALSE;
    if (!GetSafeHwnd() && !Create(0u, nullptr)) return FALSE;
    // A dragged line changes one value: the stored order keeps the one it held, so sending the
    // dragged value is a change.
    m_stored = order;
    // Source 4 stands for a dragged price, 5 for the stop loss and 6 for the take profit. If the
    // store holds the price 1990 and the line was dragged to 1985, the box shows 1985 and
    // m_stored.Price is 1990, and the send counts as a change.
    if (m_store && source >= 4 && source <= 6) {
        if (const KVZ3_DATA_ORDER* held = m_store->GetOrder(order.id)) {
            if (source == 4) m_stored.Price = held->Price;
            else if (source == 5) m_stored.StopLoss = held->StopLoss;
            else m_stored.TakeProfit = held->TakeProfit;
        }
    }
    m_nModify = 1;
    m_nStoredOrderId = order.id;
    m_nWaitedId = 0;
    m_nWaitedSeq = 0;
    m_nResultCode = 0;
    m_bHasResult = false;
    m_nSendState = SEND_INPUT;
    m_none = LANG_TEXT(11485);
    m_code = m_store ? m_store->GetTradeCode(DlgOddNarrow(order.Symbol)) : DlgOddNarrow(order.Symbol);
    const TradeProductEntry* e = m_store ? m_store->FindSymbolEntry(m_code) : nullptr;
    m_productId = e ? e->productId : 0;
    m_name = m_store ? m_store->DisplayNameW(order.Symbol) : order.Symbol;
    if (m_name.IsEmpty()) m_name = order.Symbol;
    LoadFacts();
    m_bBuy = order.Direction == 1;
    // Type 4 is a stop order and type 2 a limit order; together with the side they give the four
    // pending types, for example a sell stop becomes 3.
    if (order.Type == 4) m_nPendType = m_bBuy ? 2 : 3;
    else if (order.Type == 2) m_nPendType = m_bBuy ? 0 : 1;
    else m_nPendType = 1;
    m_nExpiry = order.Flag == 1 ? 1 : 2;
    FillProductList();
    m_quote = TradeQuote{};
    if (m_productId) tradesvc::GetQuote(m_productId, m_quote);
    // Set directly and not through SetKind, which would overwrite the order's own price with the
    // default for its type.
    m_nOrderKind = 1;
    m_nPriceMove = 0;
    SetEditNumber(m_editPrice, order.Price, m_facts.digits);
    SetEditNumber(m_editVolume, order.Lots, 2);
    m_dOpenVolume = order.Lots;
    // An order whose stops were set in pips opens in pips. Its points count the product's point
    // ratio (as a pending order sends them): the edits show pips again.
    const bool inPips = m_stored.PointsFlag != 0;
    m_checkInPip.SetCheck(inPips ? TRUE : FALSE);
    // Switches the mode without converting, since the boxes still hold whatever the last opening
    // left in them; the lines below write them afresh in the right unit.
    SetPipsMode(inPips, false);
    // Ticks and fills one stop. A stop counts as set when it has a price, or, for an order made in
    // pips, when it has points even though its price is zero.
    auto stop = [&](CMySkinCheckBox& box, CEdit& edit, double v, std::uint16_t points) {
        const bool set = std::fabs(v) >= 0.001 || (inPips && points != 0);
        box.SetCheck(set);
        if (!set) {
            edit.SetWindowText(m_none);
        } else if (inPips) {
            // The order counts units of the last decimal, so 250 points with a ratio of 10 are
            // shown as 25 pips. For a known product the result is at least 1: 7 points would give
            // 0, which StopText reads as no stop at all.
            int pips = static_cast<int>(points) / std::max(1, m_facts.pointRatio);
            if (m_facts.known) pips = std::max(1, pips);
            CString t;
            t.Format(u"%d", pips);
            edit.SetWindowText(t);
        } else {
            SetEditNumber(edit, v, m_facts.digits);
        }
    };
    stop(m_checkStopLoss, m_editStopLoss, order.StopLoss, order.StopLossPoints);
    stop(m_checkTakeProfit, m_editTakeProfit, order.TakeProfit, order.TakeProfitPoints);
    SetCaption();
    UpdateControls();
    SetTimer(kDlgOddQuoteTimer, kQuoteMs);
    ShowWindow(SW_SHOW);
    SubscribeQuotes();
    BringWindowToTop();
    Invalidate(FALSE);
    return TRUE;
}

// Switches between market (0) and pending (1). The price box changes its meaning with the kind, so
// it is refilled: with the deviation for a market order, with a default price for a pending one.
// For a pending order the side follows from the type, 0 and 2 being buys.
void CDlgOdd::SetKind(int kind) {
    m_nOrderKind = kind;
    if (kind == 0) {
        ApplyOrderInputs(true);
    } else {
        if (m_nPendType == 0 || m_nPendType == 2) m_bBuy = true;
        else m_bBuy = false;
        // Any price typed before is replaced, because a price valid for one pending type usually
        // lies on the forbidden side of the market for another.
        SetEditNumber(m_editPrice, DefaultPendPrice(m_nPendType, m_quote.buy, m_quote.sell, m_facts.minDistance), m_facts.digits);
    }
    // A ticked stop is measured from the order's price, which has just changed; an unticked one
    // keeps the unset word.
    if (m_checkStopLoss.GetCheck()) ApplyStopBox(true);
    if (m_checkTakeProfit.GetCheck()) ApplyStopBox(false);
    UpdateControls();
}

void CDlgOdd::SetEditNumber(CEdit& edit, double value, int digits) {
    if (!edit.GetSafeHwnd()) return;
    edit.SetWindowText(DlgOddFixed(value, digits));
}

// The price that stops, bands and hints are measured from: what was typed for a pending order, the
// market's reference price for a market order. Zero or less means no usable price, and callers
// test for it.
double CDlgOdd::OrderPrice() const {
    if (m_nOrderKind == 1) {
        CString t;
        m_editPrice.GetWindowText(t);
        return ParseNumber(t);
    }
    return RefPrice();
}

// Brings one stop box in line with its check box. Ticked, it is filled with the nearest value the
// product allows: a buy at 2000.00 with minimum distance 0.50 gets 1999.50 as stop loss and
// 2000.50 as take profit. A value typed earlier is overwritten, so this is called only when the
// tick, side, type or kind changes.
void CDlgOdd::ApplyStopBox(bool stopLoss) {
    CEdit& edit = stopLoss ? m_editStopLoss : m_editTakeProfit;
    const bool ticked = (stopLoss ? m_checkStopLoss.GetCheck() : m_checkTakeProfit.GetCheck()) != 0;
    if (!ticked) {
        edit.SetWindowText(m_none);
        edit.EnableWindow(FALSE);
        return;
    }
    edit.EnableWindow(TRUE);
    // With a minimum distance of 0.50 and a pip of 0.1 the box starts at 5 pips. Without a pip
    // size it starts at zero.
    if (m_bPipsMode) {
        // The nearest allowed stop, in pips.
        edit.SetWindowText(PipsText(m_facts.pointSize > 0 ? m_facts.minDistance / m_facts.pointSize : 0));
        return;
    }
    const double ref = OrderPrice();
    // Without a price there is nothing to measure from. StopText reads "0" as no stop, so the
    // order would carry none until the user enters a figure.
    if (ref <= 0) {
        edit.SetWindowText(u"0");
        return;
    }
    edit.SetWindowText(CTradeData::FormatPrice(m_facts.digits, !(m_bBuy == stopLoss),
                                               m_bBuy == stopLoss ? ref - m_facts.minDistance : ref + m_facts.minDistance));
}

// Makes the radios and the hidden list follow m_bBuy and m_nPendType. The handlers also call it to
// undo a click that is not allowed in the current state.
void CDlgOdd::UpdateDirectionRadios() {
    m_radioBuy.SetCheck(m_bBuy ? 1 : 0);
    m_radioSell.SetCheck(m_bBuy ? 0 : 1);
    for (int type = 0; type < 4; ++type) PendRadio(type).SetCheck(type == (m_nPendType & 3) ? 1 : 0);
    if (m_comboPendType.GetSafeHwnd() && m_comboPendType.GetCurSel() != (m_nPendType & 3)) m_comboPendType.SetCurSel(m_nPendType & 3);
}

// The numbering matches m_nPendType: the even types are buys, 0 and 1 form the limit row, 2 and 3
// the stop row. PlaceControls relies on this when it addresses a row as row * 2 and row * 2 + 1.
CMySkinRadioButton& CDlgOdd::PendRadio(int type) {
    switch (type & 3) {
    case 0: return m_radioLimitBuy;
    case 1: return m_radioLimitSell;
    case 2: return m_radioStopBuy;
    default: return m_radioStopSell;
    }
}

// The price box serves two purposes: a whole deviation up to the product's maximum for a market
// order, a price with the product's digits for a pending one. Its limits must therefore be renewed
// with the kind, and those of the stop boxes with the pips mode.
void CDlgOdd::ApplyEditLimits() {
    if (m_nOrderKind == 0) {
        m_editPrice.SetDecimals(0);
        m_editPrice.SetRange(0, m_facts.maxDeviation);
    } else {
        m_editPrice.SetDecimals(m_facts.digits);
        m_editPrice.SetRange(0, 99999.999);
    }
    m_editVolume.SetDecimals(2);
    m_editVolume.SetRange(0, m_facts.maxVolume);
    for (CTradeEdit2* e : {&m_editStopLoss, &m_editTakeProfit}) {
        e->SetDecimals(m_bPipsMode ? m_facts.pipDecimals : m_facts.digits);
        // The box accepts a negative pip count, which stands for a price on the other side of the
        // reference. CheckBands judges the resulting price before anything is sent.
        if (m_bPipsMode) e->SetRange(-999999.0, 999999.0);
        else e->SetRange(0, 999999.9999);
    }
}

void CDlgOdd::SkinRadios() {
    tradedlg::SkinRadio(m_radioBuy, m_radioPictures, tradedlg::Colour(122));
    tradedlg::SkinRadio(m_radioSell, m_radioPictures, tradedlg::Colour(123));
    for (int type = 0; type < 4; ++type) tradedlg::SkinRadio(PendRadio(type), m_radioPictures, PendRadio(type).m_crHighlight);
}

// Kind and skin together make a number from 0 to 3, compared with the last one drawn, so frequent
// calls from UpdateControls do not reload pictures needlessly. The value -1 matches none of them
// and forces a redraw.
void CDlgOdd::MarkKindTabs() {
    const bool white = CColorManager::GetInstance()->m_nSkin == 1;
    const int look = m_nOrderKind * 2 + (white ? 1 : 0);
    if (look == m_nTabLook) return;
    m_nTabLook = look;
    for (int kind = 0; kind < 2; ++kind) {
        CPngButtonEx& b = kind == 0 ? m_btnMarketTab : m_btnPendTab;
        const bool on = kind == m_nOrderKind;
        b.m_image.SetImage(on ? (white ? 640 : 645) : (white ? 641 : 644), 3, 1, u"png");
        b.m_crText = b.m_crDisabledText = on ? 0xFFFFFF : white ? 0x333333 : 0xFFFFFF;
        if (b.GetSafeHwnd()) b.Invalidate(FALSE);
    }
}

// Sets visibility, enabling and captions from the state, kind, modification flag, result code and
// expansion. It works from the general to the particular: the first loop shows and enables a whole
// group, and later lines take some of it back. A new rule for one control therefore belongs after
// the loop.
void CDlgOdd::UpdateControls() {
    if (!m_editPrice.GetSafeHwnd()) return;
    MarkKindTabs();
    ApplyEditLimits();
    CRect client;
    GetClientRect(&client);
    PlaceControls(client.Width(), client.Height());
    const bool input = m_nSendState == SEND_INPUT;
    const bool result = m_nSendState == SEND_RESULT;
    const int show = result ? SW_HIDE : SW_SHOW;
    UpdateDirectionRadios();
    const bool market = m_nOrderKind == 0;
    m_radioBuy.ShowWindow(market ? show : SW_HIDE);
    m_radioSell.ShowWindow(market ? show : SW_HIDE);
    for (int type = 0; type < 4; ++type) {
        PendRadio(type).ShowWindow(market ? SW_HIDE : show);
        // A standing order keeps its type: its radios stay as they are.
        PendRadio(type).SetLock(!input || m_nModify ? TRUE : FALSE);
    }
    // The radios of the two rows choose the type: the list behind them is not shown.
    m_comboPendType.ShowWindow(SW_HIDE);
    // During sending the inputs stay visible but disabled; on the result page they are hidden, as
    // the result is painted in their place.
    for (CWnd* w : std::initializer_list<CWnd*>{&m_editPrice, &m_editVolume, &m_checkStopLoss, &m_checkTakeProfit,
                                                 &m_editStopLoss, &m_editTakeProfit, &m_btnMarketTab, &m_btnPendTab}) {
        w->ShowWindow(show);
        w->EnableWindow(input ? TRUE : FALSE);
    }
    m_radioBuy.EnableWindow(input);
    m_radioSell.EnableWindow(input);
    // A standing order keeps its type, side and volume.
    m_comboPendType.EnableWindow(input && !m_nModify);
    m_editVolume.EnableWindow(input && !m_nModify);
    m_btnMarketTab.EnableWindow(input && !m_nModify);
    m_btnPendTab.EnableWindow(input && !m_nModify);
    // The loop enabled both stop boxes, but a box without its tick must stay closed.
    if (input) {
        m_editStopLoss.EnableWindow(m_checkStopLoss.GetCheck() ? TRUE : FALSE);
        m_editTakeProfit.EnableWindow(m_checkTakeProfit.GetCheck() ? TRUE : FALSE);
    }
    // The stop details show while the window is open wide.
    const int details = !result && m_bExpanded ? SW_SHOW : SW_HIDE;
    for (CWnd* w : std::initializer_list<CWnd*>{&m_checkStopLoss, &m_checkTakeProfit, &m_editStopLoss, &m_editTakeProfit})
        w->ShowWindow(details);
    m_checkInPip.ShowWindow(details);
    m_checkInPip.EnableWindow(input && (m_checkStopLoss.GetCheck() || m_checkTakeProfit.GetCheck()));
    m_btnExpand.ShowWindow(result ? SW_HIDE : SW_SHOW);
    m_btnExpand.EnableWindow(input);
    UpdateLotPresets();
    // A modification keeps its product and its kind: no product list and the pending tab alone.
    m_comboProduct.ShowWindow(result || m_nModify ? SW_HIDE : SW_SHOW);
    m_comboProduct.EnableWindow(input && !m_nModify);
    m_btnMarketTab.ShowWindow(result || m_nModify ? SW_HIDE : SW_SHOW);
    // The count differs from 2 after creation and after a language change emptied the list. Index
    // 0 stands for m_nExpiry 1 and index 1 for 2; OnExpiryChanged reads it back the same way.
    if (m_comboExpiry.GetCount() != 2) {
        m_comboExpiry.ResetContent();
        m_comboExpiry.AddString(LANG_TEXT(12978).GetString());
        m_comboExpiry.AddString(LANG_TEXT(12982).GetString());
    }
    m_comboExpiry.SetCurSel(m_nExpiry == 1 ? 0 : 1);
    m_comboExpiry.ShowWindow(!market && !result ? SW_SHOW : SW_HIDE);
    m_comboExpiry.EnableWindow(input && !m_nModify);
    // Buttons per state.
    m_btnSending.ShowWindow(SW_HIDE);
    // Cleared on each pass and set again only in the branch for a failed order, so a cancel press
    // after another result cannot open the deposit page.
    m_bDepositButton = false;
    if (input) {
        m_btnOk.SetWindowText(LANG_TEXT(9230));
        m_btnCancel.SetWindowText(LANG_TEXT(9234));
        m_btnOk.ShowWindow(SW_SHOW);
        m_btnCancel.ShowWindow(SW_SHOW);
    } else if (m_nSendState == SEND_SENDING) {
        // While the answer is awaited a single disabled button replaces the pair; the animation
        // timer changes its caption.
        m_btnOk.ShowWindow(SW_HIDE);
        m_btnCancel.ShowWindow(SW_HIDE);
        m_btnSending.SetWindowText(LANG_TEXT(13828));
        m_btnSending.ShowWindow(SW_SHOW);
        m_btnSending.EnableWindow(FALSE);
    } else if (m_nResultCode == kTimeoutResult) {
        // The time-out page reuses the sending button, now enabled, as its only OK. It sends
        // kTimeoutOkMsg, so it reaches OnTimeoutOk and not OnSend.
        m_btnOk.ShowWindow(SW_HIDE);
        m_btnCancel.ShowWindow(SW_HIDE);
        m_btnSending.SetWindowText(LANG_TEXT(9230));
        m_btnSending.ShowWindow(SW_SHOW);
        m_btnSending.EnableWindow(TRUE);
    } else if (m_nResultCode == 0 && m_nModify) {
        // After a successful change, OK opens the pending orders page in OnSend instead of
        // returning to the inputs.
        m_btnOk.SetWindowText(LANG_TEXT(26896));
        m_btnCancel.SetWindowText(LANG_TEXT(12597));
        m_btnOk.ShowWindow(SW_SHOW);
        m_btnCancel.ShowWindow(SW_SHOW);
    } else if (m_nResultCode == 0) {
        // Back to trade, or a look at what the order made.
        m_btnOk.SetWindowText(LANG_TEXT(12601));
        m_btnCancel.SetWindowText(LANG_TEXT(m_nOrderKind == 0 ? 12589 : 12605));
        m_btnOk.ShowWindow(SW_SHOW);
        m_btnCancel.ShowWindow(SW_SHOW);
    } else {
        // After a failure OK goes back to the inputs with everything typed still in place, since
        // BackToInput does not touch the boxes.
        m_btnOk.SetWindowText(LANG_TEXT(16428));
        // Not enough money: the way to the deposit page.
        m_bDepositButton = m_nResultCode == kNoMoneyResult;
        m_btnCancel.SetWindowText(LANG_TEXT(m_bDepositButton ? 7096 : 12597));
        m_btnOk.ShowWindow(SW_SHOW);
        m_btnCancel.ShowWindow(SW_SHOW);
    }
    if (GetSafeHwnd()) {
        CRect rc;
        GetClientRect(&rc);
        // PlaceControls above ran while the buttons still had their former captions. Their width
        // depends on the text, so they are placed once more.
        PlaceButtons(rc.Width(), rc.Height());
    }
    UpdateOkButtonImage();
    // Must come after the controls are settled, since the hints read the boxes and ticks, and
    // before the repaint below, which draws them.
    RecalcHints();
    for (CEdit* e : {&m_editPrice, &m_editStopLoss, &m_editTakeProfit}) e->Invalidate(FALSE);
    Invalidate(FALSE);
}

// OnPaint draws from this copy and does not work the figures out itself. A change to an input, the
// quote or the account shows only after this has run.
void CDlgOdd::RecalcHints() { m_hints = InputHints(); }

// Tries three ways in turn: the function set by the owner, the trader's message window, and as a
// last resort the log. A check can therefore refuse an order without any window to show a message
// in.
void CDlgOdd::Message(const CString& text, UINT type, bool systemBox) {
    if (m_message) m_message(text, LANG_TEXT(10441), type, systemBox);
    else if (m_trader && m_trader->GetTradeWindows())
        m_trader->GetTradeWindows()->ShowMessage(text, LANG_TEXT(10441), type, systemBox);
    else WriteLog(LOG_LEVEL_WARNING, u"order window: %s", text.GetString());
}

// ---------------------------------------------------------------------------------------------
// Checks and sending

bool CDlgOdd::CheckInputs() {
    // Checks what can be judged without the market: the deviation or price, then the volume. It
    // stops at the first fault and tells the user; CheckBands follows with the distances.
    CString t;
    m_editPrice.GetWindowText(t);
    t.Trim();
    // For a market order the price box holds the deviation, where 0 is a valid entry but an empty
    // box is not.
    if (m_nOrderKind == 0) {
        if (t.IsEmpty()) {
            Message(LANG_TEXT(10313));
            return false;
        }
        const double dev = ParseNumber(t);
        // The fraction is dropped before comparing, as SendMarket drops it too: with a maximum of
        // 10 an entry of 10.7 counts as 10 and passes. Negative values are caught first, because
        // the conversion to unsigned would not keep them.
        if (dev < 0 || static_cast<unsigned>(dev) > m_facts.maxDeviation) {
            CString m;
            m.Format(LANG_TEXT(26900).GetString(), static_cast<int>(m_facts.maxDeviation));
            Message(m);
            return false;
        }
    } else if (!(ParseNumber(t) > 0)) {
        Message(LANG_TEXT(26904));
        return false;
    }
    CString v;
    m_editVolume.GetWindowText(v);
    // Skipped for an unknown product, whose limits are not known. The volume the window opened
    // with is accepted even if it no longer fits the step or the range, so an order can still be
    // changed after its product's terms were.
    if (m_facts.known && !CheckVolumeValue(ParseNumber(v), m_dOpenVolume, m_facts.minVolume, m_facts.maxVolume,
                                           m_facts.volumeStep, nullptr)) {
        CString m;
        m.Format(LANG_TEXT(10425).GetString(), m_facts.minVolume, m_facts.maxVolume, m_facts.volumeStep);
        Message(m);
        return false;
    }
    return true;
}

// The stop box's text as far as it means a stop, else an empty string. An unticked box, an empty
// one, the unset word and "0" all count as no stop, and callers need to test for emptiness only.
CString CDlgOdd::StopText(const CEdit& edit, bool ticked) const {
    if (!ticked) return CString();
    CString t;
    edit.GetWindowText(t);
    t.Trim();
    if (t == m_none || t == u"0" || t.IsEmpty()) return CString();
    return t;
}

// Checks the distances: a pending price against the market, then take profit and stop loss against
// the order's own price. Each refusal names the allowed range and ends the check, so the user sees
// one message at a time.
bool CDlgOdd::CheckBands() {
    const double price = OrderPrice();
    // The format is built for the product's digits first; with 2 it becomes "(%.2f - %.2f)". When
    // the product sets no maximum distance, only the near limit is shown with ≥ or ≤, as the
    // placeholder far limit would mean nothing to the user.
    auto bandText = [&](int kind, double ref) {
        double lower = 0, upper = 0;
        PriceBand(kind, ref, m_facts.minDistance, m_facts.maxDistance, lower, upper);
        CString f, s;
        f.Format(u"\r\n(%%.%df - %%.%df)", m_facts.digits, m_facts.digits);
        if (m_facts.maxDistance > 0) s.Format(f.GetString(), lower, upper);
        else s = (kind & BAND_ABOVE) ? u"\r\n(≥" + PriceText(lower) + u")" : u"\r\n(≤" + PriceText(upper) + u")";
        return s;
    };
    if (m_nOrderKind == 1) {
        // A buy limit (0) and a sell stop (3) wait for the market to fall, so they must lie below
        // it; the other two lie above.
        const int kind = (m_nPendType == 0 || m_nPendType == 3) ? BAND_BELOW : BAND_ABOVE;
        if (IsOutsideBand(kind, RefPrice(), price, m_facts)) {
            Message(LANG_TEXT(13246) + bandText(kind, RefPrice()));
            return false;
        }
    }
    // Pips are checked as the prices they stand for.
    double slPrice = 0, tpPrice = 0;
    // The bands are compared in prices whichever unit the boxes use, while the texts read below
    // only tell whether a stop is wanted at all.
    StopPrices(slPrice, tpPrice);
    const CString tp = StopText(m_editTakeProfit, m_checkTakeProfit.GetCheck() != 0);
    if (!tp.IsEmpty()) {
        const int kind = m_bBuy ? BAND_ABOVE : BAND_BELOW;
        if (IsOutsideBand(kind, price, tpPrice, m_facts)) {
            Message(LANG_TEXT(13258) + bandText(kind, price));
            return false;
        }
    }
    const CString sl = StopText(m_editStopLoss, m_checkStopLoss.GetCheck() != 0);
    if (!sl.IsEmpty()) {
        const int kind = m_bBuy ? BAND_BELOW : BAND_ABOVE;
        if (IsOutsideBand(kind, price, slPrice, m_facts)) {
            Message(LANG_TEXT(13250) + bandText(kind, price));
            return false;
        }
    }
    return true;
}

// The OK button and the Enter key both end here, so its meaning follows the state: nothing while
// sending, leaving or returning on the result page, checking and sending on the input page. The
// remaining checks run from the plain inputs to the account and the market, and the first refusal
// ends the attempt.
LRESULT CDlgOdd::OnSend(WPARAM, LPARAM) {
    if (m_nSendState == SEND_SENDING) return 0;
    if (m_nSendState == SEND_RESULT) {
        if (m_nModify && m_nResultCode == 0) {
            // "View Orders".
            if (ITradeWindows* windows = m_trader ? m_trader->GetTradeWindows() : nullptr) windows->ShowTradePanePage(1);
            HideWindow();
        }
        else if (m_nResultCode == kTimeoutResult) {
            // Nobody knows what became of the order: Enter confirms the time-out as its OK
            // does, and the order is never sent a second time from here.
            OnTimeoutOk(0, 0);
        } else BackToInput();
        return 0;
    }
    if (!CheckInputs()) return 0;
    // The product may have been disabled while the window was open; no change of the inputs would
    // help, so the window closes after the message.
    if (m_facts.known && !m_facts.enabled) {
        Message(LANG_TEXT(8705), 48);
        HideWindow();
        return 0;
    }
    // Open positions and pending orders together may not exceed 100. A modification adds neither
    // and is exempt.
    if (!m_nModify && m_store && m_store->GetPositionCount() + m_store->GetOrderCount() >= 100) {
        CString m;
        m.Format(LANG_TEXT(11585).GetString(), 100);
        Message(m, 48, true);
        return 0;
    }
    // Checked last before sending, against the quote held at this moment, because the market may
    // have moved since the values were typed.
    if (!CheckBands()) return 0;
    if (m_nModify) {
        SendModify();
        return 0;
    }
    // Only new orders that passed all checks are remembered for the product. A modification leaves
    // the remembered inputs as they are.
    SaveOrderInputs();
    if (m_nOrderKind == 0) SendMarket();
    else SendPending();
    return 0;
}

// The price box supplies the deviation here, while the price itself comes from the quote. The
// struct is zeroed first, so fields not set below go out as zero.
void CDlgOdd::SendMarket() {
    ITradeSessionLink* session = m_trader ? m_trader->GetSession() : nullptr;
    if (!session || !m_store) return;
    KVZ3_DATA_ORDER order;
    CCommTools::ZeroStruct(order);
    CString t;
    m_editPrice.GetWindowText(t);
    const int deviation = static_cast<int>(ParseNumber(t));
    m_editVolume.GetWindowText(t);
    const double volume = ParseNumber(t);
    const TradeProductEntry* e = m_productId ? m_store->FindProduct(TradeProductIdToKey(m_productId)) : nullptr;
    const KVZ3_DATA_SYMBOL* sym = e ? e->symbol : nullptr;
    if (sym) {
        order.UserID = m_store->m_LoginInfo.UserID;
        order.AccountID = m_store->m_Account.AccID;
        order.Direction = m_bBuy ? 1 : 2;
        order.Type = 1;
        order.Status = 1;
        order.Symbol = sym->Name;
        order.Lots = volume;
        order.Deviation = static_cast<std::uint16_t>(deviation);
        // The price the user saw, rounded to the product's digits. The deviation sent beside it
        // says how far the deal may differ, in units of the last decimal.
        order.Price = tradedlg::RoundTo(RefPrice(), sym->Digits);
        // The lots just ordered become the product's default in the store, found under the
        // symbol's Source and not its Name.
        if (TradeProductEntry* pe = m_store->FindProduct(DlgOddNarrow(sym->Source))) pe->defaultLots = volume;
    }
    order.Flag = 1;
    // For a market order the stop points stay in pips; a pending one has them multiplied by the
    // point ratio.
    FillStops(order, false);
    const std::uint32_t seq = CGoldTraderDlg::NextClientSeq();
    order.Seq = seq;
    // Registered before the order goes out, so that the request is already known when its answer
    // comes. If sending fails, NotSent takes it off again.
    m_store->AddRequest(seq, TRADE_REQ_MARKET);
    WriteLog(LOG_LEVEL_REQUEST,
             u"【市价下单】accountid=%d,dir=%d,type=%d,status=%d,symbol=%s,volume=%.2f,range=%d,price=%.6f,usedip=%d,stoploss=%.6f,takeprofit=%.6f,losspoint=%d,winpoint=%d",
             static_cast<int>(order.AccountID), static_cast<int>(order.Direction), static_cast<int>(order.Type),
             static_cast<int>(order.Status), order.Symbol.GetString(), order.Lots, static_cast<int>(order.Deviation), order.Price, 0,
             order.StopLoss, order.TakeProfit, static_cast<int>(order.StopLossPoints),
             static_cast<int>(order.TakeProfitPoints));
    // Must precede the send: it lists the positions that exist now, and a position from this very
    // order must not be among them, or TradeListsReloaded could not recognise it as new.
    RememberSent(order);
    if (!session->PendOrder(0, order)) {
        NotSent(seq);
        return;
    }
    EnterSending(seq);
}

// Works as SendMarket does, but the price is the one typed, there is no deviation, and the order
// carries its expiry choice in Flag.
void CDlgOdd::SendPending() {
    ITradeSessionLink* session = m_trader ? m_trader->GetSession() : nullptr;
    if (!session || !m_store) return;
    KVZ3_DATA_ORDER order;
    CCommTools::ZeroStruct(order);
    CString t;
    m_editPrice.GetWindowText(t);
    const double price = ParseNumber(t);
    m_editVolume.GetWindowText(t);
    const double volume = ParseNumber(t);
    // The side is taken from the type once more, so the two cannot disagree in the order sent.
    m_bBuy = m_nPendType == 0 || m_nPendType == 2;
    // The order's type is 2 for a limit and 4 for a stop; the side travels separately in
    // Direction. ShowModifyOrder translates the same values back.
    order.Type = (m_nPendType == 0 || m_nPendType == 1) ? 2 : 4;
    const TradeProductEntry* e = m_productId ? m_store->FindProduct(TradeProductIdToKey(m_productId)) : nullptr;
    if (const KVZ3_DATA_SYMBOL* sym = e ? e->symbol : nullptr) {
        order.UserID = m_store->m_LoginInfo.UserID;
        order.AccountID = m_store->m_Account.AccID;
        order.Direction = m_bBuy ? 1 : 2;
        order.Status = 1;
        order.Symbol = sym->Name;
        order.Lots = volume;
        order.Price = price;
    }
    // The value 1 or 2 as chosen in the expiry list, where the first entry is 1.
    order.Flag = static_cast<std::uint8_t>(m_nExpiry == 1 ? 1 : 2);
    FillStops(order, true);
    const std::uint32_t seq = CGoldTraderDlg::NextClientSeq();
    order.Seq = seq;
    m_store->AddRequest(seq, TRADE_REQ_PEND);
    WriteLog(LOG_LEVEL_REQUEST,
             u"【挂单下单】accountid=%d,dir=%d,type=%d,status=%d,symbol=%s,volume=%.2f,Type=%d,price=%.6f,usedip=%d,stoploss=%.6f,takeprofit=%.6f,losspoint=%d,winpoint=%d",
             static_cast<int>(order.AccountID), static_cast<int>(order.Direction), static_cast<int>(order.Type),
             static_cast<int>(order.Status), order.Symbol.GetString(), order.Lots, static_cast<int>(order.Flag), order.Price, 0,
             order.StopLoss, order.TakeProfit, static_cast<int>(order.StopLossPoints),
             static_cast<int>(order.TakeProfitPoints));
    RememberSent(order);
    if (!session->PendOrder(0, order)) {
        NotSent(seq);
        return;
    }
    EnterSending(seq);
}

// Sends the changed order under its existing id. It does not call RememberSent: an unknown outcome
// is traced by looking for a new id, and a modification creates none.
void CDlgOdd::SendModify() {
    ITradeSessionLink* session = m_trader ? m_trader->GetSession() : nullptr;
    if (!session || !m_store) return;
    const KVZ3_DATA_ORDER* held = m_store->GetOrder(m_stored.id);
    // The order may have been filled or deleted while the window was open, and then there is
    // nothing left to change.
    if (!held) {
        Message(LANG_TEXT(11541), 48);
        return;
    }
    // Starts from a copy so that the id, symbol, side, type and expiry stay what they were; only
    // price, lots, stops and account fields are written over it.
    KVZ3_DATA_ORDER order = m_stored;
    CString t;
    m_editPrice.GetWindowText(t);
    order.Price = ParseNumber(t);
    m_editVolume.GetWindowText(t);
    order.Lots = ParseNumber(t);
    order.UserID = m_store->m_LoginInfo.UserID;
    order.AccountID = m_store->m_Account.AccID;
    order.Status = 1;
    FillStops(order, true);
    const int d = m_facts.digits;
    // Nothing is sent when all four values are unchanged. Prices are compared at the product's
    // digits, so a difference that would not show in the box does not count as a change.
    if (IsPriceEqual(d, order.Price, m_stored.Price) && std::fabs(order.Lots - m_stored.Lots) < 0.001 &&
        IsPriceEqual(d, order.StopLoss, m_stored.StopLoss) && IsPriceEqual(d, order.TakeProfit, m_stored.TakeProfit)) {
        Message(LANG_TEXT(11593));
        return;
    }
    const std::uint32_t seq = CGoldTraderDlg::NextClientSeq();
    order.Seq = seq;
    m_store->AddRequest(seq, TRADE_REQ_MODIFY);
    WriteLog(LOG_LEVEL_REQUEST,
             u"【修改挂单】accountid=%d,dir=%d,utype=%d,status=%d,symbol=%s,volume=%.2f,Type=%d,price=%.6f,usedip=%d,stoploss=%.6f,takeprofit=%.6f,losspoint=%d,winpoint=%d",
             static_cast<int>(order.AccountID), static_cast<int>(order.Direction), static_cast<int>(order.Type),
             static_cast<int>(order.Status), order.Symbol.GetString(), order.Lots, static_cast<int>(order.Flag), order.Price, 0,
             order.StopLoss, order.TakeProfit, static_cast<int>(order.StopLossPoints),
             static_cast<int>(order.TakeProfitPoints));
    if (!session->UpdateOrder(order)) {
        NotSent(seq);
        return;
    }
    EnterSending(seq);
}

// The state has not left input at this point, so the window keeps what was typed and the user can
// press OK again once the link is back.
void CDlgOdd::NotSent(std::uint32_t seq) {
    // The link is down: nothing went out, so nothing waits for an answer.
    m_store->RemoveRequest(seq);
    WriteLog(LOG_LEVEL_REQUEST, u"order not sent: the trading link is down, seq=%u", seq);
    Message(LANG_TEXT(10697), 48);
}

// Writes both stops into an order. The prices are filled in either mode, also when the user
// entered pips; the point fields are added only in pips mode. Zero means no stop in all four
// fields.
void CDlgOdd::FillStops(KVZ3_DATA_ORDER& order, bool pending) const {
    double sl = 0, tp = 0;
    StopPrices(sl, tp);
    if (m_facts.known) {
        sl = tradedlg::RoundTo(sl, m_facts.digits);
        tp = tradedlg::RoundTo(tp, m_facts.digits);
    }
    order.PointsFlag = 0;
    order.StopLoss = sl;
    order.TakeProfit = tp;
    order.StopLossPoints = 0;
    order.TakeProfitPoints = 0;
    // In price mode the zeros set above stand, which also clears the points a modified order
    // brought along from its stored copy.
    if (!m_bPipsMode) return;
    auto points = [&](const CEdit& edit, bool ticked) {
        const CString t = StopText(edit, ticked);
        int n = t.IsEmpty() ? 0 : static_cast<int>(ParseNumber(t));
        // A pending order counts units of the last decimal: 25 pips with a ratio of 10 are sent as
        // 250. ShowModifyOrder divides by the same ratio when it opens such an order, so both must
        // change together.
        if (pending && m_facts.known && m_facts.pointRatio != 0) n *= m_facts.pointRatio;
        return static_cast<std::uint16_t>(n);
    };
    order.StopLossPoints = points(m_editStopLoss, m_checkStopLoss.GetCheck() != 0);
    order.TakeProfitPoints = points(m_editTakeProfit, m_checkTakeProfit.GetCheck() != 0);
}

// Starts the wait for one request. The sequence number lets SetOrderDlgOrder tell its
// acknowledgement from that of an earlier one, and the old time-out is stopped first so the full
// time counts from now.
void CDlgOdd::EnterSending(std::uint32_t seq) {
    m_nWaitedSeq = seq;
    m_nWaitedId = 0;
    m_nSendState = SEND_SENDING;
    m_nAnim = 0;
    KillTimer(kDlgOddTimeoutTimer);
    SetTimer(kDlgOddAnimTimer, 300);
    SetTimer(kDlgOddTimeoutTimer, m_nTimeoutMs);
    UpdateControls();
}

// The one way into the result page. Both timers are stopped first, else a time-out still running
// would overwrite the result. The kind is set as well, because the page's title and buttons depend
// on it.
void CDlgOdd::EnterResult(int kind, int code) {
    KillTimer(kDlgOddTimeoutTimer);
    KillTimer(kDlgOddAnimTimer);
    m_nOrderKind = kind;
    m_nResultCode = code;
    m_nSendState = SEND_RESULT;
    UpdateControls();
}

// Returns from a result to the form. The boxes and m_nModify are left alone, so a refused
// modification can be corrected and is sent as a modification again.
void CDlgOdd::BackToInput() {
    m_nSendState = SEND_INPUT;
    m_nResultCode = 0;
    m_bHasResult = false;
    m_nWaitedId = 0;
    m_nWaitedSeq = 0;
    UpdateControls();
}

// Copies the order, so the result page does not depend on how long the caller's struct lives.
void CDlgOdd::FillResult(const KVZ3_DATA_ORDER& order) {
    m_result = order;
    m_bHasResult = true;
}

// Takes the acknowledgement of a request. For a pending order it only notes the id; the result
// page follows when ShowPendOrderResult is called. In input state nothing is awaited and it is
// ignored.
void CDlgOdd::SetOrderDlgOrder(const KVZ3_DATA_ORDER& order) {
    if (m_nSendState == SEND_INPUT) return;
    // Waiting for request 17, an acknowledgement numbered 16 is dropped. One without a number is
    // accepted, as there is nothing to compare.
    if (m_nWaitedSeq && order.Seq && order.Seq != m_nWaitedSeq) return;
    m_nWaitedId = order.id;
    // A market order that is acknowledged with its position is filled: its result is shown now.
    if (order.Type == 1 && order.PositionID != 0) ShowMarketOrderResult(&order, 0);
}

// Result 0 is success, any other value the code to explain; the order may be null. The time-out
// page is not the input state, so an answer that arrives late still replaces it with the real
// outcome.
void CDlgOdd::ShowMarketOrderResult(const KVZ3_DATA_ORDER* order, int result) {
    if (m_nSendState == SEND_INPUT) return;
    if (result == 0 && order) FillResult(*order);
    EnterResult(0, result);
    m_nStoredOrderId = 0;
    if (result == 0 && order) HandTradeSummary(true);
    tradedlg::PlayTradeSound(tradedlg::SOUND_DEAL_BUILD, u"deal_build.wav");
}

// Whether this was a modification is taken from the caller, since it decides the title and what
// the two buttons do afterwards.
void CDlgOdd::ShowPendOrderResult(const KVZ3_DATA_ORDER* order, int result, int modify) {
    if (m_nSendState == SEND_INPUT) return;
    m_nModify = modify;
    if (result == 0 && order) FillResult(*order);
    EnterResult(1, result);
    // A modified order is reported as a placed one is.
    if (result == 0 && order) HandTradeSummary(false);
    tradedlg::PlayTradeSound(tradedlg::SOUND_PENDING, u"pending_order.wav");
}

// Hands the finished order to the trade log if that is switched on. It reads m_result, so
// FillResult must have run before.
void CDlgOdd::HandTradeSummary(bool market) {
    if (!m_trader || !m_store || !m_bHasResult || !m_trader->IsTradeLogOn()) return;
    const CString account = m_store->GetLoginAccount();
    const CString side = LANG_TEXT(m_result.Direction == 2 ? 8998 : 9002);
    CString line;
    if (market) {
        // The session writes it with the panel's rows once the position is there.
        CString position;
        position.Format(u"%u", m_result.PositionID);
        line.Format(u"市价开仓成功,交易账号=\"%s\",订单号=\"%s\",方向=\"%s\",手数=\"%f\",产品=\"%s\",价格=\"%f\",止盈=\"%f\",止损=\"%f\"",
                    account.GetString(), position.GetString(), side.GetString(), m_result.Lots, m_name.GetString(),
                    m_result.Price, m_result.TakeProfit, m_result.StopLoss);
        // The line is only handed over here, while a pending order's lines are written at once
        // below.
        m_trader->SetTradeSummary(line);
        return;
    }
    m_trader->ClearTradeLog();
    line.Format(u"挂单成功,交易账号=\"%s\",订单号=\"%u\",方向=\"%s\",手数=\"%f\",产品=\"%s\",价格=\"%f\",止盈=\"%f\",止损=\"%f\"",
                account.GetString(), m_result.id, side.GetString(), m_result.Lots, m_store->DisplayNameW(m_result.Symbol).GetString(),
                m_result.Price, m_result.TakeProfit, m_result.StopLoss);
    m_trader->WriteTradeLog(line, true);
    ITradeWindows* windows = m_trader->GetTradeWindows();
    // Reads a cell from row 1 of a pane's list, and gives an empty text when there are no trade
    // windows, so the log lines are still complete in form.
    auto cell = [&](int grid, int col) { return windows ? windows->GetPaneCellText(grid, 1, col) : CString(); };
    line.Format(u"仓位动态-挂单,交易账号=\"%s\",订单号=\"%s\",方向=\"%s\",手数=\"%s\",产品=\"%s\",价格=\"%s\",类型=\"%s\",有效期=\"%s\"",
                account.GetString(), cell(PANE_GRID_ORDERS, 9).GetString(), cell(PANE_GRID_ORDERS, 1).GetString(),
                cell(PANE_GRID_ORDERS, 2).GetString(), cell(PANE_GRID_ORDERS, 0).GetString(), cell(PANE_GRID_ORDERS, 4).GetString(),
                cell(PANE_GRID_ORDERS, 3).GetString(), cell(PANE_GRID_ORDERS, 7).GetString());
    m_trader->WriteTradeLog(line, true);
    line.Format(u"仓位动态-实时动态,交易账号=\"%s\",时间=\"%s\",状态=\"%s\",信息=\"%s\"", account.GetString(),
                cell(PANE_GRID_EVENTS, 0).GetString(), cell(PANE_GRID_EVENTS, 1).GetString(), cell(PANE_GRID_EVENTS, 2).GetString());
    m_trader->WriteTradeLog(line, true);
}

// Ignored in input state: the window was closed or reset meanwhile, and there is no waiting order
// to report on.
void CDlgOdd::OnMarketTimeout() {
    if (m_nSendState == SEND_INPUT) return;
    EnterResult(0, kTimeoutResult);
}

void CDlgOdd::OnPendTimeout(int modify) {
    if (m_nSendState == SEND_INPUT) return;
    m_nModify = modify;
    EnterResult(1, kTimeoutResult);
}

// Called when the trading session goes away. An order still waiting is turned into a time-out and
// the window is brought up again even if the user had hidden it; with nothing open the window just
// closes.
void CDlgOdd::EndSession() {
    if (!GetSafeHwnd()) return;
    const bool waiting = m_nSendState == SEND_SENDING;
    // A visible time-out page is kept as well, since its order is just as unresolved as one still
    // being sent.
    if (waiting || (m_nSendState == SEND_RESULT && m_nResultCode == kTimeoutResult && IsWindowVisible())) {
        if (waiting && m_nOrderKind == 0) OnMarketTimeout();
        else if (waiting) OnPendTimeout(m_nModify);
        m_bSessionEnded = true;
        // Only a new order that was really numbered can be searched for later. TradeListsReloaded
        // reads this flag once the lists are back.
        m_bOutcomeAwaited = !m_nModify && m_sentOrder.Seq != 0;
        WriteLog(LOG_LEVEL_EVENT, u"order window: the session ended with an order of unknown outcome");
        ShowWindow(SW_SHOW);
        Invalidate(FALSE);
        return;
    }
    if (IsWindowVisible()) HideWindow();
}

// Keeps a copy of the order and the ids that existed before it went out. A market order turns into
// a position and a pending one into an order, so the ids come from the matching list.
void CDlgOdd::RememberSent(const KVZ3_DATA_ORDER& order) {
    m_sentOrder = order;
    m_bOutcomeAwaited = false;
    m_idsBeforeSend.clear();
    if (order.Type == 1) {
        std::map<std::uint32_t, _st_Data2_Pos> positions;
        m_store->CopyPositions(positions);
        for (const auto& [id, pos] : positions) m_idsBeforeSend.insert(id);
    } else {
        for (const auto& [id, held] : m_store->m_orders) m_idsBeforeSend.insert(id);
    }
}

// After a reconnection, finds out what became of the order that was under way. It looks for an
// entry that was not there before sending and has the same symbol, side and lots, and reports it
// as filled, as standing, or as not carried out.
void CDlgOdd::TradeListsReloaded() {
    // Told once, whether or not the window is still open: the user may have closed it.
    if (!m_bOutcomeAwaited || !m_store) return;
    m_bOutcomeAwaited = false;
    const KVZ3_DATA_ORDER sent = m_sentOrder;
    // Another account has been logged in, whose lists say nothing about this order. The flag is
    // already cleared, so the question is dropped for good.
    if (sent.AccountID != m_store->m_Account.AccID) return;
    // The price is left out of the comparison. Lots are compared with a small tolerance because
    // they are floating point.
    auto same = [&](const CString& symbol, std::uint8_t direction, double lots) {
        return symbol == sent.Symbol && direction == sent.Direction && std::fabs(lots - sent.Lots) < 1e-6;
    };
    CTradeEventText* events = CTradeEventText::GetInstance();
    if (sent.Type == 1) {
        std::map<std::uint32_t, _st_Data2_Pos> positions;
        m_store->CopyPositions(positions);
        for (const auto& [id, pos] : positions)
            if (!m_idsBeforeSend.count(id) && same(pos.Symbol, pos.Direction, pos.Lots)) {
                WriteLog(LOG_LEVEL_EVENT, u"order window: the order of unknown outcome opened position %u", id);
                events->AddReloadedFill(pos);
                return;
            }
    } else {
        for (const auto& [id, held] : m_store->m_orders)
            if (held && !m_idsBeforeSend.count(id) && same(held->Symbol, held->Direction, held->Lots)) {
                WriteLog(LOG_LEVEL_EVENT, u"order window: the order of unknown outcome stands as order %u", id);
                events->AddReloadedOrder(*held);
                return;
            }
    }
    // Reached only when no entry matched, so the event list tells the user that the order did not
    // take effect.
    WriteLog(LOG_LEVEL_EVENT, u"order window: the order of unknown outcome is not in the reloaded lists");
    events->AddNotCarriedOut(sent, m_store->GetSessionServerTime());
}

// Puts everything back to the input state before hiding, which makes answers that come later fall
// through, as their handlers return in that state. Callers that need m_bSessionEnded or the result
// code must read them first. Awaiting a reload is kept, since the order's fate is reported even
// with the window closed.
void CDlgOdd::HideWindow() {
    m_bSessionEnded = false;
    m_nSendState = SEND_INPUT;
    m_nModify = 0;
    m_nResultCode = 0;
    m_nStoredOrderId = 0;
    m_nWaitedId = 0;
    KillTimer(kDlgOddTimeoutTimer);
    KillTimer(kDlgOddAnimTimer);
    KillTimer(kDlgOddQuoteTimer);
    ShowWindow(SW_HIDE);
}

void CDlgOdd::OnShowWindow(BOOL show, UINT status) {
    // However the window is hidden, its subscription ends with it.
    if (!show && m_nSubscribed) {
        CDataInterface::GetInstance()->RemoveSubscription(m_nSubscribed, true);
        CDataInterface::GetInstance()->SendSubscription(true);
        m_nSubscribed = 0;
    }
    IBaseSkinDialog::OnShowWindow(show, status);
}

// Quotes of every product are kept for the next opening, but only the window's own product changes
// the view, and only while inputs are taken, so the prices stand still during sending.
void CDlgOdd::UpdateQuote(std::int32_t productId, const TradeQuote& quote) {
    m_quotes[productId] = quote;
    if (productId != m_productId || m_nSendState != SEND_INPUT) return;
    // Compared with the previous quote before that is replaced. Only the sell price decides the
    // arrow: from 2000.0 to 2000.2 gives 1, back again gives -1, and a move of the buy price alone
    // gives 0.
    const bool moved = std::fabs(quote.buy - m_quote.buy) > 1e-9 || std::fabs(quote.sell - m_quote.sell) > 1e-9;
    // The side row shows which way the last quote went.
    if (moved && m_quote.sell > 0) m_nPriceMove = quote.sell > m_quote.sell + 1e-5 ? 1 : (quote.sell < m_quote.sell - 1e-5 ? -1 : 0);
    m_quote = quote;
    // The boxes are repainted too, because their text turns red when the new market price leaves a
    // value out of range.
    if (moved) {
        RecalcHints();
        for (CEdit* e : {&m_editPrice, &m_editStopLoss, &m_editTakeProfit}) e->Invalidate(FALSE);
        Invalidate(FALSE);
    }
}

// ---------------------------------------------------------------------------------------------
// Handlers

LRESULT CDlgOdd::OnCancelButton(WPARAM, LPARAM) {
    // An order on its way cannot be called back from here, so the press is ignored.
    if (m_nSendState == SEND_SENDING) return 0;
    ITradeWindows* windows = m_trader ? m_trader->GetTradeWindows() : nullptr;
    // Here the button is the way to the deposit page. The window stays open, so the order can be
    // tried again afterwards.
    if (m_nSendState == SEND_RESULT && m_nResultCode != 0 && m_bDepositButton) {
        if (windows) windows->OpenWebPage(100);
        return 0;
    }
    if (m_nSendState == SEND_RESULT && m_nResultCode == 0 && windows) windows->ShowTradePanePage(m_nOrderKind == 0 ? 0 : 1);
    HideWindow();
    return 0;
}

// Hands over to OnCancel, which holds the reload that every way out of the time-out page has to
// make.
LRESULT CDlgOdd::OnTimeoutOk(WPARAM, LPARAM) {
    if (m_nSendState != SEND_RESULT) return 0;
    OnCancel();
    return 0;
}

void CDlgOdd::OnOK() {
    if (m_nSendState == SEND_INPUT) OnSend();
}

void CDlgOdd::OnCancel() {
    if (m_nSendState == SEND_SENDING) return;
    // However the time-out view is left (its OK, Enter, Esc, the close box), nobody knows what
    // became of the order: the session reconnects and loads the lists again.
    if (m_nSendState == SEND_RESULT && m_nResultCode == kTimeoutResult) {
        // After a lost link the reconnection under way loads them.
        const bool reload = !m_bSessionEnded;
        // Clears m_bSessionEnded, which is why the decision to reload was taken on the line
        // before.
        HideWindow();
        if (reload) tradedlg::ReloadAllTradeLists(m_trader);
        return;
    }
    HideWindow();
}

BOOL CDlgOdd::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
    // The mode tabs of a new order in the input view are links to the other kind.
    const bool tab = wnd && (wnd == &m_btnMarketTab || wnd == &m_btnPendTab);
    if (tab && m_nSendState == SEND_INPUT && !m_nModify) {
        ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
        return TRUE;
    }
    return IBaseSkinDialog::OnSetCursor(wnd, hitTest, message);
}

// Ends a held spin first, whatever was under the mouse, and only then looks at the close box. The
// other button-ups go to the base class.
void CDlgOdd::OnLButtonUp(UINT flags, CPoint point) {
    // A held spin ends with the button.
    KillTimer(kSpinTimer);
    m_nHeldSpin = -1;
    if (GetCapture() == this) ReleaseCapture();
    // The caption's close button hides like Cancel; while a request is with the gateway it only
    // hides the window, which still waits for the answer.
    if (m_bPressed && m_nHover == 0) {
        m_bPressed = 0;
        // Hides the window without resetting it: the state stays at sending, so the answer or the
        // time-out is still handled and no second order can be opened meanwhile.
        if (m_nSendState == SEND_SENDING) {
            ShowWindow(SW_HIDE);
            return;
        }
        OnCancel();
        return;
    }
    IBaseSkinDialog::OnLButtonUp(flags, point);
}

void CDlgOdd::StartShowTimer() {
    if (!m_editPrice.GetSafeHwnd()) return;
    m_editPrice.SetFocus();
    // Once more when the opening is over: whatever took the keyboard meanwhile gives it back.
    m_bOpening = true;
    SetTimer(kDlgOddShowTimer, 1);
}

void CDlgOdd::OnCaptureChanged(CWnd* wnd) {
    // Another window took the mouse: the button-up will not come here.
    KillTimer(kSpinTimer);
    m_nHeldSpin = -1;
    IBaseSkinDialog::OnCaptureChanged(wnd);
}

BOOL CDlgOdd::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_HOTKEY) return TRUE;
    // Enter is swallowed even when it does nothing, so that a focused button does not act on it as
    // well.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        // A hidden window sends nothing.
        if (m_nSendState != SEND_SENDING && IsWindowVisible()) OnSend();
        return TRUE;
    }
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_UP || msg->wParam == VK_DOWN)) {
        // The arrow keys step the focused input as its spin does.
        const bool up = msg->wParam == VK_UP;
        // The table lists the up codes. Each down code is the next number, so in.code + 1 steps
        // the same box the other way.
        const struct {
            const CEdit* edit;
            int code;
        } inputs[] = {{&m_editPrice, SPIN_PRICE_UP}, {&m_editVolume, SPIN_VOLUME_UP}, {&m_editStopLoss, SPIN_SL_UP},
                      {&m_editTakeProfit, SPIN_TP_UP}};
        for (const auto& in : inputs)
            if (in.edit->GetSafeHwnd() && msg->hwnd == in.edit->GetSafeHwnd()) SpinStep(up ? in.code : in.code + 1);
    }
    return IBaseSkinDialog::PreTranslateMessage(msg);
}

// All timers of the window arrive here. The time-out and show timers are one-shot and stop
// themselves; quotes, spin and animation repeat until they are killed.
void CDlgOdd::OnTimer(UINT_PTR id) {
    if (id == kDlgOddTimeoutTimer) {
        KillTimer(kDlgOddTimeoutTimer);
        KillTimer(kDlgOddAnimTimer);
        // The state is checked because a timer message may already have been queued when the
        // answer came and stopped the timer.
        if (m_nSendState == SEND_SENDING) {
            if (m_nOrderKind == 1) OnPendTimeout(m_nModify);
            else OnMarketTimeout();
        }
        return;
    }
    if (id == kDlgOddShowTimer) {
        // The window has come up: the keyboard goes to the deviation or the price.
        KillTimer(kDlgOddShowTimer);
        m_bOpening = false;
        if (m_editPrice.GetSafeHwnd()) m_editPrice.SetFocus();
        return;
    }
    if (id == kDlgOddQuoteTimer) {
        TradeQuote q;
        // The same path as a pushed quote, so the price move and the hints behave alike. If no
        // quote is to be had, the last one stays.
        if (m_productId && tradesvc::GetQuote(m_productId, q)) UpdateQuote(m_productId, q);
        return;
    }
    if (id == kSpinTimer) {
        // One more step for as long as the spin is held.
        if (m_nHeldSpin >= 0) SpinStep(m_nHeldSpin);
        else KillTimer(kSpinTimer);
        return;
    }
    if (id == kDlgOddAnimTimer) {
        if (m_nSendState != SEND_SENDING) {
            KillTimer(kDlgOddAnimTimer);
            m_nAnim = 0;
            return;
        }
        static const UINT kTexts[] = {13828, 13832, 13836};
        // Runs 1, 2, 0 and round again, starting from 0, so the waiting caption keeps moving
        // through its three texts.
        m_nAnim = (m_nAnim + 1) % 3;
        m_btnSending.SetWindowText(LANG_TEXT(kTexts[m_nAnim]));
        return;
    }
    IBaseSkinDialog::OnTimer(id);
}

// Changing the side moves each stop across the price: what was a buy's stop loss at 1999.50 would
// be on the wrong side for a sell. Ticked stops are therefore filled again with the nearest
// allowed value.
LRESULT CDlgOdd::OnBuyRadio(WPARAM, LPARAM) {
    m_bBuy = true;
    if (m_checkStopLoss.GetCheck()) ApplyStopBox(true);
    if (m_checkTakeProfit.GetCheck()) ApplyStopBox(false);
    UpdateControls();
    return 0;
}

LRESULT CDlgOdd::OnSellRadio(WPARAM, LPARAM) {
    m_bBuy = false;
    if (m_checkStopLoss.GetCheck()) ApplyStopBox(true);
    if (m_checkTakeProfit.GetCheck()) ApplyStopBox(false);
    UpdateControls();
    return 0;
}

LRESULT CDlgOdd::OnStopLossCheck(WPARAM, LPARAM) {
    ApplyStopBox(true);
    // Pips can be chosen while a stop is wanted.
    m_checkInPip.EnableWindow(m_nSendState == SEND_INPUT && (m_checkStopLoss.GetCheck() || m_checkTakeProfit.GetCheck()));
    Invalidate(FALSE);
    return 0;
}

LRESULT CDlgOdd::OnTakeProfitCheck(WPARAM, LPARAM) {
    ApplyStopBox(false);
    m_checkInPip.EnableWindow(m_nSendState == SEND_INPUT && (m_checkStopLoss.GetCheck() || m_checkTakeProfit.GetCheck()));
    Invalidate(FALSE);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Size, details, pips and spins

int CDlgOdd::WindowWidth() const { return CTextRes::GetInstance()->GetLangType() == 3 ? kWideWidth : kWidth; }

// Changes the size and keeps the position. A real change of size also reaches OnSize, which places
// the controls anew.
void CDlgOdd::ApplyWindowSize() {
    if (!GetSafeHwnd()) return;
    SetWindowPos(nullptr, 0, 0, WindowWidth(), m_bExpanded ? kExpandedHeight : kCollapsedHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDlgOdd::OnSize(UINT type, int cx, int cy) {
    IBaseSkinDialog::OnSize(type, cx, cy);
    // The close box is 15 by 15 and keeps 5 from the right edge, so it has to follow every change
    // of width.
    m_rcClose = CRect(cx - 20, 3, cx - 5, 18);
    PlaceControls(cx, cy);
}

// Where the product list starts. The label before it needs more room in language type 3, and
// OnPaint uses the same value for the label's width.
int CDlgOdd::ProductLeft() const {
    return kProductLabelX + (CTextRes::GetInstance()->GetLangType() == 3 ? 78 : 62);
}

// A pending order shows its type in two rows, so everything from row 1 down moves by 24: row 2
// lies at 126 for a market order and at 150 for a pending one. Row 0 stays at 70 for both.
int CDlgOdd::RowTop(int row) const {
    return kRowTop + row * kRowStep + (m_nOrderKind == 1 && row >= 1 ? kPendTypeExtra : 0);
}

// The top of the expanded part: 218 for a market order and 242 for a pending one, with the two
// stops and the profit line following in steps of 28.
int CDlgOdd::DetailTop() const { return kDetailTop + (m_nOrderKind == 1 ? kPendTypeExtra : 0); }
int CDlgOdd::StopLossTop() const { return DetailTop() + kRowStep; }
int CDlgOdd::TakeProfitTop() const { return DetailTop() + 2 * kRowStep; }
int CDlgOdd::ExpectedTop() const { return DetailTop() + 3 * kRowStep; }

// The frame of one row of pending types: the limit row covers 70 to 92 and the stop row 94 to 116.
// PlaceControls puts the radios inside it and OnPaint draws it, so both ask here.
CRect CDlgOdd::PendFrame(bool stopRow) const {
    const int width = CTextRes::GetInstance()->GetLangType() == 3 ? 208 : 158;
    const int top = RowTop(0) + (stopRow ? kPendTypeExtra : 0);
    return CRect(kInputX, top, kInputX + width, top + kPendFrameHeight);
}

// Positions everything from the client size. It returns early if the inputs do not exist yet,
// since size messages already arrive while the window is being created.
void CDlgOdd::PlaceControls(int cx, int cy) {
    if (!m_editPrice.GetSafeHwnd()) return;
    const int dirTop = RowTop(0) + 2;
    m_radioBuy.MoveWindow(kInputX, dirTop, 70, 20);
    m_radioSell.MoveWindow(kInputX + 80, dirTop, 70, 20);
    for (int row = 0; row < 2; ++row) {
        // Each row: its name in a coloured box, then Buy and Sell.
        const CRect frame = PendFrame(row == 1);
        const int nameWidth = CTextRes::GetInstance()->GetLangType() == 3 ? 90 : 40;
        // Row 0 holds types 0 and 1, row 1 types 2 and 3. The name box on the left is wider in
        // language type 3, and OnPaint must use the same widths.
        PendRadio(row * 2).MoveWindow(frame.left + nameWidth + 4, frame.top + 1, 52, 20);
        PendRadio(row * 2 + 1).MoveWindow(frame.left + nameWidth + 60, frame.top + 1, 52, 20);
    }
    const CRect limitFrame = PendFrame(false);
    m_comboPendType.MoveWindow(limitFrame.right + 8, limitFrame.top, std::max(60, std::min(130, cx - limitFrame.right - 18)), 120);
    m_editPrice.MoveWindow(kInputX, RowTop(1), kPriceWidth, kEditHeight);
    m_editVolume.MoveWindow(kInputX, RowTop(2), kVolumeWidth, kEditHeight);
    PlacePresets(cx);
    m_comboExpiry.MoveWindow(kInputX, RowTop(3), 120, 80);
    m_btnExpand.MoveWindow(cx - 40, RowTop(MarginRow(m_nOrderKind)), 22, 22);
    m_checkInPip.MoveWindow(kLabelX - 4, DetailTop() + 2, 120, 20);
    m_checkStopLoss.MoveWindow(kLabelX - 4, StopLossTop() + 2, kInputX - kLabelX + 2, 20);
    m_checkTakeProfit.MoveWindow(kLabelX - 4, TakeProfitTop() + 2, kInputX - kLabelX + 2, 20);
    m_editStopLoss.MoveWindow(kInputX, StopLossTop(), kStopWidth, kEditHeight);
    m_editTakeProfit.MoveWindow(kInputX, TakeProfitTop(), kStopWidth, kEditHeight);
    m_comboProduct.MoveWindow(ProductLeft(), 27, cx - ProductLeft() - 10, 200);
    m_btnMarketTab.MoveWindow(10, 26, 90, 24);
    // A modification hides the market tab, so the pending tab moves into its place.
    m_btnPendTab.MoveWindow(m_nModify ? 10 : 104, 26, 90, 24);
    PlaceButtons(cx, cy);
}

// The minimum with two decimals and the maximum with none, such as (0.01-50).
CString CDlgOdd::VolumeRangeText() const {
    CString range;
    range.Format(u"(%.2f-%.0f)", m_facts.minVolume, m_facts.maxVolume);
    return range;
}

// The lots row holds the box with its spin, the volume's range in the small font, then the presets.
CRect CDlgOdd::VolumeRangeRect() {
    // Starts right of the volume box and its spin. PlacePresets puts the preset buttons after this
    // rectangle, so its width moves them too.
    const int left = kInputX + kVolumeWidth + kSpinWidth + 4;
    int width = 60;
    if (GetSafeHwnd()) {
        CClientDC dc(this);
        // Measured in the font OnPaint draws it with; another font would make the text run into
        // the presets. The old font is put back before the device context goes.
        CFont* old = dc.SelectObject(&m_smallFont);
        width = static_cast<int>(dc.GetTextExtent(VolumeRangeText()).cx) + 2;
        dc.SelectObject(old);
    }
    const int top = RowTop(2) + 1;
    return CRect(left, top, left + width, top + 20);
}

void CDlgOdd::PlacePresets(int cx) {
    if (!m_editVolume.GetSafeHwnd()) return;
    // The five share what the range leaves of the row: narrower when a long range takes more.
    const int left = VolumeRangeRect().right + 6;
    // With a client width of 420 and the range ending so that left is 280, the stride is (420 - 10
    // - 280) / 5 = 26 and each button 24 wide. It is kept between 22 and 32, so captions stay
    // readable and short ranges do not stretch the buttons.
    const int stride = std::clamp((cx - 10 - left) / 5, 22, 32);
    for (int i = 0; i < 5; ++i) m_btnPresets[i].MoveWindow(left + i * stride, RowTop(2) + 1, stride - 2, 20);
}

// The pair below the form: 90 wide, both widened alike when a caption needs more ("Quay lại giao
// dịch" on the result page), kept centred.
void CDlgOdd::PlaceButtons(int cx, int cy) {
    int bw = 90;
    for (CPngButtonEx* b : {&m_btnOk, &m_btnCancel}) {
        if (!b->GetSafeHwnd()) return;
        CString text;
        b->GetWindowText(text);
        CClientDC dc(b);
        CFont* old = dc.SelectObject(b->m_pFont ? b->m_pFont : &b->m_font);
        // Text width plus extra character spacing plus 16 for the margins; a caption of 120 makes
        // both buttons 136 wide.
        bw = std::max(bw, static_cast<int>(dc.GetTextExtent(text).cx) + b->m_nCharExtra * text.GetLength() + 16);
        dc.SelectObject(old);
    }
    // Each button may take half the window less 20, which leaves at least 10 to the edge and a gap
    // of 20 between the two.
    bw = std::min(bw, cx / 2 - 20);
    const int bh = 26, top = cy - 46;
    m_btnOk.MoveWindow(cx / 2 - 10 - bw, top, bw, bh);
    m_btnCancel.MoveWindow(cx / 2 + 10, top, bw, bh);
    m_btnSending.MoveWindow((cx - 90) / 2, top, 90, bh);
}

void CDlgOdd::ApplyExpandImage() {
    // The window's skin, as every other picture of it: the chevron is drawn for that body.
    const bool white = CColorManager::GetInstance()->m_nSkin == 1;
    m_btnExpand.m_image.SetImage(m_bExpanded ? (white ? 692 : 691) : (white ? 694 : 693), 3, 1, u"png");
    m_btnExpand.m_crText = tradedlg::Colour(109);
    if (m_btnExpand.GetSafeHwnd()) m_btnExpand.Invalidate(FALSE);
}

// Buttons are drawn on the window's body colour, so after a change of skin this has to run for any
// button that is to blend in.
void CDlgOdd::GroundButtons() {
    const COLORREF body = tradedlg::Colour(109);
    for (CPngButtonEx* b : {&m_btnMarketTab, &m_btnPendTab, &m_btnOk, &m_btnCancel, &m_btnSending, &m_btnExpand}) {
        b->m_crBack = b->m_crPressedBack = body;
        if (b->GetSafeHwnd()) b->Invalidate(FALSE);
    }
    for (CPngButtonEx& b : m_btnPresets) {
        b.m_crBack = b.m_crPressedBack = body;
        if (b.GetSafeHwnd()) b.Invalidate(FALSE);
    }
}

// The flag is turned first, as the window's height, the arrow's picture and the visibility of the
// details all follow from it.
void CDlgOdd::OnExpandButton() {
    m_bExpanded = !m_bExpanded;
    ApplyWindowSize();
    ApplyExpandImage();
    UpdateControls();
}

LRESULT CDlgOdd::OnExpandMsg(WPARAM, LPARAM) {
    OnExpandButton();
    return 1;
}

LRESULT CDlgOdd::OnInPipCheck(WPARAM, LPARAM) {
    OnStopModeChanged();
    return 0;
}

void CDlgOdd::OnStopModeChanged() {
    SetPipsMode(m_checkInPip.GetCheck() != 0, true);
    Invalidate(FALSE);
}

double CDlgOdd::StopReference() const { return OrderPrice(); }

CString CDlgOdd::PipsText(double pips) const { return DlgOddFixed(pips, m_facts.pipDecimals); }

// Switches the unit of both stop boxes. With convert the figures are translated so that they mean
// the same price; without it the caller is about to write them itself. The limits are renewed
// before the texts, because the number of decimals differs between the modes.
void CDlgOdd::SetPipsMode(bool pips, bool convert) {
    const bool was = m_bPipsMode;
    m_bPipsMode = pips;
    ApplyEditLimits();
    // Staying in the same mode must not convert, or a pip count would be taken for a price.
    if (!convert || was == pips || !m_editStopLoss.GetSafeHwnd()) return;
    const double ref = StopReference();
    const double ps = m_facts.pointSize > 0 ? m_facts.pointSize : 0.01;
    auto convertEdit = [&](CEdit& edit, bool ticked, bool stopLoss) {
        if (!ticked) return;
        CString t;
        edit.GetWindowText(t);
        t.Trim();
        if (t.IsEmpty() || t == m_none) return;
        const double v = ParseNumber(t);
        if (std::fabs(v) < 0.001) return;  // an unset stop stays unset
        // A buy's stop loss and a sell's take profit lie below the reference.
        const bool below = m_bBuy == stopLoss;
        if (pips) {
            // A buy at 2000.00 with a stop loss of 1995.00 and a pip of 0.1 becomes (2000 - 1995)
            // / 0.1 = 50 pips. The other branch turns the 50 back into 1995.00.
            edit.SetWindowText(PipsText(below ? (ref - v) / ps : (v - ref) / ps));
        } else {
            const double p = static_cast<float>(v);
            edit.SetWindowText(DlgOddFixed(below ? std::fabs(p * ps - ref) : std::fabs(p * ps + ref), m_facts.digits));
        }
    };
    convertEdit(m_editStopLoss, m_checkStopLoss.GetCheck() != 0, true);
    convertEdit(m_editTakeProfit, m_checkTakeProfit.GetCheck() != 0, false);
}

// Turns distances into prices. A sell at 2000 with 30 and 50 pips of 0.1 gets a stop loss of 2003
// and a take profit of 1995. A distance of 0 gives the price 0, meaning no stop, and not the
// reference price itself.
void CDlgOdd::PipsToStopPrices(double& sl, double& tp, bool buy, double slPips, double tpPips, double reference,
                               double pointSize) {
    sl = std::fabs(slPips) < 0.001 ? 0 : (buy ? reference - slPips * pointSize : reference + slPips * pointSize);
    tp = std::fabs(tpPips) < 0.001 ? 0 : (buy ? reference + tpPips * pointSize : reference - tpPips * pointSize);
}

// The one place where the boxes become stop prices, used by the checks, the hints and the sending
// alike, so all three judge the same figures. Unset stops give 0 in both modes.
void CDlgOdd::StopPrices(double& sl, double& tp) const {
    const CString slText = StopText(m_editStopLoss, m_checkStopLoss.GetCheck() != 0);
    const CString tpText = StopText(m_editTakeProfit, m_checkTakeProfit.GetCheck() != 0);
    const double slValue = slText.IsEmpty() ? 0 : ParseNumber(slText);
    const double tpValue = tpText.IsEmpty() ? 0 : ParseNumber(tpText);
    if (!m_bPipsMode) {
        sl = slValue;
        tp = tpValue;
        return;
    }
    PipsToStopPrices(sl, tp, m_bBuy, slValue, tpValue, StopReference(), m_facts.pointSize > 0 ? m_facts.pointSize : 0.01);
}

// The spins are no windows: OnPaint draws them and SpinAt tests the mouse against these
// rectangles. An even code is the upper half of the 22 high box and the odd one after it the lower
// half, so code / 2 * 2 names the input.
CRect CDlgOdd::SpinRect(int code) const {
    int left = kInputX + kStopWidth, top = TakeProfitTop();
    switch (code / 2 * 2) {
    case SPIN_PRICE_UP:
        left = kInputX + kPriceWidth;
        top = RowTop(1);
        break;
    case SPIN_VOLUME_UP:
        left = kInputX + kVolumeWidth;
        top = RowTop(2);
        break;
    case SPIN_SL_UP:
        top = StopLossTop();
        break;
    default:
        break;
    }
    const int half = kEditHeight / 2;
    return code % 2 == 0 ? CRect(left, top, left + kSpinWidth, top + half)
                         : CRect(left, top + half, left + kSpinWidth, top + kEditHeight);
}

// Finds the spin under a point, or -1. The stop codes come last in the numbering, which is why the
// search can simply end there while the details are closed.
int CDlgOdd::SpinAt(CPoint point) const {
    for (int code = SPIN_PRICE_UP; code <= SPIN_TP_DOWN; ++code) {
        // The stop spins are there only while the details are open.
        if (code >= SPIN_SL_UP && !m_bExpanded) break;
        if (SpinRect(code).PtInRect(point)) return code;
    }
    return -1;
}

// One step of any input, for mouse and arrow keys alike. It works on the text in the box, so a
// number typed by hand is the starting point of the next step.
void CDlgOdd::SpinStep(int code) {
    if (m_nSendState != SEND_INPUT || !m_editPrice.GetSafeHwnd()) return;
    const bool up = code % 2 == 0;
    const double ps = m_facts.pointSize > 0 ? m_facts.pointSize : 0.01;
    CString t;
    switch (code / 2 * 2) {
    case SPIN_PRICE_UP: {
        m_editPrice.GetWindowText(t);
        if (m_nOrderKind == 0) {
            // The deviation in whole points, within 0 and the product's maximum.
            const int d = std::clamp(static_cast<int>(ParseNumber(t)) + (up ? 1 : -1), 0, static_cast<int>(m_facts.maxDeviation));
            CString s;
            s.Format(u"%d", d);
            m_editPrice.SetWindowText(s);
        } else {
            // A pending price moves by one pip and stops at 0.
            SetEditNumber(m_editPrice, std::max(0.0, ParseNumber(t) + (up ? ps : -ps)), m_facts.digits);
        }
        break;
    }
    case SPIN_VOLUME_UP: {
        // A standing order keeps its volume.
        if (m_nModify) {
            m_editVolume.EnableWindow(FALSE);
            return;
        }
        m_editVolume.GetWindowText(t);
        double v = ParseNumber(t);
        const double step = m_facts.volumeStep > 1e-6 ? m_facts.volumeStep : 0.01;
        if (up) {
            v += step;
            // Going up ends exactly at the maximum, even if that is no whole step away; a maximum
            // of 0 sets no limit.
            if (m_facts.maxVolume > 0 && v > m_facts.maxVolume) v = m_facts.maxVolume;
        } else if (std::fabs(v - m_facts.minVolume) < 0.001) {
            return;
        } else if (v - step < m_facts.minVolume - 0.0001) {
            // With minimum 0.10 and step 0.05, a box holding 0.12 would fall to 0.07, so it stops
            // at 0.10 instead.
            v = m_facts.minVolume;
        } else {
            v -= step;
        }
        SetEditNumber(m_editVolume, v, 2);
        break;
    }
    default: {
        const bool stopLoss = code / 2 * 2 == SPIN_SL_UP;
        // An unticked stop does not react, as its box holds the unset word and is closed for
        // input.
        if (!(stopLoss ? m_checkStopLoss : m_checkTakeProfit).GetCheck()) return;
        CEdit& edit = stopLoss ? m_editStopLoss : m_editTakeProfit;
        edit.GetWindowText(t);
        const double v = t == m_none ? 0 : ParseNumber(t);
        if (m_bPipsMode) {
            edit.SetWindowText(PipsText(v + (up ? 1 : -1)));
        } else if (!up && v <= ps + (stopLoss ? 0.0001 : 0.01001)) {
            // A step that would end at or just above zero writes a plain "0", which StopText reads
            // as no stop, and not a tiny price that the bands would refuse.
            edit.SetWindowText(u"0");
        } else {
            edit.SetWindowText(DlgOddFixed(v + (up ? ps : -ps), m_facts.digits));
        }
        break;
    }
    }
    Invalidate(FALSE);
}

// ---------------------------------------------------------------------------------------------
// Remembered inputs and volume presets

CDlgOdd::OrderInputs CDlgOdd::ReadOrderInfo(const std::string& code) {
    // Reads what was last ordered for one product from the user's file, one section per trading
    // code. Band, Hands and nPips belong to market orders, the Con keys to pending ones. Missing
    // keys read as "0", and without a code or a file the result stays empty; ApplyOrderInputs
    // copes with both.
    OrderInputs r;
    if (code.empty()) return r;
    const CString file = TradeUserFilePath(u"OrderInfo.ini");
    if (file.IsEmpty()) return r;
    const CString section(platform::Utf8ToUtf16(code).c_str());
    r.band = platform::ProfileString(file, section, u"Band", u"0");
    r.hands = platform::ProfileString(file, section, u"Hands", u"0");
    r.pips = platform::ProfileString(file, section, u"nPips", u"0");
    r.conPrice = platform::ProfileString(file, section, u"ConPrice", u"0");
    r.conHands = platform::ProfileString(file, section, u"ConHands", u"0");
    r.conPips = platform::ProfileString(file, section, u"ConPips", u"0");
    return r;
}

// Remembers the inputs of the order about to be sent, in the file and in m_inputs, so switching
// the tabs brings the new values without reading the file again.
void CDlgOdd::SaveOrderInputs() {
    if (m_code.empty() || !m_editPrice.GetSafeHwnd()) return;
    const CString file = TradeUserFilePath(u"OrderInfo.ini");
    if (file.IsEmpty()) return;
    const int slash = file.ReverseFind(u'/');
    // The folder may not exist yet for a user who has not saved anything, and writing the keys
    // would then have nowhere to go.
    if (slash > 0) SHCreateDirectoryExW(nullptr, file.Left(slash).GetString(), nullptr);
    const CString section(platform::Utf8ToUtf16(m_code).c_str());
    CString price, volume;
    m_editPrice.GetWindowText(price);
    m_editVolume.GetWindowText(volume);
    // The lots are kept as the program writes numbers, whatever the box held on its way.
    const std::optional<double> lots = platform::ParseDecimal(volume.view());
    // Text that is no number is kept as "0", which ApplyOrderInputs treats as nothing remembered.
    volume = lots ? CString(platform::Utf8ToUtf16(platform::FormatDecimal(*lots, 2)).c_str()) : CString(u"0");
    const CString pips = m_checkInPip.GetCheck() ? u"1" : u"0";
    // The keys of the other order kind stay as they are.
    if (m_nOrderKind == 0) {
        m_inputs.band = price;
        m_inputs.hands = volume;
        platform::WriteProfileString(file, section, u"Band", price);
        platform::WriteProfileString(file, section, u"Hands", volume);
        m_inputs.pips = pips;
        platform::WriteProfileString(file, section, u"nPips", pips);
    } else {
        // A pending price is not worth keeping, as the market will have moved; SetKind offers a
        // fresh default each time.
        m_inputs.conPrice = CString(u"0");  // not a literal assignment: GCC 12 warns falsely of overlap
        m_inputs.conHands = volume;
        platform::WriteProfileString(file, section, u"ConPrice", u"0");
        platform::WriteProfileString(file, section, u"ConHands", volume);
        m_inputs.conPips = pips;
        platform::WriteProfileString(file, section, u"ConPips", pips);
    }
}

// Fills the form from the remembered inputs of one order kind. Only a market order has its price
// box filled, with the deviation; a pending price is left as SetKind set it.
void CDlgOdd::ApplyOrderInputs(bool market) {
    if (market) {
        // A remembered deviation larger than today's maximum is cut to it.
        CString dev;
        // A remembered value counts only if it is not "0" and within the maximum. With a maximum
        // of 30, a remembered 20 is used, while 50 and "0" both give 30.
        const CString band = m_inputs.band.IsEmpty() ? CString(u"0") : m_inputs.band;
        if (band != u"0" && ParseNumber(band) >= 0 && ParseNumber(band) <= m_facts.maxDeviation)
            dev.Format(u"%d", static_cast<int>(ParseNumber(band)));
        else dev.Format(u"%u", m_facts.maxDeviation);
        m_editPrice.SetWindowText(dev);
    }
    // The product's remembered lots; the account's fixed lots are the one-click lots only.
    const CString hands = market ? m_inputs.hands : m_inputs.conHands;
    // Remembered lots that do not read back as written ("010" from a lost comma) are not used:
    // they would pre-fill another amount.
    const std::optional<double> kept = platform::ParseKeptDecimal(hands.view());
    if (!kept && !hands.IsEmpty())
        tradesvc::LogF(2, u"Order window: remembered lots \"%s\" of %s are no number this program writes; not used",
                       hands.GetString(), CString(platform::Utf8ToUtf16(m_code).c_str()).GetString());
    double volume = 0;
    if (kept && *kept != 0) {
        // Remembered lots are pulled into the product's present range: 0.01 becomes 0.10 if the
        // minimum has risen to that. Rounding to four decimals keeps a binary remainder from
        // counting as out of range.
        volume = tradedlg::RoundTo(*kept, 4);
        if (volume < tradedlg::RoundTo(m_facts.minVolume, 4) - 1e-5) volume = m_facts.minVolume;
        if (volume > tradedlg::RoundTo(m_facts.maxVolume, 4) + 1e-5) volume = m_facts.maxVolume;
    } else {
        // The smallest of the five preset slots; an empty slot counts as 0.
        volume = m_facts.presets.size() < 5 ? 0 : *std::min_element(m_facts.presets.begin(), m_facts.presets.end());
        // With presets 0.1, 0.5, 1, 2 and 5 the box starts at 0.1. With only four of them the
        // value is 0, and the product's minimum is used.
        if (volume < m_facts.minVolume) volume = m_facts.minVolume;
    }
    SetEditNumber(m_editVolume, volume, 2);
    // The stops come in pips when they were last entered in pips.
    const CString pips = market ? m_inputs.pips : m_inputs.conPips;
    const bool inPips = !pips.IsEmpty() && ParseNumber(pips) != 0;
    m_checkInPip.SetCheck(inPips);
    // Converts, because SetKind can run with stops already entered, and the remembered mode of the
    // other kind may use the other unit.
    SetPipsMode(inPips, true);
}

// Drops trailing zeros and then the bare point: 0.50 gives "0.5", 1.00 gives "1", and 10.00 gives
// "10", since the first trim stops at the point.
CString CDlgOdd::PresetText(double v) {
    CString s = DlgOddFixed(v, 2);
    s.TrimRight(u'0');
    s.TrimRight(u'.');
    return s;
}

void CDlgOdd::UpdateLotPresets() {
    // The range before them may have grown or shrunk with the product's terms.
    CRect client;
    if (GetSafeHwnd()) {
        GetClientRect(&client);
        PlacePresets(client.Width());
    }
    for (int i = 0; i < 5; ++i) {
        // Slots beyond the product's presets lose their caption and are hidden, so presets of the
        // product shown before do not linger.
        const bool has = i < static_cast<int>(m_facts.presets.size());
        m_btnPresets[i].SetWindowText(has ? PresetText(static_cast<float>(m_facts.presets[i])) : CString());
        m_btnPresets[i].ShowWindow(has && m_nSendState != SEND_RESULT ? SW_SHOW : SW_HIDE);
        // A modification keeps the order's lots: its lots box is locked, and so are the presets.
        m_btnPresets[i].EnableWindow(has && m_nSendState == SEND_INPUT && !m_nModify);
    }
}

// Takes over the preset with the index of the button pressed, raised to the product's minimum if
// it is smaller. The state is tested again here, so the rule does not rest on the button being
// disabled.
LRESULT CDlgOdd::OnLotPreset(int index) {
    if (m_nSendState != SEND_INPUT || m_nModify || index >= static_cast<int>(m_facts.presets.size())) return 0;
    SetEditNumber(m_editVolume, std::max(m_facts.minVolume, static_cast<double>(static_cast<float>(m_facts.presets[index]))), 2);
    return 0;
}

LRESULT CDlgOdd::OnMarketTab(WPARAM, LPARAM) {
    if (m_nSendState != SEND_INPUT || m_nModify) return 0;
    SetKind(0);
    return 0;
}

// Keeps the side chosen so far: a buy becomes a buy limit and a sell a sell limit. Coming from a
// pending order this also resets a stop type to the limit type.
LRESULT CDlgOdd::OnPendTab(WPARAM, LPARAM) {
    if (m_nSendState != SEND_INPUT || m_nModify) return 0;
    m_nPendType = m_bBuy ? 0 : 1;
    SetKind(1);
    return 0;
}

// When the type may not change, the radios are set back from m_nPendType, as the one clicked may
// already show itself as selected.
LRESULT CDlgOdd::OnPendRadio(int type) {
    if (m_nSendState != SEND_INPUT || m_nModify) {
        UpdateDirectionRadios();
        return 0;
    }
    m_nPendType = type & 3;
    SetKind(1);
    return 0;
}

void CDlgOdd::OnPendTypeChanged() {
    const int type = m_comboPendType.GetCurSel();
    if (type < 0 || type > 3 || m_nSendState != SEND_INPUT || m_nModify) {
        UpdateDirectionRadios();
        return;
    }
    // Choosing the same entry again must not go through SetKind, which would replace the typed
    // price with the default.
    if (type == m_nPendType) return;
    m_nPendType = type;
    SetKind(1);
}

// Change notices also arrive while the controls are being created and filled for the first time,
// hence the test for the price box.
void CDlgOdd::OnInputChange() {
    if (!m_editPrice.GetSafeHwnd()) return;
    RecalcHints();
    // The inputs' colours follow their values.
    for (CEdit* e : {&m_editPrice, &m_editStopLoss, &m_editTakeProfit}) e->Invalidate(FALSE);
    Invalidate(FALSE);
}

void CDlgOdd::OnStopSetFocus(CEdit& edit) {
    // "None" (or any zero but "0") makes way for the user's number.
    CString t;
    edit.GetWindowText(t);
    t.Trim();
    // The unset word reads as zero and is cleared, as is a text like "0.00". A plain "0" stays;
    // OnStopKillFocus turns it back into the unset word when the user leaves the box.
    if (t != u"0" && std::fabs(tradedlg::RoundTo(ParseNumber(t), 4)) < 1e-5) edit.SetWindowText(u"");
}

void CDlgOdd::OnStopKillFocus(CEdit& edit) {
    CString t;
    edit.GetWindowText(t);
    t.Trim();
    if (t.IsEmpty() || t == u"0") edit.SetWindowText(m_none);
}

// Tells whether a box should be shown in red, by the same bands CheckBands applies on sending, so
// a red value is one that would be refused. Unknown products and states other than input show no
// red.
bool CDlgOdd::IsInputOutOfRange(const CEdit& edit) const {
    if (!m_facts.known || m_nSendState != SEND_INPUT) return false;
    CString t;
    edit.GetWindowText(t);
    t.Trim();
    if (&edit == &m_editPrice) {
        // For a market order this box holds a deviation, which has no price band.
        if (m_nOrderKind != 1) return false;
        const int kind = (m_nPendType == 0 || m_nPendType == 3) ? BAND_BELOW : BAND_ABOVE;
        return IsOutsideBand(kind, RefPrice(), ParseNumber(t), m_facts);
    }
    const bool stopLoss = &edit == &m_editStopLoss;
    if (!stopLoss && &edit != &m_editTakeProfit) return false;
    if (!(stopLoss ? m_checkStopLoss : m_checkTakeProfit).GetCheck()) return false;
    if (t.IsEmpty() || t == m_none || t == u"0") return false;
    double sl = 0, tp = 0;
    StopPrices(sl, tp);
    const double value = stopLoss ? sl : tp;
    // A zero stop price means no stop, except in pips mode, where a non-empty box is judged by
    // whatever price it yields.
    if (std::fabs(value) < 0.001 && !m_bPipsMode) return false;
    // A buy's stop loss lies below the price, its take profit above; a sell the other way.
    const int kind = (m_bBuy == stopLoss) ? BAND_BELOW : BAND_ABOVE;
    return IsOutsideBand(kind, OrderPrice(), value, m_facts);
}

// Asked by the system each time an edit is painted, so the colour changes only when the edit is
// invalidated. That is why the quote and input handlers invalidate the three boxes.
HBRUSH CDlgOdd::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    HBRUSH brush = IBaseSkinDialog::OnCtlColor(dc, wnd, ctlColor);
    if (wnd && (wnd == &m_editPrice || wnd == &m_editStopLoss || wnd == &m_editTakeProfit) && ctlColor == CTLCOLOR_EDIT)
        dc->SetTextColor(IsInputOutOfRange(*static_cast<CEdit*>(wnd)) ? RGB(255, 0, 0) : RGB(0, 0, 0));
    return brush;
}

// While inputs are taken the button shows the side by its picture, a pending order's side being
// read from its type. In the other states it is a plain button in the skin's look.
void CDlgOdd::UpdateOkButtonImage() {
    if (!m_btnOk.GetSafeHwnd()) return;
    const bool white = CColorManager::GetInstance()->m_nSkin == 1;
    UINT image = white ? 640 : 645;
    if (m_nSendState == SEND_INPUT) {
        const bool buy = m_nOrderKind == 0 ? m_bBuy : (m_nPendType == 0 || m_nPendType == 2);
        image = white ? (buy ? 119 : 120) : (buy ? 121 : 122);
    }
    m_btnOk.m_image.SetImage(image, 3, 1, u"png");
    m_btnOk.m_crText = m_nSendState == SEND_INPUT || !white ? 0xFFFFFF : 0x333333;
    m_btnOk.Invalidate(FALSE);
}

// ---------------------------------------------------------------------------------------------
// Painting

void CDlgOdd::UpdateMargin() {
    if (!GetSafeHwnd()) return;
    // The figure comes from the edit's text and the account at this moment.
    RecalcHints();
    const int top = RowTop(MarginRow(m_nOrderKind));
    CRect rc;
    GetClientRect(&rc);
    // Only the margin row is repainted, as an account update changes nothing else in the form.
    InvalidateRect(CRect(0, top, rc.Width(), top + 24), FALSE);
}

CString CDlgOdd::PriceText(double price) const { return DlgOddFixed(price, m_facts.digits); }

// Works out all texts painted beside the inputs in one pass, from the boxes, the quote and the
// product's terms. Fields that do not apply stay empty, and OnPaint can draw them without further
// tests.
CDlgOdd::Hints CDlgOdd::InputHints() const {
    Hints h;
    if (!m_editPrice.GetSafeHwnd()) return h;
    const double ref = OrderPrice();
    if (m_nOrderKind == 0 && m_facts.known && ref > 0) {
        CString t;
        m_editPrice.GetWindowText(t);
        // The deviation counts units of the last decimal: 30 with 2 digits spans 0.30, so 2000.00
        // shows as 1999.70 to 2000.30.
        const double span = ParseNumber(t) * PowerOfTen(-m_facts.digits);
        h.range = u"(" + PriceText(ref - span) + u" - " + PriceText(ref + span) + u")";
    }
    CString volumeText;
    m_editVolume.GetWindowText(volumeText);
    const double volume = ParseNumber(volumeText);
    if (m_store && m_productId) {
        double margin = m_store->CalcMargin(m_productId, m_bBuy, volume);
        CString t;
        // Rounds to three decimals first and then to two, each time nudged upwards, so a half is
        // rounded up whatever its binary remainder: 12.345 becomes "12.345" and then 12.345501,
        // shown as 12.35.
        t.Format(u"%.3f", margin + 1.01e-5);
        margin = ParseNumber(t);
        h.margin.Format(u"%.2f", margin + 5.01e-4);
    }
    double slPrice = 0, tpPrice = 0;
    StopPrices(slPrice, tpPrice);
    auto pl = [&](double stop, double& value) -> CString {
        value = 0;
        // OnPaint recognises this exact text and gives it the neutral colour, so both places must
        // keep the same string.
        if (std::fabs(stop) < 0.001 || ref <= 0) return u"---";
        value = ExpectedPL(stop, ref);
        CString s;
        s.Format(u"%.2f", value);
        return s;
    };
    h.stopLossPL = pl(slPrice, h.stopLossValue);
    h.takeProfitPL = pl(tpPrice, h.takeProfitValue);
    // Price mode: how far each stop lies from the price, in pips.
    auto distance = [&](double stop, bool stopLoss) {
        const CString pips = LANG_TEXT(12421);
        if (m_bPipsMode) return CString();
        if (std::fabs(stop) < 0.001 || ref <= 0 || m_facts.pointSize <= 0) return u"(" + pips + u")";
        const bool below = m_bBuy == stopLoss;  // a buy's stop loss lies below the price
        // A buy at 2000.00 with a stop loss of 1995.50 and a pip of 0.1 lies 45 pips away. A stop
        // on the wrong side gives a negative figure.
        const double d = tradedlg::RoundTo((below ? ref - stop : stop - ref) / m_facts.pointSize, m_facts.pipDecimals);
        CString f, t;
        f.Format(u"(%%s %%.%df)", m_facts.pipDecimals);
        t.Format(f.GetString(), pips.GetString(), d);
        return t;
    };
    h.stopLossDistance = distance(slPrice, true);
    h.takeProfitDistance = distance(tpPrice, false);
    // A pending order's price row: the side of the market its type allows, up to the default price.
    if (m_nOrderKind == 1 && m_quote.buy > 0) {
        const bool below = m_nPendType == 0 || m_nPendType == 3;
        h.price = (below ? u"≤" : u"≥") + PriceText(DefaultPendPrice(m_nPendType, m_quote.buy, m_quote.sell, m_facts.minDistance));
    }
    // Without a price no limit can be named, so the stop hints stay empty.
    if (ref <= 0) return h;
    // A buy's stop loss lies below the price and its take profit above; a sell's the other way.
    const CString below = u"≤" + PriceText(ref - m_facts.minDistance);
    const CString above = u"≥" + PriceText(ref + m_facts.minDistance);
    // In pips the hint also gives the price the pips stand for.
    auto asPrice = [&](double stop) {
        if (!m_bPipsMode) return CString();
        const UINT priceText = m_nOrderKind == 0 ? 11188 : 9146;
        return u"(" + LANG_TEXT(priceText) + u" " + (std::fabs(stop) < 0.001 ? CString() : PriceText(stop)) + u")";
    };
    if (m_checkStopLoss.GetCheck()) h.stopLoss = asPrice(slPrice) + (m_bBuy ? below : above);
    if (m_checkTakeProfit.GetCheck()) h.takeProfit = asPrice(tpPrice) + (m_bBuy ? above : below);
    return h;
}

// What the order would bring if it closed at the given stop, for the volume now in the box. Zero
// when the store or the product's terms are missing.
double CDlgOdd::ExpectedPL(double stop, double reference) const {
    if (!m_store || !m_facts.known) return 0;
    CString t;
    m_editVolume.GetWindowText(t);
    return m_store->StopProfit(ProductEntry(), m_bBuy, reference, stop, ParseNumber(t));
}

// The texts of the current view in a fixed order that OnPaint addresses by index: the two prices
// while entering or sending, the message lines after a time-out or failure, and title, ticket,
// time, order and stops after a success. Inserting a line means changing the indices there.
std::vector<CString> CDlgOdd::ViewLines() const {
    std::vector<CString> lines;
    CString s;
    if (m_nSendState != SEND_RESULT) {
        s.Format(u"%s: %s", LANG_TEXT(8272).GetString(), PriceText(m_quote.buy).GetString());
        lines.push_back(s);
        s.Format(u"%s: %s", LANG_TEXT(8276).GetString(), PriceText(m_quote.sell).GetString());
        lines.push_back(s);
        return lines;
    }
    if (m_nResultCode == kTimeoutResult) {
        lines.push_back(LANG_TEXT(7639));
        lines.push_back(LANG_TEXT(7631));
        // The advice: the order may have gone through, leaving the view reconnects and loads the
        // lists, and where else to turn. Split texts are read as one.
        lines.push_back(LANG_TEXT(12934));
        lines.push_back(LANG_TEXT(12938) + LANG_TEXT(12942));
        lines.push_back(LANG_TEXT(12946));
        lines.push_back(LANG_TEXT(12950));
        lines.push_back(LANG_TEXT(12962) + LANG_TEXT(12966));
        return lines;
    }
    if (m_nResultCode != 0) {
        lines.push_back(LANG_TEXT(7635));
        lines.push_back(GetRetCodeText(m_nResultCode));
        return lines;
    }
    // The kind's own title, then the ticket, its time, the order and its stops.
    // A modified stop order says stop: the catalogue's "pending order" reads as a limit in English.
    const bool stopModified = m_nModify && (m_stored.Type == 4 || (m_bHasResult && m_result.Type == 4));
    lines.push_back(LANG_TEXT(m_nOrderKind == 0 ? 11617 : (m_nModify ? (stopModified ? 41376 : 11621) : 11625)));
    if (!m_bHasResult) return lines;
    // The number is the position a market order opened, else the order's own id, each under
    // its own heading.
    const bool position = m_nOrderKind == 0 && m_result.PositionID;
    const int lang = CTextRes::GetInstance()->GetLangType();
    s.Format(u"%s%s#%u", LANG_TEXT(position ? 9914 : 10074).GetString(), lang == 0 || lang == 1 ? u"\uFF1A" : u":",
             position ? m_result.PositionID : m_result.id);
    lines.push_back(s);
    // A missing time still adds an empty line, so that the order line keeps index 3 for OnPaint.
    lines.push_back(m_result.OrderTime > 0 ? FormatUserTime(m_result.OrderTime) : CString());
    CString f;
    // The digits are put into the format first; with 2 it ends in "@%.2f".
    f.Format(u"%%s %%s %%s  %%s @%%.%df", m_facts.digits);
    s.Format(f.GetString(), LANG_TEXT(m_result.Direction == 2 ? 8276 : 8272).GetString(),
             tradedlg::Fixed(m_result.Lots, 2).GetString(), LANG_TEXT(13856).GetString(), m_name.GetString(), m_result.Price);
    lines.push_back(s);
    // The two stop lines come together or not at all; if only one stop is set, the other shows the
    // unset word.
    if (std::fabs(m_result.StopLoss) >= 0.001 || std::fabs(m_result.TakeProfit) >= 0.001) {
        auto stop = [&](UINT label, double price, std::uint16_t points) {
            CString v;
            if (std::fabs(price) < 0.001) v = m_none;
            else if (m_result.PointsFlag) v.Format(u"%d%s", static_cast<int>(points), LANG_TEXT(7973).GetString());
            else v = u"@" + PriceText(price);
            return LANG_TEXT(label) + u": " + v;
        };
        lines.push_back(stop(10058, m_result.StopLoss, m_result.StopLossPoints));
        lines.push_back(stop(10062, m_result.TakeProfit, m_result.TakeProfitPoints));
    }
    return lines;
}

void CDlgOdd::OnPaint() {
    CPaintDC paintDc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paintDc, rc);
    // The skin's body colour under labels in the skin's label colour (white body, dark labels on
    // the white skin).
    DrawFrame(&dc, tradedlg::Colour(109), FALSE);
    dc.SetBkMode(TRANSPARENT);
    const COLORREF text = tradedlg::Colour(m_nSendState == SEND_RESULT ? 119 : 114);
    CFont* old = dc.SelectObject(&m_textFont);
    // Draws one line of text in a box 20 high, centred vertically. The font is whichever is
    // selected in dc, so the calls around it switch fonts first.
    auto line = [&](const CString& s, int x, int y, int w, COLORREF c, UINT fmt = DT_LEFT) {
        dc.SetTextColor(c);
        CRect r(x, y, x + w, y + 20);
        dc.DrawText(s.GetString(), s.GetLength(), &r, fmt | DT_SINGLELINE | DT_VCENTER);
    };
    auto image = [&](UINT id, int x, int y) {
        Image* img = nullptr;
        // The picture is loaded for this one drawing and deleted right after; a missing one is
        // simply left out.
        if (LoadPngFromResource(id, &img) && img) {
            DrawImage(&dc, img, x, y);
            delete img;
        }
    };
    const bool vietnamese = CTextRes::GetInstance()->GetLangType() == 3;
    const std::vector<CString> lines = ViewLines();
    if (m_nSendState != SEND_RESULT) {
        // The two prices: in the move's colour with its arrow after a move.
        const COLORREF priceColour = m_nPriceMove > 0 ? tradedlg::Colour(174)
                                   : m_nPriceMove < 0 ? tradedlg::Colour(173)
                                                      : tradedlg::Colour(176);
        for (int i = 0; i < 2; ++i) {
            const int x = kLabelX + i * 170;
            line(lines[static_cast<std::size_t>(i)], x, 50, 150, priceColour);
            if (m_nPriceMove != 0) image(m_nPriceMove > 0 ? 459 : 460, x + dc.GetTextExtent(lines[static_cast<std::size_t>(i)]).cx + 4, 55);
        }
        // The product's label, then the list; a modification names its order's product where the
        // list stands otherwise.
        line(LANG_TEXT(26908), kProductLabelX, 29, ProductLeft() - kProductLabelX - 2, text);
        if (m_nModify) line(m_name, ProductLeft(), 29, rc.Width() - ProductLeft() - 10, text);
        line(m_nOrderKind == 0 ? LANG_TEXT(12573) : LANG_TEXT(11633), kLabelX, RowTop(1) + 1, 88, text);
        line(LANG_TEXT(12577), kLabelX, RowTop(2) + 1, 88, text);
        line(m_nOrderKind == 0 ? LANG_TEXT(9386) : LANG_TEXT(13254), kLabelX, RowTop(0) + 1, 88, text);
        if (m_nOrderKind == 1) {
            // The limit row and the stop row, each framed, its name on its colour.
            const COLORREF edge = CColorManager::GetInstance()->m_nSkin == 1 ? RGB(200, 200, 200) : RGB(75, 75, 75);
            const int nameWidth = vietnamese ? 90 : 40;
            for (int row = 0; row < 2; ++row) {
                const CRect frame = PendFrame(row == 1);
                CPen pen(PS_SOLID, 1, edge);
                CPen* op = dc.SelectObject(&pen);
                CBrush* ob = static_cast<CBrush*>(dc.SelectStockObject(NULL_BRUSH));
                dc.Rectangle(&frame);
                dc.SelectObject(ob);
                dc.SelectObject(op);
                CRect name(frame.left + 1, frame.top + 1, frame.left + 1 + nameWidth, frame.bottom - 1);
                dc.FillSolidRect(&name, row == 0 ? RGB(27, 119, 178) : RGB(216, 39, 39));
                line(LANG_TEXT(row == 0 ? 7899 : 7895), name.left, name.top, name.Width(), RGB(255, 255, 255), DT_CENTER);
            }
        }
        // Figures as of the last RecalcHints; painting does not renew them.
        const Hints& hints = m_hints;
        // The hints start right of a box 120 wide and its spin: 113 + 120 + 12 + 8 = 253.
        const int hintX = kInputX + kStopWidth + kSpinWidth + 8, hintW = rc.Width() - hintX - 10;
        // Beside the price box, in the small font: the deviation's range, or the pending price's hint.
        dc.SelectObject(&m_smallFont);
        if (!hints.range.IsEmpty()) line(LANG_TEXT(7607) + u" " + hints.range, hintX, RowTop(1) + 1, rc.Width() - hintX - 4, text);
        if (m_nOrderKind == 1) line(hints.price, hintX + 6, RowTop(1) + 1, 166, text);
        dc.SelectObject(&m_textFont);
        if (m_nOrderKind == 1) line(LANG_TEXT(11613), kLabelX, RowTop(3) + 1, 88, text);
        // The margin of the volume.
        line(LANG_TEXT(13515) + u" " + hints.margin, kLabelX, RowTop(MarginRow(m_nOrderKind)) + 1, 200, text);
        m_paintedMargin = hints.margin;
        // The volume's range beside the lots box, before the presets.
        dc.SelectObject(&m_smallFont);
        const CRect range = VolumeRangeRect();
        line(VolumeRangeText(), range.left, range.top, range.Width(), text);
        dc.SelectObject(&m_textFont);
        DrawSpinFrame(this, &m_editPrice, &dc, SPIN_PRICE_UP);
        DrawSpinFrame(this, &m_editVolume, &dc, SPIN_VOLUME_UP);
        if (m_bExpanded) {
            // The details: what the stops allow, how far they lie and what they would bring.
            CPen pen(PS_SOLID, 1, RGB(75, 75, 75));
            CPen* op = dc.SelectObject(&pen);
            dc.MoveTo(7, DetailTop() - 4);
            dc.LineTo(rc.Width() - 15, DetailTop() - 4);
            dc.SelectObject(op);
            dc.SelectObject(&m_smallFont);
            // In pips mode the hint also names the price and takes the whole width. In price mode
            // it gets 72, and the distance in pips is drawn in what remains.
            const int rangeW = m_bPipsMode ? hintW : 72;
            line(hints.stopLoss, hintX, StopLossTop() + 1, rangeW, text);
            line(hints.takeProfit, hintX, TakeProfitTop() + 1, rangeW, text);
            if (!m_bPipsMode) {
                line(hints.stopLossDistance, hintX + rangeW, StopLossTop() + 1, hintW - rangeW, text);
                line(hints.takeProfitDistance, hintX + rangeW, TakeProfitTop() + 1, hintW - rangeW, text);
            }
            dc.SelectObject(&m_textFont);
            // Expected profit or loss: each figure in the colour of its sign.
            auto signColour = [&](const CString& t, double v) {
                if (t == u"---") return tradedlg::Colour(176);
                return v > 0.0001 ? tradedlg::Colour(174) : (v < -0.0001 ? tradedlg::Colour(175) : tradedlg::Colour(176));
            };
            int x = kLabelX;
            const CString label = LANG_TEXT(12581) + u" ";
            line(label, x, ExpectedTop() + 1, rc.Width() - x, text);
            x += dc.GetTextExtent(CTextRes::AsShown(label)).cx;  // as drawn: "P&&L" reads "P&L"
            line(hints.stopLossPL, x, ExpectedTop() + 1, rc.Width() - x, signColour(hints.stopLossPL, hints.stopLossValue));
            x += dc.GetTextExtent(hints.stopLossPL).cx + 2;
            line(u"/", x, ExpectedTop() + 1, 10, tradedlg::Colour(120));
            x += dc.GetTextExtent(CString(u"/")).cx + 4;
            line(hints.takeProfitPL, x, ExpectedTop() + 1, rc.Width() - x, signColour(hints.takeProfitPL, hints.takeProfitValue));
            DrawSpinFrame(this, &m_editStopLoss, &dc, SPIN_SL_UP);
            DrawSpinFrame(this, &m_editTakeProfit, &dc, SPIN_TP_UP);
        }
    } else if (m_nResultCode == 0) {
        // Success: the icon and the kind's title, then the ticket with its time, the order and its
        // stops.
        const int left = 40;
        image(503, left, 68);
        dc.SelectObject(&m_boldFont);
        line(lines[0], left + 30, 70, rc.Width() - left - 40, tradedlg::Colour(119));
        dc.SelectObject(&m_textFont);
        int y = 108;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            if (i == 2) continue;  // the time stands beside the ticket
            line(lines[i], left, y, rc.Width() - left - 10, text);
            if (i == 1 && lines.size() > 2) {
                const int timeX = left + std::max(100, static_cast<int>(dc.GetTextExtent(lines[1]).cx) + 16);
                line(lines[2], timeX, y, rc.Width() - timeX - 10, text);
            }
            y += i >= 4 ? 30 : 28;
        }
    } else if (m_nResultCode == kTimeoutResult) {
        // The title, the message, then the advice in red, each broken into lines within the
        // width and placed below the one before, above the OK button.
        dc.SelectObject(&m_boldFont);
        line(lines[0], 20, 40, rc.Width() - 40, 0x4040FF, DT_CENTER);
        int y = 66;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            dc.SelectObject(i == 1 ? &m_textFont : &m_smallFont);
            dc.SetTextColor(i == 1 ? text : RGB(250, 0, 0));
            CRect r(20, y, rc.Width() - 20, y + 20);
            // The first call only measures: it wraps the text and sets r.bottom without drawing.
            // The second draws it, and the next line starts below however many lines this one
            // took.
            dc.DrawText(lines[i].GetString(), lines[i].GetLength(), &r, DT_CALCRECT | DT_WORDBREAK);
            dc.DrawText(lines[i].GetString(), lines[i].GetLength(), &r, DT_WORDBREAK);
            y = r.bottom + (i == 1 ? 6 : 2);
        }
    } else {
        dc.SelectObject(&m_boldFont);
        int y = 80;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            line(lines[i], 20, y, rc.Width() - 40, i == 0 ? 0x4040FF : text, DT_CENTER);
            if (i == 0) dc.SelectObject(&m_textFont);
            y += 28;
        }
    }
    // The original font goes back before the member fonts' device context is released.
    dc.SelectObject(old);
}

// ---------------------------------------------------------------------------------------------
// Product list and expiry

void CDlgOdd::FillProductList() {
    // Refills the list from the store and selects the window's product again. The store may have
    // changed since, so the old selection index is of no use.
    if (!m_comboProduct.GetSafeHwnd() || !m_store) return;
    m_comboProduct.ResetContent();
    std::vector<TradeProductEntry*> products;
    m_store->CopyProducts(products);
    const bool contractsLast = tradesvc::ClientIni(u"FUNCCTL", u"orderlist-sequence", 1) != 0;
    std::vector<const KVZ3_DATA_SYMBOL*> listed;
    for (const TradeProductEntry* e : products) {
        if (!e || !e->symbol) continue;
        const KVZ3_DATA_SYMBOL* s = e->symbol;
        // Products that are disabled or not open for trading are left out, as an order for them
        // could not be placed.
        if (s->Enable == 0 || s->TradeStatus != 1) continue;
        // The store can list one symbol under several entries; each symbol id is shown once.
        if (std::find_if(listed.begin(), listed.end(), [&](const KVZ3_DATA_SYMBOL* x) { return x->id == s->id; }) != listed.end())
            continue;
        // Futures contracts follow every other product, each group in the store's order.
        auto at = listed.end();
        if (contractsLast && s->SymbolType != 2)
            at = std::find_if(listed.begin(), listed.end(), [](const KVZ3_DATA_SYMBOL* x) { return x->SymbolType == 2; });
        // With contracts last, the symbols A, F and B, where F is of type 2, come out as A, B, F:
        // B is inserted before the first type 2 entry. Without one, or for type 2 itself, the
        // symbol goes to the end.
        listed.insert(at, s);
    }
    for (const KVZ3_DATA_SYMBOL* s : listed) {
        CString name = m_store->DisplayName(m_store->GetTradeCode(DlgOddNarrow(s->Name)));
        if (name.IsEmpty()) name = s->Name;
        const int i = m_comboProduct.AddString(name.GetString());
        // The symbol id travels with the entry, so later lookups do not depend on the name, which
        // changes with the language.
        m_comboProduct.SetItemData(i, s->id);
    }
    const TradeProductEntry* current = m_productId ? m_store->FindProduct(TradeProductIdToKey(m_productId)) : nullptr;
    if (!current && !m_code.empty()) current = m_store->FindSymbolEntry(m_code);
    // Falls back on the first entry when the window's product is not listed, and on no selection
    // when the list is empty.
    int select = m_comboProduct.GetCount() > 0 ? 0 : -1;
    for (int i = 0; current && current->symbol && i < m_comboProduct.GetCount(); ++i)
        if (m_comboProduct.GetItemData(i) == current->symbol->id) select = i;
    m_comboProduct.SetCurSel(select);
}

// The symbol id of the selected entry, or 0 without a selection.
std::uint32_t CDlgOdd::SelectedSymbolId() const {
    const int i = m_comboProduct.GetSafeHwnd() ? m_comboProduct.GetCurSel() : -1;
    return i < 0 ? 0 : static_cast<std::uint32_t>(m_comboProduct.GetItemData(i));
}

// Opens the chosen product as a new order of the same kind and side, so that its terms, quote and
// remembered inputs are loaded just as on a first opening.
void CDlgOdd::OnProductChanged() {
    if (m_nSendState != SEND_INPUT || m_nModify || !m_store) return;
    const std::uint32_t id = SelectedSymbolId();
    std::vector<TradeProductEntry*> products;
    m_store->CopyProducts(products);
    for (const TradeProductEntry* e : products) {
        if (!e || !e->symbol || e->symbol->id != id) continue;
        // The same product chosen again leaves everything typed as it is.
        if (e->productId == m_productId) return;
        OrderWindowParam param;
        param.code = e->symbol->Name;
        param.productId = e->productId;
        param.orderKind = m_nOrderKind;
        param.direction = m_bBuy ? 1 : 2;
        ShowNewOrder(param);
        return;
    }
}

// Sorts the update notices by kind. Changes to products and trading hours refill the list, since
// they can decide which products may be traded now; the inputs are kept.
void CDlgOdd::OnDataUpdate(WPARAM kind, LPARAM value) {
    switch (static_cast<int>(kind)) {
    case DU_TRADE_SYMBOL_UPDATE:
        // The window's own product: its terms are loaded again, what was typed stays.
        if (value != 0 && static_cast<std::uint32_t>(value) == SelectedSymbolId() && m_nSendState == SEND_INPUT) {
            // The new terms must be in m_facts before the two updates below, which take presets
            // and limits from there.
            LoadFacts();
            UpdateLotPresets();
            UpdateControls();
        }
        FillProductList();
        Invalidate(FALSE);
        break;
    case DU_TRADE_SYMBOL_ADD:
    case DU_TRADE_SYMBOL_DELETE:
    case DU_TRADE_TIME_ADD:
    case DU_HOLIDAY_UPDATE:
    case DU_HOLIDAY_ADD:
    case DU_HOLIDAY_ADD + 1:
        FillProductList();
        Invalidate(FALSE);
        break;
    case DU_USER_HABIT: Invalidate(FALSE); break;
    // Positions opened or closed change what a tiered margin charges.
    case DU_TRADE_ACCOUNT: UpdateMargin(); break;
    case DU_LANGUAGE: ChangeLanguage(); break;
    case DU_CONFIG: ChangeSkin(); break;
    default: break;
    }
}

LRESULT CDlgOdd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DATA_UPDATE) {
        OnDataUpdate(wParam, lParam);
        return 0;
    }
    if (message == WM_LBUTTONDOWN && m_nSendState == SEND_INPUT) {
        // The coordinates are cast to short first because they are signed; taken as unsigned, a
        // negative position would turn into a large positive one.
        const int code = SpinAt(CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))));
        if (code >= 0) {
            // One step now, more while the button is held.
            m_nHeldSpin = code;
            SetTimer(kSpinTimer, kSpinRepeatMs);
            // The button may come up outside the window: it still ends the repeat.
            SetCapture();
            SpinStep(code);
            return 0;
        }
    }
    return IBaseSkinDialog::WindowProc(message, wParam, lParam);
}

// The first entry is 1, the second 2, as sent in the pending order's Flag.
void CDlgOdd::OnExpiryChanged() {
    if (m_nSendState != SEND_INPUT) return;
    m_nExpiry = m_comboExpiry.GetCurSel() == 0 ? 1 : 2;
}
