// What the intraday and the tick chart have in common: a main pane and four indicator sub-panes
// with splitters between them, the sub-panes' indicator sets and title items, the view's drawing
// managers per pane, the outstanding data request, the info box and the keys both charts share.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "chart/KLineWnd.h"
#include "controls/VirtualSplitterWnd.h"
#include "controls/VirtualWnd.h"
#include "data/ZhiBiaoLineSet.h"
#include "platform/CString.h"
#include "platform/GdiTypes.h"

class CDC;
class CDrawLineMgr;
class CVirtualScreen;

struct TitleItem {
    RECT rect{};
    std::uint8_t hovered = 0;
    std::uint8_t nameItem = 0;
    std::uint8_t shown = 0;
    std::uint8_t checked = 1;
};

struct FenShiPane {
    int visible = 0;
    int height = 0;
    double weight = 0.8;
    int hasSplitter = 0;
    int splitterY = 0;
    std::unique_ptr<CVirtualSplitterWnd> splitter;
    double scaleMin = 0, scaleMax = 0;
    int labelCount = 3;
    std::vector<TitleItem> titleItems;
};

class CPaneChartWnd : public CVirtualWnd, public CVirtualSplitterWndEventHandler {
public:
    CPaneChartWnd() = default;
    ~CPaneChartWnd() override;
    CPaneChartWnd(const CPaneChartWnd&) = delete;
    CPaneChartWnd& operator=(const CPaneChartWnd&) = delete;

    void SetOwner(IKLineWndOwner* owner) { m_pOwner = owner; }
    // The view's drawing-line manager of a pane (0 the main pane).
    void SetDrawLineMgr(int pane, CDrawLineMgr* mgr) {
        if (pane >= 0 && pane < 5) m_pLineMgrs[pane] = mgr;
    }
    std::vector<CDrawLineMgr*> ShownLineMgrs() const;
    int GetPaneCount() const;
    void ApplyTheme();

    virtual void WriteChartState(void* buffer) = 0;
    virtual void UpdateInfoBox() = 0;
    virtual void Redraw() = 0;

    IKLineWndOwner* m_pOwner = nullptr;
    CDrawLineMgr* m_pLineMgrs[5] = {};
    CVirtualScreen* m_pScreen = nullptr;
    int m_nWidth = 0, m_nHeight = 0;
    int m_bActive = 0;
    int m_bData = 0;
    int m_nId = 0;
    int m_nDigits = 2;
    int m_nReqId = 0;
    std::vector<std::unique_ptr<FenShiPane>> m_panes;
    std::vector<std::unique_ptr<ZhiBiaoLineSet>> m_subSets;
    int m_nInfoBoxMode = 0;
    int m_bInfoBoxLeft = 1;
    int m_bShowBuyLine = 1, m_bShowSellLine = 1;
    std::uint8_t m_bSubComputed = 0;
    int m_bCross = 0;
    POINT m_ptMouse{-1, -1};
    double m_fCrossX = -1, m_fCrossY = -1;
    int m_bMouseIn = 0;
    int m_nSelPane = -1;
    ZhiBiaoLineSet* m_pSelSet = nullptr;
    int m_nActiveSub = -1;
    std::list<InfoRow> m_infoRows;
    int m_nAxisWidth = 65;

