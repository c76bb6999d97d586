// The stop-loss and take-profit window: sets, changes or removes the protective levels of one
// open position, entered as prices or as distances in pips. It shows the input, a sending state
// and the result the session window routes back to it. Created once, hidden and shown again.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "Gold/GoldTrader/TradeServices.h"
#include "controls/BaseSkinDialog.h"
#include "controls/MySkinCheckBox.h"
#include "controls/PngButtonEx.h"
#include "outside/control/TradeEdit2.h"
#include "outside/zpconnect/ZpRecords.h"
#include "platform/Edit.h"

class CGoldTraderDlg;
class CTradeData;

class CDlgSettingStopLoseWin : public IBaseSkinDialog {
public:
    enum State { STATE_INPUT = 0, STATE_SENDING = 1, STATE_RESULT = 2 };
    static constexpr int kTimeoutResult = -2;
    static constexpr int kWidth = 460;
    static constexpr int kHeight = 240;

    CDlgSettingStopLoseWin();
    ~CDlgSettingStopLoseWin() override;

    void SetTrader(CGoldTraderDlg* trader, CTradeData* store);
    using MessageFn = std::function<int(const CString& text, const CString& caption, UINT type, bool systemBox)>;
    void SetMessageFn(MessageFn fn) { m_message = std::move(fn); }
    void SetTimeoutMs(UINT ms) { m_timeoutMs = ms; }

    // Loads a position. preset -1: the row as listed; 1 or 2: its stop-loss or take-profit was
    // replaced by a price proposed from a chart; 0 or 3: the row as passed. False when the window
    // did not take it (sending, or the product not loaded yet).
    bool SetPosition(const KVZ3_CHICANG_INDENT& row, int preset);
    void ShowDialog(int preset);
    void UpdateQuote(const TradeQuote& quote, const std::string& code);
    // The answer to the request; pos is the position as the gateway now holds it.
    void ShowResult(const _st_Data2_Pos* pos, int code);
    // A position update: hides the window when the shown position was closed.
    void UpdatePosition(const _st_Data2_Pos& pos);

    int GetState() const { return m_nState; }
    bool IsSending() const { return m_nState == STATE_SENDING; }
    int GetResultCode() const { return m_nResultCode; }
    const CString& PositionId() const { return m_row.Key; }
    const _st_Data2_Pos& ResultRecord() const { return m_result; }
    bool IsPipsMode() const { return m_bPips; }

    // Limits of the two levels for the current quote (a buy's stop-loss must not lie above its
    // limit, its take-profit not below; a sell the other way round).
    void Limits(double& stopLossLimit, double& takeProfitLimit) const;
    struct Hints {
        CString stopLossLimit, stopLossDistance, takeProfitLimit, takeProfitDistance;
    };
    Hints InputHints() const;
    // Expected profit at the stop-loss and at the take-profit ("---" for none).
    void ExpectedTexts(CString& stopLoss, CString& takeProfit) const;
    // The text lines of the result view, top to bottom.
    std::vector<CString> ResultLines() const;
    // True when the edit's value lies outside the allowed band (painted red).
    bool IsOutOfRange(bool stopLoss) const;

    LRESULT OnSend(WPARAM = 0, LPARAM = 0);
    LRESULT OnCloseButton(WPARAM = 0, LPARAM = 0);
    LRESULT OnThirdButton(WPARAM = 0, LPARAM = 0);
    LRESULT OnPipsBox(WPARAM = 0, LPARAM = 0);
    LRESULT OnStopLossBox(WPARAM = 0, LPARAM = 0);
    LRESULT OnTakeProfitBox(WPARAM = 0, LPARAM = 0);
    void ChangeLanguage();
    void ChangeSkin();
    void HideWindow();
    // The session ended: a request in flight is forgotten and the window hides.
    void EndSession();

    CTradeEdit2 m_editStopLoss;
    CTradeEdit2 m_editTakeProfit;
    CMySkinCheckBox m_checkStopLoss;
    CMySkinCheckBox m_checkTakeProfit;
    CMySkinCheckBox m_checkPips;
    CPngButtonEx m_btnFirst;
    CPngButtonEx m_btnSecond;
    CPngButtonEx m_btnThird;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnPaint() override;
    void OnTimer(UINT_PTR id) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnCaptureChanged(CWnd* wnd) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    DECLARE_MESSAGE_MAP()

private:
    void LoadParameters();
    void FillLevels(double stopLoss, double takeProfit);
    void ApplyInputControls();
    void ApplyButtons();
    double EditValue(const CEdit& edit) const;
    bool HasValue(const CEdit& edit) const;
    double ClosePrice() const;
    // The band a level must lie in, as prices.
    void Band(bool stopLoss, double& lower, double& upper) const;
    double LevelPrice(bool stopLoss, double value) const;  // value as entered, as a price
    void Step(CTradeEdit2& edit, bool up);
    int m_nHeldSpin = -1;  // 0/1 stop-loss up/down, 2/3 take-profit up/down while held
    // The edits' decimals and ranges for the current mode (prices or pips).
    void ApplyEditLimits();
    void Message(const CString& text);
    void BackToInput();
    CString PriceText(double v) const;

    CGoldTraderDlg* m_trader = nullptr;
    CTradeData* m_store = nullptr;
    MessageFn m_message;
    UINT m_timeoutMs = 60000;

    int m_nState = STATE_INPUT;
    int m_nResultCode = 0;
    bool m_bPips = false;
    CString m_none;

    KVZ3_CHICANG_INDENT m_row;
    std::uint32_t m_nSessionGen = 0;  // the session's reset count when the position was taken
    std::string m_tradeCode;
    std::int32_t m_productId = 0;
    CString m_name;
    int m_nDigits = 2;
    double m_dPointSize = 0.01;
    double m_dPipsPerUnit = 100;
    int m_nPipDecimals = 0;
    double m_dMinDistancePips = 0;
    double m_dMaxDistancePips = 0;  // 0: no outer bound
    bool m_bHasSymbol = false;

    TradeQuote m_quote;
    std::map<std::string, TradeQuote> m_quotes;
    _st_Data2_Pos m_result;
    std::int64_t m_nResultTime = 0;

    CFont m_textFont;
    CFont m_smallFont;
};
