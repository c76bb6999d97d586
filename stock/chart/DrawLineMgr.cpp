/*
 * Lets the user draw, move, edit and delete lines, arrows and texts on a chart pane, and keeps
 * them in one XML file per product and pane, for K-line charts also per period. A record stores
 * its ends as anchors (bar time, offset, price); pixels are derived from them again by
 * UpdateShowLines, which also fills the list that the drawing routines paint and hit-test. Mouse
 * input runs through flags and click counters whose parity tells a first click from a second. The
 * selected line is held per chart kind in SelDrawLine and found again by its type and pixels, so
 * pixels and selection have to change together. A finished change runs in the order AnchorRecord,
 * UpdateShowLines, SaveLines. The chart itself is reached through an interface, whose K-line
 * version stands at the end.
 */
#include "chart/DrawLineMgr.h"

#include <optional>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "chart/KLineWnd.h"
#include "controls/VirtualScreen.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/TraceLog.h"
#include "core/XmlDoc.h"
#include "data/PriceHelpers.h"
#include "lang/TextRes.h"
#include "platform/DecimalText.h"
#include "platform/AppDir.h"
#include "platform/CtrlTypes.h"
#include "platform/DamagedFiles.h"
#include "platform/Cursor.h"
#include "platform/Dc.h"
#include "platform/Menu.h"
#include "platform/MessageQueue.h"
#include "platform/Utf.h"
#include "platform/WinApp.h"
#include "platform/Wnd.h"

namespace {

// How far the mouse must travel with the button held before the release ends a line.
constexpr int kDragDrawSlop = 4;

// GetFilePath appends this name directly to the user folder, so that folder has to end with a
// separator. Any kind other than intraday and tick shares the K-line folder.
const char16_t* FolderOfKind(int kind) {
    switch (kind) {
        case DCK_FENSHI: return u"FenShi_DrawLineData";
        case DCK_TICK: return u"TickDrawLineData";
        default: return u"DrawLineData";
    }
}

// Besides the colour, this decides the 8-pixel shift: UpdateShowLines moves an arrow's box left of
// its anchor, and the move and anchor-drag code adds the 8 pixels back before anchoring.
bool IsArrowKind(int t) { return t == 19 || t == 20 || (t >= 29 && t <= 32); }

// An arrow's own colour: green pointing up, red pointing down (a darker green on the white skin,
// where full green is hard to see).
COLORREF ArrowColour(int type) {
    if (type == 20 || type == 31 || type == 32) return RGB(255, 0, 0);
    return CConfig::GetInstance()->IsWhiteSkin() ? RGB(0, 150, 0) : RGB(0, 255, 0);
}


// Strict number readers: the whole text must be the number.
bool ReadInt(const CString& s, long long* v) {
    // An empty text reads as 0 and succeeds, so a caller that needs the attribute to be present
    // has to test for that itself, as ParseLineFile does for the type. On failure *v is left as it
    // was.
    const std::string t = platform::Utf16ToUtf8(s.GetString());
    if (t.empty()) {
        *v = 0;
        return true;
    }
    // strtoll reports an overflow through errno but does not clear it on success, so an old value
    // would make a good number fail.
    errno = 0;
    char* end = nullptr;
    const long long r = std::strtoll(t.c_str(), &end, 10);
    // Refuses an overflow, trailing characters such as in "12x", and a text with no digits at all.
    if (errno || !end || *end || end == t.c_str()) return false;
    *v = r;
    return true;
}

bool ReadDouble(const CString& s, double* v) {
    const std::string t = platform::Utf16ToUtf8(s.GetString());
    if (t.empty()) {
        *v = 0;
        return true;
    }
    // A comma is the point an earlier build wrote under a comma locale.
    const std::optional<double> r = platform::ParseDecimal(std::string_view(t));
    if (!r) return false;
    *v = *r;
    return true;
}

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

}  // namespace

// Colours that are painted by XOR are stored already XORed with the background, so painting them
// over that background gives the file colour back. This covers arrows on each chart and texts
// outside the K-line chart; other kinds use the file colour directly. fileColour is also an
// output: an arrow without a colour gets its own one here, and that is what a later save writes.
COLORREF CDrawLineMgr::ShownColour(int type, COLORREF& fileColour, int chartKind, COLORREF background) {
    if (IsArrowKind(type)) {
        if (fileColour == kDrawColourNone) fileColour = ArrowColour(type);
        return XorRgb(fileColour, background);
    }
    if (type == DLT_TEXT && chartKind != DCK_KLINE) return XorRgb(fileColour, background);
    return fileColour;
}


// The font set here is what EditText offers for the first text; after that the last accepted font
// takes its place.
CDrawLineMgr::CDrawLineMgr(int chartKind) : m_nKind(chartKind), m_pRoutines(std::make_unique<CDrawLineRoutines>()) {
    m_lfText.lfHeight = -12;
    m_lfText.lfWeight = 400;
    m_lfText.lfCharSet = 134;
}

CDrawLineMgr::~CDrawLineMgr() = default;

// The routines need the same chart and pane as the manager, so both are set together. Only the
// pointer is kept, so the chart has to live as long as it is set here. No lines are loaded by this
// call.
void CDrawLineMgr::SetChart(IDrawLineChart* chart, int pane) {
    m_pChart = chart;
    m_nPane = pane;
    m_pRoutines->m_pChart = chart;
    m_pRoutines->m_nPane = pane;
}

// Returns a reference to one static hook, which the program sets by assignment and all managers
// share. While it is null EditText has no input to ask for.
CDrawLineMgr::TextInputHook& CDrawLineMgr::TextInputProvider() {
    static TextInputHook hook = nullptr;
    return hook;
}

// Shared in the same way as the text hook; while it is null EditLineAttributes returns 0 and
// changes nothing.
CDrawLineMgr::AttributesHook& CDrawLineMgr::AttributesProvider() {
    static AttributesHook hook = nullptr;
    return hook;
}

// ---- helpers

RECT CDrawLineMgr::Plot() const { return m_pChart ? m_pChart->PlotArea(m_nPane) : RECT{}; }

