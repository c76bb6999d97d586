/*
 * Shows a still picture of a window and lets the user drag a rectangle over it. Start renders the
 * target into a bright and a dimmed bitmap and covers it with a topmost popup; OnPaint lays the
 * selected part of the bright one over the dimmed one. The mouse handlers only change m_rectSelect
 * and ask for a repaint, and End reports the outcome by one posted message.
 */
#include "controls/CaptureWnd.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/Brush.h"
#include "platform/MessageQueue.h"
#include "platform/PaintDc.h"
#include "platform/RenderWindow.h"

namespace {

// A drag shorter than this is a click (the first click of a double click) and keeps the selection.
constexpr int kMinDrag = 3;

}  // namespace

CCaptureWnd::~CCaptureWnd() {
    // Members are destroyed in reverse order of declaration, so m_picture would otherwise be
    // deleted while m_dcScreen still holds it, which GDI refuses.
    if (m_pOldPicture) m_dcScreen.SelectObject(m_pOldPicture);
    if (m_pOldDimmed) m_dcDimmed.SelectObject(m_pOldDimmed);
}

BOOL CCaptureWnd::Start(CWnd* target, const CRect& selection, HWND owner) {
    if (!target || !target->GetSafeHwnd()) return FALSE;
    platform::WindowImage image;
    if (!platform::RenderWindow(target->GetSafeHwnd(), image) || image.Empty()) return FALSE;
    const int w = image.width, h = image.height;
    std::vector<std::uint32_t> bright(image.pixels.size()), dim(image.pixels.size());
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const std::uint32_t p = image.pixels[i];
        // Both copies get an opaque top byte. One shift halves the three channels together, and
        // the mask drops the bit each passes to its neighbour: 0xFF8040 becomes 0x7F4020.
        bright[i] = 0xFF000000u | p;
        // Outside the selection the picture is shown at half brightness.
        dim[i] = 0xFF000000u | ((p >> 1) & 0x7F7F7Fu);
    }
    m_dcScreen.CreateCompatibleDC(nullptr);
    m_dcDimmed.CreateCompatibleDC(nullptr);
    if (!m_picture.CreateCompatibleBitmap(&m_dcScreen, w, h) || !m_dimmed.CreateCompatibleBitmap(&m_dcDimmed, w, h))
        return FALSE;
    const auto bytes = static_cast<DWORD>(bright.size() * sizeof(std::uint32_t));
    m_picture.SetBitmapBits(bytes, bright.data());
    m_dimmed.SetBitmapBits(bytes, dim.data());
    m_pOldPicture = m_dcScreen.SelectObject(&m_picture);
    m_pOldDimmed = m_dcDimmed.SelectObject(&m_dimmed);
    const CRect all(0, 0, w, h);
    // A selection wholly outside the picture becomes empty, and OnPaint then shows the dimmed
    // picture alone.
    m_rectSelect.IntersectRect(&selection, &all);
    m_hOwner = owner;
    CRect onScreen(0, 0, w, h);
    // A borderless popup at the client area's screen place makes its client points equal to
    // picture points, so no handler has to convert.
    target->ClientToScreen(&onScreen);
    if (!CreateEx(WS_EX_TOPMOST, u"KvzCapture", u"", WS_POPUP, onScreen, nullptr, 0)) return FALSE;
    ShowWindow(SW_SHOW);
    SetFocus();
    return TRUE;
}

void CCaptureWnd::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.BitBlt(0, 0, rc.Width(), rc.Height(), &m_dcDimmed, 0, 0, SRCCOPY);
    if (m_rectSelect.IsRectEmpty()) return;
    const CRect& s = m_rectSelect;
    dc.BitBlt(s.left, s.top, s.Width(), s.Height(), &m_dcScreen, s.left, s.top, SRCCOPY);
    CRect frame = s;
    // The frame lies one pixel outside the selection and covers none of its pixels.
    frame.InflateRect(1, 1);
    CBrush edge;
    edge.CreateSolidBrush(RGB(0, 160, 255));
    dc.FrameRect(&frame, &edge);
}

void CCaptureWnd::OnLButtonDown(UINT, CPoint point) {
    m_bDragging = true;
    m_ptStart = point;
    // Holding the mouse keeps moves and the release coming when the pointer leaves the window.
    SetCapture();
}

void CCaptureWnd::OnMouseMove(UINT, CPoint point) {
    if (!m_bDragging) return;
    if (std::abs(point.x - m_ptStart.x) < kMinDrag && std::abs(point.y - m_ptStart.y) < kMinDrag) return;
    CRect rc;
    GetClientRect(&rc);
    // The drag may go in any direction: from (80, 60) to (20, 90) gives left 20, top 60, right 80,
    // bottom 90.
    CRect sel(std::min(m_ptStart.x, point.x), std::min(m_ptStart.y, point.y), std::max(m_ptStart.x, point.x),
              std::max(m_ptStart.y, point.y));
    // Held-mouse points can lie outside the client area, where there is no picture.
    sel.IntersectRect(&sel, &rc);
    m_rectSelect = sel;
    Invalidate(FALSE);
}

void CCaptureWnd::OnLButtonUp(UINT flags, CPoint point) {
    if (!m_bDragging) return;
    OnMouseMove(flags, point);
    m_bDragging = false;
    ReleaseCapture();
}

void CCaptureWnd::OnLButtonDblClk(UINT, CPoint) { End(true); }

void CCaptureWnd::OnRButtonDown(UINT, CPoint) { End(false); }

void CCaptureWnd::OnKeyDown(UINT ch, UINT, UINT) {
    if (ch == VK_ESCAPE) End(false);
}

void CCaptureWnd::End(bool keep) {
    // The owner destroys this window: it must not go while its own handler runs.
    if (m_bEnded) return;
    // Nothing clears this again, so one object serves for one capture.
    m_bEnded = true;
    // A right click or Esc can come in mid-drag, while the mouse is still held.
    if (m_bDragging) {
        m_bDragging = false;
        ReleaseCapture();
    }
    if (m_hOwner) ::PostMessage(m_hOwner, kEndMessage, keep ? 1 : 0, 0);
}
