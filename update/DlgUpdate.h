// The update window: a frameless, colour-keyed window that draws its own title, boxes, status line
// and progress bar, hosts four skinned buttons and the release-notes page, and leads through the
// steps 0 preparing, 1 ready, 2 downloading, 3 done, 4 failed.
#pragma once

#include "platform/Bitmap.h"
#include "platform/Dialog.h"
#include "platform/Font.h"
#include "platform/Geometry.h"
#include "update/Explorer1.h"
#include "update/SkinButtonEx.h"

class CDlgUpdate : public CDialog {
public:
    enum { IDD = 132, IDC_EXPLORER1 = 1007 };
    enum { IDC_UPGRADE = 100001, IDC_RETRY = 100002, IDC_RESTART = 100003, IDC_CANCEL_BTN = 100004 };
    // Background sizes: collapsed (notes hidden) and expanded.
    static constexpr int kWidth = 385, kCollapsedHeight = 205, kExpandedHeight = 322;

    CDlgUpdate();
    ~CDlgUpdate() override;

    void SetStep(int step);
    // 0 the status text, 1 the notes label, 2 the percentage text.
    void SetText(int which, const CString& text);
    void SetCollapsed(bool collapsed);
    void ShowNotesPage(bool show);
    void OnProgress(long long total, long long done);
    void RecalcLayout();
    // Job 1 (download and install) on a new job thread; other numbers do nothing.
    void StartJob(int job);
    // Where a failure's text is drawn (the status line and the bar's place above the buttons) and
    // the height the status text takes there.
    CRect FailureTextRect() const;
    int FailureTextHeight();

    int m_nStep = 0;
    double m_fProgress = 0;
    bool m_bFailed = false;  // the job ended in an error: its text instead of the bar
    bool m_bCollapsed = true;
    bool m_bToggleAvailable = false;
    int m_nHover = -1;
    CString m_strStatus;
    CString m_strNotesLabel;
    CString m_strPercent;

    updater::CSkinButtonEx m_btnUpgrade, m_btnRetry, m_btnRestart, m_btnCancel;
    CExplorer1 m_notes;

    CRect m_rcMin, m_rcClose, m_rcToggle, m_rcStatus, m_rcPercent, m_rcProgress, m_rcNotesLabel, m_rcNotesPage;

    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override { return TRUE; }
    void OnSize(UINT type, int cx, int cy) override;
    LRESULT OnNcHitTest(CPoint screenPoint) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnClose() override;
    void OnDestroy() override;

private:
    int HoverAt(CPoint client) const;
    void BringToFront();
    CString InstalledVersion() const;
    CString CompletedText() const;
    // Ends the window; when no job may still be installing, the terminal starts again as it is.
    void Leave(int result);

    CBitmap m_bmCollapsed, m_bmExpanded, m_bmSkin, m_bmMin, m_bmClose, m_bmToggle, m_bmProgress;
    HICON m_hIcon = nullptr;  // icon 128: the window's big and small icon
    CFont m_fontTitle, m_fontStatus, m_fontSmall;
    bool m_bTracking = false;
};