bool CDrawLineMgr::InPlot(int x, int y) const {
    const RECT r = Plot();
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

// Asks for layer 1, where the stored lines are painted; RepaintTracking asks for layer 2. Changes
// to the records need this one, changes to a drag image or the marks need the other, and ending a
// drag usually needs both.
void CDrawLineMgr::Repaint() {
    if (m_pChart && m_pChart->Screen() && m_pChart->Wnd()) m_pChart->Screen()->InvalidateWnd(1, m_pChart->Wnd());
}

void CDrawLineMgr::RepaintTracking() {
    // What follows the mouse is painted on the screen layer at each paint of the top layer.
    if (m_pChart && m_pChart->Screen() && m_pChart->Wnd()) m_pChart->Screen()->InvalidateWnd(2, m_pChart->Wnd());
}

void CDrawLineMgr::ConfineMouse() {
    if (!m_pChart || !m_pChart->Screen() || !m_pChart->Wnd()) return;
    RECT r = Plot();
    // ClipCursor works in screen coordinates, so both corners go from the chart window to its
    // virtual screen and from there to the desktop. The clip stays in force until ReleaseMouse,
    // which is why each path that ends a drawing, a move or a drag has to call it.
    const POINT a = m_pChart->Screen()->WndToScreen(m_pChart->Wnd(), r.left, r.top);
    const POINT b = m_pChart->Screen()->WndToScreen(m_pChart->Wnd(), r.right, r.bottom);
    POINT pa = a, pb = b;
    m_pChart->Screen()->ClientToScreen(&pa);
    m_pChart->Screen()->ClientToScreen(&pb);
    r = RECT{pa.x, pa.y, pb.x, pb.y};
    ClipCursor(&r);
}

void CDrawLineMgr::ReleaseMouse() { ClipCursor(nullptr); }

void CDrawLineMgr::Post(UINT msg, WPARAM w) {
    if (m_hNotify) PostMessage(m_hNotify, msg, w, 0);
}

// The notice carries the command that belongs to the tool. It is posted, so the receiver handles
// it after the current mouse or key handler has returned.
void CDrawLineMgr::PostToolEnd(int tool) {
    const UINT cmd = DrawToolEndCommand(tool);
    Post(WM_DRAWTOOL_END, cmd);
}

// The selection holds no index, only type and pixels, so a record matches while its pixels are
// those of the last UpdateShowLines. Fetch the record before changing its coordinates. Of two
// identical lines the first is returned, and the pointer is good only until m_lines changes.
DrawLineRecord* CDrawLineMgr::SelectedRecord() {
    const ShownLine& s = SelDrawLine[m_nKind];
    for (DrawLineRecord& r : m_lines)
        if (r.shown && r.type == s.type && r.x1 == s.x1 && r.y1 == s.y1 && r.x2 == s.x2 && r.y2 == s.y2) return &r;
    return nullptr;
}

// Hands out a copy, or a default record when nothing is selected, so the caller can keep it while
// the list changes.
void CDrawLineMgr::CopySelectedRecord(DrawLineRecord& out) const {
    out = DrawLineRecord();
    const DrawLineRecord* r = const_cast<CDrawLineMgr*>(this)->SelectedRecord();
    if (r) out = *r;
}

// ---- anchors

void CDrawLineMgr::AnchorRecord(DrawLineRecord& r) const {
    // Pixels become anchors relative to the first visible bar: its time plus a distance in bars.
    // NormalizeAnchor later turns that into the target bar's own time. Without visible bars the
    // record keeps the anchors it had.
    if (!m_pChart || m_pChart->VisibleCount() < 1) return;
    const int f = m_pChart->FirstVisible();
    const double step = m_pChart->DataStep();
    auto anchor = [&](int x, int y, DrawLineAnchor& a) {
        a.time = m_pChart->TimeKey(f);
        const double dx = x - m_pChart->IndexToX(f);
        if (step <= 0)
            a.offset = 0;
        else if (m_nKind == DCK_KLINE)
            a.offset = static_cast<double>(static_cast<long long>(dx) / std::max(1LL, static_cast<long long>(step)));
        else
            a.offset = dx / step;
        a.price = m_pChart->YToPrice(y, m_nPane);
    };
    anchor(r.x1, r.y1, r.begin);
    // One-anchor kinds leave the end anchor untouched, since their x2 and y2 carry no position.
    if (!IsOneAnchorKind(r.type)) anchor(r.x2, r.y2, r.end);
}

// Moves the whole part of the offset into the time and drops the fraction: the time of bar 100
// with offset 2.5 becomes the time of bar 102 with offset 0. Returns 0 when the time is not among
// the loaded bars. An offset of 0 returns 1 without a look-up; AnchorPoint finds out later whether
// that time exists.
int CDrawLineMgr::NormalizeAnchor(DrawLineAnchor& a) const {
    if (a.offset == 0) return 1;
    const double w = std::trunc(a.offset);
    if (w != 0) {
        const int i = m_pChart ? m_pChart->IndexOfTime(a.time) : -1;
        if (i < 0) return 0;
        // The offset is limited before the cast, because converting a double outside the integer's
        // range is undefined. The target is then held within the loaded bars, so a line reaching
        // beyond the data ends on its first or last bar.
        const long long target = std::clamp<long long>(static_cast<long long>(i) + static_cast<long long>(std::clamp(w, -1e9, 1e9)), 0,
                                                       std::max(0, m_pChart->LoadedCount() - 1));
        a.time = m_pChart->TimeKey(static_cast<int>(target));
    }
    a.offset = 0;
    return 1;
}

POINT CDrawLineMgr::AnchorPoint(const DrawLineAnchor& a, bool* ok) const {
    *ok = false;
    // The chart is used without a test here; UpdateShowLines has checked it. A time that is not
    // loaded leaves *ok false, and the returned point must not be used then.
    const int i = m_pChart->IndexOfTime(a.time);
    if (i < 0) return POINT{};
    *ok = true;
    const int x = TruncSat(m_pChart->IndexToX(i) + m_pChart->DataStep() * a.offset);
    const int y = ToIntWithTolerance(m_pChart->PriceToY(a.price, m_nPane));
    return POINT{m_pChart->SnapXToBar(x), y};
}

// Rebuilds pixels, shown flags and the routines' list from the anchors. A line is shown only when
// each of its anchors lies within the visible times, so one with an end scrolled out of view is
// hidden entirely. Run it after each change to m_lines or to an anchor. Without visible bars it
// returns before clearing, and the former list stays.
void CDrawLineMgr::UpdateShowLines() {
    if (!m_pChart || m_pChart->VisibleCount() < 1) return;
    m_pRoutines->m_shownLines.clear();
    const int f = m_pChart->FirstVisible(), n = m_pChart->VisibleCount();
    const std::int32_t first = m_pChart->TimeKey(f), last = m_pChart->TimeKey(f + n - 1);
    ShownLine& sel = SelDrawLine[m_nKind];
    for (DrawLineRecord& r : m_lines) {
        r.shown = false;
        const bool one = IsOneAnchorKind(r.type);
        if (!NormalizeAnchor(r.begin)) continue;
        if (!one && !NormalizeAnchor(r.end)) continue;
        if (r.begin.time < first || r.begin.time > last) continue;
        if (!one && (r.end.time < first || r.end.time > last)) continue;
        bool ok = false;
        POINT b = AnchorPoint(r.begin, &ok);
        if (!ok) continue;
        POINT e{};
        if (!one) {
            e = AnchorPoint(r.end, &ok);
            if (!ok) continue;
        }
        // The shown box of an arrow begins 8 pixels left of its bar, and the selection compares
        // with this shifted position.
        if (IsArrowKind(r.type)) b.x -= 8;
        // The selection follows its line when scrolling or zooming moves the pixels. The test
        // needs the record's former pixels, so it has to run before they are overwritten below.
        if (sel.type == r.type && sel.x1 == r.x1 && sel.y1 == r.y1 && sel.x2 == r.x2 && sel.y2 == r.y2) {
            sel.x1 = b.x;
            sel.y1 = b.y;
            sel.x2 = e.x;
            sel.y2 = e.y;
        }
        r.x1 = b.x;
        r.y1 = b.y;
        r.x2 = e.x;
        r.y2 = e.y;
        r.shown = true;
        m_pRoutines->AddShownLine(b, e, r.type, r.colour, r.text.IsEmpty() ? 0 : 1, &r.text, &r.font);
    }
}

// Brings a line back between the first and last visible bar, horizontally only. In a move, and on
// the tick chart in any case, the other end shifts by the same amount so the line keeps its width:
// with the last bar at 500, ends at 400 and 520 become 380 and 500. Otherwise only the end that
// lies outside is pulled in.
void CDrawLineMgr::ClampToVisible(POINT* b, POINT* e, bool moveMode) const {
    if (!m_pChart || m_pChart->VisibleCount() < 1) return;
    const int f = m_pChart->FirstVisible(), n = m_pChart->VisibleCount();
    const int xFirst = TruncSat(m_pChart->IndexToX(f)), xLast = TruncSat(m_pChart->IndexToX(f + n - 1));
    // The kind is read from the selection, so the points passed in have to belong to the selected
    // line.
    if (IsOneAnchorKind(SelDrawLine[m_nKind].type)) {
        b->x = std::clamp(b->x, xFirst, std::max(xFirst, xLast));
        return;
    }
    const bool both = moveMode || m_nKind == DCK_TICK;
    if (e->x > xLast) {
        const int d = e->x - xLast;
        e->x = xLast;
        if (both) b->x -= d;
    } else if (b->x < xFirst) {
        const int d = xFirst - b->x;
        b->x = xFirst;
        if (both) e->x += d;
    }
}

// ---- painting

void CDrawLineMgr::Draw(CDC* dc) {
    if (!m_pChart) return;
    // The routines work within this rectangle, so it is refreshed before each paint or hit test in
    // case the pane was resized.
    m_pRoutines->m_rcPane = Plot();
    // Rebuilt from the anchors at each paint, so scrolling, zooming and scale changes keep every
    // line (time lines included) on its bars.
    UpdateShowLines();
    if (m_nKind == DCK_KLINE) m_pRoutines->m_timeZoneStep = static_cast<int>(m_pChart->DataStep());
    m_pRoutines->DrawLines(dc);
}

void CDrawLineMgr::DrawTracking(CDC* dc) {
    if (!m_pChart) return;
    m_pRoutines->m_rcPane = Plot();
    // The image of a move or anchor drag is made from a copy of the hovered line. The record and
    // m_hoverLine stay unchanged until the drop, so a cancelled drag has nothing to undo.
    if (m_bDragImage && (m_bMoving || m_bAnchorDrag)) {
        ShownLine t = m_hoverLine;
        t.colour = m_crNone;
        POINT b{t.x1, t.y1}, e{t.x2, t.y2};
        if (m_bMoving) {
            m_pRoutines->MoveShownLine(&b, &e, m_ptFirst.x, m_ptFirst.y, m_ptCur.x, m_ptCur.y);
        } else if (m_nDragAnchor == 0) {
            b = m_ptDragBegin;
        } else {
            e = m_ptDragEnd;
        }
        t.x1 = b.x, t.y1 = b.y, t.x2 = e.x, t.y2 = e.y;
        dc->SetROP2(R2_NOTXORPEN);
        m_pRoutines->DrawShownLine(dc, t);
        dc->SetROP2(R2_COPYPEN);
    }
    const int tool = CurTool();
    if (m_bTracking && !m_bAnchorDrag && tool != DLT_NONE && !IsOneAnchorKind(tool)) {
        // R2_NOTXORPEN gives the inverse of pen XOR screen. Over white that is the pen colour
        // itself, over black its inverse, so inverting the pen for the dark skin makes the band
        // appear in m_crNone on both.
        const COLORREF band = CConfig::GetInstance()->IsWhiteSkin() ? m_crNone : XorRgb(m_crNone, 0xFFFFFF);
        const int saved = dc->SaveDC();
        dc->IntersectClipRect(&m_pRoutines->m_rcPane);
        dc->SetROP2(R2_NOTXORPEN);
        m_pRoutines->DrawSegment(dc, band, m_ptFirst, m_ptCur);
        dc->SetROP2(R2_COPYPEN);
        dc->RestoreDC(saved);
    }
    // Marks show on a hovered line and on a gripped end before the button is pressed; once a drag
    // runs, the image drawn above replaces them.
    if (m_bMarksShown && (m_bHover || (m_bAnchorDrag && !m_bTracking))) m_pRoutines->DrawMarksXor(dc, m_hoverLine);
}

// ---- mouse

int CDrawLineMgr::OnMouseMove(int x, int y) {
    // Has two phases. While nothing is tracked or moved, it looks for a line under the mouse and
    // sets the hover or grip state that the button handlers rely on. During a drawing, drag or
    // move it only follows the mouse and asks for the tracking layer. The return value is 1 while
    // the manager has a use for the mouse.
    if (!m_pChart || !m_pChart->Screen()) return 0;
    const bool changed = m_ptLast.x != x || m_ptLast.y != y;
    m_pRoutines->m_rcPane = Plot();
    if (!m_bTracking && !m_bMoving) {
        if (m_pRoutines->HitTest(x, y)) {
            ActiveDrawPane[m_nKind] = m_nPane;
            // The hit test leaves the line it found in SelDrawLine; a copy is kept so that the
            // drag image starts from fixed pixels.
            m_hoverLine = SelDrawLine[m_nKind];
            m_bHover = 1;
            m_bMarksShown = 1;
            m_pRoutines->ComputeMarks(m_hoverLine);
            const int before = m_bAnchorDrag;
            // On an end mark the grip replaces the hover, and m_nDragAnchor tells which end it is,
            // 0 for the begin. The former flag is remembered so that the mouse is freed when it
            // leaves the mark but is still on the line.
            m_bAnchorDrag = m_pRoutines->GetMarkIndex(m_hoverLine, POINT{x, y}, &m_nDragAnchor);
            if (m_bAnchorDrag) {
                m_bHover = 0;
                // The release count starts at 0 with each grip, so that the first release after it
                // picks the end up and the second drops it.
                m_nAnchorReleases = 0;
                ConfineMouse();
                m_ptDragEnd = POINT{m_hoverLine.x2, m_hoverLine.y2};
                m_ptDragBegin = POINT{m_hoverLine.x1, m_hoverLine.y1};
            } else if (before) {
                ReleaseMouse();
            }
            ShowLineTip(1, x, y);
            RepaintTracking();
        } else {
            if (m_bHover) {
                m_bHover = 0;
                ShowLineTip(0, x, y);
            }
            if (m_bAnchorDrag) {
                m_bAnchorDrag = 0;
                ReleaseMouse();
            }
            if (m_bMarksShown) {
                m_bMarksShown = 0;
                RepaintTracking();
            }
        }
    }
    if (m_bTracking) {
        if (m_bAnchorDrag) {
            (m_nDragAnchor == 0 ? m_ptDragBegin : m_ptDragEnd) = POINT{x, y};
            m_bMarksShown = 0;
            m_bDragImage = 1;
            ShowLineTip(0, x, y);
        } else if (CurTool() != DLT_NONE && !IsOneAnchorKind(CurTool())) {
            m_ptCur = POINT{x, y};
        }
        // The state is updated in any case, but a repaint is asked for only when the position
        // really changed.
        if (changed) RepaintTracking();
    }
    if (m_bMoving) {
        m_ptCur = POINT{x, y};
        m_bMarksShown = 0;
        m_bDragImage = 1;
        ShowLineTip(0, x, y);
        if (changed) RepaintTracking();
    }
    m_ptLast = POINT{x, y};
    return m_bTracking || m_bMoving || m_bAnchorDrag || m_bHover ? 1 : 0;
}

// New lines, moves and anchor drags each take two clicks, told apart by the parity of
// m_nDrawClicks and m_nMoveClicks. One-anchor tools finish with one click. A press with no tool,
// no hovered line and no gripped end returns 0 and is left to the chart.
int CDrawLineMgr::OnLButtonDown(int x, int y) {
    if (!m_pChart) return 0;
    const int tool = CurTool();
    if (tool == DLT_NONE && !m_bHover && !m_bAnchorDrag) return 0;
    m_pRoutines->m_rcPane = Plot();
    if (!m_bHover && !m_bAnchorDrag) {
        // A new line may be started right of the data: the point is pulled back to the last bar
        // before the test against the plot area. A press on an existing line or end skips both
        // steps.
        x = std::min(x, m_pChart->DataEndX());
        if (!InPlot(x, y)) return 0;
    }
    Repaint();
    if (IsOneAnchorKind(tool)) {
        m_ptFirst = POINT{m_pChart->SnapXToBar(x), y};
        m_ptCur = m_ptFirst;
        // AddLine stores a record only while tracking is on, so the flag is needed even though
        // nothing follows the mouse. For a text it stays on until EditText has the input and calls
        // AddLine, or is cancelled.
        m_bTracking = 1;
        if (tool == DLT_TEXT) {
            Post(WM_DRAWTOOL_EDITTEXT, static_cast<WPARAM>(m_nPane));
        } else {
            AddLine();
        }
        return 1;
    }
    const int clicks = m_nDrawClicks++;
    if (clicks % 2 == 0) {
        if (m_nPane != 0 && IsMainPaneOnlyKind(tool)) {
            // The click is taken back, so the next one counts as a first click again and not as
            // the end of a line that was never begun.
            --m_nDrawClicks;
            if (m_hNotify) PostString(m_hNotify, WM_CHART_TIPTEXT, 0, LANG_TEXT(26360));
            return 1;
        }
        m_bTracking = 1;
        ConfineMouse();
    } else if (!m_bHover) {
        // The second click with no line hovered fixes the end point, and AddLine ends the
        // tracking.
        m_ptCur = POINT{x, y};
        AddLine();
        return 1;
    }
    m_ptFirst = m_ptCur = POINT{x, y};
    if (!m_bHover) return 1;
    const int moves = m_nMoveClicks++;
    // The first click on a hovered line picks it up, or deletes it when the eraser is active; the
    // second click puts it down. While it moves, OnMouseMove does no hit test, so m_bHover stays
    // set and leads the second click back here.
    if (moves % 2 == 0) {
        if (tool == DLT_ERASER) {
            DeleteSelectedLine();
            PostToolEnd(DLT_ERASER);
            return 0;
        }
        ConfineMouse();
        m_ptDragBegin = POINT{x, y};
        m_bMoving = 1;
    } else {
        m_ptDragEnd = POINT{x, y};
        // Both points of the move are snapped to bars, so the line travels a whole number of bars
        // and its ends land on bars again.
        m_ptDragBegin.x = m_pChart->SnapXToBar(m_ptDragBegin.x);
        m_ptDragEnd.x = m_pChart->SnapXToBar(m_ptDragEnd.x);
        m_pRoutines->m_curLine = m_hoverLine;
        POINT b{m_hoverLine.x1, m_hoverLine.y1}, e{m_hoverLine.x2, m_hoverLine.y2};
        m_pRoutines->MoveShownLine(&b, &e, m_ptDragBegin.x, m_ptDragBegin.y, m_ptDragEnd.x, m_ptDragEnd.y);
        const bool one = IsOneAnchorKind(m_hoverLine.type);
        // A drop is refused when no end of the line would be in the pane. A two-anchor line with
        // just one end outside is accepted and brought into the visible range by ClampToVisible. A
        // refused move leaves the record and the file as they were.
        if (!m_pRoutines->IsInPane(b.x, b.y) && (one || !m_pRoutines->IsInPane(e.x, e.y))) {
            m_bMoving = m_bHover = m_bTracking = 0;
            m_bDragImage = 0;
            ReleaseMouse();
            Repaint();
            return 0;
        }
        // The record is fetched while its pixels still equal the selection; after the assignments
        // below it could no longer be found.
        if (DrawLineRecord* r = SelectedRecord()) {
            if (IsArrowKind(r->type)) b.x += 8;  // the shown box starts 8 pixels left of the anchor
            ClampToVisible(&b, &e, true);
            r->x1 = b.x, r->y1 = b.y;
            if (!one) r->x2 = e.x, r->y2 = e.y;
            AnchorRecord(*r);
            UpdateShowLines();
            SaveLines();
        }
        m_bMoving = 0;
        m_bDragImage = 0;
        ReleaseMouse();
        m_bHover = 0;
        m_bMarksShown = 0;
        Repaint();
        RepaintTracking();
    }
    // The first click set tracking before it was known that a line is being moved, so it is
    // cleared again here. Left on, OnMouseMove would treat the move as a new drawing as well.
    if (m_bTracking) m_bTracking = 0;
    return 1;
}

// Finishes a line drawn with the button held and completes anchor drags; moves end in
// OnLButtonDown instead. With a slop of 4, the release has to be at least 5 pixels from the press
// on one axis to count as a drag.
int CDrawLineMgr::OnLButtonUp(int x, int y) {
    if (!m_pChart) return 0;
    const int tool = CurTool();
    if (tool == DLT_NONE && !m_bHover && !m_bAnchorDrag) return 0;
    // A two-anchor line may also be drawn by dragging: a release well away from the press gives
    // the end as a second click there would. A release on the press point leaves the line
    // following the mouse until the second click.
    if (m_bTracking && !m_bAnchorDrag && !m_bMoving && !m_bHover && m_nDrawClicks % 2 == 1 && tool >= 0 &&
        tool < DLT_ERASER && !IsOneAnchorKind(tool) && (std::abs(x - m_ptFirst.x) > kDragDrawSlop || std::abs(y - m_ptFirst.y) > kDragDrawSlop)) {
        m_pRoutines->m_rcPane = Plot();
        x = std::min(x, m_pChart->DataEndX());
        if (InPlot(x, y)) {
            // The release stands for the second click, so the counter goes from odd to even and
            // the next press begins a new line.
            ++m_nDrawClicks;
            m_ptCur = POINT{x, y};
            AddLine();
            return 1;
        }
    }
    if (m_bAnchorDrag) {
        const int releases = m_nAnchorReleases++;
        // An even count is the release of the click that picked the end up, and the end goes on
        // following the mouse. An odd count is the release that drops it.
        if (releases % 2 == 1) {
            const int kind = m_hoverLine.type;
            const bool beginIn = InPlot(m_ptDragBegin.x, m_ptDragBegin.y), endIn = InPlot(m_ptDragEnd.x, m_ptDragEnd.y);
            // The drop is refused with both ends outside the plot. Kinds 1 and 2 and the
            // one-anchor kinds are judged by their begin alone. Refusing clears the drag state and
            // leaves the stored anchors unchanged.
            if ((!beginIn && !endIn) || ((kind == 1 || kind == 2 || IsOneAnchorKind(kind)) && !beginIn)) {
                m_bAnchorDrag = m_bTracking = 0;
                m_bDragImage = 0;
                ReleaseMouse();
                Repaint();
                RepaintTracking();
                --m_nAnchorReleases;
                return 0;
            }
            m_ptDragBegin.x = m_pChart->SnapXToBar(std::min(m_ptDragBegin.x, m_pChart->DataEndX()));
            m_ptDragEnd.x = m_pChart->SnapXToBar(m_ptDragEnd.x);
            m_bTracking = 0;
            ReleaseMouse();
            if (DrawLineRecord* r = SelectedRecord()) {
                POINT b = m_ptDragBegin, e = m_ptDragEnd;
                // Undoes the shift of the shown box, so that the anchor is taken from the bar and
                // the arrow does not creep left with each drag.
                if (IsArrowKind(r->type)) b.x += 8;
                // The positions before clamping are kept to tell whether ClampToVisible shifted
                // the end that was not dragged.
                const POINT b0 = b, e0 = e;
                ClampToVisible(&b, &e, false);
                r->x1 = b.x, r->y1 = b.y, r->x2 = e.x, r->y2 = e.y;
                // The end not dragged keeps its anchor (unless keeping the line in view shifted it):
                // where several points share a pixel, anchoring it again from its pixel would walk it
                // back a point or two at every drag.
                const DrawLineAnchor begin = r->begin, end = r->end;
                AnchorRecord(*r);
                if (m_nDragAnchor != 0 && b.x == b0.x) r->begin = begin;
                if (m_nDragAnchor == 0 && e.x == e0.x && !IsOneAnchorKind(r->type)) r->end = end;
                UpdateShowLines();
                SaveLines();
            }
            m_bAnchorDrag = 0;
            m_bDragImage = 0;
            m_bMarksShown = 0;
            RepaintTracking();
        }
    }
    if (!m_bMoving) Repaint();
    return 1;
}

// Turns the tracked points into a record, stores it, saves the file and ends the tool. It stores
// only while tracking is on; without it the call just repaints. Callers set m_ptFirst, m_ptCur
// and, for a text, the text members beforehand.
void CDrawLineMgr::AddLine() {
    if (!m_pChart) return;
    const int tool = CurTool();
    if (m_bTracking) {
        // These values draw nothing: tracking ends, the mouse is freed, and only the eraser
        // reports its end.
        if (tool >= DLT_ERASER || tool < 0) {
            if (tool == DLT_ERASER) PostToolEnd(DLT_ERASER);
            SetTool(DLT_NONE);
            m_bTracking = 0;
            ReleaseMouse();
            Repaint();
            RepaintTracking();
            return;
        }
        DrawLineRecord r;
        r.type = tool;
        r.colour = r.fileColour = m_crLine;
        r.x1 = m_ptFirst.x, r.y1 = m_ptFirst.y;
        if (!IsOneAnchorKind(tool)) {
            // Only two-anchor lines are snapped here; the single point of the other kinds was
            // already snapped when it was clicked.
            r.x1 = m_pChart->SnapXToBar(m_ptFirst.x);
            r.x2 = m_pChart->SnapXToBar(m_ptCur.x), r.y2 = m_ptCur.y;
        }
        if (tool == DLT_TEXT) {
            r.text = m_strText;
            r.font = m_lfText;
        }
        if (m_nKind == DCK_KLINE) {
            // On the K-line chart these kinds are stored with the left end first. Clicks at x =
            // 300 and then x = 100 become a begin at 100 and an end at 300, each keeping its own
            // y.
            if ((tool == 5 || tool == 7 || tool == 11 || tool == 12 || tool == 14) && r.x1 > r.x2) {
                std::swap(r.x1, r.x2);
                std::swap(r.y1, r.y2);
            }
        }
        // The user's text colour and an arrow's own colour go into the file too, so the mark
        // keeps the colour it was drawn with across a restart and a skin change.
        if (tool == DLT_TEXT) r.fileColour = m_crText;
        if (IsArrowKind(tool)) r.fileColour = ArrowColour(tool);
        // Has to follow the choice of the file colour above, since the shown colour is derived
        // from it.
        r.colour = ShownColour(tool, r.fileColour, m_nKind, m_pChart->Background());
        if (m_nKind != DCK_KLINE) {
            // On the intraday chart the end may not lie right of the last visible point.
            if (m_nKind == DCK_FENSHI && m_pChart->VisibleCount() > 0)
                r.x2 = std::min(r.x2, TruncSat(m_pChart->IndexToX(m_pChart->FirstVisible() + m_pChart->VisibleCount() - 1)));
        }
        AnchorRecord(r);
        // An end placed at or right of the last minute point lands on it; from the truncated pixel
        // the anchor would fall a point or two short where points are narrower than a pixel.
        if (m_nKind == DCK_FENSHI && !IsOneAnchorKind(tool) && m_pChart->VisibleCount() > 0) {
            const int last = m_pChart->FirstVisible() + m_pChart->VisibleCount() - 1;
            if (r.x2 >= TruncSat(m_pChart->IndexToX(last))) {
                r.end.time = m_pChart->TimeKey(last);
                r.end.offset = 0;
            }
        }
        // UpdateShowLines gives the new record its shown flag and final pixels; until then it can
        // be neither painted nor selected.
        m_lines.push_back(r);
        UpdateShowLines();
        SaveLines();
        PostToolEnd(tool);
        SetTool(DLT_NONE);
        m_bTracking = 0;
        ReleaseMouse();
    }
    if (!m_bMoving) Repaint();
    RepaintTracking();
}

// An odd counter means that a second click or release is still expected, even when the flags are
// clear.
bool CDrawLineMgr::IsDrawingHalfMade() const {
    return m_bTracking || m_bMoving || m_bAnchorDrag || m_bDragImage || m_nDrawClicks % 2 || m_nMoveClicks % 2 || m_nAnchorReleases % 2;
}

// Drops a drawing, move or drag that has not been completed, without touching the stored lines.
// Returns false when there is none, and a tool merely chosen then stays active.
bool CDrawLineMgr::CancelDrawing() {
    if (!IsDrawingHalfMade()) return false;
    m_bTracking = m_bMoving = m_bAnchorDrag = m_bDragImage = 0;
    m_bHover = m_bMarksShown = 0;
    // Clearing the counters matters as much as clearing the flags: left odd, the next first click
    // would be taken for a second one.
    m_nDrawClicks = m_nMoveClicks = m_nAnchorReleases = 0;
    m_ptFirst = m_ptCur = m_ptDragBegin = m_ptDragEnd = POINT{};
    ReleaseMouse();
    const int tool = CurTool();
    if (tool != DLT_NONE) {
        PostToolEnd(tool);
        SetTool(DLT_NONE);
    }
    RepaintTracking();
    return true;
}

// Shows the menu of the line under the mouse. TPM_RETURNCMD makes the call return the chosen
// command, 0 when dismissed, and TPM_NONOTIFY keeps the menu from sending it; it is posted to the
// notify window once the menu is gone. Returning 0 off a line leaves the right click to the chart.
int CDrawLineMgr::OnRButtonUp(int x, int y) {
    if (!m_bHover && !m_bAnchorDrag) return 0;
    if (!m_pChart || !m_pChart->Screen() || !m_pChart->Wnd()) return 0;
    POINT pt = m_pChart->Screen()->WndToScreen(m_pChart->Wnd(), x, y);
    m_pChart->Screen()->ClientToScreen(&pt);
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 727, LANG_TEXT(26100) + u"(&E)");
    AppendMenuW(menu, MF_STRING, 729, LANG_TEXT(26104) + u"(&A)");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, 728, LANG_TEXT(26432) + u"(&P)");
    const UINT cmd = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, pt.x, pt.y, 0,
                                                      m_hNotify, nullptr));
    DestroyMenu(menu);
    if (cmd && m_hNotify) PostMessage(m_hNotify, WM_COMMAND, cmd, 0);
    return 1;
}

