// The tile host's tip popup: one line of text on light yellow that hides itself one second after
// it was last shown (a second show within that second restarts the second).
#pragma once

#include "controls/TilePopup.h"
#include "platform/CString.h"
#include "platform/Dialog.h"

class CDlgTips : public CDialog, public ITilePopup {
public:
    enum { IDD = 454 };
    static constexpr UINT_PTR kHideTimer = 100;
    static constexpr UINT kHideMs = 1000;
    static constexpr COLORREF kBackColour = 0xA0D8E7;

    explicit CDlgTips(CWnd* parent = nullptr);
    ~CDlgTips() override;

    // Shows `text` for a second (notify: tell the parent when it hides), or hides at once.
    void ShowTip(BOOL show, const CString& text, int notify) override;
    CWnd* PopupWnd() override { return this; }
    const CString& Text() const { return m_strText; }

    void OnOK() override {}
    void OnCancel() override {}
    void OnTimer(UINT_PTR id) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

private:
    CString m_strText;
    int m_nNotify = 0;
};
