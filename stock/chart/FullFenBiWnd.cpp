/*
 * Shows a product's ticks as pages of rows set in side-by-side blocks, with paging buttons and a
 * volume filter on top. Paging, filtering, timer and data events set the anchor and the limits,
 * then LoadPage fills m_ticks, and CellOf, CellRect and DrawPage turn those records into cells.
 * The rows are kept in an off-screen picture, the ring, which is turned rather than redrawn when
 * ticks move the list by a few rows. Repaint marks the ring stale, and RepaintMoved changes just
 * the cells that differ. Create has to run first, and a page loads once SetActive has opened the
 * list and SetProduct has named a product.
 */
#include "chart/FullFenBiWnd.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "chart/ChartHelpers.h"
#include "controls/ImageHelpers.h"
#include "controls/VirtualScreen.h"
#include "core/Config.h"
#include "core/TraceLog.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/MarketClock.h"
#include "data/MarketData.h"
#include "data/PriceHelpers.h"
#include "lang/TextRes.h"

using namespace chartpaint;

// Starts from the default widths in FenBiColumns, and keeps them when the pane is narrower than
// one block with its 12-pixel margin. Without volume that column is 0 wide and stays 0, as its
// share is a multiple of its own width.
FenBiColumns ComputeFenBiColumns(int width, bool volume, int timeHeading) {
    FenBiColumns c;
    // A time heading wider than its column (the zone after "Time", in Vietnamese) widens it, and
    // the columns after it move along.
    c.timeW = std::max(c.timeW, timeHeading);
    c.priceX = c.timeX + c.timeW;
    c.volumeX = c.priceX + c.priceW;
    c.volumeW = volume ? 100 : 0;
    c.blockW = c.volumeX + c.volumeW;
    const int unit = c.blockW + 12;
    // The remainder is shared by all blocks that fit: with a unit of 300 and a width of 960, three
    // blocks leave 60 pixels, so each block gets 20.
    if (width >= unit) {
        // The page's spare width goes to the columns in proportion to their widths.
        const int s = (width % unit) / (width / unit);
        // Each share is rounded down, and the later divisors already hold the columns widened
        // before them, so the three shares together cannot exceed s and the block does not outgrow
        // its part of the page.
        c.timeW += c.timeW * s / (c.volumeW + c.priceW + c.timeW);
        c.priceW += c.priceW * s / (c.volumeW + c.timeW + c.priceW);
        c.priceX = c.timeW + 6;
        c.volumeW += c.volumeW * s / (c.priceW + c.volumeW + c.timeW);
        c.volumeX = c.priceW + c.priceX;
        c.blockW = c.volumeX + c.volumeW;
    }
    return c;
}

namespace {

// A limit as typed: digits, where every "K" stands for 000 and every "M" for 000000 ("5K" is
// 5000, "2M" two million); empty reads 0. False for any other character (a point among them) or a
// value no volume reaches.
bool ReadLimit(const CString& text, std::int64_t* out) {
    // Letters multiply what has been read so far, so "1K5" reads 1, 1000, then 10005, and a lone
    // "K" stays 0.
    std::int64_t v = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char16_t ch = text[i];
        if (ch >= u'0' && ch <= u'9') {
            v = v * 10 + (ch - u'0');
        } else if (ch == u'K') {
            v *= 1000;
        } else if (ch == u'M') {
            v *= 1000000;
        } else {
            return false;
        }
        // Checked after every character: v is at most INT_MAX before the next step, and even that
        // times a million fits in 64 bits. "2500M" passes 2500 and is refused at the "M".
        if (v > INT_MAX) return false;
    }
    *out = v;
    return true;
}

}  // namespace

// A limit of 0 means that side is open, so the order of the two is compared just when both are
// set: "5K" with an empty highest gives 5000 and 0. On false, from and to are left as they were.
bool ParseVolumeFilter(const CString& lowest, const CString& highest, float* from, float* to) {
    std::int64_t lo = 0, hi = 0;
    if (!ReadLimit(lowest, &lo) || !ReadLimit(highest, &hi)) return false;
    if (lo != 0 && hi != 0 && hi < lo) return false;
    // An empty highest limit is accepted as open, but a typed one that comes to 0 is refused.
    if (!highest.IsEmpty() && hi == 0) return false;
    *from = static_cast<float>(lo);
    *to = static_cast<float>(hi);
    return true;
}

CFullFenBiWnd::CFullFenBiWnd() {
    m_ticks.Reserve(fenbi::kRoom);
    // A count of -1 is the mark for "no page loaded"; the readers of the page test for a count of
    // 0 or less.
    m_ticks.shownCount = -1;
}

CFullFenBiWnd::~CFullFenBiWnd() {
    if (m_bData) fenbi::CancelRequest(m_nId, m_nReqId);
    for (CWnd* w : {static_cast<CWnd*>(&m_check), static_cast<CWnd*>(&m_editFrom), static_cast<CWnd*>(&m_editTo)})
        if (w->GetSafeHwnd()) w->DestroyWindow();
}

