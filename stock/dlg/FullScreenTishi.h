// The tip shown when full-screen mode is entered: which key brings the normal window back, and a
// box to stop the tip. The choice is kept per user in the settings database (layout blob kind 6,
// "fullscreen": "1" keep reminding, "0" not). OK enters full screen, Cancel does not.
#pragma once

#include "dlg/DlgMessage.h"
#include "platform/Button.h"

class CFullScreenTishi : public CDlgMessage {
public:
    static constexpr UINT kCheckId = 1086;

    explicit CFullScreenTishi(CWnd* parent);

    int m_bAlwaysRemind = 1;
    CString m_strKey;  // the full-screen hot key's name, "F11" by default
    CButton m_chkDontRemind;

    BOOL OnInitDialog() override;
    // Ticks or clears "don't remind" as the user would.
    void SetDontRemind(bool on);

    // The stored mark: true when the tip is to be shown (no blob, or its text reads 1).
    static bool ShouldShow();
    static bool StoreChoice(int alwaysRemind);
    // The frame's question before it enters full screen: true to go on.
    static bool AskBeforeFullScreen(CWnd* owner);

protected:
    void OnCheckClicked();
    DECLARE_MESSAGE_MAP()
};
