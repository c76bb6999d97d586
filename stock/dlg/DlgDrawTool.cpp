/*
 * A floating palette of drawing tools in three groups, which reports each choice to a chart view
 * by posted messages. A tool has a fixed index for its name, picture slot and command, and a group
 * and position for its place on screen; ToolIndex and ButtonRect connect the two. Mouse clicks
 * update the selected group and position, post the command and repaint. CreatePalette must run
 * first, since it sets the view that Post needs. Closing only hides the window, so it can be shown
 * again.
 */
#include "dlg/DlgDrawTool.h"

#include "controls/TextFitter.h"
#include "core/Config.h"
#include "lang/TextRes.h"
#include "platform/Brush.h"
#include "platform/CommonDialogs.h"
#include "platform/Dc.h"
#include "platform/Font.h"
#include "platform/MessageQueue.h"
#include "platform/PaintDc.h"
#include "platform/Pen.h"
#include "platform/Bitmap.h"

// Shared by all palettes and not cleared by ResetToolButton or OnClose; only whether it is odd or
// even matters.
int CDlgDrawTool::s_nCalendarClicks = 0;

namespace {

// Tool index by group and position.
constexpr int kGroup0[10] = {0, 1, 2, 3, 4, 5, 17, 18, 27, 28};
constexpr int kGroup1[12] = {6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 20};
constexpr int kGroup2[7] = {21, 22, 23, 19, 24, 25, 26};
// The three tables together hold each index from 0 to 28 exactly once, so no two buttons share a
// name or picture slot. A size here must match the length of its table.
constexpr int kGroupSize[3] = {10, 12, 7};
// Pictures are numbered by position, not by tool index: the groups use 31-40, 50-61 and 70-76.
constexpr int kFirstPicture[3] = {31, 50, 70};
constexpr UINT kNames[CDlgDrawTool::kTools] = {19612, 19616, 19620, 19624, 19628, 19680, 20416, 20420, 20424, 20428,
                                               19640, 19636, 19648, 19644, 20432, 19664, 19660, 19652, 19656, 19676,
                                               20436, 19672, 20440, 20444, 19668, 20448, 20452, 19684, 19688};

}  // namespace

CDlgDrawTool::CDlgDrawTool() { m_defaultSize = CSize(kWidth, kHeight); }
CDlgDrawTool::~CDlgDrawTool() = default;

// A bad group or position gives 0, which is also a real tool, so callers must make sure of a valid
// pair first.
int CDlgDrawTool::ToolIndex(int group, int position) {
    if (group < 0 || group > 2 || position < 0 || position >= kGroupSize[group]) return 0;
    return group == 0 ? kGroup0[position] : group == 1 ? kGroup1[position] : kGroup2[position];
}

// Searches the tables backwards from index to place: tool 19 sits in group 2 at position 3, so its
// picture is 73. An unknown index gives 0.
int CDlgDrawTool::ToolPicture(int index) {
    for (int g = 0; g < 3; ++g)
        for (int p = 0; p < kGroupSize[g]; ++p)
            if (ToolIndex(g, p) == index) return kFirstPicture[g] + p;
    return 0;
}

UINT CDlgDrawTool::ToolNameId(int index) { return index >= 0 && index < kTools ? kNames[index] : 0; }

// Buttons are 20 pixels square, 25 apart, in two rows per group. Group 1, position 7 is the second
// button of the lower row: x = 135 + 25 = 160, y = 50. Group 2 has four buttons above and three
// below.
RECT CDlgDrawTool::ButtonRect(int group, int position) {
    int x = 0, y = 25;
    if (group == 0) {
        x = 5 + 25 * (position % 5);
        y = position < 5 ? 25 : 50;
    } else if (group == 1) {
        x = 135 + 25 * (position % 6);
        y = position < 6 ? 25 : 50;
    } else {
        x = 290 + 25 * (position < 4 ? position : position - 4);
        y = position < 4 ? 25 : 50;
    }
    return RECT{x, y, x + 20, y + 20};
}