// The list starts closed and without a product. Each button's id is its index, which OnButtonClick
// relies on: 0 and 1 page, 2 applies the filter. The places given here are provisional;
// PlaceTopBar sets the real ones once all the controls exist.
void CFullFenBiWnd::Create(CVirtualScreen* screen, int cx, int cy) {
    m_pScreen = screen;
    m_nWidth = cx;
    m_nHeight = cy;
    m_bActive = m_bData = 0;
    m_nReqId = 0;
    m_nTitleWidth = 230;
    m_nTitleExtra = 0;
    const RECT places[3] = {{220, 0, 270, 40}, {272, 0, 302, 40}, {560, 0, 590, 40}};
    for (UINT i = 0; i < 3; ++i) {
        CVirtualButton& b = m_buttons[i];
        b.m_nID = i;
        b.m_pHandler = this;
        b.m_nFontIndex = 2;
        b.m_nColorIndex = 5;
        screen->AddWnd(&b, this, TRUE, places[i]);
    }
    // The apply button carries no label; its picture shows where it is.
    m_buttons[2].m_pImage = m_pictures.Apply();
    m_buttons[2].m_nFrames = 2;
    LabelButtons();
    const RECT check{340, 10, 355, 26}, from{390, 10, 450, 31}, to{470, 10, 530, 31};
    m_check.Create(u"", WS_CHILD | BS_AUTOCHECKBOX, check, screen, kCheckId);
    screen->AddChildCtrl(this, &m_check, kCheckId, TRUE, CString(), check);
    // Both limits start disabled, in step with the unticked box; OnFilterCheck enables them.
    m_editFrom.Create(WS_CHILD | WS_DISABLED | ES_AUTOHSCROLL, from, screen, kFromId);
    screen->AddChildCtrl(this, &m_editFrom, kFromId, TRUE, CString(), from);
    m_editTo.Create(WS_CHILD | WS_DISABLED | ES_AUTOHSCROLL, to, screen, kToId);
    screen->AddChildCtrl(this, &m_editTo, kToId, TRUE, CString(), to);
    PlaceTopBar();
    // This half-second timer carries out the reloads that m_bReloadOnTimer puts off.
    screen->SetWndTimer(this, 0, 500);
}

void CFullFenBiWnd::LabelButtons() {
    CTextRes* texts = CTextRes::GetInstance();
    m_buttons[0].m_strText = texts->LoadStringW(20800, 1);
    m_buttons[1].m_strText = texts->LoadStringW(20804, 1);
    m_buttons[2].m_strText.Empty();
}

// Marking the ring stale is what makes the next Draw render every row again; an invalidation alone
// could be answered by copying the old picture.
void CFullFenBiWnd::Repaint() {
    m_bRingStale = true;
    if (m_pScreen) m_pScreen->InvalidateWnd(0, this);
}

// An anchor of -1 stands for the newest tick, from which LoadPage reads backwards, so new ticks
// enter the page as they arrive.
void CFullFenBiWnd::FollowNewest() {
    m_nPrevId = -1;
    m_nAnchorId = -1;
    m_bExcludeAnchor = m_bForward = 0;
}

// A product the dictionary does not know gets an empty name, leaving just the text resource after
// the space.
CString CFullFenBiWnd::Title() const {
    SymbolInfo info;
    const CString name = CData::GetInstance()->GetDict().GetSymbolInfo(m_nId, &info) ? info.strName : CString();
    CString s;
    s.Format(u"%s %s", name.GetString(), CTextRes::GetInstance()->LoadStringW(20796, 1).GetString());
    return s;
}

// Everything shifts right by m_nTitleExtra, the part of the title beyond 230 pixels, so SetProduct
// must measure the title before calling this.
void CFullFenBiWnd::PlaceTopBar() {
    if (!m_pScreen) return;
    // English labels take the wide paging buttons; the filter controls then start past them.
    const int e = m_nTitleExtra;
    const bool wide = CTextRes::GetInstance()->GetLangType() == 2;
    const int d = wide ? 100 : 0;
    m_pScreen->MoveWnd(&m_buttons[0], wide ? RECT{e + 220, 0, e + 320, 40} : RECT{e + 220, 0, e + 270, 40});
    m_pScreen->MoveWnd(&m_buttons[1], wide ? RECT{e + 322, 0, e + 402, 40} : RECT{e + 272, 0, e + 302, 40});
    // The filter (box, two limits, apply) follows the paging buttons; on a page too narrow for
    // that (a small screen) it takes a second row under them, so it stays in view.
    int x = e + d + 340, y = 0;
    const int oldTop = m_nTopBar;
    m_nTopBar = kTopBar;
    // With no extra title width and the narrow buttons, x is 340 and the filter needs a pane of
    // 594 pixels; with the wide ones, 694. A width of 0 keeps the single row.
    if (m_nWidth > 0 && x + 250 + 4 > m_nWidth) {
        x = 10;
        y = kTopBar;
        m_nTopBar = 2 * kTopBar;
    }
    m_pScreen->MoveChildCtrl(this, &m_check, RECT{x, y + 10, x + 15, y + 26});
    m_pScreen->MoveChildCtrl(this, &m_editFrom, RECT{x + 50, y + 10, x + 110, y + 31});
    m_pScreen->MoveChildCtrl(this, &m_editTo, RECT{x + 130, y + 10, x + 190, y + 31});
    m_pScreen->MoveWnd(&m_buttons[2], RECT{x + 220, y, x + 250, y + 40});
    if (m_nTopBar != oldTop) m_bReloadOnTimer = 1;  // the rows per block change with the bar
}

