// The order window: one skinned dialog for a new market order, a new pending order (limit or stop,
// daily or weekly) and the modification of a pending order. It shows an input view, a sending state
// and a result view in turn; the session window routes the gateway's answers to it. Created once,
// hidden and shown again as needed.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Gold/GoldTrader/TradeDlgCommon.h"
#include "Gold/GoldTrader/TradeServices.h"
#include "Gold/GoldTrader/TradeWindows.h"
#include "controls/BaseSkinDialog.h"
#include "controls/MySkinCheckBox.h"
#include "controls/MySkinRadioButton.h"
#include "controls/PngButtonEx.h"
#include "outside/control/TradeComboboxEx.h"
#include "outside/control/TradeEdit2.h"
#include "outside/zpconnect/ZpRecords.h"
#include "platform/ComboBox.h"
#include "platform/Edit.h"

class CGoldTraderDlg;
class CTradeData;
struct TradeProductEntry;

// The trading facts of one product as the order window checks against them.
struct OrderProductFacts {
    bool known = false;            // the product has a gateway product record
    bool enabled = true;
    int digits = 2;
    double pointSize = 0.01;
    int pipDecimals = 0;
    double minVolume = 0.01;
    double maxVolume = 100;
    double volumeStep = 0.01;
    double minDistance = 0;        // minimum stop distance as a price
    double maxDistance = 0;        // 0: no outer bound
    unsigned maxDeviation = 1;
    double contractSize = 1;
    int pointRatio = 1;
    std::vector<double> presets;
};

class CDlgOdd : public IBaseSkinDialog {
public:
    enum SendState { SEND_INPUT = 0, SEND_SENDING = 1, SEND_RESULT = 2 };
    enum BandKind { BAND_ABOVE = 1, BAND_BELOW = 2, BAND_TITLE = 4 };
    static constexpr int kTimeoutResult = -2;
    static constexpr int kNoMoneyResult = 39;
    static constexpr int kWidth = 412;
    static constexpr int kWideWidth = 534;        // Vietnamese
    static constexpr int kExpandedHeight = 455;   // the stop-loss and take-profit details open
    static constexpr int kCollapsedHeight = 300;
    // The spin arrows beside the inputs: up and down of the price (deviation), the volume, the
    // stop loss and the take profit.
    enum SpinCode : int {
        SPIN_PRICE_UP = 50, SPIN_PRICE_DOWN = 51, SPIN_VOLUME_UP = 52, SPIN_VOLUME_DOWN = 53,
        SPIN_SL_UP = 54, SPIN_SL_DOWN = 55, SPIN_TP_UP = 56, SPIN_TP_DOWN = 57,
    };
    static constexpr UINT_PTR kSpinTimer = 2000;
    static constexpr UINT kSpinRepeatMs = 300;

    CDlgOdd();
    ~CDlgOdd() override;

    // ---- Pure rules of the inputs (shared with the tests) ----
    // The volume check: true when v may be sent; text receives the reason otherwise.
    static bool CheckVolumeValue(double v, double openVolume, double minV, double maxV, double step, CString* text);
    // The value between the bounds after rounding all three to the digits, one unit of the next
    // decimal tolerated.
    static bool CompareRoundedPrices(int digits, double value, double upper, double lower);
    // Bounds of the band of allowed prices around a reference: kind with BAND_ABOVE above it, else
    // below. Without an outer distance the band is open on that side.
    static void PriceBand(int kind, double reference, double minDistance, double maxDistance, double& lower, double& upper);
    static bool IsOutsideBand(int kind, double reference, double value, const OrderProductFacts& f);
    // The default stop for a stop box just ticked: on or beyond the minimum distance.
    static double DefaultStop(bool buy, bool stopLoss, double reference, const OrderProductFacts& f);
    // The default price of a pending type (0 buy limit, 1 sell limit, 2 buy stop, 3 sell stop).
    static double DefaultPendPrice(int pendType, double ask, double bid, double minDistance);
    static double ParseNumber(const CString& text);

