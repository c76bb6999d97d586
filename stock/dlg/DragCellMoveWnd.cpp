/*
 * Shows a layered popup with a row's picture, moves it with the mouse and slides it away on a
 * timer. The owner calls BeginDrag, OnDragMove and EndDrag in that order, and hands over the
 * picture with SetDragImage once a move reports Started. EndDrag picks the target and StartGlide
 * sets a speed for each axis, which OnGlideStep uses up tick by tick before it calls the drop
 * handler. Flags and speeds carry the state between these calls, so a new press has to reset them.
 */
#include "dlg/DragCellMoveWnd.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/Dc.h"
#include "platform/LayeredWindow.h"
#include "platform/PaintDc.h"

CDragCellMoveWnd::~CDragCellMoveWnd() {
    // The window goes while m_bitmap, which OnPaint draws from, still exists.
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CDragCellMoveWnd::Create(CWnd* parent) {
    if (!CWnd::CreateEx(WS_EX_LAYERED, u"KvzDragCellMove", u"", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                        CRect(0, 0, 500, 36), parent, 0))
        return FALSE;
    SetLayeredWindowAttributes(m_hWnd, 0, kAlpha, LWA_ALPHA);
    return TRUE;
}

void CDragCellMoveWnd::BeginDrag(int x, int y, int dx, int dy) {
    m_bButtonDown = true;
    m_bDragging = m_bStarted = false;
    m_start = m_last = CPoint(x, y);
    m_grab = CPoint(dx, dy);
    // A new press during a glide drops the earlier drop.
    m_target = nullptr;
    m_dx = m_dy = 0;
    if (GetSafeHwnd()) {
        ShowWindow(SW_HIDE);
        // A glide may have left the window faint, so the opacity goes back to kAlpha.
        SetLayeredWindowAttributes(m_hWnd, 0, kAlpha, LWA_ALPHA);
        KillTimer(kGlideTimer);
    }
}

bool CDragCellMoveWnd::OnDragMove(int x, int y) {
    if (!m_bButtonDown) return false;
    if (!m_bDragging) {
        if (std::abs(x - m_start.x) <= kThreshold && std::abs(y - m_start.y) <= kThreshold) return false;
        // This first move past the threshold leaves the window where it is: the owner sees Started
        // and renders the row, and the next move shows it. From x 100, a move to 105 does nothing
        // and 106 starts the drag.
        m_bDragging = m_bStarted = true;
        if (GetSafeHwnd()) KillTimer(kGlideTimer);
        return true;
    }
    m_bStarted = false;
    if (GetSafeHwnd())
        ::SetWindowPos(m_hWnd, HWND_TOPMOST, x - m_grab.x, y - m_grab.y, m_rcImage.Width(), m_rcImage.Height(),
                     SWP_SHOWWINDOW | SWP_NOACTIVATE);
    if (std::abs(x - m_last.x) > 3 || std::abs(y - m_last.y) > 3) m_last = CPoint(x, y);
    return true;
}

void CDragCellMoveWnd::SetDragImage(const std::vector<std::uint32_t>& pixels, int width, int height, const RECT& screenRect) {
    m_rcImage = screenRect;
    // CreateBitmap reads width * height pixels, so a shorter buffer is refused; the rectangle
    // above is kept even then.
    if (width <= 0 || height <= 0 || pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) return;
    m_bitmap.DeleteObject();
    m_bitmap.CreateBitmap(width, height, 1, 32, pixels.data());
    if (GetSafeHwnd()) {
        ::SetWindowPos(m_hWnd, HWND_TOPMOST, m_rcImage.left, m_rcImage.top, m_rcImage.Width(), m_rcImage.Height(),
                     SWP_HIDEWINDOW | SWP_NOACTIVATE);
        Invalidate(FALSE);
    }
}

HWND CDragCellMoveWnd::FindTarget(int x, int y) const {
    if (!m_host || !::IsWindow(m_host)) return nullptr;
    // The page's views sit in splitter panes below the main view: look down the windows under
    // the point, nearest the main view first.
    HWND parent = m_host;
    for (int depth = 0; depth < 16; ++depth) {
        CPoint p(x, y);
        CWnd::FromHandle(parent)->ScreenToClient(&p);
        const HWND child = ::ChildWindowFromPoint(parent, p);
        // ChildWindowFromPoint also returns hidden and disabled children, and such a child ends
        // the search. Getting the parent itself back means nothing lies deeper.
        if (!child || child == parent || !::IsWindowVisible(child) || !::IsWindowEnabled(child)) return nullptr;
        CWnd* wnd = CWnd::FromHandle(child);
        for (const TargetTest& test : m_targets)
            if (test && test(wnd)) return child;
        parent = child;
    }
    return nullptr;
}

void CDragCellMoveWnd::EndDrag(bool cancel, int x, int y) {
    if (cancel) {
        if (GetSafeHwnd()) ShowWindow(SW_HIDE);
        m_target = nullptr;
    } else if (m_bButtonDown && m_bDragging) {
        m_target = FindTarget(x, y);
        CPoint dest(m_start.x - m_grab.x, m_start.y - m_grab.y);
        if (m_target) {
            CRect rc;
            ::GetWindowRect(m_target, &rc);
            dest = CPoint((rc.left + rc.right) / 2 - m_rcImage.Width() / 2, (rc.top + rc.bottom) / 2 - m_rcImage.Height() / 2);
        }
        StartGlide(dest);
    }
    m_bButtonDown = m_bDragging = m_bStarted = false;
}

void CDragCellMoveWnd::StartGlide(CPoint destination) {
    CRect rc;
    if (GetSafeHwnd()) GetWindowRect(&rc);
    // The speed drops by 1 a tick, so a start speed v covers v(v+1)/2 pixels, and the square root
    // of twice the distance comes close: 200 pixels give 20, and 20+19+...+1 is 210. The fade step
    // is then 70 / 20 = 3 percent a tick.
    m_dx = static_cast<int>(std::sqrt(2.0 * std::abs(rc.left - destination.x)));
    m_dy = static_cast<int>(std::sqrt(2.0 * std::abs(rc.top - destination.y)));
    if (m_dx != 0 || m_dy != 0) m_nAlphaStep = 70 / std::max(m_dx, m_dy);
    if (destination.x < rc.left) m_dx = -m_dx;
    if (destination.y < rc.top) m_dy = -m_dy;
    m_nTick = 0;
    if (GetSafeHwnd()) SetTimer(kGlideTimer, kGlideMs);
}

void CDragCellMoveWnd::OnGlideStep() {
    if (m_dx == 0 && m_dy == 0) {
        if (GetSafeHwnd()) {
            ShowWindow(SW_HIDE);
            SetLayeredWindowAttributes(m_hWnd, 0, kAlpha, LWA_ALPHA);
            KillTimer(kGlideTimer);
        }
        if (m_target) {
            const HWND target = m_target;
            // Cleared before the call, so a handler that runs a message loop cannot have the same
            // drop reported twice.
            m_target = nullptr;
            if (m_drop) m_drop(target);
        }
        return;
    }
    if (GetSafeHwnd()) {
        CRect rc;
        GetWindowRect(&rc);
        ::SetWindowPos(m_hWnd, HWND_TOPMOST, rc.left + m_dx, rc.top + m_dy, rc.Width(), rc.Height(), SWP_SHOWWINDOW | SWP_NOACTIVATE);
    }
    m_dx += m_dx > 0 ? -1 : m_dx < 0 ? 1 : 0;
    m_dy += m_dy > 0 ? -1 : m_dy < 0 ? 1 : 0;
    const int alpha = std::max(0, (70 - m_nAlphaStep * m_nTick) * 255 / 100);
    if (GetSafeHwnd()) SetLayeredWindowAttributes(m_hWnd, 0, static_cast<BYTE>(alpha), LWA_ALPHA);
    if (70 - m_nAlphaStep * (m_nTick + 1) >= 0) ++m_nTick;
}

void CDragCellMoveWnd::OnTimer(UINT_PTR id) {
    if (id == kGlideTimer) {
        OnGlideStep();
        return;
    }
    CWnd::OnTimer(id);
}

void CDragCellMoveWnd::OnPaint() {
    CPaintDC dc(this);
    if (!m_bitmap.GetSafeHandle()) return;
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    CBitmap* old = mem.SelectObject(&m_bitmap);
    CRect rc;
    GetClientRect(&rc);
    dc.BitBlt(0, 0, rc.Width(), rc.Height(), &mem, 0, 0, SRCCOPY);
    // The bitmap has to leave the DC, or a later DeleteObject on it would fail.
    mem.SelectObject(old);
}
