/*
 * Shows tooltips written in a small HTML-like markup. The owner registers windows with AddTool and
 * passes its messages to RelayEvent, which finds the tool under the pointer and calls ShowTip or
 * HideTip. ShowTip sizes the window by running DrawHtml in measuring mode, and OnPaint runs it
 * again to draw. ParseTooltipHtml turns the markup into a flat list of items for both runs.
 * m_hShownTool and m_strShown hold what is on screen.
 */
#include "controls/PPToolTip.h"

#include <algorithm>

#include "platform/AppDir.h"
#include "platform/Bitmap.h"
#include "platform/Dc.h"
#include "platform/Font.h"
#include "platform/PaintDc.h"

namespace {

// Leaves out untouched on failure, so callers put their default there first. "#FF8000" is read as
// red 255, green 128, blue 0; RGB then stores red in the lowest byte.
bool ParseColour(const CString& value, COLORREF& out) {
    CString v = value;
    v.Trim();
    v.Trim(u'"');
    if (v.Left(1) == u"#") v = v.Mid(1);
    if (v.GetLength() != 6) return false;
    unsigned rgb = 0;
    for (int i = 0; i < 6; ++i) {
        const char16_t c = v[i];
        unsigned d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = 10 + c - 'a';
        else if (c >= 'A' && c <= 'F') d = 10 + c - 'A';
        else return false;
        rgb = rgb << 4 | d;
    }
    out = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    return true;
}

// The value of attribute `name` inside a tag's text ("font color=#123456").
CString Attribute(const CString& tag, const char16_t* name) {
    // The name is looked up in a lower-case copy, but the value is cut from the original, so a
    // file name keeps its case. The name passed in must be lower case.
    CString lower = tag;
    lower.MakeLower();
    const CString key = CString(name) + u"=";
    int at = lower.Find(key);
    if (at < 0) return CString();
    at += key.GetLength();
    int end = at;
    if (end < tag.GetLength() && tag[end] == u'"') {
        // Without a closing quote, the rest of the tag is the value.
        const int close = tag.Find(u'"', end + 1);
        return close < 0 ? tag.Mid(end + 1) : tag.Mid(end + 1, close - end - 1);
    }
    while (end < tag.GetLength() && tag[end] != u' ' && tag[end] != u'>') ++end;
    return tag.Mid(at, end - at);
}

int IntAttribute(const CString& tag, const char16_t* name, int fallback) {
    const CString v = Attribute(tag, name);
    if (v.IsEmpty()) return fallback;
    int n = 0;
    bool any = false;
    for (int i = 0; i < v.GetLength() && v[i] >= '0' && v[i] <= '9'; ++i) {
        n = n * 10 + (v[i] - '0');
        any = true;
        // Stopping here keeps a long run of digits from overflowing n. Text after the digits is
        // ignored, so "120px" gives 120.
        if (n > 100000) break;
    }
    return any ? n : fallback;
}

}  // namespace