    // ---- What the session and the host call ----
    void SetTrader(CGoldTraderDlg* trader, CTradeData* store);
    using MessageFn = std::function<int(const CString& text, const CString& caption, UINT type, bool systemBox)>;
    void SetMessageFn(MessageFn fn) { m_message = std::move(fn); }

    BOOL ShowNewOrder(const OrderWindowParam& param);
    // The latest quote of a product; the window shows it when it is the current product.
    // Opens the window on a standing order; source 4, 5 or 6: a chart line dragged to a new price,
    // stop loss or take profit (the stored order keeps its old value), -1 the order as it stands.
    BOOL ShowModifyOrder(const KVZ3_DATA_ORDER& order, int source);
    bool IsModifying() const { return m_nModify != 0; }
    void UpdateQuote(std::int32_t productId, const TradeQuote& quote);
    void SetOrderDlgOrder(const KVZ3_DATA_ORDER& order);
    void ShowMarketOrderResult(const KVZ3_DATA_ORDER* order, int result);
    void ShowPendOrderResult(const KVZ3_DATA_ORDER* order, int result, int modify);
    void OnMarketTimeout();
    // How long an answer is waited for (60 s; tests shorten it).
    void SetTimeoutMs(UINT ms) { m_nTimeoutMs = ms; }
    void OnPendTimeout(int modify);
    void HideWindow();
    // The opener has shown the window: the keyboard goes into the deviation or price box, now and
    // again once the opening is over (timer 101).
    void StartShowTimer();
    // The opening is not over: timer 101 has yet to hand the keyboard to the first box.
    bool IsOpening() const { return m_bOpening; }
    // The trading session ended (the link dropped, a log-out): an order still with the broker
    // has an unknown outcome, which the window keeps telling as a time-out does; otherwise it
    // hides.
    void EndSession();
    // The time-out view stands for an order whose session has ended.
    bool SessionEnded() const { return m_bSessionEnded; }
    // The next login's lists are in: an order whose outcome the lost link left unknown is told
    // in the trade events (and so on the status bar) as filled, placed or not carried out.
    void TradeListsReloaded();

    int GetSendState() const { return m_nSendState; }
    bool IsBusy() const { return m_nSendState == SEND_SENDING; }
    std::uint32_t WaitedId() const { return m_nWaitedId; }
    std::uint32_t WaitedSeq() const { return m_nWaitedSeq; }
    // The product whose quotes the window has subscribed to (0 while hidden).
    std::int32_t SubscribedProduct() const { return m_nSubscribed; }
    bool Shows(std::uint32_t id) const { return id != 0 && (id == m_nWaitedId || id == m_nStoredOrderId); }
    int GetResultCode() const { return m_nResultCode; }
    bool IsDepositButton() const { return m_bDepositButton; }
    const OrderProductFacts& Facts() const { return m_facts; }

    // The hints beside the inputs: the deviation's price range (market), the limit of the stop loss
    // and of the take profit ("≤1199.80"); empty where there is none.
    struct Hints {
        CString range, stopLoss, takeProfit;
        CString price;                         // pending: "≤1199.50", the allowed side and the default
        CString margin;                        // the required margin of the volume, "%.2f"
        CString stopLossPL, takeProfitPL;      // expected profit or loss at the stops, "---" for none
        double stopLossValue = 0, takeProfitValue = 0;
        // Price mode: the stops' distances from the price, "(pips 12)"; "(pips)" for no stop.
        CString stopLossDistance, takeProfitDistance;
    };
    // ---- Details, pips mode and spins ----
    bool IsExpanded() const { return m_bExpanded; }
    // Opens or closes the stop-loss and take-profit details (the window grows or shrinks).
    void OnExpandButton();
    bool IsPipsMode() const { return m_bPipsMode; }
    // The "In Pip" box changed: the stop edits turn from prices into pips or back.
    void OnStopModeChanged();
    // A stop price from pips around a reference: a buy's stop loss below it, its take profit
    // above; a sell the other way. Distances within 0.001 of zero give 0.
    static void PipsToStopPrices(double& sl, double& tp, bool buy, double slPips, double tpPips, double reference,
                                 double pointSize);
    // One step of a spin (the arrows, their auto-repeat and the arrow keys).
    void SpinStep(int code);
    // The spin under a point of the window; -1 for none.
    int SpinAt(CPoint point) const;
    CRect SpinRect(int code) const;
    // The stop prices the inputs give (0 for an unset stop), pips turned into prices.
    void StopPrices(double& sl, double& tp) const;