// On a miss the outputs are left untouched; OnLButtonDown relies on this.
bool CDlgDrawTool::ButtonAt(POINT pt, int* group, int* position) {
    for (int g = 0; g < 3; ++g)
        for (int p = 0; p < kGroupSize[g]; ++p) {
            const RECT r = ButtonRect(g, p);
            if (PtInRect(&r, pt)) {
                *group = g;
                *position = p;
                return true;
            }
        }
    return false;
}

// The view is both the parent of the palette and the target of its messages.
BOOL CDlgDrawTool::CreatePalette(CWnd* view) {
    m_pView = view;
    return Create(0, view);
}

BOOL CDlgDrawTool::OnInitDialog() {
    CDialog::OnInitDialog();
    // With the caption gone, OnNcHitTest provides the strip by which the palette is dragged.
    ModifyStyle(WS_CAPTION | WS_SYSMENU | WS_BORDER | WS_DLGFRAME, 0);
    SetWindowPos(nullptr, 0, 0, kWidth, kHeight, SWP_NOMOVE | SWP_NOZORDER);
    if (m_tips.Create(this)) {
        for (int g = 0; g < 3; ++g)
            for (int p = 0; p < kGroupSize[g]; ++p) {
                const int index = ToolIndex(g, p);
                const RECT r = ButtonRect(g, p);
                // The tip id is the tool index plus one; UpdateLanguage uses the same sum to find
                // the tip again.
                m_tips.AddTool(this, LANG_TEXT(kNames[index]).GetString(), &r, static_cast<UINT_PTR>(index + 1));
            }
    }
    UpdateLanguage();
    ApplyTheme();
    return TRUE;
}

// Can be called before the window exists: the names are then stored, and the tips and the repaint
// are skipped.
void CDlgDrawTool::UpdateLanguage() {
    for (int i = 0; i < kTools; ++i) m_strToolNames[i] = LANG_TEXT(kNames[i]);
    if (m_tips.GetSafeHwnd())
        for (int i = 0; i < kTools; ++i) m_tips.UpdateTipText(m_strToolNames[i].GetString(), this, static_cast<UINT_PTR>(i + 1));
    if (GetSafeHwnd()) Invalidate();
}

void CDlgDrawTool::ApplyTheme() {
    const bool white = CConfig::GetInstance()->IsWhiteSkin();
    m_crBack = white ? 0xFFFFFF : 0x201B13;
    m_crFrame = white ? 0xCCC6BB : 0x554938;
    m_crText = white ? 0x000000 : 0xFFFFFF;
    m_crCloseBack = white ? 0xFFFFFF : 0x201B13;
    m_crColourBrush = white ? 0xCBC4B9 : 0x4C4C4C;
    const CString dir = CConfig::GetInstance()->GetImgDirOfSkin();
    for (int g = 0; g < 3; ++g)
        for (int p = 0; p < kGroupSize[g]; ++p) {
            // The slot goes by tool index but the file name by position: tool 17, at position 6 of
            // group 0, loads tool-37.png. Assigning a new object frees the picture of the former
            // skin.
            auto& img = m_images[static_cast<std::size_t>(ToolIndex(g, p))];
            img = std::make_unique<CImageObj>();
            CString path;
            path.Format(u"%stool-%d.png", dir.GetString(), kFirstPicture[g] + p);
            img->SetImage(path.GetString(), 2, DIRECT_VERTICAL, u"png");
        }
    if (GetSafeHwnd()) Invalidate();
}

void CDlgDrawTool::ResetToolButton() {
    m_nSelIndex = m_nSelGroup = -1;
    m_nHoverIndex = -1;
    if (GetSafeHwnd()) Invalidate();
}

// Posting lets the mouse handler finish before the view reacts. Without a view window the message
// is dropped.
void CDlgDrawTool::Post(UINT msg, WPARAM w, LPARAM l) {
    if (m_pView && m_pView->GetSafeHwnd()) m_pView->PostMessage(msg, w, l);
}

