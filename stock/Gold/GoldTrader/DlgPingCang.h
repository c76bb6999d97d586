// The close window: closes one open position, whole or in part, at the market, or in its batch
// mode every ticked position of one product and side. It shows the input (lots, maximum
// deviation and the acceptable price range), a sending state and the result the session window
// routes back to it. Created once, hidden and shown again.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Gold/GoldTrader/TradeDlgCommon.h"
#include "Gold/GoldTrader/TradeServices.h"
#include "controls/BaseSkinDialog.h"
#include "controls/MySkinRadioButton.h"
#include "controls/PngButtonEx.h"
#include "outside/control/GridCtrl2.h"
#include "outside/control/TradeComboboxEx.h"
#include "outside/control/TradeEdit2.h"
#include "outside/zpconnect/ZpRecords.h"
#include "platform/ComboBox.h"
#include "platform/Edit.h"
#include "platform/ImageList.h"
#include "platform/ScrollBar.h"
#include "platform/ToolTipCtrl.h"

class CGoldTraderDlg;
class CTradeData;

class CDlgPingCang : public IBaseSkinDialog {
public:
    enum State { STATE_INPUT = 0, STATE_SENDING = 1, STATE_RESULT = 2 };
    static constexpr int kTimeoutResult = -2;
    static constexpr int kWidth = 412;
    static constexpr int kWideWidth = 480;  // English and Vietnamese
    static constexpr int kHeight = 268;
    static constexpr int kBatchWidth = 718;
    static constexpr int kBatchHeight = 342;
    static constexpr int kBatchGridWidth = 290;  // its columns and a border
    // A batch result's rows: the first one's top, a row's height, the room kept below the last.
    static constexpr int kBatchResultTop = 72;
    static constexpr int kBatchResultStep = 22;
    static constexpr int kBatchResultBottom = 60;
    static constexpr UINT kBatchRefusalMsg = 0x0400 + 229;  // WM_USER+229: tell why a cell's lots were refused
    static constexpr UINT_PTR kQuoteTimer = 305;  // takes the product's latest quote
    // The batch list's columns.
    enum BatchColumn { BATCH_TICK = 0, BATCH_ID = 1, BATCH_LOTS = 2, BATCH_PRICE = 3, BATCH_PROFIT = 4 };

    CDlgPingCang();
    ~CDlgPingCang() override;

    void SetTrader(CGoldTraderDlg* trader, CTradeData* store);
    using MessageFn = std::function<int(const CString& text, const CString& caption, UINT type, bool systemBox)>;
    void SetMessageFn(MessageFn fn) { m_message = std::move(fn); }
    // The time-out of a request (60 s; tests shorten it).
    void SetTimeoutMs(UINT ms) { m_timeoutMs = ms; }

    // Prepares the close of a position row; price serves as the close price until a quote of the
    // product arrives. noQuickClose 0 lets the close-without-confirmation setting send at once.
    // False when the window did not take the row (sending, or the product not loaded yet).
    bool ShowClosePosition(const KVZ3_CHICANG_INDENT& row, int noQuickClose, double price);
    // Prepares the batch close of the positions of a product (any of its codes) on one side; the
    // list shows them all ticked. False when the window is sending.
    bool ShowBatchClose(const std::string& code, bool buyPositions);
    bool IsBatch() const { return m_bBatch; }
    // The panel's deviation switch as the session keeps it (set when there is no session).
    bool DeviationDefault() const;
    void PrepareShow();
    // The session ended (reset, kick-out, account switch, a dropped link): a close still with the
    // broker keeps the window, which says its outcome is unknown; otherwise whatever the window
    // shows goes, and it hides.
    void EndSession();
    // The next login's lists are in: each close of a batch left unanswered by a lost link is
    // closed when its position is gone or smaller, else not closed.
    void TradeListsReloaded();
    // The program went back to its login window: a result kept over the ended session goes with
    // it (the main window it stood by is hidden, and the next login is a new session).
    void EndForLogin();
    // The time-out view stands for a close whose session has ended.
    bool SessionEnded() const { return m_bSessionEnded; }
    void UpdateQuote(const TradeQuote& quote, const std::string& code);

    // ---- What the session routes to the window ----
    void SetCloseOrder(const KVZ3_DATA_ORDER& order);
    void SetCloseDeal(const KVZ3_DATA_DEAL& deal);
    // seq: the request the answer is for (0 when not known); a batch matches it to its position.
    void ShowCloseResult(const KVZ3_DATA_DEAL* deal, int code, std::uint32_t seq = 0);
    std::uint32_t WaitedOrderId() const { return m_closeOrder.id; }
    bool ShowsOrder(std::uint32_t id) const { return id != 0 && (id == m_closeOrder.id || id == m_closeOrder.SecondID); }
    bool ShowsPosition(std::uint32_t positionId) const;
    // The position the result is about (for the trade log); false when there is none.
    bool GetResultPosition(_st_Data2_Pos& pos) const;