    // A title item's check box; a title and its parameters ("MACD(12,26,9)").
    static void DrawCheckBox(CDC* dc, const TitleItem& item);
    CString SetTitle(const ZhiBiaoLineSet* set) const;

protected:
    // Five pane records (pane 0 without a splitter, shown) and four empty sub-pane sets.
    void CreatePanes(CVirtualScreen* screen, int mainLabels, int subLabels);
    void CancelRequest();
    FenShiPane& Pane(int p) const { return *m_panes[static_cast<std::size_t>(p)]; }
    ZhiBiaoLineSet* PaneSet(int pane) const {
        return pane >= 1 && pane <= 4 ? m_subSets[static_cast<std::size_t>(pane - 1)].get() : nullptr;
    }
    void ClearSelection() {
        m_nSelPane = -1;
        m_pSelSet = nullptr;
    }
    int FirstVisibleSub() const;
    // Hides panes from the bottom or shows hidden ones from the top, a newly shown sub-pane taking
    // the next common sub-chart formula not shown yet; drops a selection or active sub-pane that
    // went away, renews the last state and shows the splitters. False when nothing changed.
    bool ChangePaneCount(int n);
    // The heights of the visible panes from their weights in `room` pixels (less a pixel per
    // splitter), then their splitters placed downwards; `gapAfterMain` pixels follow pane 0.
    void SpreadPanes(int room, int gapAfterMain, int* mainBottom);
    void UpdateSplitterLimits();
    // A dragged splitter: the visible pane above it (or -1) and the drag in pixels.
    int SplitterDrag(UINT id, int* above) const;
    // The range of a sub-pane's computed set, widened by its reference levels and by 0 for sticks.
    static void SetRange(const ZhiBiaoLineSet* set, double* mn, double* mx);
    // Title items of a sub-pane: the name item at left and, with lines, one per titled line.
    void BuildTitleItems(ZhiBiaoLineSet* set, int pane, int left, int top, int right, bool withLines, bool bKeepChecks);
    // A sub-pane's title strip: the name, then each titled line with its value (valueOf fails for
    // none), then `extra` (the VOL/AMOUNT text of a set without lines) in chart colour 12.
    void DrawSetTitle(CDC* dc, ZhiBiaoLineSet* set, int pane, int top, int left, int right,
                      const std::function<bool(const ZhiBiaoLine&, double*)>& valueOf, const CString& extra);
    CString FormatSetValue(const ZhiBiaoLineSet* set, double v) const;
    void DrawInfoRows(CDC* dc, POINT origin);
    // The configuration's curve smoothing: plain indicator curves as anti-aliased segments
    // written into the pixels of layer 0 (pending drawing is flushed first). False when the
    // option is off or the layer has no pixels; the caller then draws the polyline itself.
    static bool Smoothing();
    bool DrawSmoothRun(const std::vector<POINT>& run, COLORREF colour);
    // A plain curve over values from..to-1 of a line: one polyline (or smoothed run) per stretch
    // of finite values, a lone value a pixel; `at` gives the pixel of value i.
    void DrawCurve(CDC* dc, const ZhiBiaoLine& l, int from, int to, const std::function<POINT(int, double)>& at);
    // The boxes of a box line (STICKLINE) among values from..to-1: each at its point, between its
    // two values, as wide as its own width (at least a pixel) and centred on `xAt` of the point;
    // right and bottom excluded. `visit` returns true to stop; the result says whether it did.
    static bool ForEachBox(const ZhiBiaoLine& l, int from, int to, const std::function<int(int)>& xAt,
                           const std::function<int(double)>& yAt, const std::function<bool(const RECT&)>& visit);
    // Draws them, filled or hollow as the line says, in the line's colour.
    static void DrawBoxes(CDC* dc, const ZhiBiaoLine& l, int from, int to, const std::function<int(int)>& xAt,
                          const std::function<int(double)>& yAt);
    // The keys both charts share: Enter, Escape, Page Up/Down and Delete. False for others.
    bool CommonKey(UINT vk);
    // Appends a chart-state record {length, value length, type, value, UTF-16 text with its 0}.
    static void PutStateRecord(std::vector<std::uint8_t>& out, std::uint32_t type, const void* value, std::uint32_t valueLen,
                               const CString* text);
    // The drawn lines in the chart state: one record of `type` (144-byte value, the line's text)
    // per stored line of the five managers, and the bytes they take.
    void PutLineRecords(std::vector<std::uint8_t>& out, std::uint32_t type) const;
    int LineRecordsSize() const;
    // A line record read back goes to the manager of its pane; a pane or tool kind out of range
    // is refused with a log line.
    void ApplyLineRecord(const std::uint8_t* value, std::size_t valueLen, const std::uint8_t* text, std::size_t textBytes);
    // Empties the five managers' lines before a page's state brings its own.
    void ClearStateLines();

    static bool IsVolSet(const ZhiBiaoLineSet* s);
    // A line that has a title entry: any drawn style but a plain curve, or a formula line.
    static bool Titled(const ZhiBiaoLine& l);
    static bool StickStyle(int s) { return s == 1 || s == 4 || s == 6; }
    // The line's value at index i of its set, when it has one.
    static bool ValueAt(const ZhiBiaoLine& l, int i, double* v);
};