std::vector<HtmlItem> ParseTooltipHtml(const CString& html) {
    std::vector<HtmlItem> out;
    // The innermost open font colour is at the back. The black at the bottom is never popped, so
    // back() is valid even with surplus closing tags.
    std::vector<COLORREF> colours{RGB(0, 0, 0)};
    int bold = 0;
    int fontSize = 0;
    CString text;
    // Turns the collected text into an item with the style in force now, so it must run before a
    // tag changes the style.
    const auto flush = [&] {
        if (text.IsEmpty()) return;
        HtmlItem t;
        t.kind = HtmlItem::Text;
        t.text = text;
        t.bold = bold > 0;
        t.colour = colours.back();
        t.fontSize = fontSize;
        out.push_back(t);
        text.Empty();
    };
    for (int i = 0; i < html.GetLength(); ++i) {
        const char16_t c = html[i];
        // Dropping the carriage return makes a CR LF pair one line break.
        if (c == u'\r') continue;
        if (c == u'\n') {
            flush();
            out.push_back(HtmlItem{HtmlItem::LineBreak});
            continue;
        }
        if (c != u'<') {
            text.AppendChar(c);
            continue;
        }
        const int close = html.Find(u'>', i);
        if (close < 0) {  // an unfinished tag is shown as text
            text += html.Mid(i);
            break;
        }
        flush();
        const CString tag = html.Mid(i + 1, close - i - 1);
        // Jumps to the '>', and the loop's own increment then steps past it.
        i = close;
        CString name = tag;
        const int space = name.Find(u' ');
        if (space >= 0) name = name.Left(space);
        name.MakeLower();
        if (name == u"b") ++bold;
        else if (name == u"/b") bold = std::max(0, bold - 1);
        else if (name == u"font") {
            // A missing or bad colour pushes the current one again, so the closing tag still has
            // its own entry to pop.
            COLORREF c2 = colours.back();
            ParseColour(Attribute(tag, u"color"), c2);
            colours.push_back(c2);
        } else if (name == u"/font") {
            if (colours.size() > 1) colours.pop_back();
        } else if (name == u"br") {
            out.push_back(HtmlItem{HtmlItem::LineBreak});
        } else if (name == u"hr") {
            HtmlItem r{HtmlItem::Rule};
            r.colour = RGB(0xC0, 0xC0, 0xC0);
            ParseColour(Attribute(tag, u"color"), r.colour);
            out.push_back(r);
        } else if (name == u"tr") {
            out.push_back(HtmlItem{HtmlItem::RowStart});
        } else if (name == u"/tr") {
            out.push_back(HtmlItem{HtmlItem::RowEnd});
        } else if (name == u"td") {
            HtmlItem cell{HtmlItem::Cell};
            cell.width = IntAttribute(tag, u"width", 0);
            CString lower = tag;
            lower.MakeLower();
            cell.centre = lower.Find(u"center") >= 0;
            const int size = lower.Find(u"font-size:");
            // Skips the 10 characters of "font-size:" and reads the digits: "font-size:18px" gives
            // 18. The size holds for the texts that follow, until the closing td sets it back to
            // 0.
            if (size >= 0) {
                int n = 0;
                for (int k = size + 10; k < lower.GetLength() && lower[k] >= '0' && lower[k] <= '9'; ++k) n = n * 10 + (lower[k] - '0');
                fontSize = std::min(n, 72);
            }
            out.push_back(cell);
        } else if (name == u"/td") {
            fontSize = 0;
        } else if (name == u"bmp") {
            HtmlItem p{HtmlItem::Picture};
            p.file = Attribute(tag, u"file");
            out.push_back(p);
        } else if (name == u"ilst") {
            HtmlItem p{HtmlItem::ListImage};
            p.resId = static_cast<UINT>(IntAttribute(tag, u"idres", 0));
            p.width = std::min(IntAttribute(tag, u"cx", 16), 256);
            p.height = std::min(IntAttribute(tag, u"cy", 16), 256);
            out.push_back(p);
        } else if (name == u"indent") {
            out.push_back(HtmlItem{HtmlItem::Indent});
        }
        // Other tags (table, /table, /indent ...) only group what they hold.
    }
    // Text after the last tag is still waiting and would be lost without this.
    flush();
    return out;
}

CPPToolTip::CPPToolTip() = default;

CPPToolTip::~CPPToolTip() {
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CPPToolTip::Create(CWnd* parent) {
    // Created without WS_VISIBLE, so the window stays hidden until ShowTip.
    if (!CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, u"KvzPPToolTip", u"", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0))
        return FALSE;
    m_hNotify = parent ? parent->GetSafeHwnd() : nullptr;
    return TRUE;
}

void CPPToolTip::AddTool(CWnd* wnd, const PPTOOLTIP_INFO& info) {
    if (!wnd || !wnd->GetSafeHwnd()) return;
    // There is one entry per window handle; adding the same window again replaces its tip.
    m_tools[wnd->GetSafeHwnd()] = info;
}

const PPTOOLTIP_INFO* CPPToolTip::FindTool(HWND wnd) const {
    auto it = m_tools.find(wnd);
    return it == m_tools.end() ? nullptr : &it->second;
}

