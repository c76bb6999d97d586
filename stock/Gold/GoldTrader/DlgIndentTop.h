// The trade panel's title strip, shown across the panel's top while it is docked: the caption
// and two small buttons that float (or dock) and close the panel through the pane manager.
#pragma once

#include "controls/SkinButton.h"
#include "platform/Bitmap.h"
#include "platform/Font.h"
#include "platform/Wnd.h"

// To the pane manager: wParam 1 float, 2 dock (lParam the pane), 3 close, 180 skin.
constexpr UINT WM_SHOW_TRADE_PANE = WM_USER + 620;

class CDlgIndentTop : public CWnd {
public:
    static constexpr UINT kMsgDock = 0x785;
    static constexpr UINT kMsgClose = 0x786;

    CDlgIndentTop();
    ~CDlgIndentTop() override;

    using CWnd::Create;
    BOOL Create(CWnd* panel);
    // The pane manager the buttons talk to (process-wide; null: the buttons post nothing).
    static void SetPaneManager(HWND wnd);
    static HWND GetPaneManager();
    void SetPaneState(int state) { m_nPaneState = state; }
    void ApplySkin();
    // The dock toggle: float when docked, dock when floating; nothing in any other state.
    void ToggleDock();
    void ClosePane();
    // The close button (×), as a person clicks it.
    CWnd& CloseButton() { return m_btnCloseTop; }
    // Where the panel's reconnection notice is written, right of the caption.
    CRect NoticeRect() const;

    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CSkinButton m_btnDock;
    CSkinButton m_btnCloseTop;
    CBitmap m_bmpPlate;  // the buttons' plates on the black skin (the white skin's are shared)
    CFont m_font;
    int m_nPaneState = 2;
};