    // ---- State (public so the host and the tests read what a person sees) ----
    int GetState() const { return m_nState; }
    bool IsSending() const { return m_nState == STATE_SENDING; }
    int GetResultCode() const { return m_nResultCode; }
    bool IsSuccess() const { return m_bSuccess; }
    double ExpectedProfit() const { return m_dExpectedProfit; }
    double ClosePrice() const;
    // Lowest and highest acceptable price for the deviation in the edit.
    void AcceptableRange(double& low, double& high) const;
    // The text lines of the current view, top to bottom, as painted.
    std::vector<CString> ViewLines() const;
    // The batch's painted lines (product, side, amount, deviation, profit, the count ticked).
    std::vector<CString> BatchViewLines() const;
    // A batch result's rows the window shows now (all of them, or those scrolled into view).
    std::vector<CString> ShownBatchResultRows() const;
    CScrollBar& BatchResultScroll() { return m_resultScroll; }

    // ---- Batch mode ----
    // The list's rows: position id, ticked, lots typed.
    int BatchRowCount() const;
    std::uint32_t BatchRowPosition(int row) const;
    bool IsBatchRowTicked(int row) const;
    // The lots a row shows: what is closed of its position.
    double BatchRowLots(int row) const;
    // One close of a batch on its way or answered.
    struct BatchClose {
        std::uint32_t position = 0;
        std::uint32_t seq = 0;
        double lots = 0;           // sent; the deal's once it came
        bool buyPosition = true;
        bool answered = false;
        int code = 0;              // 0 closed, else the gateway's result
        double price = 0;          // the deal's price
        double held = 0;           // the lots its position held when sent
        // Unanswered when the link dropped: what the next login's positions list shows (0 not
        // known yet, 1 closed, 2 not closed).
        int reloaded = 0;
    };
    const std::vector<BatchClose>& BatchCloses() const { return m_batchSent; }
    int BatchSelectedCount() const { return m_nBatchSelected; }
    double BatchTotalLots() const { return m_dBatchLots; }
    double BatchTotalProfit() const { return m_dBatchProfit; }
    const std::string& BatchProduct() const { return m_tradeCode; }
    // A click of the list (row 0 the header), an edited lots cell, the two side radios and the
    // product chooser, as the controls report them.
    void OnBatchGridClick(int row, int col);
    void OnBatchCellEdited(int row, int col);
    // The end of a lots cell's edit (the cell already holds the text): 0 keeps it, -1 puts the
    // old lots back and tells why.
    LRESULT OnBatchLotsEditEnd(int row, int col);
    // Ends an edit of the list in progress; false when its lots were refused.
    bool EndBatchEdit();
    void OnBatchSide(bool buyPositions);
    void OnBatchProductChanged();
    // A close of one position at its whole or part volume, its request registered.
    KVZ3_DATA_ORDER MakeCloseOrder(const std::string& code, std::uint32_t positionId, bool isBuyPosition, int deviation,
                                   double volume, double price);
    // Sends the close of the lots of one position of the batch; 0 when the link is down
    // (nothing stays registered), else the request's sequence number.
    std::uint32_t SendBatchClose(const std::string& code, std::uint32_t positionId, bool isBuyPosition, int deviation,
                                 double volume, double price);

    // Checks the inputs; shows the reason when showMessages.
    bool CheckInputs(bool showMessages);
    bool IsValidLots(double lots) const;
    static int LoadBand(const std::string& tradeCode);
    void SaveBand(const std::string& tradeCode, const CString& text);

    LRESULT OnSendClose(WPARAM = 0, LPARAM = 0);
    LRESULT OnCancelButton(WPARAM = 0, LPARAM = 0);
    LRESULT OnThirdButton(WPARAM = 0, LPARAM = 0);
    void ChangeLanguage();
    void ChangeSkin();
    void HideWindow();

