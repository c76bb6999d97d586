// The one-click order status window: follows a one-click market order from the moment it goes to
// the gateway until the position it opened, the refusal or a time-out is known.
#pragma once

#include <cstdint>

#include "controls/BaseSkinDialog.h"
#include "controls/PngButtonEx.h"
#include "outside/zpconnect/ZpRecords.h"

class CGoldTraderDlg;
class CTradeData;

class CDlgFlashTradeShow : public IBaseSkinDialog {
public:
    static constexpr int kTimeoutResult = -2;
    // The trading link was down: the order never left the program.
    static constexpr int kNotSentResult = -3;
    static constexpr int kWidth = 441;
    static constexpr int kHeight = 260;
    static constexpr int kTimeoutHeight = 350;

    CDlgFlashTradeShow();
    ~CDlgFlashTradeShow() override;

    void SetStore(CTradeData* store) { m_store = store; }
    void SetTrader(CGoldTraderDlg* trader) { m_trader = trader; }
    void SetTimeoutMs(UINT ms) { m_timeoutMs = ms; }

    // 1 when the window took the order (the caller sends it), 0 while an earlier one is still
    // being sent and shown (nothing is sent).
    int ShowSending(const KVZ3_DATA_ORDER* order);
    // The gateway accepted the order; when it carries its position the result follows as soon as
    // the position is in the store.
    void SetAcceptedOrder(const KVZ3_DATA_ORDER& order);
    void ShowResult(const KVZ3_CHICANG_INDENT* row, int code);
    void ChangeLanguage();
    void ChangeSkin();
    // The trading session ended (its link dropped): an order still with the broker keeps the
    // window, which says its outcome is unknown as a time-out does; otherwise the window hides.
    void EndSession();
    bool SessionEnded() const { return m_bSessionEnded; }

    bool IsSending() const { return m_bSending != 0; }
    int GetResultCode() const { return m_nResultCode; }
    bool IsSuccess() const { return m_bSuccess != 0; }
    std::uint32_t WaitedId() const { return m_accepted.id; }
    bool Shows(std::uint32_t id) const { return id != 0 && (id == m_accepted.id || id == m_accepted.SecondID); }
    // The text lines of the current view, top to bottom.
    std::vector<CString> ViewLines() const;

    CPngButtonEx m_btnClose;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnPaint() override;
    void OnTimer(UINT_PTR id) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT OnCloseButton(WPARAM = 0, LPARAM = 0);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    DECLARE_MESSAGE_MAP()

private:
    CString OrderLine(const CString& name, int direction, double lots, double price) const;
    void SaveOrderInputs();
    void CheckPosition();
    // Hides the window; leaving a time-out of a running session loads the trade lists again.
    void Leave();

    CTradeData* m_store = nullptr;
    CGoldTraderDlg* m_trader = nullptr;
    bool m_bSessionEnded = false;
    UINT m_timeoutMs = 60000;
    KVZ3_CHICANG_INDENT m_shown;
    CString m_shownName;
    KVZ3_DATA_ORDER m_accepted;
    KVZ3_DATA_ORDER m_sent;
    int m_bSuccess = 0;
    int m_nResultCode = 0;
    int m_nDigits = 2;
    int m_bSending = 1;
    CFont m_font0, m_font1, m_font3;
};
