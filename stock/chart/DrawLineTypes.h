// What every drawing tool shares: the tool kinds, a stored line with its anchors to the data, the
// pixel copy the routines draw, and the per-chart-kind state (current tool, line under the cursor).
#pragma once

#include <cstdint>

#include "platform/CString.h"
#include "platform/GdiTypes.h"

enum E_DRAWLINE_TYPE : int {
    DLT_POINTER = -1,
    DLT_SEGMENT = 0,
    DLT_HORIZONTAL = 1,
    DLT_VERTICAL = 2,
    DLT_UP45 = 3,
    DLT_PARALLEL = 4,
    DLT_SPEED_RESISTANCE = 5,
    DLT_RESERVED6 = 6,
    DLT_GANN_FAN = 7,
    DLT_FIBONACCI = 8,
    DLT_PERCENT = 10,
    DLT_REGRESSION_BAND = 11,
    DLT_REGRESSION_CHANNEL = 12,
    DLT_RESERVED13 = 13,
    DLT_CYCLE = 14,
    DLT_FIBONACCI_TIME = 15,
    DLT_RESERVED18 = 18,
    DLT_UP_ARROW = 19,
    DLT_DOWN_ARROW = 20,
    DLT_RECTANGLE = 21,
    DLT_TEXT = 22,
    DLT_CALENDAR = 23,
    DLT_STRAIGHT = 24,
    DLT_DOWN45 = 25,
    DLT_SINE = 26,
    DLT_ARC = 27,
    DLT_COMPLEX_PERCENT = 28,
    DLT_UP_RIGHT_ARROW = 29,
    DLT_UP_LEFT_ARROW = 30,
    DLT_DOWN_RIGHT_ARROW = 31,
    DLT_DOWN_LEFT_ARROW = 32,
    DLT_ERASER = 33,
    DLT_NONE = 34,
};

// The three chart kinds that carry drawn lines.
enum DrawChartKind : int { DCK_KLINE = 0, DCK_FENSHI = 1, DCK_TICK = 2, DCK_COUNT = 3 };

// Messages the managers post to their view.
constexpr UINT WM_CHART_TIPTEXT = 1524;      // wParam: CString* the view shows and deletes
constexpr UINT WM_DRAWTOOL_EDITTEXT = 1525;  // wParam: pane
constexpr UINT WM_DRAWTOOL_END = 1625;       // wParam: palette command of the tool that ended

constexpr COLORREF kDrawColourNone = 0xFF00FF;

struct DrawLineAnchor {
    std::int32_t time = 0;  // time key of a data point (bar time, minute time, tick number)
    double offset = 0;      // data steps from that point
    float price = 0;
};

struct DrawLineRecord {
    std::int32_t type = 0;
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    CString text;
    LOGFONTW font{};
    DrawLineAnchor begin, end;
    COLORREF colour = kDrawColourNone;
    COLORREF fileColour = kDrawColourNone;
    // Whether the last rebuild put the line on screen (its pixel points are current only then).
    bool shown = false;
};

struct ShownLine {
    std::int32_t type = 0;
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    COLORREF colour = 0;
    std::uint8_t hasText = 0;
    CString text;
    LOGFONTW font{};
};

// Process-wide state, one entry per chart kind.
extern int CurDrawLineType[DCK_COUNT];
extern ShownLine SelDrawLine[DCK_COUNT];
extern int ActiveDrawPane[DCK_COUNT];
extern CString LastDrawTip[DCK_COUNT];
// The drawing cursors of each chart kind, in this order, from the program's cursor folder;
// null where a file could not be read (a system shape stands in).
enum DrawCursorKind : int { DCUR_HOVER, DCUR_MOVE, DCUR_SELECT, DCUR_ERASE, DCUR_DRAW, DCUR_COUNT };
extern HCURSOR DrawCursors[DCK_COUNT][DCUR_COUNT];
void LoadDrawCursors(int kind);
void FreeDrawCursors();
// K-line calendar box.
extern int CalendarShown;
extern std::int64_t CalendarTime;
// Window class of the main frame's drawing-tool bar, whose calendar button follows the calendar.
inline constexpr const char16_t* kDrawToolBarClass = u"KvzDrawToolBar";

// Kinds placed by one click.
bool IsOneAnchorKind(int code);
// Codes a stored line may carry (0-32 without the never-produced 9, 16 and 17).
bool IsStoredKind(int code);
// Kinds allowed only in the main pane.
inline bool IsMainPaneOnlyKind(int code) { return code == 11 || code == 12 || code == 13; }
// Base text id of a tool's name; 0 for a kind without one.
UINT DrawToolTextId(int code);
// Palette command of a tool code as a finished line reports it (0 for none).
UINT DrawToolEndCommand(int code);
// The tool a view command selects; false for an id outside 697-726 and 731-733.
bool DrawToolOfCommand(UINT id, int* code);

// Byte-wise XOR of the red, green and blue bytes.
inline COLORREF XorRgb(COLORREF a, COLORREF b) { return (a ^ b) & 0xFFFFFF; }
// Truncation toward zero that saturates far beyond any pane instead of overflowing.
int TruncSat(double v);
