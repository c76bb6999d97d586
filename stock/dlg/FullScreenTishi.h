// The tip shown when full-screen mode is entered: which key brings the normal window back, and a
// box "always remind" to keep or stop the tip. The choice is kept per user in the settings database (layout blob kind 6,
// "fullscreen": "1" keep reminding, "0" not). OK enters full screen, Cancel does not.
#pragma once

#include "dlg/DlgMessage.h"
#include "platform/Button.h"
#include "platform/Font.h"
#include "platform/Static.h"

class CFullScreenTishi : public CDlgMessage {
public:
    static constexpr UINT kCheckId = 1086;
    static constexpr UINT kFirstHalfId = 2052;
    static constexpr UINT kKeyId = 1063;
    static constexpr UINT kSecondHalfId = 2053;

    explicit CFullScreenTishi(CWnd* parent);

    int m_bAlwaysRemind = 1;
    CString m_strKey;  // the full-screen hot key's name, "F11" by default
    // "After switching to full screen, press" <key, in red> "to return to the normal window".
    CStatic m_firstHalf;
    CStatic m_key;
    CStatic m_secondHalf;
    CButton m_chkAlwaysRemind;

    BOOL OnInitDialog() override;
    // The question picture, at the place the layout keeps for it.
    CRect PictureRect() const override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    // Ticks or clears "always remind" as the user would.
    void SetAlwaysRemind(bool on);

    // The stored mark: true when the tip is to be shown (no blob, or its text reads 1).
    static bool ShouldShow();
    static bool StoreChoice(int alwaysRemind);
    // The frame's question before it enters full screen: true to go on.
    static bool AskBeforeFullScreen(CWnd* owner);

protected:
    CSize LayOut() override;
    void PlaceButtons(int cx, int cy) override;
    void OnCheckClicked();
    DECLARE_MESSAGE_MAP()

private:
    CFont m_sentenceFont;
};
