// The disclaimer shown after a first login: the broker's disclaimer page for the skin and the
// language, "do not show again", and agree (on into the program) or disagree (the program
// closes).
#pragma once

#include "controls/MySkinCheckBox.h"
#include "controls/PngButtonEx.h"
#include "platform/Bitmap.h"
#include "platform/Dialog.h"
#include "platform/HtmlViewCtrl.h"
#include "platform/Font.h"

constexpr UINT WM_LOGINSM_AGREE = WM_USER + 501;
constexpr UINT WM_LOGINSM_DISAGREE = WM_USER + 502;
constexpr UINT WM_LOGINSM_CHECK = WM_USER + 707;

class CDlgLoginSM : public CDialog {
public:
    enum { IDD = 232 };

    explicit CDlgLoginSM(CWnd* parent = nullptr);
    ~CDlgLoginSM() override;

    // The page of a skin (1 white) and language, under the program folder.
    static CString PageFor(int skin, int lang);
    // Loads the skin's pictures and colours and the disclaimer page.
    void ApplySkinAndPage();
    // Agree: the do-not-show-again choice stored for the account, then the second initialisation.
    void Agree();
    // The session it was shown for has ended: it goes with it, unanswered; true when it was open.
    bool EndWithSession();

    CString GetPage() const { return m_strPage; }

    CPngButtonEx m_btnAgree;
    CPngButtonEx m_btnDisagree;
    CMySkinCheckBox m_checkNoMore;
    CHtmlViewCtrl m_page;       // the disclaimer page
    CHtmlViewCtrl m_pageAside;  // the hidden system-message page

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnSize(UINT type, int cx, int cy) override;
    LRESULT OnNcHitTest(CPoint screenPoint) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CBitmap m_bmpBack;
    CFont m_fontNormal, m_fontBold, m_fontTitle;
    CBrush m_brushCheck;
    CString m_strPage;
    HICON m_hMainIcon = nullptr;  // the window's icon on the desktop
};