int CDrawLineMgr::OnSetCursor() {
    const int tool = CurTool();
    // The kind's cursor file where it could be read, else the nearest system shape.
    struct Pick {
        int which;
        LPCWSTR id;
    };
    Pick pick{-1, nullptr};
    // The order is the priority: a gripped end comes first, then the eraser over a line, a move, a
    // hovered line and last a drawing tool. With none of them the method returns 0 and leaves the
    // cursor alone.
    if (m_bAnchorDrag)
        pick = {DCUR_SELECT, IDC_SIZEALL};
    else if (tool == DLT_ERASER && m_bHover)
        pick = {DCUR_ERASE, IDC_NO};
    else if (m_bMoving)
        pick = {DCUR_MOVE, IDC_SIZEALL};
    else if (m_bHover)
        pick = {DCUR_HOVER, IDC_HAND};
    else if (tool >= 0 && tool <= 32)
        pick = {DCUR_DRAW, IDC_CROSS};
    const int which = pick.which;
    const LPCWSTR id = pick.id;
    if (which < 0) return 0;
    LoadDrawCursors(m_nKind);
    HCURSOR file = DrawCursors[m_nKind][which];
    SetCursor(file ? file : LoadCursor(nullptr, id));
    return 1;
}

void CDrawLineMgr::ClipCursorToPane() {
    // Sets the clip again only while an action is running, so that an idle chart never holds the
    // mouse.
    if (m_bTracking || m_bMoving || m_bAnchorDrag) ConfineMouse();
}