    // Expected profit or loss in USD of the volume closed at a stop price (0 without a product).
    double ExpectedPL(double stop, double reference) const;
    // The trade store's entry of the window's product (by product id, else by trading code).
    const TradeProductEntry* ProductEntry() const;
    Hints InputHints() const;
    // What the window shows: the hints of the last change of an input, the quote or the order.
    const Hints& ShownHints() const { return m_hints; }
    // The last quote moved up (1), down (-1) or not (0).
    int PriceMove() const { return m_nPriceMove; }
    // The volume or the account changed: the margin row is drawn again with the margin of the
    // volume now in the edit.
    void UpdateMargin();
    // The margin text the last paint drew.
    const CString& PaintedMargin() const { return m_paintedMargin; }
    // The text lines of the current view, top to bottom, as painted.
    std::vector<CString> ViewLines() const;

    // ---- Inputs (public so the host and the tests drive the window as a person does) ----
    CTradeEdit2 m_editPrice;     // deviation (market) or price (pending)
    CTradeEdit2 m_editVolume;
    CTradeEdit2 m_editStopLoss;
    CTradeEdit2 m_editTakeProfit;
    CMySkinRadioButton m_radioBuy;
    CMySkinRadioButton m_radioSell;
    CMySkinCheckBox m_checkStopLoss;
    CMySkinCheckBox m_checkTakeProfit;
    CMySkinCheckBox m_checkInPip;   // stops entered in pips
    CPngButtonEx m_btnExpand;       // opens or closes the stop details
    CPngButtonEx m_btnOk;
    CPngButtonEx m_btnCancel;
    CPngButtonEx m_btnSending;
    CPngButtonEx m_btnMarketTab;
    CPngButtonEx m_btnPendTab;
    CPngButtonEx m_btnPresets[5];
    // The pending type: a Buy and a Sell radio in the limit row and in the stop row, and the list
    // of the four types; either chooses it.
    CMySkinRadioButton m_radioLimitBuy;   // 2206, type 0
    CMySkinRadioButton m_radioLimitSell;  // 2205, type 1
    CMySkinRadioButton m_radioStopBuy;    // 2204, type 2
    CMySkinRadioButton m_radioStopSell;   // 2203, type 3
    tradedlg::RadioPictures m_radioPictures;
    // The six radios in the skin's colours, the market sides in their own.
    void SkinRadios();
    CTradeComboboxEx m_comboPendType;     // 1118
    CTradeComboboxEx m_comboProduct;  // the tradable products; choosing one loads it
    CTradeComboboxEx m_comboExpiry;   // pending orders: Daily, Weekly
    // The pending type's radio (0 buy limit .. 3 sell stop).
    CMySkinRadioButton& PendRadio(int type);
    // The list chose a type, or a radio did (its tail): direction, default price and stops follow.
    void OnPendTypeChanged();
    // The text colour of an input: red while its value lies outside what the product allows.
    bool IsInputOutOfRange(const CEdit& edit) const;

    // The product list: tradable products with a trading record, futures contracts last (unless
    // the client configuration keeps the store's order).
    void FillProductList();
    // The chosen product (by its trading record id) becomes the window's, in the input state only.
    void OnProductChanged();
    void OnExpiryChanged();
    std::uint32_t SelectedSymbolId() const;
    // The trade store's notices: a changed product reloads its terms when it is the window's;
    // products, trading times and holidays coming or going rebuild the list.
    void OnDataUpdate(WPARAM kind, LPARAM value);
    // A new interface language: the labels, the "None" of unset stops, the product names and the
    // caption follow; what was typed stays.
    void ChangeLanguage();
    // A new skin: the buttons take the skin's pictures and text colour.
    void ChangeSkin();