void CFullFenBiWnd::SetActive(BOOL b) {
    m_bActive = b ? 1 : 0;
    // A closed list shows nothing: its page's picture (as large as the pane) goes with it.
    if (!m_bActive) DropRing();
    // Without a product there is nothing to load or cancel; the flag set above is enough for
    // SetProduct to load later.
    if (!m_bData) return;
    if (m_bActive) {
        LoadPage(0, true);
        Repaint();
    } else {
        // A closed list must not keep its request running. The id goes back to 0 so that the next
        // LoadPage does not name the cancelled request as its predecessor.
        fenbi::CancelRequest(m_nId, m_nReqId);
        m_nReqId = 0;
    }
}

// The id is set before the title is measured and the columns are laid out, since both look the
// product up. The limits and the anchor belong to the former product and are cleared before the
// load.
void CFullFenBiWnd::SetProduct(int nId) {
    m_bData = 1;
    m_nId = nId;
    m_nDigits = GetPriceDigits(nId);
    if (m_pScreen) {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        int width = 0;
        {
            FontScope font(&dc, 5);
            width = dc.GetTextExtent(Title()).cx;
        }
        m_nTitleWidth = std::max(230, width);
        m_nTitleExtra = m_nTitleWidth - 230;
        PlaceTopBar();
    }
    LayOutColumns();
    m_fVolumeFrom = m_fVolumeTo = 0;
    FollowNewest();
    LoadPage(0, true);
    Repaint();
}

// An id of -1 concerns whichever product is shown. The cells are recorded before the load
// overwrites m_ticks, so that RepaintMoved can compare old with new; when it declines, the whole
// list is repainted.
void CFullFenBiWnd::UpdateData(int nID, int bRequest) {
    if (!m_bData || (nID != -1 && nID != m_nId)) return;
    CellKeys(m_keysBefore);
    LoadPage(0, bRequest != 0);
    if (!RepaintMoved(m_keysBefore)) Repaint();
}

// The tick is compared byte by byte, so any difference in it counts as a change; a needless one
// costs a redrawn cell, not a wrong picture.
bool CFullFenBiWnd::CellKey::operator==(const CellKey& o) const {
    return shown == o.shown && hasPrev == o.hasPrev && newDay == o.newDay && prev == o.prev && std::memcmp(&tick, &o.tick, sizeof tick) == 0;
}

// Records what each cell's picture depends on: its tick, the previous price (colour and arrow) and
// whether a day line is drawn. Cells without a tick keep the default key. Anything new that
// DrawPage takes from the data must be added here, or RepaintMoved will leave old cells standing.
void CFullFenBiWnd::CellKeys(std::vector<CellKey>& keys) const {
    keys.assign(static_cast<std::size_t>(std::max(PageSize(), 0)), CellKey{});
    if (m_ticks.shownCount <= 0) return;
    for (int i = m_ticks.firstShownIndex; i < m_ticks.firstShownIndex + m_ticks.shownCount; ++i) {
        const int k = CellOf(i);
        if (k < 0 || k >= static_cast<int>(keys.size())) continue;
        CellKey& c = keys[static_cast<std::size_t>(k)];
        c.tick = m_ticks.records[static_cast<std::size_t>(i)];
        c.shown = 1;
        if (const TickRecord* prev = fenbi::PreviousTick(m_ticks, i, m_bHasPrev != 0)) {
            c.hasPrev = 1;
            c.prev = prev->price;
        }
        c.newDay = StartsTradingDay(i) ? 1 : 0;
    }
}

// Cells run down one block and then on to the next: with 20 rows, cell 45 is row 5 of the third
// block.
RECT CFullFenBiWnd::CellRect(int k) const {
    const int rows = RowsPerBlock(), x = (k / rows) * Pitch(), y = CellTop() + (k % rows) * kCell;
    return RECT{x, y, x + Pitch(), y + kCell};
}