// Draws everything into a memory bitmap and copies it to the screen in one step, so that no
// half-drawn palette shows.
void CDlgDrawTool::OnPaint() {
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    CDC mem;
    mem.CreateCompatibleDC(&paint);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&paint, rc.Width(), rc.Height());
    CBitmap* ob = mem.SelectObject(&bmp);
    mem.FillSolidRect(&rc, m_crBack);
    CBrush frame;
    frame.CreateSolidBrush(m_crFrame);
    mem.FrameRect(&rc, &frame);
    CFont font;
    font.CreateFont(-22, 0, 0, 0, 700, 0, 0, 0, 136, 0, 0, 0, 0, u"微软雅黑");
    CFont small;
    small.CreateFont(-18, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 0, 0, u"微软雅黑");
    CFont* of = mem.SelectObject(&small);
    mem.SetBkMode(TRANSPARENT);
    mem.SetTextColor(m_crText);
    const UINT labels[3] = {13840, 13844, 13848};
    const RECT labelRects[3] = {{5, 0, 75, 20}, {135, 0, 185, 20}, {290, 0, 340, 20}};
    for (int i = 0; i < 3; ++i) {
        RECT r = labelRects[i];
        // A group's name takes a smaller size where its language needs more room than the box.
        const CString label = LANG_TEXT(labels[i]);
        LOGFONTW lf{};
        small.GetLogFont(&lf);
        const int size = CTextFitter::FittingSize(mem, label, r.right - r.left, lf, 18);
        CFont fitted;
        // A negative height asks for the character height rather than the cell height. If no size
        // fits, the smallest one is used and the ellipsis cuts the text.
        lf.lfHeight = -(size > 0 ? size : CTextFitter::kSmallestSize);
        fitted.CreateFontIndirect(&lf);
        CFont* before = mem.SelectObject(&fitted);
        mem.DrawText(label, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        // The fitted font must leave the DC before it is destroyed at the end of this pass.
        mem.SelectObject(before);
    }
    {
        CPen pen(PS_SOLID, 1, m_crFrame);
        CPen* op = mem.SelectObject(&pen);
        for (int x : {130, 285}) {
            mem.MoveTo(x, 0);
            mem.LineTo(x, rc.bottom);
        }
        mem.SelectObject(op);
    }
    for (int g = 0; g < 3; ++g)
        for (int p = 0; p < kGroupSize[g]; ++p) {
            const auto& img = m_images[static_cast<std::size_t>(ToolIndex(g, p))];
            const bool pressed = g == m_nSelGroup && p == m_nSelIndex;
            const CRect r(ButtonRect(g, p));
            // Frame 1 of a picture is the pressed look. If the picture did not load, a pressed
            // button still shows as a filled square.
            if (img && img->IsValid())
                img->DrawPng(&mem, r, pressed ? 1 : 0);
            else if (pressed)
                mem.FillSolidRect(&r, m_crFrame);
        }
    // Close box and colour box.
    const CRect close(CloseRect());
    mem.FillSolidRect(&close, m_crCloseBack);
    {
        CPen pen(PS_SOLID, 1, m_crText);
        CPen* op = mem.SelectObject(&pen);
        mem.MoveTo(close.left + 2, close.top + 2);
        mem.LineTo(close.right - 2, close.bottom - 2);
        mem.MoveTo(close.right - 3, close.top + 2);
        mem.LineTo(close.left + 1, close.bottom - 2);
        mem.SelectObject(op);
    }
    CRect colour(ColourRect());
    CBrush cb;
    cb.CreateSolidBrush(m_crColourBrush);
    mem.FillRect(&colour, &cb);
    // The first fill stays visible as a three-pixel border around the current line colour.
    colour.DeflateRect(3, 3);
    mem.FillSolidRect(&colour, m_crLine);
    mem.SelectObject(of);
    paint.BitBlt(0, 0, rc.Width(), rc.Height(), &mem, 0, 0, SRCCOPY);
    // The bitmap has to stay selected until the copy above is done, and be released before it and
    // the DC are destroyed.
    mem.SelectObject(ob);
}

