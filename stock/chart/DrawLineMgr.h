// The drawing-line manager of one chart pane: keeps the pane's stored lines anchored to the data,
// turns the mouse and the Delete key into drawing, selecting, moving, re-anchoring and erasing
// lines, keeps the pane's line file in step with every change, and hands its routine object the
// pixel copies to paint. One class serves the three chart kinds through IDrawLineChart; the
// K-line chart's binding is CKLineDrawChart below, and an intraday or tick chart needs only its
// own binding.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "chart/DrawLineRoutines.h"
#include "platform/CString.h"
#include "platform/WinUser.h"

class CKLineWnd;

class CDrawLineMgr {
public:
    explicit CDrawLineMgr(int chartKind);
    virtual ~CDrawLineMgr();
    CDrawLineMgr(const CDrawLineMgr&) = delete;
    CDrawLineMgr& operator=(const CDrawLineMgr&) = delete;

    // Wiring by the view.
    void SetChart(IDrawLineChart* chart, int pane);
    void SetNotifyWnd(HWND hwnd) { m_hNotify = hwnd; }

    // Painting: the lasting lines (layer 1) and what follows the mouse (screen layer).
    void Draw(CDC* dc);
    void DrawTracking(CDC* dc);

    int OnMouseMove(int x, int y);
    int OnLButtonDown(int x, int y);
    int OnLButtonUp(int x, int y);
    int OnRButtonUp(int x, int y);
    int OnSetCursor();
    void ClipCursorToPane();
    int OnDeleteKey();
    void DeleteSelectedLine();
    void DeleteAllLines();
    void AddLine();
    // Drops what the mouse left half-made (a line's first click, a line being moved or one of its
    // ends dragged): nothing of it is kept or written, and the tool it was drawn with goes back to
    // none. The stored lines stay as they are. True when there was something to drop.
    bool CancelDrawing();
    bool IsDrawingHalfMade() const;
    void PostToolEnd(int tool);
    void ShowLineTip(int flag, int x, int y);

    void UpdateShowLines();
    int EditLineAttributes();
    void ApplyLineAttributes(std::int64_t t1, COLORREF colour, std::int64_t t2, float p1, float p2);
    void CopySelectedRecord(DrawLineRecord& out) const;
    std::int64_t FixAnchorTime(std::int64_t t) const;
    void ApplyTheme();
    void ToggleCalendar();
    // The Text tool's input; the hook lets tests and the view supply the dialog.
    void EditText();

    // Files.
    CString GetFilePath() const;
    void SaveLines();
    // Lines from elsewhere (a restored page's chart state) become the pane's lines and its file's.
    void AdoptLines(std::vector<DrawLineRecord> lines, bool save = true);
    // Reads the pane's file; m_bFileFound tells whether there was one.
    void LoadLines();
    // The file is the lines' home: a restored page's own copy is taken (and written into the file)
    // only for a pane that has no file (another machine, a lost folder); a line deleted since the
    // page was saved stays deleted, one drawn since shows.
    void LoadLinesOver(std::vector<DrawLineRecord> pageLines);
    bool m_bFileFound = false;
    // Reads a line file's text: the good records in order; every refused one adds a reason.
    static void ParseLineFile(const CString& text, int chartKind, COLORREF background, std::vector<DrawLineRecord>& out,
                              std::vector<CString>* refused);
    static CString FormatLineFile(const std::vector<DrawLineRecord>& lines);
    // The colour a stored line is handed to its routine with, so that it shows in its file colour:
    // arrows are XORed onto every chart and texts onto the intraday and tick charts (the K-line
    // text routine applies the background itself), so those take the file colour XOR the
    // background. An arrow without a colour of its own (older files hold the "none" colour) is
    // given its direction's colour.
    static COLORREF ShownColour(int type, COLORREF& fileColour, int chartKind, COLORREF background);

    // Anchoring (pixel points to anchors) and its inverse.
    void AnchorRecord(DrawLineRecord& r) const;
    int NormalizeAnchor(DrawLineAnchor& a) const;
    void ClampToVisible(POINT* b, POINT* e, bool moveMode) const;