// Tries to bring the screen and the ring up to date by scrolling. False is returned only before
// anything has been moved or drawn, so the caller can still repaint the whole list.
bool CFullFenBiWnd::RepaintMoved(const std::vector<CellKey>& before) {
    CellKeys(m_keysAfter);
    const std::vector<CellKey>& after = m_keysAfter;
    const int cells = static_cast<int>(after.size()), rows = RowsPerBlock();
    if (!m_pScreen || before.size() != after.size() || cells == 0 || !before[0].shown || !after[0].shown) return false;
    // The rows the ticks moved: where the new first cell's tick stood, or where the old first
    // cell's tick stands now.
    int shift = cells;
    for (int k = 0; k < cells && shift == cells; ++k) {
        if (before[static_cast<std::size_t>(k)].shown && before[static_cast<std::size_t>(k)].tick.index == after[0].tick.index)
            shift = -k;
        else if (after[static_cast<std::size_t>(k)].shown && after[static_cast<std::size_t>(k)].tick.index == before[0].tick.index)
            shift = k;
    }
    if (std::abs(shift) >= rows) return false;
    // A cell keeps what the moved picture brings to it when that is what it shows now.
    std::vector<int> changed;
    for (int k = 0; k < cells; ++k) {
        const int r = k % rows, from = k - shift;
        // The scroll moves pixels straight down or up, so a block's last row does not travel to
        // the top of the next block. With 20 rows and a shift of 1, cell 20 should show what cell
        // 19 showed, but it is in row 0 and has to be drawn.
        const bool brought = shift >= 0 ? r >= shift : r < rows + shift;
        if (!brought || from < 0 || from >= cells || !(before[static_cast<std::size_t>(from)] == after[static_cast<std::size_t>(k)]))
            changed.push_back(k);
    }
    // When more than half of the cells differ, one full repaint replaces the many small ones.
    if (static_cast<int>(changed.size()) > cells / 2) return false;
    // The ring turns with the cells and takes what came in; a stale one is drawn whole anyway.
    const bool ring = !m_bRingStale && RingFits();
    const RECT all = RingRect();
    RECT band{0, 0, 0, 0};
    if (shift != 0) {
        m_pScreen->ScrollWnd(this, RECT{1, CellTop() + 1, Blocks() * Pitch(), CellTop() + rows * kCell}, shift * kCell);
        if (ring) {
            const int d = shift * kCell;
            // Page row y lies at picture row (y + turn) % height, so moving the content down by d
            // lowers the turn by d. With a height of 400, a turn of 0 and d of 20 it becomes 380,
            // and page row 20 finds the old row 0. Adding the height keeps the result from going
            // negative, as % does in C++.
            m_nRingTurn = ((m_nRingTurn - d) % m_nRingH + m_nRingH) % m_nRingH;
            // The headings' line's row does not move on the page; in the ring it turned too.
            band = shift > 0 ? RECT{0, all.top, m_nWidth, all.top + 1 + d} : RECT{0, all.top, m_nWidth, all.top + 1};
            DrawIntoRing(band);
            if (shift < 0) DrawIntoRing(RECT{0, all.bottom + d, m_nWidth, all.bottom});
        }
    }
    for (int k : changed) {
        RECT r = CellRect(k);
        // The band that scrolled in starts a pixel below the cells (under the headings' line):
        // the top rows' cells take that pixel too, so the part drawn again stays one rectangle,
        // over which the cells' texts are copied from their kept pictures.
        if (shift > 0 && k % rows < shift) ++r.bottom;
        m_pScreen->InvalidateWnd(0, this, &r);
        RECT common;
        // A cell wholly inside the band was already drawn into the ring with it; the others are
        // drawn one by one. With no shift the band is empty and every changed cell is drawn here.
        if (ring && !(IntersectRect(&common, &r, &band) && EqualRect(&common, &r))) DrawIntoRing(r);
    }
    return true;
}

// The ring covers whole rows at full pane width; the headings above and any remainder below the
// last row are left to Draw.
RECT CFullFenBiWnd::RingRect() const { return RECT{0, CellTop(), m_nWidth, CellTop() + RowsPerBlock() * kCell}; }

// The last test matters for a very low pane, where RowsPerBlock still reports one row that may
// reach past the bottom.
bool CFullFenBiWnd::RingFits() const {
    const RECT r = RingRect();
    return m_ringBitmap.GetSafeHandle() && m_nRingW == r.right && m_nRingH == r.bottom - r.top && r.bottom <= m_nHeight;
}

// Draws the page part r into the ring, in two pieces where it crosses the picture's end: with a
// height of 400 and a turn of 380, page rows 10 to 40 go to picture rows 390 to 400 and then 0 to
// 20. Parts outside the ring are cut off.
void CFullFenBiWnd::DrawIntoRing(const RECT& r) {
    const int top = CellTop();
    const int x0 = std::max<int>(r.left, 0), x1 = std::min<int>(r.right, m_nRingW);
    int y0 = std::max<int>(r.top, top) - top;
    const int y1 = std::min<int>(r.bottom, top + m_nRingH) - top;
    if (x0 >= x1) return;
    while (y0 < y1) {
        const int at = (y0 + m_nRingTurn) % m_nRingH;
        const int n = std::min(y1 - y0, m_nRingH - at);
        // The clip rectangle is given in picture coordinates, so the origin must be back at 0
        // before it is set. The shift that follows makes DrawPage see the clip in page coordinates
        // and skip the cells outside it.
        m_ringDC.SetViewportOrg(0, 0);
        m_ringDC.SelectClipRgn(nullptr);
        m_ringDC.IntersectClipRect(x0, at, x1, at + n);
        // Page row top + y0 lands on picture row `at`.
        m_ringDC.SetViewportOrg(0, at - (top + y0));
        DrawPage(&m_ringDC, true);
        y0 += n;
    }
    m_ringDC.SetViewportOrg(0, 0);
    m_ringDC.SelectClipRgn(nullptr);
}

void CFullFenBiWnd::DropRing() {
    // The DC goes first, because a bitmap cannot be deleted while it is selected into one.
    m_ringDC.DeleteDC();
    m_ringBitmap.DeleteObject();
    m_nRingW = m_nRingH = m_nRingTurn = 0;
    m_bRingStale = true;
}

// Copies the clipped rows to the screen, split at the wrap as in DrawIntoRing. The ring has to be
// current by now, as nothing is drawn here.
void CFullFenBiWnd::CopyRing(CDC* dc, const RECT& clip) {
    RECT want;
    const RECT all = RingRect();
    if (!IntersectRect(&want, &clip, &all)) return;
    int y0 = want.top - all.top;
    const int y1 = want.bottom - all.top;
    while (y0 < y1) {
        const int at = (y0 + m_nRingTurn) % m_nRingH;
        const int n = std::min(y1 - y0, m_nRingH - at);
        dc->BitBlt(want.left, all.top + y0, want.right - want.left, n, &m_ringDC, want.left, at, SRCCOPY);
        y0 += n;
    }
}