int CDrawLineMgr::OnDeleteKey() {
    if (!m_bHover && !m_bMoving && !m_bAnchorDrag) return 0;
    DeleteSelectedLine();
    // The receiver gets the same notice as after an eraser click, whatever tool was active.
    PostToolEnd(DLT_ERASER);
    return 1;
}

// Serves the eraser click and the delete key. The mouse state is reset completely first, because
// the line that a drag or hover refers to is about to go. The line is then removed from the shown
// list as well as from the records.
void CDrawLineMgr::DeleteSelectedLine() {
    ReleaseMouse();
    m_bTracking = m_bMoving = m_bAnchorDrag = 0;
    m_bHover = m_bMarksShown = m_bDragImage = 0;
    SetTool(DLT_NONE);
    m_nDrawClicks = m_nMoveClicks = m_nAnchorReleases = 0;
    m_pRoutines->RemoveShownLine(SelDrawLine[m_nKind]);
    ShowLineTip(0, 0, 0);
    const ShownLine& s = SelDrawLine[m_nKind];
    // Matches as SelectedRecord does, and stops after one, so of two identical lines one remains.
    for (auto it = m_lines.begin(); it != m_lines.end(); ++it)
        if (it->shown && it->type == s.type && it->x1 == s.x1 && it->y1 == s.y1 && it->x2 == s.x2 && it->y2 == s.y2) {
            m_lines.erase(it);
            break;
        }
    SaveLines();
    Repaint();
    RepaintTracking();
}