void CPPToolTip::RelayEvent(MSG* msg) {
    if (!msg || !GetSafeHwnd()) return;
    switch (msg->message) {
    case WM_MOUSEMOVE: {
        POINT p{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
        HWND tool = msg->hwnd;
        // The child lookup wants the point in client coordinates, so it comes before the
        // conversion to screen coordinates.
        if (!FindTool(tool)) {
            // A disabled control lets the pointer through to its parent; its tip is still its own.
            const HWND child = ::ChildWindowFromPoint(msg->hwnd, p);
            if (child && child != msg->hwnd && ::IsWindowVisible(child) && FindTool(child)) tool = child;
        }
        ::ClientToScreen(msg->hwnd, &p);
        if (FindTool(tool)) {
            // The tip is placed once, on entering a tool, and does not follow the pointer inside
            // it. After a click or key has hidden it, the next move over the tool shows it again.
            if (m_hShownTool != tool) ShowTip(tool, p);
        } else if (m_hShownTool) {
            HideTip();
        }
        break;
    }
    case WM_MOUSELEAVE: {
        // A window is left also when the pointer goes on to a child of its own: the tip of that
        // child stays until the child itself is left.
        if (m_hShownTool && !::IsChild(msg->hwnd, m_hShownTool)) HideTip();
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_KEYDOWN:
        if (m_hShownTool) HideTip();
        break;
    default: break;
    }
}

void CPPToolTip::ShowTip(HWND tool, POINT screen) {
    const PPTOOLTIP_INFO* info = FindTool(tool);
    if (!info || !GetSafeHwnd()) return;
    m_hShownTool = tool;
    m_strShown = info->sTooltip;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    const CSize size = DrawHtml(&dc, m_strShown, m_nMaxWidth, true);
    // Margin and border count on both sides: text 100 wide with a margin of 4 and a border of 1
    // needs 110.
    const int w = size.cx + 2 * m_sizeMargins.cx + 2 * m_sizeBorder.cx;
    const int h = size.cy + 2 * m_sizeMargins.cy + 2 * m_sizeBorder.cy;
    // The offset puts the tip below and to the right of the pointer, and the no-activate flags
    // leave the focus where it is.
    SetWindowPos(nullptr, screen.x + 16, screen.y + 16, w, h, SWP_NOACTIVATE | SWP_NOZORDER);
    ShowWindow(SW_SHOWNOACTIVATE);
    Invalidate(FALSE);
}

void CPPToolTip::HideTip() {
    m_hShownTool = nullptr;
    if (GetSafeHwnd()) ShowWindow(SW_HIDE);
}

// Lays out the items from the top left and returns the size used. Measuring and drawing share the
// same steps, so x, y and lineHeight must advance alike in both modes, or the window will not fit
// its content. Nothing is wrapped at maxWidth: it sets the length of rules and caps the returned
// width.
CSize CPPToolTip::DrawHtml(CDC* dc, const CString& html, int maxWidth, bool measureOnly) {
    const std::vector<HtmlItem> items = ParseTooltipHtml(html);
    CFont normal, boldFont;
    normal.CreateFont(-12, 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 2, 0, u"Microsoft Sans Serif");
    boldFont.CreateFont(-12, 0, 0, 0, 700, 0, 0, 0, 1, 0, 0, 2, 0, u"Microsoft Sans Serif");
    CFont* old = dc->SelectObject(&normal);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    int x = 0, y = 0, lineHeight = 14, widest = 0;
    bool inRow = false;
    int rowTop = 0, rowBottom = 0, cellLeft = 0, cellWidth = 0;
    bool cellCentre = false;
    // Inside a table row a new line starts at the cell's left edge, not at 0. An empty line is 14
    // pixels high.
    const auto newLine = [&] {
        widest = std::max(widest, x);
        x = inRow ? cellLeft : 0;
        y += lineHeight;
        lineHeight = 14;
    };
    for (const HtmlItem& it : items) {
        switch (it.kind) {
        case HtmlItem::Text: {
            CFont sized;
            if (it.fontSize > 0) sized.CreateFont(-it.fontSize, 0, 0, 0, it.bold ? 700 : 400, 0, 0, 0, 1, 0, 0, 2, 0, u"Microsoft Sans Serif");
            dc->SelectObject(it.fontSize > 0 ? &sized : (it.bold ? &boldFont : &normal));
            const CSize s = dc->GetTextExtent(it.text);
            int left = x;
            // In a cell starting at 50 and 100 wide, a 40-pixel text begins at 50 + 30 = 80. Text
            // wider than its cell starts at x as usual.
            if (inRow && cellCentre && cellWidth > s.cx) left = cellLeft + (cellWidth - s.cx) / 2;
            if (!measureOnly) {
                dc->SetTextColor(it.colour);
                dc->TextOut(left, y, it.text);
            }
            x = left + s.cx;
            lineHeight = std::max(lineHeight, static_cast<int>(s.cy));
            // The sized font is destroyed at the end of this case, so it must not stay selected in
            // the DC.
            dc->SelectObject(&normal);
            break;
        }
        case HtmlItem::LineBreak: newLine(); break;
        case HtmlItem::Indent: x += 12; break;
        case HtmlItem::Rule:
            // A rule starts on a line of its own and takes 7 pixels, with the stroke on the
            // fourth.
            if (x > 0) newLine();
            if (!measureOnly) {
                CPen pen(PS_SOLID, 1, it.colour);
                CPen* op = dc->SelectObject(&pen);
                dc->MoveTo(0, y + 3);
                dc->LineTo(maxWidth, y + 3);
                if (op) dc->SelectObject(op);
            }
            y += 7;
            break;
        case HtmlItem::RowStart:
            if (x > 0) newLine();
            inRow = true;
            rowTop = y;
            rowBottom = y;
            cellLeft = 0;
            cellWidth = 0;
            break;
        case HtmlItem::Cell:
            // Closes the cell before: rowBottom keeps the lowest end so far, then y returns to the
            // top of the row. Cells 60 and 40 wide start at x 0 and 60.
            rowBottom = std::max(rowBottom, y + lineHeight);
            cellLeft += cellWidth;
            cellWidth = it.width;
            cellCentre = it.centre;
            x = cellLeft;
            y = rowTop;
            lineHeight = 14;
            break;
        case HtmlItem::RowEnd:
            rowBottom = std::max(rowBottom, y + lineHeight);
            // The declared cell width counts even if its text is shorter, so columns keep their
            // room.
            widest = std::max(widest, std::max(x, cellLeft + cellWidth));
            inRow = false;
            x = 0;
            y = rowBottom;
            // y is already below the tallest cell; a height of 0 keeps the row from being followed
            // by an extra blank line.
            lineHeight = 0;
            break;
        case HtmlItem::Picture: {
            // Only files beside the program, by their plain name.
            CString name = it.file;
            if (name.Find(u'/') >= 0 || name.Find(u'\\') >= 0 || name.Find(u"..") >= 0) break;
            CBitmap bmp;
            const CString path = GetAppDir() + name;
            // A picture that cannot be loaded takes no room, in measuring as in drawing.
            if (!bmp.LoadFromFile(path.GetString())) break;
            BITMAP bm{};
            bmp.GetBitmap(&bm);
            if (!measureOnly) {
                CDC mem;
                mem.CreateCompatibleDC(dc);
                CBitmap* ob = mem.SelectObject(&bmp);
                dc->BitBlt(x, y, bm.bmWidth, bm.bmHeight, &mem, 0, 0, SRCCOPY);
                if (ob) mem.SelectObject(ob);
            }
            x += bm.bmWidth;
            lineHeight = std::max(lineHeight, static_cast<int>(bm.bmHeight));
            break;
        }
        case HtmlItem::ListImage: {
            CBitmap bmp;
            if (it.resId && bmp.LoadBitmap(it.resId) && !measureOnly) {
                CDC mem;
                mem.CreateCompatibleDC(dc);
                CBitmap* ob = mem.SelectObject(&bmp);
                dc->TransparentBlt(x, y, it.width, it.height, &mem, 0, 0, it.width, it.height, RGB(255, 0, 255));
                if (ob) mem.SelectObject(ob);
            }
            // The room from the tag's cx and cy is taken even if the bitmap is not found, unlike
            // the file pictures above.
            x += it.width;
            lineHeight = std::max(lineHeight, it.height);
            break;
        }
        }
    }
    widest = std::max(widest, x);
    // The last line has no break after it, so its height is added here.
    y += lineHeight;
    dc->SetBkMode(oldMode);
    if (old) dc->SelectObject(old);
    return CSize(std::min(widest, maxWidth), y);
}

void CPPToolTip::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    const PPTOOLTIP_INFO* info = FindTool(m_hShownTool);
    // With no tool registered for the handle, the default colour is used.
    dc.FillSolidRect(&rc, info ? info->crMid : m_crDefault[1]);
    CBrush border(m_crBorder);
    dc.FrameRect(&rc, &border);
    // Moves the origin inside border and margin, by the same amounts ShowTip added on each side,
    // so DrawHtml can start at (0, 0).
    dc.SetViewportOrg(m_sizeBorder.cx + m_sizeMargins.cx, m_sizeBorder.cy + m_sizeMargins.cy);
    DrawHtml(&dc, m_strShown, m_nMaxWidth, false);
    dc.SetViewportOrg(0, 0);
}