// Does not load or repaint: the cleared limits take effect with the next LoadPage. The texts typed
// into the two boxes stay.
void CFullFenBiWnd::ResetFilter() {
    FollowNewest();
    if (m_check.GetSafeHwnd()) m_check.SetCheck(0);
    if (m_editFrom.GetSafeHwnd()) m_editFrom.EnableWindow(FALSE);
    if (m_editTo.GetSafeHwnd()) m_editTo.EnableWindow(FALSE);
    m_fVolumeFrom = m_fVolumeTo = 0;
}

// The language decides the button widths and the width of the time heading, so the bar and the
// columns are both laid out again.
void CFullFenBiWnd::UpdateLanguage() {
    LabelButtons();
    PlaceTopBar();
    if (m_bData) LayOutColumns();
    Repaint();
}

void CFullFenBiWnd::OnSize(int cx, int cy) {
    const bool taller = cy != m_nHeight;
    const bool wider = cx != m_nWidth;
    m_nWidth = cx;
    m_nHeight = cy;
    if (wider) PlaceTopBar();
    if (!m_bData) return;
    // Any change of height, up or down, can alter the rows per block. Leaving the load to the
    // timer gives one load for a run of size changes.
    if (taller) m_bReloadOnTimer = 1;
    LayOutColumns();
}

void CFullFenBiWnd::LayOutColumns() {
    int heading = 0;
    if (m_pScreen) {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        // This has to be the font DrawPage uses for the headings, or the measured width would not
        // fit them.
        FontScope font(&dc, 5);
        // The heading's width, and a gap before the price column's heading.
        heading = static_cast<int>(dc.GetTextExtent(fenbi::TimeHeading()).cx) + 8;
    }
    m_cols = ComputeFenBiColumns(m_nWidth, VolumeShown(), heading);
}

// The same colour DrawPage fills the page with.
COLORREF CFullFenBiWnd::ControlGround() const { return Kind(82); }

// The dictionary's market key decides; the key that came with the ticks is the fallback for a
// product it does not list.
bool CFullFenBiWnd::VolumeShown() const {
    SymbolInfo info;
    if (CData::GetInstance()->GetDict().GetSymbolInfo(m_nId, &info)) return fenbi::HasVolume(info.marketKey);
    return fenbi::HasVolume(m_ticks.marketKey);
}

void CFullFenBiWnd::OnTimer(UINT) {
    if (!m_bReloadOnTimer) return;
    m_bReloadOnTimer = 0;
    LoadPage(0, true);
    Repaint();
}

void CFullFenBiWnd::OnLButtonDblClk(int, int) {
    if (m_pHost && m_pHost->GetHostViewKind() == fenbi::kTickViewKind) m_pHost->ToggleFullTickList();
}

// Page Up leads to newer ticks and Page Down to older ones.
void CFullFenBiWnd::OnKeyDown(UINT vk) {
    switch (vk) {
        case VK_ESCAPE:
            if (m_pHost) m_pHost->OnFullTickListEscape();
            break;
        case VK_PRIOR: PagePrevious(); break;
        case VK_NEXT: PageNext(); break;
        default: break;
    }
}

void CFullFenBiWnd::OnButtonClick(UINT id) {
    switch (id) {
        case 0: PagePrevious(); break;
        case 1: PageNext(); break;
        case 2: ApplyFilter(); break;
        default: break;
    }
}

BOOL CFullFenBiWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
    if (nID == kCheckId && nCode == BN_CLICKED) {
        OnFilterCheck();
        return TRUE;
    }
    return CVirtualWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CFullFenBiWnd::OnFilterCheck() {
    const BOOL on = m_check.GetSafeHwnd() && m_check.GetCheck() == BST_CHECKED;
    if (m_editFrom.GetSafeHwnd()) m_editFrom.EnableWindow(on);
    if (m_editTo.GetSafeHwnd()) m_editTo.EnableWindow(on);
}

// Never 0, since a pane narrower than one block still gets one; LayOutColumns must have set the
// widths that the pitch depends on.
int CFullFenBiWnd::Blocks() const { return m_nWidth >= Pitch() ? m_nWidth / Pitch() : 1; }

int CFullFenBiWnd::RowsPerBlock() const { return m_nHeight > CellTop() + 19 ? (m_nHeight - CellTop()) / kCell : 1; }

