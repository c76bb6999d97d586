// What the three account-binding dialogs share: the skinned look (title "交易账号关联", prompt
// drawn in lines, a red failure line), the OK and Cancel picture buttons, Enter doing nothing, and
// the binding request sent through the account centre with the reply coming back to the dialog.
#pragma once

#include <functional>
#include <memory>

#include "controls/PngButtonEx.h"
#include "platform/Dialog.h"
#include "platform/Edit.h"
#include "platform/Font.h"
#include "platform/ToolTipCtrl.h"

struct BindResult;

class CBindDlgBase : public CDialog {
public:
    static constexpr UINT kOkMsg = WM_USER + 111;
    static constexpr UINT kCancelMsg = WM_USER + 112;
    static constexpr UINT kPasswordId = 1005;
    static constexpr UINT kFailureId = 2062;
    static constexpr UINT kCancelId = 2011;
    // Summary codes of the last customer query that the dialogs tell apart.
    static constexpr int kRealNoBindNoDemo = 0x1006, kRealNoBindOneDemo = 0x1007, kRealNoBindDemos = 0x100E;
    static constexpr int kBoundA = 0x100C, kBoundB = 0x1012;
    static bool RealFirstCode(int code) { return code == kRealNoBindNoDemo || code == kRealNoBindOneDemo || code == kRealNoBindDemos; }

    CBindDlgBase(UINT idd, CWnd* parent, CSize size);

    CString m_strPrompt;
    CString m_strFailure;
    int m_nCode = 0;  // summary code

    CPngButtonEx m_btnOk;
    CPngButtonEx m_btnCancel;
    CEdit* m_pPassword = nullptr;  // the layout's password edit, when the dialog has one
    CFont m_font;

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void OnOK() override {}  // Enter does nothing
    void OnCancel() override { EndDialog(IDCANCEL); }
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    BOOL PreTranslateMessage(MSG* msg) override;
    // The whole failure text when its line cuts it (empty when it fits).
    CString GetFailureTip() const;

    // The typed password without the spaces at its ends.
    CString TypedPassword() const;
    void SetFailure(const CString& text);
    // Sends a binding request of the account with the password; the reply comes to this window.
    void Bind(const CString& account, const CString& password, bool real);
    // Shows the refusal of a reply on the failure line and selects the typed password.
    void ShowRefusal(const BindResult* record);
    // Posts a copy of a reply record to the opener.
    void Relay(UINT message, const BindResult& record);

    // How a completed binding reaches the opener; by default a copy of the record is posted to the
    // parent with the same message.
    std::function<void(UINT message, const BindResult& record)> m_relay;
    // Whether a window is a binding dialog waiting for its reply (any thread may ask).
    static bool IsBindDialog(HWND wnd);

    // Where a binding request goes; tests answer it themselves.
    using BindSender = std::function<void(const CString& account, const CString& password, bool real, HWND reply)>;
    static void SetBindSender(BindSender sender);
    // Tests see each dialog once it is up. Without a hook, a run with no window system answers
    // Cancel.
    using ShowHook = std::function<void(CBindDlgBase&)>;
    static void SetShowHook(ShowHook hook);

protected:
    virtual void OnOkButton() = 0;
    virtual void OnReply(UINT message, WPARAM status, std::unique_ptr<BindResult> record) = 0;
    virtual void Layout(int w, int h);
    // A dialog with more set-up of its own runs the tests' hook itself at its end.
    bool m_bDeferShowHook = false;
    void RunShowHook();
    CRect m_rcPrompt;
    CRect m_rcFailure;
    CSize m_size;

private:
    CToolTipCtrl m_tipFailure;
};
