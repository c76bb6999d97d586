// The frame's floating bar of the 29 drawing tools, three to a row under a caption band that
// always reads "画线工具" (its language's text). A click sends the tool's command to the frame,
// which hands it to the active chart; closing the bar hides it and tells its owner. Its buttons
// answer TB_PRESSBUTTON, so the chart can keep the calendar button in step with the calendar.
#pragma once

#include <functional>

#include "platform/Font.h"
#include "platform/ToolTipCtrl.h"
#include "platform/Wnd.h"

class CImageObj;

class CDrawToolBar : public CWnd {
public:
    static constexpr int kTools = 29;
    static constexpr int kColumns = 3;
    static constexpr int kButton = 24;
    static constexpr int kCaption = 20;
    static constexpr int kWidth = kColumns * kButton + 4;
    static constexpr int kHeight = kCaption + (kTools + kColumns - 1) / kColumns * kButton + 4;

    CDrawToolBar();
    ~CDrawToolBar() override;

    // Made once, hidden, owned by the frame and floated near the screen's right edge; a second call
    // does nothing. `onClose` runs when the user closes the bar.
    BOOL CreateBar(CWnd* frame, std::function<void()> onClose);
    // The button's command (699 to 726, then 729) and the name shown as its tip.
    static UINT Command(int index);
    static CString TipText(UINT command);
    static CRect ButtonRect(int index);
    static CRect CloseRect() { return CRect(kWidth - 18, 3, kWidth - 4, 17); }
    int HitButton(CPoint client) const;
    // The button of a command, or -1; a button held down by TB_PRESSBUTTON (the calendar's, 719,
    // follows the K-line calendar) shows pressed until released the same way.
    static int IndexOfCommand(UINT command);
    bool IsButtonDown(UINT command) const;
    void ApplySkin();
    void ReloadTexts();

    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    LRESULT OnNcHitTest(CPoint screenPoint) override;
    void OnClose() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CWnd* m_pFrame = nullptr;
    std::function<void()> m_onClose;
    int m_nPressed = -1;
    int m_nHover = -1;
    bool m_bDown[kTools] = {};
    COLORREF m_crBack = 0, m_crFrame = 0, m_crText = 0;
    CImageObj* m_images[kTools] = {};
    CFont m_font;
    CToolTipCtrl m_tips;
};