// The tip control learns of the mouse only through relayed messages, so one is built from the
// handler's point.
void CDlgDrawTool::RelayToTips(UINT message, CPoint point) {
    if (!m_tips.GetSafeHwnd()) return;
    MSG m{GetSafeHwnd(), message, 0, MAKELPARAM(point.x, point.y), 0, POINT{0, 0}};
    m_tips.RelayEvent(&m);
}

void CDlgDrawTool::OnMouseMove(UINT, CPoint point) {
    RelayToTips(WM_MOUSEMOVE, point);
    int g = 0, p = 0;
    if (!ButtonAt(point, &g, &p) || p == m_nHoverIndex) return;
    m_nHoverIndex = p;
    m_strTip = m_strToolNames[ToolIndex(g, p)];
}

void CDlgDrawTool::OnLButtonDown(UINT, CPoint point) {
    RelayToTips(WM_LBUTTONDOWN, point);
    const RECT close = CloseRect(), colour = ColourRect();
    if (PtInRect(&close, point)) {
        OnClose();
        return;
    }
    if (PtInRect(&colour, point)) {
        OnColour();
        return;
    }
    // Starting from the current selection means that a click beside the buttons leaves g and p as
    // they were; with nothing selected it ends here.
    int g = m_nSelGroup, p = m_nSelIndex;
    if (!ButtonAt(point, &g, &p) && g < 0) return;
    const int index = ToolIndex(g, p);
    // Pressing the selected tool again does nothing, except for tool 20, which works as a switch.
    if (g == m_nSelGroup && p == m_nSelIndex && index != 20) return;
    m_nSelGroup = g;
    m_nSelIndex = p;
    Post(WM_COMMAND, ToolCommand(index), 0);
    // The first click on tool 20 makes the count 1 and leaves it pressed; the second makes it 2
    // and releases it. The command is posted both times.
    if (index == 20 && ++s_nCalendarClicks % 2 == 0) m_nSelGroup = m_nSelIndex = -1;
    Invalidate();
}

void CDlgDrawTool::OnLButtonUp(UINT, CPoint) {
    // Tool 28 acts like a push button: its command went out on the press, and the release only
    // ends the pressed look.
    if (m_nSelGroup >= 0 && ToolIndex(m_nSelGroup, m_nSelIndex) == 28) {
        m_nSelGroup = m_nSelIndex = -1;
        Invalidate();
    }
}

LRESULT CDlgDrawTool::OnNcHitTest(CPoint screenPoint) {
    CPoint pt = screenPoint;
    ScreenToClient(&pt);
    const RECT close = CloseRect(), colour = ColourRect();
    // The top 20 pixels act as a caption, minus the close and colour boxes, which would otherwise
    // get no client clicks.
    if (pt.y >= 0 && pt.y < 20 && !PtInRect(&close, pt) && !PtInRect(&colour, pt)) return HTCAPTION;
    return CDialog::OnNcHitTest(screenPoint);
}

// Clears the selection as well, so that the palette has no pressed tool when it is shown again.
void CDlgDrawTool::OnClose() {
    m_nHoverIndex = m_nSelIndex = m_nSelGroup = -1;
    Post(WM_COMMAND, 697, 0);
    ShowWindow(SW_HIDE);
}

void CDlgDrawTool::OnColour() {
    CColorDialog dlg(m_crLine, CC_FULLOPEN, this);
    // A cancelled colour dialog leaves the line colour alone and tells the view nothing.
    if (dlg.DoModal() != IDOK) return;
    m_crLine = dlg.GetColor();
    Invalidate();
    Post(WM_DRAWTOOL_COLOR, 0, static_cast<LPARAM>(m_crLine));
}