// Fills m_ticks with the page the anchor settings describe, and true means there is something to
// show. A negative n reads backwards from start, a positive one forwards, and an extra tick is
// asked for where the first row needs a predecessor. nRetry is 1 in the inner call that refills a
// short page.
bool CFullFenBiWnd::LoadPage(int nRetry, bool bRequest) {
    if (!m_bActive) {
        m_ticks.shownCount = -1;
        return false;
    }
    // A refill from the page's other end puts the anchor settings back however it ends.
    struct Restore {
        CFullFenBiWnd* w;
        int retry;
        ~Restore() {
            if (retry != 1) return;
            w->m_nAnchorId = w->m_nSavedAnchorId;
            w->m_bExcludeAnchor = w->m_bSavedExclude;
            w->m_bForward = !w->m_bForward;
        }
    };
    const int p = PageSize();
    QuoteRequestBlock req{};
    if (bRequest) {
        req.prevRequestId = m_nReqId;
        req.newRequestId = CDataInterface::NextRequestId();
        m_nReqId = req.newRequestId;
    }
    // Only the newest tick can be reached without an anchor, and only backwards.
    if (m_bForward && m_nAnchorId == -1) m_bForward = 0;
    // An excluded anchor is fetched as well and dropped later, so it needs a place of its own. For
    // 40 rows, the newest page asks for -41 ticks, and the page before an excluded anchor for -42.
    const int c = p + (m_bExcludeAnchor ? 1 : 0);
    int start = m_nAnchorId, n = -(c + 1);
    if (m_bForward) {
        if (m_bExcludeAnchor || m_nPrevId == -1) {
            n = c;
        } else {
            start = m_nPrevId;
            n = c + 1;
        }
    }
    bool shown = false;
    {
        Restore restore{this, nRetry};
        // The stores lock themselves inside their calls.
        CData* data = CData::GetInstance();
        QuoteRecord quote;
        if (!data->GetDetailData().GetOneDetail(m_nId, start, n, &m_ticks, bRequest ? &req : nullptr, bRequest,
                                                m_fVolumeFrom, m_fVolumeTo) ||
            !data->GetMarketData().GetOneMarket(m_nId, &quote, nullptr, false) || m_ticks.shownCount <= 0) {
            m_ticks.shownCount = -1;
            return false;
        }
        // These refer to the fields of m_ticks, so narrowing them narrows the page itself while
        // the records around it remain readable.
        int& first = m_ticks.firstShownIndex;
        int& count = m_ticks.shownCount;
        auto seq = [&](int i) { return static_cast<int>(m_ticks.records[static_cast<std::size_t>(i)].index); };
        auto takePrevious = [&] {
            m_nPrevId = seq(first);
            m_bHasPrev = 1;
            ++first;
            --count;
        };
        if (!m_bForward) {
            // A full count means the extra, oldest tick came too and serves as the predecessor;
            // fewer means the list's start was reached and the first row has none.
            if (count == -n) {
                takePrevious();
            } else {
                m_nPrevId = -1;
                m_bHasPrev = 0;
            }
        } else if (m_bExcludeAnchor) {
            // The excluded anchor is itself the tick before the page; it leaves the page further
            // down.
            m_nPrevId = seq(first);
            m_bHasPrev = 1;
        } else if (m_nPrevId == -1) {
            m_bHasPrev = 0;
        } else {
            takePrevious();
        }
        if (nRetry == 0) {
            // Going forward from 970 with the newest at 1000 and 40 rows yields 31 of 41 ticks.
            // The anchor then becomes 1000, included, and the second call reads back 41 ticks: 960
            // as predecessor and 961 to 1000 as the page.
            if (count < c && m_nAnchorId != -1) {
                // A short page is filled from its other end.
                m_nSavedAnchorId = m_nAnchorId;
                m_bSavedExclude = m_bExcludeAnchor;
                m_nAnchorId = count > 0 ? seq(m_bForward ? first + count - 1 : first) : m_nAnchorId;
                m_bExcludeAnchor = 0;
                m_bForward = !m_bForward;
                return LoadPage(1, false);
            }
            if (m_bExcludeAnchor) {
                // The anchor is the first record when reading forwards and the last when reading
                // backwards, so one side or the other is trimmed.
                if (m_bForward) ++first;
                --count;
                if (count <= 0) {
                    count = -1;
                    return false;
                }
            }
        }
        shown = count > 0;
    }
    // This stands after the block on purpose: Restore has run by now, and would otherwise put the
    // old anchor back over the one set here. A page that ends at the newest tick goes on following
    // it.
    if (shown && m_ticks.records[static_cast<std::size_t>(m_ticks.firstShownIndex + m_ticks.shownCount - 1)].index ==
                     m_ticks.newestIndex)
        FollowNewest();
    if (!shown) m_ticks.shownCount = -1;
    return shown;
}

void CFullFenBiWnd::SetAnchor(int id, int bForward) {
    if (m_nAnchorId == id && m_bExcludeAnchor == 1 && m_bForward == bForward) return;
    m_nAnchorId = id;
    m_bExcludeAnchor = 1;
    m_bForward = bForward;
    LoadPage(0, true);
}

// Goes to newer ticks, starting after the last one shown. An anchor of -1 means the page already
// ends at the newest.
void CFullFenBiWnd::PagePrevious() {
    if (!m_bData || m_ticks.shownCount <= 0 || m_nAnchorId == -1) return;
    const int last = static_cast<int>(
        m_ticks.records[static_cast<std::size_t>(m_ticks.firstShownIndex + m_ticks.shownCount - 1)].index);
    m_nPrevId = last;
    SetAnchor(last, 1);
    Repaint();
}

