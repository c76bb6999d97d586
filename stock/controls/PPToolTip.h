// A tooltip window that shows a small subset of HTML, drawn by us: <font color=#RRGGBB>, <b>,
// <br>, line breaks, <hr color=#RRGGBB>, <table> rows of <td width= align=> cells, <bmp file=>
// pictures from the program folder, <ilst idres=> 16x16 images and <indent>. Tools are windows:
// while the mouse is over one (messages relayed from the owner), its tip shows beside it.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/CString.h"
#include "platform/Geometry.h"
#include "platform/Wnd.h"

class CDC;

// One tool: its text and how its tip looks.
struct PPTOOLTIP_INFO {
    UINT nIDTool = 0;
    int nMask = 0;
    int nStyles = 0;
    int nEffect = 0;
    int nBehaviour = 0;
    COLORREF crBegin = RGB(255, 255, 255);
    COLORREF crMid = RGB(255, 255, 255);
    COLORREF crEnd = RGB(255, 255, 255);
    int nGranularity = 0;
    int nTransparency = 0;
    int bFlag = 0;
    CString sTooltip;
};

// The subset of HTML, parsed into drawing items.
struct HtmlItem {
    enum Kind { Text, LineBreak, Rule, RowStart, Cell, RowEnd, Picture, ListImage, Indent } kind = Text;
    CString text;
    bool bold = false;
    COLORREF colour = 0;
    int width = 0;  // cell width, picture / image size
    int height = 0;
    bool centre = false;
    int fontSize = 0;
    CString file;  // picture file
    UINT resId = 0;
};
std::vector<HtmlItem> ParseTooltipHtml(const CString& html);

class CPPToolTip : public CWnd {
public:
    CPPToolTip();
    ~CPPToolTip() override;

    using CWnd::Create;
    BOOL Create(CWnd* parent);
    void AddTool(CWnd* wnd, const PPTOOLTIP_INFO& info);
    void RemoveAllTools() { m_tools.clear(); }
    const PPTOOLTIP_INFO* FindTool(HWND wnd) const;
    void RelayEvent(MSG* msg);
    // Shows the tip of a tool now, below and right of the point (screen coordinates).
    void ShowTip(HWND tool, POINT screen);
    void HideTip();
    // Paints a tip's HTML into dc within the width; returns the size it takes.
    CSize DrawHtml(CDC* dc, const CString& html, int maxWidth, bool measureOnly);

    // Kit settings.
    CSize m_sizeRounding{2, 2};
    CSize m_sizeMargins{6, 4};
    int m_nSpacing1 = 0;
    int m_nSpacing2 = 0;
    COLORREF m_crBorder = RGB(0x76, 0x76, 0x76);
    CSize m_sizeBorder{1, 1};
    HWND m_hNotify = nullptr;
    HWND m_hNotify2 = nullptr;
    CSize m_sizeShadowOffset{5, 5};
    CSize m_sizeShadow{3, 3};
    int m_nShadowDarkness = 20;
    BOOL m_bShadowGradient = TRUE;
    COLORREF m_crDefault[3] = {RGB(255, 0, 0), RGB(255, 0, 0), RGB(255, 0, 0)};
    int m_nMaxWidth = 212;
    UINT m_nDelays[4] = {500, 0, 0, 0};
    int m_nFlag = 0;

    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

    HWND GetShownTool() const { return m_hShownTool; }
    const CString& GetShownHtml() const { return m_strShown; }

private:
    std::map<HWND, PPTOOLTIP_INFO> m_tools;
    HWND m_hShownTool = nullptr;
    CString m_strShown;
};