    CTradeEdit2 m_editLots;       // 2 decimals, up to the position's volume
    CTradeEdit2 m_editDeviation;  // points, 0 to the product's maximum deviation (100 in a batch)
    CPngButtonEx m_btnOk;
    CPngButtonEx m_btnCancel;
    CPngButtonEx m_btnSending;
    CMySkinRadioButton m_radioSell;
    CMySkinRadioButton m_radioBuy;
    CMySkinRadioButton m_radioBuyPositions;   // batch: close the buy positions
    CMySkinRadioButton m_radioSellPositions;  // batch: close the sell positions
    tradedlg::RadioPictures m_radioPictures;
    CTradeComboboxEx m_comboShown;            // batch: the product, following the chooser
    CTradeComboboxEx m_comboProduct;          // batch: the product chooser
    CtrlDll::CGridCtrl2 m_gridBatch;          // batch: the positions of the product and side
    CImageList m_tickImages;                  // batch: the list's tick boxes (0 ticked, 1 not)
    // The last quote's move (1 rise, -1 fall, 0 none) and the ".." tip under the amount label.
    int PriceMarker() const { return m_nMarker; }
    CToolTipCtrl& DotsTip() { return m_tipDots; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnPaint() override;
    void OnTimer(UINT_PTR id) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnCaptureChanged(CWnd* wnd) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    DECLARE_MESSAGE_MAP()

private:
    void LoadParameters();
    void SetState(int state);
    void ApplyVisibility();
    void ApplyWidth();
    void SetTitleAndDeviation();
    void RecalcProfit();
    void Step(bool lots, bool up);
    void Message(const CString& text, UINT type = 0);
    void SaveInputs();
    CString PriceText(double v) const;
    void FillBatchProducts(const std::string& code);
    void FillBatchRows();
    void RecalcBatch();
    void SetBatchTick(int row, bool ticked);
    void SyncBatchTicks();
    void LayoutBatch(int cx, int cy);
    // The list's rows in the skin's colours: alternate faces, readable text, selected rows too.
    void ColourBatchRows();
    void PaintBatch(CDC* dc, const CRect& rc);
    bool SendBatch(int deviation, double price);
    void OnBatchAnswer(const KVZ3_DATA_DEAL* deal, int code, std::uint32_t seq);
    std::vector<CString> BatchResultLines() const;
    // A batch whose link dropped shows its closes row by row, known or not, in place of the
    // time-out's advice.
    bool ShowsBatchRows() const { return m_nResultCode != kTimeoutResult || (m_bSessionEnded && !m_batchSent.empty()); }
    bool ShowsBatchResultRows() const { return m_bBatch && m_nState == STATE_RESULT && ShowsBatchRows(); }
    // How many result rows the client area holds, and the first one shown.
    int BatchResultRoom(int clientHeight) const;
    void LayoutBatchResultScroll();
    void ScrollBatchResult(int first);
    void FinishBatchResult();

    CGoldTraderDlg* m_trader = nullptr;
    CTradeData* m_store = nullptr;
    MessageFn m_message;
    UINT m_timeoutMs = 60000;

    int m_nState = STATE_INPUT;
    bool m_bSuccess = true;
    int m_nResultCode = 0;
    bool m_bSessionEnded = false;
    int m_nCloseSide = 1;          // 1: the close sells (a buy position)

    KVZ3_CHICANG_INDENT m_row;     // the position being closed
    std::string m_tradeCode;
    std::int32_t m_productId = 0;
    CString m_name;
    int m_nDigits = 2;
    double m_dMinLots = 0.01;
    double m_dMaxLots = 100;
    double m_dLotStep = 0.1;
    unsigned m_nMaxDeviation = 500;
    double m_dPointSize = 0.01;
    bool m_bHasSymbol = false;
    std::string m_rememberedCode;
    CString m_rememberedPos;
    int m_nRememberedDeviation = 100;

    TradeQuote m_quote;
    std::map<std::string, TradeQuote> m_quotes;
    int m_nMarker = 0;             // 1 rise, -1 fall, 0 none
    CToolTipCtrl m_tipDots;
    CScrollBar m_resultScroll;     // a batch result longer than the screen holds
    int m_nResultFirst = 0;
    double m_dExpectedProfit = 0;
    double m_dSentVolume = 0;

    KVZ3_DATA_ORDER m_closeOrder;  // the close order as the gateway acknowledged it
    KVZ3_DATA_DEAL m_resultDeal;
    bool m_bHasResultDeal = false;
    std::uint32_t m_nClosingPosition = 0;
    std::uint32_t m_nSessionGen = 0;  // the session's reset count when the close was opened
    int m_nHeldZone = -1;          // the spin held down (0 lots up .. 3 deviation down), -1 none

    bool m_bBatch = false;
    int m_nPositionSide = 1;       // batch: 1 the buy positions are closed
    std::map<std::uint32_t, double> m_batchLots;     // lots typed into the list, by position
    std::vector<BatchClose> m_batchSent;             // the closes of the batch on their way
    bool m_bBatchEditRefused = false;                // the last edit's lots were refused
    CString m_batchRefusal;                          // why, shown once the edit has ended
    int m_nBatchSelected = 0;
    double m_dBatchLots = 0;
    double m_dBatchProfit = 0;

    CFont m_textFont;
    CFont m_boldFont;
};