void CDrawLineMgr::DeleteAllLines() {
    m_bTracking = 0;
    ReleaseMouse();
    m_bMoving = m_bHover = m_bMarksShown = m_bAnchorDrag = m_bDragImage = 0;
    SetTool(DLT_NONE);
    m_pRoutines->m_shownLines.clear();
    if (m_nKind == DCK_KLINE) CalendarShown = 0;
    m_lines.clear();
    // The empty list is written too. The next load then finds a file, and LoadLinesOver does not
    // bring the page's lines back.
    SaveLines();
    Repaint();
    RepaintTracking();
}

// Shows the tool's name and the price at the mouse height; flag 0 gives an empty text, which
// clears the tip. The last text is kept per chart kind, so the screen is called only when the text
// changes and not at each mouse move.
void CDrawLineMgr::ShowLineTip(int flag, int x, int y) {
    CString text;
    if (flag && m_pChart) {
        const UINT id = DrawToolTextId(SelDrawLine[m_nKind].type);
        const CString name = id ? LANG_TEXT(id) : CString();
        const CString head = name + u"（" + LANG_TEXT(26436) + u"）";
        text.Format(u"%s\r\n%.4f", head.GetString(), static_cast<double>(m_pChart->YToPrice(y, m_nPane)));
    }
    (void)x;
    if (text == LastDrawTip[m_nKind]) return;
    LastDrawTip[m_nKind] = text;
    if (m_pChart && m_pChart->Screen()) m_pChart->Screen()->SetTipText(text);
}

// ---- attributes, theme, calendar, text

std::int64_t CDrawLineMgr::AnchorTimeForDialog(const DrawLineAnchor& a) const {
    // Finds the bar as NormalizeAnchor does but leaves the anchor unchanged. A time that is not
    // loaded is returned as stored.
    const int i = m_pChart ? m_pChart->IndexOfTime(a.time) : -1;
    if (i < 0) return a.time;
    const long long j = std::clamp<long long>(i + static_cast<long long>(std::clamp(std::trunc(a.offset), -1e9, 1e9)), 0,
                                              std::max(0, m_pChart->LoadedCount() - 1));
    return m_pChart->TimeKey(static_cast<int>(j));
}

// Works on a copy while the input is open. ApplyLineAttributes looks the selected record up again
// afterwards, so no pointer into m_lines is held across the hook. Returns 0 without a hook, a
// selection or a confirmed input.
int CDrawLineMgr::EditLineAttributes() {
    DrawLineRecord r;
    CopySelectedRecord(r);
    if (!AttributesProvider() || !SelectedRecord()) return 0;
    AttributeInput cur;
    cur.t1 = AnchorTimeForDialog(r.begin);
    cur.t2 = IsOneAnchorKind(r.type) ? 0 : AnchorTimeForDialog(r.end);
    cur.p1 = r.begin.price;
    cur.p2 = r.end.price;
    cur.colour = r.fileColour;
    // An anchor price is a float: shown with every digit it would read 2265.5595703.
    if (const int pid = m_pChart->ProductId()) cur.digits = GetPriceDigits(pid);
    cur.period = m_nKind == DCK_KLINE ? m_pChart->PeriodCode() : m_nKind == DCK_FENSHI ? 16 : -1;
    const AttributeInput in = AttributesProvider()(cur, r.type);
    if (!in.ok) return 0;
    ApplyLineAttributes(in.t1, in.colour, in.t2, in.p1, in.p2);
    return 1;
}