// Goes to older ticks, ending before the first one shown: from 961 to 1000 with 40 rows and
// consecutive indexes, the next page is 921 to 960.
void CFullFenBiWnd::PageNext() {
    if (!m_bData || m_ticks.shownCount <= 0) return;
    m_nPrevId = -1;
    const int first = static_cast<int>(m_ticks.records[static_cast<std::size_t>(m_ticks.firstShownIndex)].index);
    if (!(m_nAnchorId == first && m_bExcludeAnchor == 1 && m_bForward == 0)) {
        m_nAnchorId = first;
        m_bExcludeAnchor = 1;
        m_bForward = 0;
        LoadPage(0, true);
    }
    Repaint();
}

// Refused input leaves the present limits and page as they are, while an unticked box clears the
// limits. The list returns to the newest tick, as the anchored one may lie outside the new limits.
void CFullFenBiWnd::ApplyFilter() {
    if (m_check.GetSafeHwnd() && m_check.GetCheck() == BST_CHECKED) {
        CString lo, hi;
        m_editFrom.GetWindowText(lo);
        m_editTo.GetWindowText(hi);
        float from = 0, to = 0;
        if (!ParseVolumeFilter(lo, hi, &from, &to)) {
            WriteLog(2, u"tick list: volume filter \"%s\" to \"%s\" refused", lo.GetString(), hi.GetString());
            return;
        }
        m_fVolumeFrom = from;
        m_fVolumeTo = to;
    } else {
        m_fVolumeFrom = m_fVolumeTo = 0;
    }
    FollowNewest();
    LoadPage(0, true);
    Repaint();
}

// With the option set the oldest tick takes cell 0, otherwise the newest does: for first 1 and
// count 40, record 40 gives 1 + 40 - 1 - 40 = 0.
int CFullFenBiWnd::CellOf(int i) const {
    const int first = m_ticks.firstShownIndex, count = m_ticks.shownCount;
    return CConfig::GetInstance()->m_aOptions[fenbi::kOptionTickOrder] ? i - first : first + count - 1 - i;
}

// Searches through CellOf so that both orders are handled in one place; an empty cell gives null.
const TickRecord* CFullFenBiWnd::TickInCell(int k) const {
    if (m_ticks.shownCount <= 0) return nullptr;
    for (int i = m_ticks.firstShownIndex; i < m_ticks.firstShownIndex + m_ticks.shownCount; ++i)
        if (CellOf(i) == k) return &m_ticks.records[static_cast<std::size_t>(i)];
    return nullptr;
}

// The first tick with no predecessor does not count as a day's start, nor does a pair in which
// either time is 0.
bool CFullFenBiWnd::StartsTradingDay(int i) const {
    const TickRecord* prev = fenbi::PreviousTick(m_ticks, i, m_bHasPrev != 0);
    if (!prev || i < 0 || static_cast<std::size_t>(i) >= m_ticks.records.size()) return false;
    const std::uint32_t t = m_ticks.records[static_cast<std::size_t>(i)].time;
    return prev->time != 0 && t != 0 && !IsSameTradingDay(prev->time, t);
}

void CFullFenBiWnd::Draw(int layer, CDC* dc) {
    if (layer != 0) return;
    const RECT ring = RingRect();
    // Without a product, or where the rows do not fit the pane, the page is drawn straight to the
    // screen and no ring is kept.
    if (!m_bData || ring.bottom > m_nHeight || ring.right <= 0) {
        DrawPage(dc, true);
        return;
    }
    if (!RingFits()) {
        // Also marks the ring stale, so the new, still blank picture is filled below before
        // anything is copied from it.
        DropRing();
        m_ringDC.CreateCompatibleDC(nullptr);
        // A picture as the screen's layers are, so the texts come out as they would there.
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = ring.right;
        info.bmiHeader.biHeight = -(ring.bottom - ring.top);
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        if (!m_ringBitmap.CreateDIBSection(&info, &bits)) {
            DrawPage(dc, true);
            return;
        }
        m_ringDC.SelectObject(&m_ringBitmap);
        m_nRingW = ring.right;
        m_nRingH = ring.bottom - ring.top;
    }
    RECT clip{0, 0, m_nWidth, m_nHeight};
    dc->GetClipBox(&clip);
    // A paint of all of the list draws it afresh (its look may have changed without the list
    // knowing, as with a new skin); a smaller one copies the ring where the paint reaches.
    if (m_bRingStale || (clip.left <= 0 && clip.top <= 0 && clip.right >= m_nWidth && clip.bottom >= m_nHeight)) {
        // A full drawing starts with picture rows equal to page rows again.
        m_nRingTurn = 0;
        DrawIntoRing(ring);
        m_bRingStale = false;
    }
    for (const RECT& around : {RECT{0, 0, m_nWidth, ring.top}, RECT{0, ring.bottom, m_nWidth, m_nHeight}}) {
        RECT common;
        if (!IntersectRect(&common, &around, &clip)) continue;
        // The narrowed clip must be undone after each strip, or the next strip and CopyRing would
        // be cut by it.
        const int saved = dc->SaveDC();
        dc->IntersectClipRect(&around);
        DrawPage(dc, false);
        dc->RestoreDC(saved);
    }
    CopyRing(dc, clip);
}

