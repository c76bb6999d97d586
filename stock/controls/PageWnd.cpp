/*
 * Keeps the list of tabs, paints them and turns clicks, arrow presses and drags into changes of
 * the current page and the first visible tab. AddPage fills parallel lists and then runs
 * RecalcLayout, which starts the strip over and decides whether the arrows show. GetTabRect places
 * the tabs from m_nFirstVisible and m_bScrollMode, so painting and hit testing agree. The arrow
 * buttons are created with kScrollHome and kScrollEnd as their messages, and the handlers for
 * these move m_nFirstVisible. A tab drag runs from OnLButtonDown through OnMouseMove and ends in
 * either OnLButtonUp or OnCaptureChanged.
 */
#include "controls/PageWnd.h"

#include <algorithm>

#include "controls/MemDCLy.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "platform/PaintDc.h"

namespace {
// The left arrow occupies the first 15 pixels in scroll mode; the tabs start right of it.
constexpr int kScrollOffset = 15;

void MakeFont(CFont& font, int weight) {
    LOGFONTW lf{};
    lf.lfHeight = 12;
    lf.lfWeight = weight;
    lf.lfCharSet = 134;
    const char16_t face[] = u"宋体";
    // std::end of the array lies past its terminating zero, so the name is copied with its
    // terminator.
    std::copy(std::begin(face), std::end(face), lf.lfFaceName);
    font.CreateFontIndirect(&lf);
}

COLORREF Kind(int kind) { return CColorManager::GetInstance()->GetColor(kind); }
}  // namespace

BEGIN_MESSAGE_MAP(CPageWnd, CWnd)
ON_MESSAGE(CPageWnd::kScrollHome, &CPageWnd::OnScrollHome)
ON_MESSAGE(CPageWnd::kScrollEnd, &CPageWnd::OnScrollEnd)
END_MESSAGE_MAP()

CPageWnd::CPageWnd() {
    std::fill(std::begin(m_nTopRow), std::end(m_nTopRow), 1);
    std::fill(std::begin(m_nSelSlot), std::end(m_nSelSlot), 0);
    std::fill(std::begin(m_bSelSet), std::end(m_bSelSet), 0);
}

CPageWnd::~CPageWnd() {
    // Destroyed here, while the fonts, buttons and lists that the message handlers use still
    // exist.
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CPageWnd::Create(LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent) {
    return CWnd::CreateEx(0, u"KvzPageWnd", windowName, style, rect, parent, kId);
}

int CPageWnd::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    CRect rc;
    GetClientRect(&rc);
    // Both rectangles are provisional: OnSize moves the arrows to the two edges once there are
    // pages.
    m_btnLeft.Create(u"", CRect(rc.left, rc.top, rc.left + 16, rc.bottom), this, 10001, kScrollHome);
    m_btnRight.Create(u"", CRect(rc.left + 16, rc.top, rc.left + 32, rc.bottom), this, 10002, kScrollEnd);
    // Has to follow both Create calls, because a bitmap is handed only to a button that already
    // has a window.
    LoadArrowBitmaps();
    m_btnLeft.ShowWindow(SW_HIDE);
    m_btnRight.ShowWindow(SW_HIDE);
    MakeFont(m_font, 400);
    MakeFont(m_fontBold, 700);
    return 0;
}

void CPageWnd::LoadArrowBitmaps() {
    // The old pair is freed first, so this can be called again after the skin has changed.
    m_bmpLeft.DeleteObject();
    m_bmpRight.DeleteObject();
    const bool white = CConfig::GetInstance()->IsWhiteSkin();
    m_bmpLeft.LoadBitmap(white ? 675 : 676);
    m_bmpRight.LoadBitmap(white ? 674 : 677);
    if (m_btnLeft.GetSafeHwnd() && m_bmpLeft.GetSafeHandle()) m_btnLeft.SetImage(m_bmpLeft, 0, 0, 1);
    if (m_btnRight.GetSafeHwnd() && m_bmpRight.GetSafeHandle()) m_btnRight.SetImage(m_bmpRight, 0, 0, 1);
}

// Only a key already on record takes the caller's column and order. A new key starts ascending
// with column 0, or column 26 for key 255, whatever state holds.
void CPageWnd::SetSortState(int key, const PageSortState& state) {
    auto it = m_sortStates.find(key);
    if (it != m_sortStates.end()) {
        it->second.column = state.column;
        it->second.order = state.order;
        return;
    }
    m_sortStates[key] = PageSortState{key, key == 255 ? 26 : 0, 1};
}