// Finds a point for a time that matches none. Times outside the view go to its first or last
// point; others are stepped forward. With a step of 60 and points at 600 and 780, a request for
// 660 tries 720, finds nothing, and takes 780. The time itself is not tried, because the caller
// has already done so.
std::int64_t CDrawLineMgr::FixAnchorTime(std::int64_t t) const {
    if (!m_pChart || m_pChart->VisibleCount() < 1) return t;
    const int f = m_pChart->FirstVisible(), n = m_pChart->VisibleCount();
    const std::int64_t first = m_pChart->TimeKey(f), last = m_pChart->TimeKey(f + n - 1);
    if (t > last) return last;
    if (t < first) return first;
    const std::int64_t step = m_pChart->AttributeTimeStep();
    // Without a fixed step there is nothing to search along, and the time is returned unchanged.
    if (step <= 0) return t;
    const std::int64_t asked = t;
    for (int i = 0; i < 1000; ++i) {
        t += step;
        if (t > last) break;
        if (t >= INT32_MIN && t <= INT32_MAX && m_pChart->IndexOfTime(static_cast<std::int32_t>(t)) >= 0) return t;
    }
    // A time off the step grid (an intraday time between whole minutes) never meets a point by
    // stepping; it takes the first shown point after it rather than a time no point has.
    for (int i = f; i < f + n; ++i)
        if (m_pChart->TimeKey(i) >= asked) return m_pChart->TimeKey(i);
    return last;
}

void CDrawLineMgr::ApplyLineAttributes(std::int64_t t1, COLORREF colour, std::int64_t t2, float p1, float p2) {
    DrawLineRecord* r = SelectedRecord();
    if (!r || !m_pChart) return;
    // A loaded point is accepted even outside the view; the range test keeps the cast to 32 bits
    // from turning a large time into a wrong one.
    auto onPoint = [&](std::int64_t t) {
        return t >= INT32_MIN && t <= INT32_MAX && m_pChart->IndexOfTime(static_cast<std::int32_t>(t)) >= 0;
    };
    if (!onPoint(t1)) t1 = FixAnchorTime(t1);
    if (!IsOneAnchorKind(SelDrawLine[m_nKind].type) && !onPoint(t2)) t2 = FixAnchorTime(t2);
    r->begin.time = static_cast<std::int32_t>(std::clamp<std::int64_t>(t1, INT32_MIN, INT32_MAX));
    r->end.time = static_cast<std::int32_t>(std::clamp<std::int64_t>(t2, INT32_MIN, INT32_MAX));
    r->fileColour = colour;
    r->colour = ShownColour(r->type, r->fileColour, m_nKind, m_pChart->Background());
    // The times now name the points themselves, so an old offset would push the line away from the
    // times just entered.
    r->begin.offset = r->end.offset = 0;
    r->begin.price = p1;
    r->end.price = p2;
    UpdateShowLines();
    SaveLines();
    Repaint();
}

void CDrawLineMgr::ApplyTheme() {
    // Marks keep their own colours; only what the routines XOR follows the new background.
    if (m_pChart)
        for (DrawLineRecord& r : m_lines) r.colour = ShownColour(r.type, r.fileColour, m_nKind, m_pChart->Background());
    UpdateShowLines();
    Repaint();
}

namespace {

// The calendar button lives on the main window's own drawing-tool bar; a program without that bar
// (or without a main window) simply has no button to move.
void PressCalendarButton(bool press) {
    CWnd* main = AfxGetMainWnd();
    if (!main || !main->GetSafeHwnd()) return;
    const HWND owner = main->GetSafeHwnd();
    // Goes through the top-level windows until it meets the one owned by the main window with the
    // tool bar's class. Returning TRUE continues the search, FALSE ends it after the button has
    // been set.
    EnumWindows([&](HWND h) {
        char16_t name[64] = {};
        if (GetWindow(h, GW_OWNER) != owner || GetClassNameW(h, name, 64) <= 0) return TRUE;
        if (CString(name) != kDrawToolBarClass) return TRUE;
        ::SendMessage(h, TB_PRESSBUTTON, 719, press ? 1 : 0);
        return FALSE;
    });
}

}  // namespace

void CDrawLineMgr::ToggleCalendar() {
    if (CalendarShown) {
        CalendarShown = 0;
        PressCalendarButton(false);
    } else {
        CalendarShown = 1;
        // The calendar opens without a time left over from its last use.
        CalendarTime = 0;
        PressCalendarButton(true);
    }
    Repaint();
}

// Completes the text drawing that OnLButtonDown began by posting the edit message. The members are
// filled before AddLine because it copies text, font and colour from them. When the input is not
// confirmed, tool and tracking end here, as AddLine is not there to do it.
void CDrawLineMgr::EditText() {
    TextInput in;
    if (TextInputProvider()) in = TextInputProvider()(m_lfText, RGB(255, 0, 0));
    if (in.ok) {
        m_strText = in.text;
        m_crText = in.colour;
        m_lfText = in.font;
        AddLine();
        return;
    }
    const int tool = CurTool();
    if (tool >= 0 && tool <= 32) PostToolEnd(tool);
    SetTool(DLT_NONE);
    m_bTracking = 0;
    ReleaseMouse();
}

// ---- files

CString CDrawLineMgr::GetFilePath() const {
    // An empty path means there is no place for lines: no user folder, no chart or product 0.
    // SaveLines and LoadLines then stop quietly. Loading also creates the folder, as it passes
    // through here too.
    const CString user = CConfig::GetUserDir(CConfig::GetInstance()->GetAccount());
    if (user.IsEmpty() || !m_pChart) return CString();
    const int product = m_pChart->ProductId();
    if (product == 0) return CString();
    const CString folder = user + FolderOfKind(m_nKind);
    CreateDirectoryW(folder.GetString());
    CString name;
    // On the K-line chart each period has its own file: product 12, period 5 gives 12_5.xml, and
    // 12_5_2.xml for pane 2. The other charts have no period in the name, so pane 2 gives
    // 12_2.xml. Pane 0 has no suffix.
    if (m_nKind == DCK_KLINE) {
        if (m_nPane == 0)
            name.Format(u"%d_%d.xml", product, m_pChart->PeriodCode());
        else
            name.Format(u"%d_%d_%d.xml", product, m_pChart->PeriodCode(), m_nPane);
    } else if (m_nPane == 0) {
        name.Format(u"%d.xml", product);
    } else {
        name.Format(u"%d_%d.xml", product, m_nPane);
    }
    const CString path = folder + u"/" + name;
    // The name is built from numbers only; the check keeps that true whatever a caller hands in.
    if (!platform::IsPathInside(folder + u"/", path)) return CString();
    return path;
}

// Writes what ParseLineFile reads, so both have to change together. Only file data goes in:
// anchors, the file colour and text attributes, no pixels and no shown colour.
CString CDrawLineMgr::FormatLineFile(const std::vector<DrawLineRecord>& lines) {
    CXmlDoc doc;
    doc.m_strText = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    doc.Parse();
    for (const DrawLineRecord& r : lines) {
        doc.AddElement(u"DrawLine");
        const int pos = doc.GetElementPos();
        CString v;
        v.Format(u"%d", r.type);
        doc.SetAttribute(pos, u"type", v);
        doc.SetAttribute(pos, u"text", r.text);
        const LOGFONTW& f = r.font;
        CString face(f.lfFaceName);
        // The face name comes last, so the parser can take everything after the thirteenth comma
        // as the name, even with a comma in it.
        v.Format(u"%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%s", static_cast<int>(f.lfHeight), static_cast<int>(f.lfWidth),
                 static_cast<int>(f.lfEscapement), static_cast<int>(f.lfOrientation), static_cast<int>(f.lfWeight),
                 f.lfItalic, f.lfUnderline, f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision, f.lfClipPrecision, f.lfQuality,
                 f.lfPitchAndFamily, face.GetString());
        doc.SetAttribute(pos, u"font", v);
        // Red is written first, unlike the byte order of a COLORREF value, so RGB(255, 128, 0)
        // becomes FF8000.
        v.Format(u"%02X%02X%02X", GetRValue(r.fileColour), GetGValue(r.fileColour), GetBValue(r.fileColour));
        doc.SetAttribute(pos, u"color", v);
        v.Format(u"%d", r.begin.time);
        doc.SetAttribute(pos, u"begin_time", v);
        v.Format(u"%f", r.begin.offset);
        doc.SetAttribute(pos, u"begin_offset", v);
        v.Format(u"%f", static_cast<double>(r.begin.price));
        doc.SetAttribute(pos, u"begin_price", v);
        v.Format(u"%d", r.end.time);
        doc.SetAttribute(pos, u"end_time", v);
        v.Format(u"%f", r.end.offset);
        doc.SetAttribute(pos, u"end_offset", v);
        v.Format(u"%f", static_cast<double>(r.end.price));
        doc.SetAttribute(pos, u"end_price", v);
    }
    return doc.m_strText;
}