    // The inputs remembered per product in the account's OrderInfo.ini.
    struct OrderInputs {
        CString band = u"0", hands = u"0", pips = u"0";
        CString conPrice = u"0", conHands = u"0", conPips = u"0";
    };
    static OrderInputs ReadOrderInfo(const std::string& code);
    void SaveOrderInputs();
    // A preset's text: "%.2f" without trailing zeros (0.10 -> "0.1", 1.00 -> "1").
    static CString PresetText(double v);

    int m_nOrderKind = 0;      // 0 market, 1 pending
    int m_nTabLook = -1;       // the kind and skin the tabs were last drawn for
    bool m_bBuy = false;
    int m_nPendType = 1;       // 0 buy limit, 1 sell limit, 2 buy stop, 3 sell stop
    int m_nExpiry = 2;         // 1 daily, 2 weekly

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnPaint() override;
    void OnTimer(UINT_PTR id) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnCaptureChanged(CWnd* wnd) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    void OnShowWindow(BOOL show, UINT status) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    LRESULT OnSend(WPARAM = 0, LPARAM = 0);
    LRESULT OnCancelButton(WPARAM = 0, LPARAM = 0);

protected:
    LRESULT OnTimeoutOk(WPARAM, LPARAM);
    LRESULT OnBuyRadio(WPARAM, LPARAM);
    LRESULT OnSellRadio(WPARAM, LPARAM);
    LRESULT OnStopLossCheck(WPARAM, LPARAM);
    LRESULT OnTakeProfitCheck(WPARAM, LPARAM);
    LRESULT OnInPipCheck(WPARAM, LPARAM);
    LRESULT OnExpandMsg(WPARAM, LPARAM);
    LRESULT OnMarketTab(WPARAM, LPARAM);
    LRESULT OnPendTab(WPARAM, LPARAM);
    LRESULT OnLimitBuyRadio(WPARAM, LPARAM) { return OnPendRadio(0); }
    LRESULT OnLimitSellRadio(WPARAM, LPARAM) { return OnPendRadio(1); }
    LRESULT OnStopBuyRadio(WPARAM, LPARAM) { return OnPendRadio(2); }
    LRESULT OnStopSellRadio(WPARAM, LPARAM) { return OnPendRadio(3); }
    LRESULT OnPendRadio(int type);
    void OnInputChange();
    void OnStopSetFocus(CEdit& edit);
    void OnStopKillFocus(CEdit& edit);
    void OnStopLossSetFocus() { OnStopSetFocus(m_editStopLoss); }
    void OnTakeProfitSetFocus() { OnStopSetFocus(m_editTakeProfit); }
    void OnStopLossKillFocus() { OnStopKillFocus(m_editStopLoss); }
    void OnTakeProfitKillFocus() { OnStopKillFocus(m_editTakeProfit); }
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    LRESULT OnPreset1(WPARAM, LPARAM) { return OnLotPreset(0); }
    LRESULT OnPreset2(WPARAM, LPARAM) { return OnLotPreset(1); }
    LRESULT OnPreset3(WPARAM, LPARAM) { return OnLotPreset(2); }
    LRESULT OnPreset4(WPARAM, LPARAM) { return OnLotPreset(3); }
    LRESULT OnPreset5(WPARAM, LPARAM) { return OnLotPreset(4); }
    LRESULT OnLotPreset(int index);
    DECLARE_MESSAGE_MAP()

private:
    CString m_paintedMargin;
    void LoadFacts();
    double RefPrice() const { return m_bBuy ? m_quote.buy : m_quote.sell; }
    double OrderPrice() const;
    void SetEditNumber(CEdit& edit, double value, int digits);
    // The inputs' decimals and ranges for the order kind, the product and the stop mode.
    void ApplyEditLimits();
    void ApplyStopBox(bool stopLoss);
    void SetKind(int kind);
    // The title: "New Order", or "Modify Order #id" while a pending order is modified.
    void SetCaption();
    // Moves the market-data subscription to the shown product (none while hidden).
    void SubscribeQuotes();
    // The tab of the order kind shown wears the skin's accent face with white text.
    void MarkKindTabs();
    void ApplyOrderInputs(bool market);
    void UpdateLotPresets();
    void UpdateControls();
    void UpdateDirectionRadios();
    bool CheckInputs();
    bool CheckBands();
    void Message(const CString& text, UINT type = 0, bool systemBox = false);
    void SendMarket();
    void SendPending();
    void SendModify();
    void EnterSending(std::uint32_t seq);
    void EnterResult(int kind, int code);
    void BackToInput();
    void FillResult(const KVZ3_DATA_ORDER& order);
    CString PriceText(double price) const;
    CString StopText(const CEdit& edit, bool ticked) const;
    int WindowWidth() const;
    // Layout: the top of an input row and of the details (both lower for a pending order, whose
    // type takes two rows).
    int RowTop(int row) const;
    // Where the product list starts, right of its label.
    int ProductLeft() const;
    int DetailTop() const;
    int StopLossTop() const;
    int TakeProfitTop() const;
    int ExpectedTop() const;
    // The limit row's frame (the stop row's lies below it).
    CRect PendFrame(bool stopRow) const;
    // The hints as they were computed when an input, the quote or the order changed.
    void RecalcHints();
    void UpdateOkButtonImage();
    // The trade summary's line of a new order's success.
    void HandTradeSummary(bool market);
    void ApplyWindowSize();
    void PlaceControls(int cx, int cy);
    // The lots row: the volume's range right of the box and its spin, the presets after it.
    CString VolumeRangeText() const;
    CRect VolumeRangeRect();
    void PlacePresets(int cx);
    void PlaceButtons(int cx, int cy);
    void ApplyExpandImage();
    // The picture buttons' rounded corners and clear parts show the window's body.
    void GroundButtons();
    void SetPipsMode(bool pips, bool convert);
    double StopReference() const;
    CString PipsText(double pips) const;
    // The link refused a request: forget its sequence and tell the user.
    void NotSent(std::uint32_t seq);
    // The record's stop prices (and their pips when entered in pips; a pending order's pips
    // count points of the product's ratio).
    void FillStops(KVZ3_DATA_ORDER& order, bool pending) const;

