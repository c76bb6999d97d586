// The drawing, hit-testing and marking of every tool kind in one pane of a chart. One object per
// pane manager; it draws the pixel copies (ShownLine) the manager gives it, clipped to the pane's
// plot area m_rcPane. What needs the chart (prices at a row, price points, data step) comes
// through IDrawLineChart, so the same routines serve the K-line, intraday and tick charts; the
// few places where the K-line chart behaves differently test ChartKind().
#pragma once

#include <cstdint>
#include <vector>

#include "chart/DrawLineTypes.h"
#include "platform/Geometry.h"

class CDC;
class CVirtualScreen;
class CVirtualWnd;

// What the drawing tools need of a chart window.
class IDrawLineChart {
public:
    virtual ~IDrawLineChart() = default;
    virtual int ChartKind() const = 0;
    virtual CVirtualWnd* Wnd() = 0;
    virtual CVirtualScreen* Screen() = 0;
    // Plot area of a pane in window pixels.
    virtual RECT PlotArea(int pane) const = 0;
    // Loaded data points and the visible range [first, first + count).
    virtual int LoadedCount() const = 0;
    virtual int FirstVisible() const = 0;
    virtual int VisibleCount() const = 0;
    virtual std::int32_t TimeKey(int index) const = 0;
    // Index of the point with that time key, -1 when none.
    virtual int IndexOfTime(std::int32_t time) const = 0;
    // Left x of point i and the width of one data step.
    virtual double IndexToX(int index) const = 0;
    virtual double DataStep() const = 0;
    virtual int SnapXToBar(int x) const = 0;
    virtual int DataEndX() const = 0;
    virtual float YToPrice(int y, int pane) const = 0;
    virtual double PriceToY(float price, int pane) const = 0;
    // Pixel points of the data from the point at x1 up to, not including, the one at x2 (kind 1
    // close, 2 high, 3 low); empty when either x lies outside the loaded data.
    virtual void GetPricePoints(int x1, int x2, int kind, std::vector<POINT>& out) const = 0;
    virtual COLORREF Background() const = 0;
    // Step in seconds (or ticks) between two neighbouring data points, for the attributes dialog.
    virtual std::int64_t AttributeTimeStep() const = 0;
    // Product and period whose line file the pane uses (0 product: none; -1 period: no period).
    virtual int ProductId() const { return 0; }
    virtual int PeriodCode() const { return -1; }
};

class CDrawLineRoutines {
public:
    CDrawLineRoutines();
    virtual ~CDrawLineRoutines() = default;

    IDrawLineChart* m_pChart = nullptr;
    int m_nPane = 0;
    std::vector<ShownLine> m_shownLines;
    int m_fib[20]{};
    ShownLine m_curLine;
    RECT m_rcMark[2]{};
    LOGFONTW m_labelFont{};
    RECT m_rcPane{};
    double m_timeZoneStep = 8;
    SIZE m_textSize{};

    int ChartKind() const;
    bool IsKLine() const { return ChartKind() == DCK_KLINE; }
    COLORREF Background() const;

    void DrawLines(CDC* dc);
    void DrawShownLine(CDC* dc, ShownLine line);
    void AddShownLine(POINT b, POINT e, int type, COLORREF colour, int hasText, const CString* text, const LOGFONTW* font);
    int RemoveShownLine(const ShownLine& line);
    int HitTest(int x, int y);
    // Applies the hit rule of the line's kind (no pane test).
    bool HitLine(const ShownLine& line, int mx, int my);
    int GetMarkIndex(const ShownLine& line, POINT pt, int* which) const;
    void DrawMarks(CDC* dc, const ShownLine& line);
    // The handle squares of a line, as DrawMarks records them, without drawing.
    void ComputeMarks(const ShownLine& line);
    void DrawMarksXor(CDC* dc, const ShownLine& line);
    void MoveShownLine(POINT* b, POINT* e, int fx, int fy, int tx, int ty) const;
    int IsInPane(int x, int y) const;
    static int IsOneAnchor(int code) { return IsOneAnchorKind(code) ? 1 : 0; }
    static void CopyTextFont(ShownLine& dst, const ShownLine& src);
    // Least-squares fit over the price points between x1 and x2 (swapped on the K-line chart when
    // x2 < x1): slope and the low, middle and high intercepts. False when there are no points.
    bool FitRegression(int* x1, int* x2, float* slope, int* cLo, int* c, int* cHi, double* exactSlope = nullptr,
                       double* exact = nullptr) const;

    // ---- services
    void ClipLineToPane(POINT* b, POINT* e, int mode) const;
    void ClipSlopeLineToPane(float slope, int intercept, POINT* b, POINT* e) const;
    int ToLocalX(int x) const { return x - m_rcPane.left; }
    int ToLocalY(int y) const { return m_rcPane.bottom - y; }

    // ---- tool routines
    void DrawSegment(CDC* dc, COLORREF c, POINT b, POINT e);
    void DrawHorizontal(CDC* dc, int style, COLORREF c, POINT b);
    void DrawVertical(CDC* dc, int style, COLORREF c, POINT b);
    void DrawUp45(CDC* dc, COLORREF c, POINT b);
    void DrawDown45(CDC* dc, POINT* b, POINT* e, COLORREF c);
    void DrawParallel(CDC* dc, POINT* b, POINT* e, COLORREF c);
    void DrawArrow(CDC* dc, int kind, POINT* b, COLORREF c);
    void DrawRectangle(CDC* dc, POINT* b, POINT* e, COLORREF c);
    void DrawXorText(CDC* dc, POINT* p, const CString& text, const LOGFONTW* font, COLORREF c);
    void DrawStraight(CDC* dc, POINT* b, POINT* e, COLORREF c);
    void DrawSine(CDC* dc, POINT* b, POINT* e, COLORREF c);
    void DrawArc(CDC* dc, POINT* b, POINT* e, COLORREF c);
    void DrawLevels(CDC* dc, int kind, POINT* b, POINT* e, COLORREF c);
    void DrawFan(CDC* dc, int kind, COLORREF c, POINT b, POINT e);
    void DrawRegression(CDC* dc, int kind, POINT* b, POINT* e, COLORREF c);
    void DrawCycleLines(CDC* dc, POINT* b, POINT* e, COLORREF c);
    void DrawFibonacciTime(CDC* dc, COLORREF c, POINT b);
    void DrawCalendar(CDC* dc, std::int64_t base, COLORREF c);

    // Level rows of a level tool in drawing order: y and label; with `forHit` the percentage tools
    // give the levels measured from the begin anchor.
    struct Level {
        int y;
        const char16_t* label;
    };
    static std::vector<Level> Levels(int kind, int y1, int y2, bool forHit);
    static const float* FanRatios(int kind, int* count);
    // Dates of the calendar box: row 0 the base date, then nine rows per column.
    static CString CalendarDate(std::int64_t t);

private:
    void DrawPolyline(CDC* dc, const std::vector<POINT>& pts, int style, COLORREF c);
    void SegmentInside(POINT b, POINT e, POINT* from, POINT* to, bool* any) const;
    int TextExtentHit(const ShownLine& l, int mx, int my);
};

class CKlineDrawLine : public CDrawLineRoutines {};
class CFenShiDrawLine : public CDrawLineRoutines {};
class CTickDrawLine : public CDrawLineRoutines {};