PageSortState CPageWnd::LookupSortState(int key, PageSortState state) const {
    auto it = m_sortStates.find(key);
    if (it != m_sortStates.end()) return it->second;
    state.key = key;
    return state;
}

// Tabs are drawn by their position in m_names, but GetCurPage looks m_nCurSel up in m_pages, so an
// explicit index should equal the tab's position. With -1 the index is the list size before the
// insertion: 0 for the first page, 1 for the second. Each call also puts selection and scrolling
// back to the first tab.
void CPageWnd::AddPage(int index, const CString& name, int key, const CString& caption) {
    m_names.push_back(name);
    m_captions.push_back(caption.IsEmpty() ? name : caption);
    // A block shown again keeps the sort its user chose (the state outlives RemoveAll).
    if (!m_sortStates.count(key)) SetSortState(key, PageSortState{key, key == 255 ? 26 : 0, 1});
    if (index == -1) index = static_cast<int>(m_pageList.size());
    m_pages.emplace(index, tagPAGEITEM{name, key});  // an existing entry stays
    m_pageList.push_back(tagPAGEITEM{name, key});
    RecalcLayout();
}

// Selection, scroll position and arrows are left as they are; the next AddPage resets them. Until
// then GetCurPage returns key -1, because m_pages is empty.
void CPageWnd::RemoveAll() {
    m_names.clear();
    m_captions.clear();
    m_pages.clear();
    m_pageList.clear();
    m_nPageCount = 0;
}

bool CPageWnd::HasPage(const CString& name) const {
    return std::find(m_names.begin(), m_names.end(), name) != m_names.end();
}

tagPAGEITEM CPageWnd::GetCurPage() const {
    auto it = m_pages.find(m_nCurSel);
    if (it == m_pages.end()) return tagPAGEITEM{CString(), -1};
    return it->second;
}

void CPageWnd::RecalcLayout() {
    m_nCurSel = 0;
    m_nFirstVisible = 0;
    m_nPageCount = static_cast<int>(m_names.size());
    int sum = 0;
    {
        // Measuring on a memory DC lets pages be added before the window exists.
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CFont* old = dc.SelectObject(&m_font);
        for (int i = 0; i < m_nPageCount; ++i) {
            CRect r(0, 0, 0, 0);
            dc.DrawText(m_captions[static_cast<std::size_t>(i)], &r, DT_CALCRECT | DT_SINGLELINE);
            sum += r.Width() + 30;
            if (i < kSlots) {
                m_nTopRow[i] = 1;
                m_nSelSlot[i] = 0;
                m_bSelSet[i] = 0;
            }
        }
        if (old) dc.SelectObject(old);
    }
    if (m_nPageCount == 0) return;
    CRect rc(0, 0, 0, 0);
    if (GetSafeHwnd()) GetClientRect(&rc);
    // Three captions 40 pixels wide give 3 * (40 + 30) = 210, so scroll mode starts when the
    // client is narrower than 215. Without a window the width counts as 0 and a single page
    // already turns it on; OnSize decides again later.
    if (sum > rc.Width() - 5) {
        m_bScrollMode = TRUE;
        if (ArrowsExist()) {
            // The strip starts again at its first tab: only the right arrow leads anywhere (it was
            // left disabled when the strip had been scrolled to its end before).
            m_btnLeft.ShowWindow(SW_SHOW);
            m_btnRight.ShowWindow(SW_SHOW);
            m_btnLeft.EnableButton(FALSE);
            m_btnRight.EnableButton(TRUE);
            m_btnLeft.Invalidate(FALSE);
            m_btnRight.Invalidate(FALSE);
        }
    } else {
        m_bScrollMode = FALSE;
        if (ArrowsExist()) {
            m_btnLeft.ShowWindow(SW_HIDE);
            m_btnRight.ShowWindow(SW_HIDE);
        }
    }
}

