// The program's skinned message dialog: a caption, a text and one or two picture buttons chosen
// by the message-box style bits; modal, it returns the id of the button pressed.
#pragma once

#include <functional>

#include "controls/BaseSkinDialog.h"
#include "controls/PngButtonEx.h"
#include "platform/Brush.h"

class CDlgMessage : public IBaseSkinDialog {
public:
    // With both texts given, they replace the default button texts (9230 and 9234).
    CDlgMessage(CWnd* parent, LPCWSTR firstButton = nullptr, LPCWSTR secondButton = nullptr);

    INT_PTR DoModal() override;

    CString m_strCaption;
    CString m_strText;
    UINT m_nStyle = 0;

    // The ids the two buttons return for the current style; the second is 0 with one button.
    int FirstResult() const;
    int SecondResult() const;

    // Tests see each dialog once it is up and press its buttons. Without a hook, a run with no
    // window system answers with the default button instead of waiting for a person.
    using ShowHook = std::function<void(CDlgMessage&)>;
    static void SetShowHook(ShowHook hook);

    CPngButtonEx m_btnFirst;
    CPngButtonEx m_btnSecond;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnPaint() override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    // Controls a caller adds to the body (a check box) stand on the body's ground.
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

protected:
    LRESULT OnFirst(WPARAM, LPARAM);
    LRESULT OnSecond(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    CSize SizeForText();

    CWnd* m_pParent = nullptr;
    CString m_strFirst;
    CString m_strSecond;
    bool m_bCustomTexts = false;  // the caller gave both button texts
    CFont m_textFont;
    CBrush m_bodyBrush;
};