// Draws in page coordinates for both the screen and the ring. With cells false, the ground, lines
// and headings are drawn without the ticks.
void CFullFenBiWnd::DrawPage(CDC* dc, bool cells) {
    dc->FillSolidRect(0, 0, m_nWidth, m_nHeight, Kind(82));
    if (!m_bData) return;
    dc->SetBkMode(TRANSPARENT);
    // Only the cells that reach the clip are drawn (a new tick repaints a few).
    RECT clip{0, 0, m_nWidth, m_nHeight};
    dc->GetClipBox(&clip);
    const int blocks = Blocks(), pitch = Pitch(), rows = RowsPerBlock();
    const int right = blocks * pitch;
    {
        PenScope pen(dc, PS_SOLID, 1, 0x474747);
        dc->MoveTo(0, 0);
        dc->LineTo(0, m_nHeight);
        dc->MoveTo(right, 0);
        dc->LineTo(right, m_nHeight);
        for (int y : {TopBar(), CellTop()}) {
            dc->MoveTo(0, y);
            dc->LineTo(right, y);
        }
        for (int i = 1; i < blocks; ++i) {
            dc->MoveTo(i * pitch, TopBar());
            dc->LineTo(i * pitch, m_nHeight);
        }
    }
    const bool volume = VolumeShown();
    SymbolInfo info;
    const int kind = CData::GetInstance()->GetDict().GetSymbolInfo(m_nId, &info) ? info.marketKey[2] : m_ticks.marketKey[2];
    if (clip.top < CellTop()) {
        FontScope font(dc, 5);
        CTextRes* texts = CTextRes::GetInstance();
        Text(dc, Title(), RECT{0, 0, m_nTitleWidth, kTopBar}, Colour(23), DT_LEFT);
        const CString timeHead = fenbi::TimeHeading(), price = texts->LoadStringW(20740, 1),
                      vol = texts->LoadStringW(20744, 1);
        for (int b = 0; b < blocks; ++b) {
            const int x = b * pitch;
            Text(dc, timeHead, RECT{x + m_cols.timeX, TopBar(), x + m_cols.timeX + m_cols.timeW, CellTop()}, Colour(23),
                 DT_LEFT);
            Text(dc, price, RECT{x + m_cols.priceX, TopBar(), x + m_cols.priceX + m_cols.priceW, CellTop()}, Colour(23),
                 DT_CENTER);
            if (volume)
                Text(dc, vol, RECT{x + m_cols.volumeX, TopBar(), x + m_cols.volumeX + m_cols.volumeW, CellTop()},
                     Colour(23), DT_CENTER);
        }
    }
    if (m_ticks.shownCount <= 0 || !cells) return;
    const bool arrows = m_pictures.Complete();
    // The two fonts of the cells made once for all of them.
    CFont timeFont, cellFont;
    // Fonts are created after the checks above, so strips drawn without cells do not pay for them.
    const LOGFONTW timeLf = ChartFont(2), cellLf = ChartFont(3);
    timeFont.CreateFontIndirect(&timeLf);
    cellFont.CreateFontIndirect(&cellLf);
    CFont* const oldFont = dc->SelectObject(&timeFont);
    for (int i = m_ticks.firstShownIndex; i < m_ticks.firstShownIndex + m_ticks.shownCount; ++i) {
        const TickRecord& t = m_ticks.records[static_cast<std::size_t>(i)];
        const int k = CellOf(i);
        const int x = (k / rows) * pitch, y = CellTop() + (k % rows) * kCell;
        // The texts may reach a little past their cell.
        if (x > clip.right || x + pitch < clip.left || y - 4 > clip.bottom || y + kCell + 4 < clip.top) continue;
        dc->SelectObject(&timeFont);
        Text(dc, fenbi::TimeText(t.time), RECT{x + m_cols.timeX, y, x + m_cols.timeX + m_cols.timeW, y + kCell},
             Colour(5), DT_LEFT);
        dc->SelectObject(&cellFont);
        const TickRecord* prev = fenbi::PreviousTick(m_ticks, i, m_bHasPrev != 0);
        // The 15 pixels kept free on the right hold the arrow, which is drawn from 2 to 9 pixels
        // past the price.
        const RECT priceRect{x + m_cols.priceX, y, x + m_cols.priceX + m_cols.priceW - 15, y + kCell};
        Text(dc, FormatFloatPrice(m_nDigits, t.price, false), priceRect, fenbi::PriceColour(m_nId, t.price, prev),
             DT_RIGHT);
        if (arrows && prev) {
            const long long d = PriceDiffPoints(m_nDigits, t.price, prev->price);
            if (d != 0)
                DrawImageStretch(dc, d > 0 ? m_pictures.Up() : m_pictures.Down(), priceRect.right + 2, y + 3,
                                 priceRect.right + 9, y + 16);
        }
        if (volume)
            Text(dc, fenbi::VolumeText(t, kind),
                 RECT{x + m_cols.volumeX, y, x + m_cols.volumeX + m_cols.volumeW, y + kCell}, Colour(6), DT_RIGHT);
        if (StartsTradingDay(i)) {
            // The day's first tick: a dotted line on its cell's side that faces the day before.
            const bool oldestFirst = CConfig::GetInstance()->m_aOptions[fenbi::kOptionTickOrder] != 0;
            const int lineY = oldestFirst ? y + 1 : y + kCell - 1;
            PenScope pen(dc, PS_DOT, 1, Colour(5));
            dc->MoveTo(x + 2, lineY);
            dc->LineTo(x + pitch - 2, lineY);
        }
    }
    // The old font goes back before the two local fonts are destroyed, as a font must not be
    // deleted while selected.
    dc->SelectObject(oldFont);
}