    CGoldTraderDlg* m_trader = nullptr;
    CTradeData* m_store = nullptr;
    MessageFn m_message;

    int m_nSendState = SEND_INPUT;
    int m_nResultCode = 0;
    bool m_bDepositButton = false;  // the second result button opens the deposit page (code 39)
    int m_nModify = 0;
    std::uint32_t m_nWaitedId = 0;
    std::uint32_t m_nWaitedSeq = 0;
    std::uint32_t m_nStoredOrderId = 0;
    double m_dOpenVolume = 0;
    int m_nAnim = 0;
    bool m_bExpanded = false;
    bool m_bPipsMode = false;
    int m_nHeldSpin = -1;
    bool m_bOpening = false;
    UINT m_nTimeoutMs = 60000;
    std::int32_t m_nSubscribed = 0;   // the product whose quotes the window subscribed to

    std::string m_code;            // trade-side product code
    std::int32_t m_productId = 0;
    CString m_name;
    OrderProductFacts m_facts;
    TradeQuote m_quote;
    std::map<std::int32_t, TradeQuote> m_quotes;

    KVZ3_DATA_ORDER m_stored;      // the order being modified
    KVZ3_DATA_ORDER m_result;      // the order the result view shows
    bool m_bHasResult = false;
    bool m_bSessionEnded = false;
    // The last order sent and the positions (market) or orders (pending) held when it went; the
    // next login's lists tell its outcome when the link took the answer.
    void RememberSent(const KVZ3_DATA_ORDER& order);
    KVZ3_DATA_ORDER m_sentOrder;
    std::set<std::uint32_t> m_idsBeforeSend;
    bool m_bOutcomeAwaited = false;
    CString m_none;
    Hints m_hints;
    int m_nPriceMove = 0;
    OrderInputs m_inputs;
    CFont m_textFont;
    CFont m_boldFont;
    CFont m_smallFont;
};
