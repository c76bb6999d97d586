// The floating drawing-tool palette of a K-line view: three groups of tool buttons, a close box
// and a colour box. A click posts the tool's command to the view; the colour box posts the colour
// chosen for new lines. It draws nothing on the charts itself.
#pragma once

#include <array>
#include <memory>

#include "outside/control/ImageObj.h"
#include "platform/Dialog.h"
#include "platform/ToolTipCtrl.h"

constexpr UINT WM_DRAWTOOL_COLOR = 1527;  // lParam: the colour of new lines

class CDlgDrawTool : public CDialog {
public:
    enum { IDD = 595 };
    static constexpr int kTools = 29;
    static constexpr int kWidth = 396, kHeight = 78;

    CDlgDrawTool();
    ~CDlgDrawTool() override;

    // Creates the palette hidden, with the view as parent (commands and colours go to it).
    BOOL CreatePalette(CWnd* view);
    BOOL OnInitDialog() override;
    void UpdateLanguage();
    void ResetToolButton();
    void ApplyTheme();

    // The tool index of a group and position (0 for a position outside the table) and its command.
    static int ToolIndex(int group, int position);
    static UINT ToolCommand(int index) { return index == 28 ? 729u : static_cast<UINT>(699 + index); }
    // The number of a tool's picture (img/<skin>/tool-<n>.png) and the text id of its name.
    static int ToolPicture(int index);
    static UINT ToolNameId(int index);
    // The button under a client point: group and position, false for none.
    static bool ButtonAt(POINT pt, int* group, int* position);
    static RECT ButtonRect(int group, int position);
    static RECT CloseRect() { return RECT{kWidth - 12, 1, kWidth - 1, 13}; }
    static RECT ColourRect() { return RECT{75, 5, 125, 21}; }

    void OnPaint() override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    LRESULT OnNcHitTest(CPoint screenPoint) override;
    void OnClose() override;
    void OnColour();

    int m_nHoverIndex = -1;
    int m_nSelIndex = -1;
    int m_nSelGroup = -1;
    COLORREF m_crLine = 0xFF00FF;
    CString m_strToolNames[kTools];
    std::array<std::unique_ptr<CImageObj>, kTools> m_images;
    COLORREF m_crBack = 0x201B13, m_crFrame = 0x554938, m_crText = 0xFFFFFF, m_crCloseBack = 0x201B13, m_crColourBrush = 0x4C4C4C;
    static int s_nCalendarClicks;
    CString m_strTip;
    // The name of the button under the mouse shows as its tip after the usual delay.
    CToolTipCtrl m_tips;

private:
    void Post(UINT msg, WPARAM w, LPARAM l);
    void RelayToTips(UINT message, CPoint point);
    CWnd* m_pView = nullptr;
};