    int CurTool() const { return CurDrawLineType[m_nKind]; }
    void SetTool(int t) { CurDrawLineType[m_nKind] = t; }

    // The text input's result (set by the dialog before AddLine).
    struct TextInput {
        bool ok = false;
        CString text;
        LOGFONTW font{};
        COLORREF colour = 0;
    };
    using TextInputHook = TextInput (*)(const LOGFONTW& font, COLORREF colour);
    static TextInputHook& TextInputProvider();
    struct AttributeInput {
        bool ok = false;
        std::int64_t t1 = 0, t2 = 0;
        float p1 = 0, p2 = 0;
        COLORREF colour = 0;
        int period = -1;  // the chart's period code (K-line), 16 intraday, -1 tick
        int digits = -1;  // the product's price digits (-1: no product)
    };
    using AttributesHook = AttributeInput (*)(const AttributeInput& current, int type);
    static AttributesHook& AttributesProvider();

    // State (read by the chart window, the view and tests).
    int m_nKind = DCK_KLINE;
    IDrawLineChart* m_pChart = nullptr;
    int m_nPane = 0;
    POINT m_ptFirst{}, m_ptCur{}, m_ptDragBegin{}, m_ptDragEnd{};
    std::unique_ptr<CDrawLineRoutines> m_pRoutines;
    int m_bTracking = 0, m_bHover = 0, m_bMoving = 0, m_bMarksShown = 0, m_bAnchorDrag = 0;
    ShownLine m_hoverLine;
    int m_nDragAnchor = 0;
    std::vector<DrawLineRecord> m_lines;
    POINT m_ptLast{};
    int m_bDragImage = 0;
    int m_nDrawClicks = 0, m_nMoveClicks = 0, m_nAnchorReleases = 0;
    COLORREF m_crNone = kDrawColourNone;
    CString m_strText;
    LOGFONTW m_lfText{};
    COLORREF m_crText = 0;
    // Colour of new lines, chosen in the palette (none: the magenta of an unset colour).
    COLORREF m_crLine = kDrawColourNone;
    HWND m_hNotify = nullptr;
    // Product and period whose file the lines came from.
    int m_nFileProduct = 0, m_nFilePeriod = -1;

private:
    DrawLineRecord* SelectedRecord();
    bool InPlot(int x, int y) const;
    RECT Plot() const;
    void Repaint();
    void RepaintTracking();
    void ConfineMouse();
    void ReleaseMouse();
    void Post(UINT msg, WPARAM w);
    POINT AnchorPoint(const DrawLineAnchor& a, bool* ok) const;
    std::int64_t AnchorTimeForDialog(const DrawLineAnchor& a) const;
};

// The K-line chart as the drawing tools see it.
class CKLineDrawChart : public IDrawLineChart {
public:
    explicit CKLineDrawChart(CKLineWnd* wnd = nullptr) : m_pWnd(wnd) {}
    void SetWnd(CKLineWnd* wnd) { m_pWnd = wnd; }
    int ChartKind() const override { return DCK_KLINE; }
    CVirtualWnd* Wnd() override;
    CVirtualScreen* Screen() override;
    RECT PlotArea(int pane) const override;
    int LoadedCount() const override;
    int FirstVisible() const override;
    int VisibleCount() const override;
    std::int32_t TimeKey(int index) const override;
    int IndexOfTime(std::int32_t time) const override;
    double IndexToX(int index) const override;
    double DataStep() const override;
    int SnapXToBar(int x) const override;
    int DataEndX() const override;
    float YToPrice(int y, int pane) const override;
    double PriceToY(float price, int pane) const override;
    void GetPricePoints(int x1, int x2, int kind, std::vector<POINT>& out) const override;
    COLORREF Background() const override;
    std::int64_t AttributeTimeStep() const override;
    int ProductId() const override;
    int PeriodCode() const override;

private:
    CKLineWnd* m_pWnd = nullptr;
};

class CKlineDrawLineMgr : public CDrawLineMgr {
public:
    CKlineDrawLineMgr() : CDrawLineMgr(DCK_KLINE) {}
};