// Writes the whole list anew at each change. A failure is reported or logged and the lines stay in
// memory, so the next change tries again.
void CDrawLineMgr::SaveLines() {
    const CString path = GetFilePath();
    if (path.IsEmpty()) return;
    // The lines' folder that could not be made (a full disk, a read-only account folder) is
    // the failed write of this file.
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(platform::Utf16ToUtf8(platform::NativePath(path).view())).parent_path();
    if (!std::filesystem::is_directory(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            platform::ReportWriteFailed(path, ec.value());
            return;
        }
    }
    CString result;
    if (!CXmlDoc::SaveTextFile(FormatLineFile(m_lines), &result, path.GetString()))
        WriteLog(LOG_LEVEL_WARNING, u"CDrawLineMgr::SaveLines: %s not written: %s", path.GetString(), result.GetString());
}

// Reads the lines one by one and skips a bad one with a reason, so a single damaged element does
// not cost the others. In the reasons, index 0 stands for the file as a whole and lines count from
// 1. refused may be null when the caller does not need them.
void CDrawLineMgr::ParseLineFile(const CString& text, int chartKind, COLORREF background, std::vector<DrawLineRecord>& out,
                                 std::vector<CString>* refused) {
    out.clear();
    auto refuse = [&](int index, const CString& why) {
        if (!refused) return;
        CString s;
        s.Format(u"line %d refused: %s", index, why.GetString());
        refused->push_back(s);
    };
    // A declaration of another version is a file this program does not know: nothing is taken.
    const std::u16string t(text.GetString());
    // Only a declaration that is present is checked; a text without one is read on.
    if (t.rfind(u"<?xml", 0) == 0) {
        const std::size_t end = t.find(u"?>");
        const std::u16string decl = t.substr(0, end == std::u16string::npos ? t.size() : end);
        if (decl.find(u"version=\"1.0\"") == std::u16string::npos) {
            refuse(0, u"file of another version");
            return;
        }
    }
    CXmlDoc doc;
    doc.m_strText = text;
    doc.Parse();
    // The lines that can be read still are; the file is reported so that it is kept aside.
    if (!doc.IsWellFormed()) refuse(0, u"file damaged (not well formed)");
    DrawLineRecord r;
    int index = 0;
    while (doc.FindElement(u"DrawLine")) {
        ++index;
        const int pos = doc.GetElementPos();
        if (!doc.IsElementEnded(pos)) {
            refuse(index, u"element not ended (damaged or truncated file)");
            continue;
        }
        long long type = 0;
        const CString typeText = doc.GetAttribute(u"type");
        // The value is limited before the cast: 4294967297 would become 1 in a 32-bit int and pass
        // as a valid kind, but this way it is judged as 1000.
        if (typeText.IsEmpty() || !ReadInt(typeText, &type) || !IsStoredKind(static_cast<int>(std::clamp(type, -1000LL, 1000LL)))) {
            refuse(index, u"tool kind out of range");
            continue;
        }
        // Starts from the last accepted line, so a missing font or colour is taken over from it. r
        // changes only at the end of a successful pass, which keeps half-read values of a refused
        // line out of the next one.
        DrawLineRecord next = r;
        next.type = static_cast<int>(type);
        next.text = next.type == DLT_TEXT ? doc.GetAttribute(u"text") : CString();
        const CString font = doc.GetAttribute(u"font");
        if (!font.IsEmpty()) {
            long long nums[13] = {};
            int at = 0;
            bool ok = true;
            for (int i = 0; i < 13 && ok; ++i) {
                const int comma = font.Find(u',', at);
                if (comma < 0) {
                    ok = false;
                    break;
                }
                // Each number has to end with a comma and stay within 1000 either way. After the
                // loop, at points to the first character of the face name.
                ok = ReadInt(font.Mid(at, comma - at), &nums[i]) && std::llabs(nums[i]) <= 1000;
                at = comma + 1;
            }
            if (!ok) {
                refuse(index, u"font damaged");
                continue;
            }
            LOGFONTW& f = next.font;
            f.lfHeight = static_cast<LONG>(nums[0]);
            f.lfWidth = static_cast<LONG>(nums[1]);
            f.lfEscapement = static_cast<LONG>(nums[2]);
            f.lfOrientation = static_cast<LONG>(nums[3]);
            f.lfWeight = static_cast<LONG>(nums[4]);
            BYTE* bytes[8] = {&f.lfItalic,       &f.lfUnderline,     &f.lfStrikeOut, &f.lfCharSet,
                              &f.lfOutPrecision, &f.lfClipPrecision, &f.lfQuality,   &f.lfPitchAndFamily};
            for (int i = 0; i < 8; ++i) *bytes[i] = static_cast<BYTE>(nums[5 + i] & 0xFF);
            // lfFaceName has room for 32 characters including the closing zero. The array is
            // cleared first, so no rest of the inherited name stays behind a shorter one.
            const CString face = font.Mid(at).Left(31);
            std::fill(std::begin(f.lfFaceName), std::end(f.lfFaceName), u'\0');
            for (int i = 0; i < face.GetLength(); ++i) f.lfFaceName[i] = face[i];
        }
        const CString colour = doc.GetAttribute(u"color");
        if (!colour.IsEmpty()) {
            int d[6];
            bool ok = colour.GetLength() == 6;
            // A wrong length makes ok false before the first digit is read, so no index goes past
            // the text. FF8000 gives the digits 15, 15, 8, 0, 0, 0 and so RGB(255, 128, 0).
            for (int i = 0; ok && i < 6; ++i) ok = (d[i] = HexDigit(colour[i])) >= 0;
            if (!ok) {
                refuse(index, u"colour damaged");
                continue;
            }
            next.colour = next.fileColour = RGB(d[0] * 16 + d[1], d[2] * 16 + d[3], d[4] * 16 + d[5]);
        }
        long long bt = 0, et = 0;
        double bo = 0, bp = 0, eo = 0, ep = 0;
        const bool ok = ReadInt(doc.GetAttribute(u"begin_time"), &bt) && ReadInt(doc.GetAttribute(u"end_time"), &et) &&
                        ReadDouble(doc.GetAttribute(u"begin_offset"), &bo) && ReadDouble(doc.GetAttribute(u"begin_price"), &bp) &&
                        ReadDouble(doc.GetAttribute(u"end_offset"), &eo) && ReadDouble(doc.GetAttribute(u"end_price"), &ep);
        // These limits come before the casts below: the times have to fit 32 bits, and 1e30 is
        // well inside the range of a float. Missing attributes were read as 0 and pass.
        if (!ok || bt < INT32_MIN || bt > INT32_MAX || et < INT32_MIN || et > INT32_MAX || std::fabs(bo) > 1e7 ||
            std::fabs(eo) > 1e7 || std::fabs(bp) > 1e30 || std::fabs(ep) > 1e30) {
            refuse(index, u"anchor out of range");
            continue;
        }
        next.begin = DrawLineAnchor{static_cast<std::int32_t>(bt), bo, static_cast<float>(bp)};
        next.end = DrawLineAnchor{static_cast<std::int32_t>(et), eo, static_cast<float>(ep)};
        // Comes after the file colour is known, and may fill it in for an arrow that has none.
        next.colour = ShownColour(next.type, next.fileColour, chartKind, background);
        r = next;
        out.push_back(next);
    }
}

// Takes over lines that did not come from this chart's file. Their shown colours may belong to
// another background, so they are computed anew for this one.
void CDrawLineMgr::AdoptLines(std::vector<DrawLineRecord> lines, bool save) {
    const COLORREF background = m_pChart ? m_pChart->Background() : 0;
    for (DrawLineRecord& r : lines) r.colour = ShownColour(r.type, r.fileColour, m_nKind, background);
    m_lines = std::move(lines);
    UpdateShowLines();
    if (save) SaveLines();
}