void CPageWnd::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    if (m_nPageCount <= 0 || !ArrowsExist()) return;
    CRect rc;
    GetClientRect(&rc);
    // The width of 15 matches kScrollOffset, so in scroll mode the first tab starts clear of the
    // left arrow.
    m_btnLeft.MoveWindow(rc.left, rc.top, 15, rc.Height(), TRUE);
    m_btnRight.MoveWindow(rc.right - 15, rc.top, 15, rc.Height(), TRUE);
    // Uses the fixed tab width: six pages need 480 pixels, and a narrower client shows the arrows.
    if (m_nPageCount * kTabWidth > rc.Width()) {
        m_btnLeft.ShowWindow(SW_SHOW);
        m_btnRight.ShowWindow(SW_SHOW);
        m_bScrollMode = TRUE;
        // A strip that is already scrolled keeps the arrow states it has.
        if (m_nFirstVisible == 0) {
            m_btnLeft.EnableButton(FALSE);
            m_btnRight.EnableButton(TRUE);
            m_btnLeft.Invalidate(TRUE);
            m_btnRight.Invalidate(TRUE);
        }
    } else {
        m_nFirstVisible = 0;
        m_btnLeft.ShowWindow(SW_HIDE);
        m_btnRight.ShowWindow(SW_HIDE);
        m_bScrollMode = FALSE;
    }
}

// In scroll mode with m_nFirstVisible 2, tab 4 starts at 1 + 15 + (4 - 2) * 80 = 176 and ends at
// 256. Tabs before the first visible one would land left of the strip, so the callers here start
// their loops at m_nFirstVisible.
CRect CPageWnd::GetTabRect(int i) const {
    CRect rc(0, 0, 0, 0);
    if (GetSafeHwnd()) GetClientRect(&rc);
    rc.DeflateRect(1, 1);
    if (m_bScrollMode) rc.left += kScrollOffset;
    const int left = rc.left + (i - m_nFirstVisible) * kTabWidth;
    return CRect(left, rc.top, left + kTabWidth, rc.bottom);
}

