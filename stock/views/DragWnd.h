// The floating window of the trade pane: a caption strip with a dock and a close button above the
// hosted pane. It is moved by its caption; its size is kept in the user's settings.
#pragma once

#include "controls/SkinButton.h"
#include "platform/Bitmap.h"
#include "platform/Font.h"
#include "platform/Wnd.h"

class CDragWnd : public CWnd {
public:
    static constexpr int kCaptionHeight = 30;
    static constexpr UINT kMsgDock = 2925;
    static constexpr UINT kMsgClose = 2926;
    static constexpr int kMinWidth = 1130;
    static constexpr int kMinHeight = 320;

    CDragWnd();
    ~CDragWnd() override;

    // A hidden popup owned by `owner`.
    using CWnd::Create;
    BOOL Create(CWnd* owner);
    // Takes the pane into the window (re-parented, filling the area under the caption) and shows
    // it at `size` (client size of the pane); nothing when a pane is hosted already.
    void HostPane(CWnd* pane, CSize size);
    // Gives the pane up (it stays where it is, hidden, until its next parent takes it).
    CWnd* ReleasePane();
    CWnd* GetPane() const { return m_pPane; }
    void ApplySkin();
    // The window's size less its client size, plus the caption: what the pane adds to float.
    CSize GetFrameExtra() const;

    // Where the pane's notice is written in the caption; a click there may ask again.
    CRect NoticeRect() const;

    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnGetMinMaxInfo(MINMAXINFO* info) override;
    LRESULT OnNcHitTest(CPoint screenPoint) override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    // Mouse messages of the window and the hosted pane go to the main window's drag helper.
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CWnd* m_pPane = nullptr;
    CSkinButton m_btnDock;
    CSkinButton m_btnClose;
    CBitmap m_bmpPlate;  // the buttons' plates on the black skin (the white skin's are shared)
    CFont m_font;
};