void CDrawLineMgr::LoadLines() {
    // Another product's or period's lines: a drawing begun on the data left is dropped with them.
    CancelDrawing();
    // Both lists are emptied explicitly, because UpdateShowLines at the end does nothing when no
    // bars are visible, and the old product's lines would remain painted.
    m_lines.clear();
    m_pRoutines->m_shownLines.clear();
    m_bFileFound = false;
    const CString path = GetFilePath();
    if (path.IsEmpty()) return;
    m_nFileProduct = m_pChart ? m_pChart->ProductId() : 0;
    m_nFilePeriod = m_pChart ? m_pChart->PeriodCode() : -1;
    CString text;
    if (!CXmlDoc::LoadTextFile(text, nullptr, path.GetString())) return;
    // Set before parsing, so a file that is damaged or holds no lines still counts as found.
    m_bFileFound = true;
    std::vector<CString> refused;
    ParseLineFile(text, m_nKind, m_pChart ? m_pChart->Background() : 0, m_lines, &refused);
    for (const CString& why : refused)
        WriteLog(LOG_LEVEL_WARNING, u"CDrawLineMgr::LoadLines: %s: %s", path.GetString(), why.GetString());
    if (!refused.empty()) {
        // The file as it was is kept aside, then the lines read are written in its place, so the
        // next start reads a sound file and says nothing. Without a copy the file stays as it is.
        platform::DamagedNote note;
        note.path = path;
        note.kept = platform::KeepDamagedFile(path, false);
        note.soundPartUsed = true;
        platform::ReportDamaged(note);
        if (!note.kept.IsEmpty()) SaveLines();
    }
    UpdateShowLines();
}

// The lines in the file take precedence; those of the page are used only when no file could be
// read.
void CDrawLineMgr::LoadLinesOver(std::vector<DrawLineRecord> pageLines) {
    LoadLines();
    if (!m_bFileFound && !pageLines.empty()) AdoptLines(std::move(pageLines));
}

// ---- the K-line chart's binding

CVirtualWnd* CKLineDrawChart::Wnd() { return m_pWnd; }
CVirtualScreen* CKLineDrawChart::Screen() { return m_pWnd ? m_pWnd->m_pScreen : nullptr; }

RECT CKLineDrawChart::PlotArea(int pane) const {
    // The pane layout is ready only with its five panes; before that the area is empty. The width
    // leaves out the price axis and one more pixel.
    if (!m_pWnd || m_pWnd->m_vecPane.size() != 5) return RECT{};
    const int left = m_pWnd->GetChartLeft();
    const int top = m_pWnd->GetPaneTop(pane);
    return RECT{left, top, left + m_pWnd->m_nWidth - m_pWnd->m_nAxisWidth - 1, top + m_pWnd->GetPlotHeight(pane)};
}

// This is the index after the last filled bar, not the number of filled ones: with the first at 10
// and 200 filled, it is 210. It is limited to the size of the array so that it can serve as an end
// index.
int CKLineDrawChart::LoadedCount() const {
    if (!m_pWnd || !m_pWnd->m_bData) return 0;
    return std::min<int>(static_cast<int>(m_pWnd->m_Series.bars.size()), m_pWnd->m_Series.firstFilledIndex + m_pWnd->m_Series.filledCount);
}

int CKLineDrawChart::FirstVisible() const { return m_pWnd ? m_pWnd->FirstVisible() : 0; }

// Gives 0 without bars, which is what the manager tests before it converts between pixels and
// times.
int CKLineDrawChart::VisibleCount() const { return m_pWnd && m_pWnd->HasBars() ? m_pWnd->VisibleCount() : 0; }

std::int32_t CKLineDrawChart::TimeKey(int index) const {
    if (!m_pWnd || index < 0 || index >= static_cast<int>(m_pWnd->m_Series.bars.size())) return 0;
    return m_pWnd->Bar(index).time;
}

int CKLineDrawChart::IndexOfTime(std::int32_t time) const {
    if (!m_pWnd || !m_pWnd->m_bData) return -1;
    const int from = m_pWnd->m_Series.firstFilledIndex, to = LoadedCount();
    const auto& bars = m_pWnd->m_Series.bars;
    if (from < 0 || from >= to) return -1;
    // A binary search over the filled bars, which therefore have to be in ascending time order.
    // Only an exact time counts; one between two bars gives -1.
    auto it = std::lower_bound(bars.begin() + from, bars.begin() + to, time,
                               [](const KLineBar& b, std::int32_t t) { return b.time < t; });
    if (it == bars.begin() + to || it->time != time) return -1;
    return static_cast<int>(it - bars.begin());
}

double CKLineDrawChart::IndexToX(int index) const { return m_pWnd ? m_pWnd->IndexToX(index) : 0; }

double CKLineDrawChart::DataStep() const { return m_pWnd ? m_pWnd->m_nBarWidth + m_pWnd->m_nBarGap : 1; }

int CKLineDrawChart::SnapXToBar(int x) const {
    if (!m_pWnd) return x;
    const int slot = std::max(1, m_pWnd->m_nBarWidth + m_pWnd->m_nBarGap);
    const int left = m_pWnd->GetChartLeft();
    // Gives the middle of the bar in whose slot x lies. With the left edge at 50, width 6 and gap
    // 2, x = 70 falls in slot 2 and becomes 50 + 16 + 3 = 69.
    return left + slot * ((x - left) / slot) + m_pWnd->m_nBarWidth / 2;
}

int CKLineDrawChart::DataEndX() const {
    if (!m_pWnd) return 0;
    // Lies inside the slot of the last visible bar, so SnapXToBar takes it to that bar's middle.
    // With the left edge at 50, width 6, gap 2 and 100 bars it is 844, in the slot that begins at
    // 842.
    return m_pWnd->GetChartLeft() + (m_pWnd->m_nBarWidth + m_pWnd->m_nBarGap) * VisibleCount() - m_pWnd->m_nBarWidth;
}

float CKLineDrawChart::YToPrice(int y, int pane) const { return m_pWnd ? m_pWnd->YToPrice(y, pane) : 0; }

double CKLineDrawChart::PriceToY(float price, int pane) const {
    if (!m_pWnd) return 0;
    // The price is first converted to the unit of the pane's axis, and only that value to a pixel
    // row.
    return m_pWnd->AxisToY(static_cast<float>(m_pWnd->PriceToAxis(price, pane, -1)), pane);
}

// Appends one point for each bar from x1 up to but not including the bar at x2, with the high for
// kind 2, the low for kind 3 and the close otherwise. Heights are those of pane 0.
void CKLineDrawChart::GetPricePoints(int x1, int x2, int kind, std::vector<POINT>& out) const {
    if (!m_pWnd || !m_pWnd->HasBars()) return;
    const int f = m_pWnd->FirstVisible(), n = m_pWnd->VisibleCount();
    const int slot = std::max(1, m_pWnd->m_nBarWidth + m_pWnd->m_nBarGap);
    const int left = m_pWnd->GetChartLeft();
    if (x1 < left || x2 < left) return;
    const int i1 = f + (x1 - left) / slot, i2 = f + (x2 - left) / slot;
    // The second index is an exclusive end and may lie one past the last visible bar, while the
    // first has to be a visible one. Outside these limits nothing is added.
    if (i1 >= f + n || i2 > f + n) return;
    for (int i = i1; i < i2; ++i) {
        const KLineBar& b = m_pWnd->Bar(i);
        const float v = kind == 2 ? b.high : kind == 3 ? b.low : b.close;
        out.push_back(POINT{m_pWnd->IndexToX(i) + m_pWnd->m_nBarWidth / 2, ToIntWithTolerance(PriceToY(v, 0))});
    }
}

COLORREF CKLineDrawChart::Background() const { return CColorManager::GetInstance()->GetColor(48); }

// The step, in the unit of the bar times, with which FixAnchorTime looks for the next bar. Period
// codes not listed give 0, which switches that search off.
std::int64_t CKLineDrawChart::AttributeTimeStep() const {
    const int p = PeriodCode();
    if ((p >= 1 && p <= 4) || p == 16 || p == 35 || p == 36) return 60;
    if ((p >= 5 && p <= 7) || p == 15) return 86400;
    if (p == 17 || p == 37 || p == 38) return 3600;
    return 0;
}

// Without a window this is 0, and GetFilePath then gives no path, so nothing is read or written.
int CKLineDrawChart::ProductId() const { return m_pWnd ? m_pWnd->m_nId : 0; }

int CKLineDrawChart::PeriodCode() const { return m_pWnd ? m_pWnd->m_nPeriod : 0; }