// Fills the whole client area itself, since it runs on the buffer of OnPaint and also directly on
// the window from RedrawNow.
void CPageWnd::Draw(CDC* dc) {
    CRect rc;
    GetClientRect(&rc);
    CBrush back(Kind(90));
    dc->FillRect(&rc, &back);
    CPen pen(PS_SOLID, 1, Kind(166));
    CPen* oldPen = dc->SelectObject(&pen);
    dc->MoveTo(rc.left, rc.top);
    dc->LineTo(rc.right, rc.top);
    dc->MoveTo(rc.left, rc.bottom);
    dc->LineTo(rc.right, rc.bottom);
    for (int i = m_nFirstVisible; i < m_nPageCount; ++i) {
        CRect tab = GetTabRect(i);
        if (i == m_nCurSel) dc->FillSolidRect(&tab, Kind(91));
        dc->MoveTo(tab.right, tab.top);
        dc->LineTo(tab.right, tab.bottom);
        const int oldMode = dc->SetBkMode(TRANSPARENT);
        CFont* oldFont = dc->SelectObject(i == m_nCurSel ? &m_fontBold : &m_font);
        dc->SetTextColor(Kind(i == m_nCurSel ? 47 : 46));
        dc->DrawText(m_captions[static_cast<std::size_t>(i)], &tab, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (oldFont) dc->SelectObject(oldFont);
        dc->SetBkMode(oldMode);
    }
    // The pen is local and must leave the DC before it is destroyed.
    if (oldPen) dc->SelectObject(oldPen);
}

void CPageWnd::OnPaint() {
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    // Declared after paint, so it is destroyed first, while the DC it was built on is still open.
    CMemDCLy dc(&paint, rc);
    dc.FillSolidRect(&rc, Kind(44));
    Draw(&dc);
}

void CPageWnd::RedrawNow() {
    if (!GetSafeHwnd()) return;
    CClientDC dc(this);
    Draw(&dc);
}

// Does not tell the parent and does not check the range: an index without a tab leaves no tab
// highlighted.
void CPageWnd::SetCurSel(int index) {
    m_nCurSel = index;
    RedrawNow();
}

void CPageWnd::OnLButtonDown(UINT flags, CPoint point) {
    for (int i = m_nFirstVisible; i < m_nPageCount; ++i) {
        if (GetTabRect(i).PtInRect(point)) {
            m_nCurSel = i;
            // Posted, so the parent handles it after this method has returned. It is sent even
            // when the clicked tab was already current.
            if (CWnd* parent = GetParent()) parent->PostMessage(kPageChanged, static_cast<WPARAM>(i), kUserChoice);
            if (m_pDragOwner) {
                // The tab may be dragged out onto a chart.
                m_nDragTab = i;
                // Capture keeps the moves and the release coming here once the mouse has left the
                // strip.
                SetCapture();
                CPoint screen = point;
                ClientToScreen(&screen);
                m_pDragOwner->BeginTabDrag(i, screen);
            }
            break;
        }
    }
    Invalidate(TRUE);
}

void CPageWnd::OnMouseMove(UINT flags, CPoint point) {
    if (m_nDragTab >= 0 && m_pDragOwner && GetCapture() == this) {
        CPoint screen = point;
        ClientToScreen(&screen);
        m_pDragOwner->MoveTabDrag(screen);
        return;
    }
    CWnd::OnMouseMove(flags, point);
}

void CPageWnd::OnLButtonUp(UINT flags, CPoint point) {
    if (m_nDragTab < 0) {
        CWnd::OnLButtonUp(flags, point);
        return;
    }
    // Cleared before ReleaseCapture, which makes Windows send WM_CAPTURECHANGED. Otherwise
    // OnCaptureChanged would still see a drag and end it a second time, as cancelled.
    m_nDragTab = -1;
    CRect client;
    GetClientRect(&client);
    CPoint screen = point;
    ClientToScreen(&screen);
    if (m_pDragOwner) m_pDragOwner->EndTabDrag(screen, client.PtInRect(point) != FALSE);
    if (GetCapture() == this) ReleaseCapture();
}

void CPageWnd::OnCaptureChanged(CWnd* wnd) {
    // Still set only when the capture went away without a button release, so the drag is reported
    // as cancelled.
    if (m_nDragTab >= 0) {
        m_nDragTab = -1;
        if (m_pDragOwner) m_pDragOwner->EndTabDrag(CPoint(), true);
    }
    CWnd::OnCaptureChanged(wnd);
}

// Searches by key alone; the name serves only for a page that has to be added. SameKey ignores the
// top byte and bits 8 to 15, so 0x01020304 and 0x00020904 match, both reducing to 0x00020004. The
// parent is not notified.
void CPageWnd::SelectPage(const CString& name, int key) {
    for (const auto& [index, page] : m_pages) {
        if (!SameKey(page.key, key)) continue;
        if (index != m_nCurSel) {
            m_nCurSel = index;
            RedrawNow();
            // RedrawNow fills the whole client area and can paint over the arrows if the window
            // does not clip its children, so they are repainted.
            if (m_bScrollMode && ArrowsExist()) {
                m_btnLeft.Invalidate(TRUE);
                m_btnRight.Invalidate(TRUE);
            }
        }
        return;
    }
    AddPage(-1, name, key & 0x00FFFFFF);
}

void CPageWnd::SelectPageByName(const CString& name) {
    for (int i = 0; i < static_cast<int>(m_names.size()); ++i) {
        // The current tab is passed over, so asking for it posts nothing unless another tab has
        // the same name.
        if (m_names[static_cast<std::size_t>(i)] != name || i == m_nCurSel) continue;
        m_nCurSel = i;
        RedrawNow();
        if (CWnd* parent = GetParent()) parent->PostMessage(kPageChanged, static_cast<WPARAM>(i), 0);
        return;
    }
}

LRESULT CPageWnd::OnScrollHome(WPARAM, LPARAM) {
    m_nFirstVisible = 0;
    Invalidate(TRUE);
    if (ArrowsExist()) {
        m_btnLeft.EnableButton(FALSE);
        m_btnRight.EnableButton(TRUE);
        m_btnLeft.Invalidate(FALSE);
        m_btnRight.Invalidate(FALSE);
    }
    return 1;
}

LRESULT CPageWnd::OnScrollEnd(WPARAM, LPARAM) {
    CRect rc;
    GetClientRect(&rc);
    const int w = rc.Width();
    const int n = m_nPageCount;
    // With 12 tabs and a width of 445, 440 / 80 gives 5 whole tabs, so the first visible one is 7.
    const int first = n - (w - 5) / kTabWidth;
    // A wide strip gives a negative value, which becomes 0; one narrower than a tab would give n,
    // which becomes the last tab. The inner max keeps the upper bound at 0 without pages, as
    // std::clamp needs bounds in order.
    m_nFirstVisible = std::clamp(first, 0, std::max(n - 1, 0));
    Invalidate(TRUE);
    if (n > 0 && ArrowsExist()) {
        // In the example above 5 * 80 = 400 is less than 440, so the end is in view and only the
        // left arrow stays enabled.
        if ((n - first) * kTabWidth < w - 5) {
            m_btnRight.EnableButton(FALSE);
            m_btnLeft.EnableButton(TRUE);
            m_btnRight.Invalidate(TRUE);
            m_btnLeft.Invalidate(TRUE);
        } else if (!m_btnLeft.IsWindowEnabled()) {
            m_btnLeft.EnableButton(TRUE);
            m_btnLeft.Invalidate(TRUE);
        }
    }
    return 1;
}
