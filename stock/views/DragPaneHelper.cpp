/*
 * Turns button-down, move and button-up messages into a drag of the trade pane. The press records
 * the grab point and captures the mouse, moves place the floating window and switch the strip and
 * preview, and the release ends the drag. The pane is not re-parented here: WM_SHOW_TRADE_PANE is
 * posted to the dock, with 1 to float the pane and 2 to dock it. Init has to come first, and the
 * helper that called it last is the current one.
 */
#include "views/DragPaneHelper.h"

#include <cstdlib>

#include "Gold/GoldTrader/DlgIndentTop.h"
#include "platform/LayeredWindow.h"
#include "platform/MessageQueue.h"
#include "platform/SysColor.h"
#include "views/PaneManager.h"

namespace {

CDragPaneHelper* g_current = nullptr;

}  // namespace

CDragPaneHelper::CDragPaneHelper() = default;

CDragPaneHelper::~CDragPaneHelper() { Release(); }

void CDragPaneHelper::Release() {
    // Another helper may have been bound since, and its binding must survive this release.
    if (g_current == this) g_current = nullptr;
    if (m_bDragging && ::GetCapture()) ::ReleaseCapture();
    m_bDragging = false;
    m_pDock = nullptr;
    m_pHost = nullptr;
    if (m_strip.GetSafeHwnd()) m_strip.DestroyWindow();
    if (m_preview.GetSafeHwnd()) m_preview.DestroyWindow();
}

CDragPaneHelper* CDragPaneHelper::Current() { return g_current; }

void CDragPaneHelper::Init(CWnd* host, CPaneManager* dock) {
    m_pHost = host;
    m_pDock = dock;
    g_current = this;
    // Without a host the dock is still bound and drags still work, but there is no strip to dock
    // over.
    if (!host) return;
    if (!m_strip.GetSafeHwnd()) m_strip.Create(host);
    if (!m_preview.GetSafeHwnd()) m_preview.Create(host);
    FitToHost();
}

CWnd* CDragPaneHelper::FloatWnd() const {
    if (!m_pDock || !m_pDock->GetSafeHwnd()) return nullptr;
    CWnd* w = &m_pDock->GetFloatWnd();
    return w->GetSafeHwnd() ? w : nullptr;
}

void CDragPaneHelper::FitToHost() {
    if (!m_pHost || !m_pHost->GetSafeHwnd()) return;
    CRect r;
    m_pHost->GetClientRect(&r);
    m_pHost->ClientToScreen(&r);
    // Both windows end 20 pixels above the host's bottom edge. With that edge at screen y 1000 the
    // preview covers 680 to 980 and the strip 921 to 980.
    if (m_preview.GetSafeHwnd())
        m_preview.SetWindowPos(nullptr, r.left, r.bottom - 320, r.Width(), 300, SWP_NOZORDER | SWP_NOACTIVATE);
    if (m_strip.GetSafeHwnd())
        m_strip.SetWindowPos(nullptr, r.left, r.bottom - 79, r.Width(), 59, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDragPaneHelper::ShowStripAndPreview(bool strip, bool preview) {
    if (m_strip.GetSafeHwnd()) m_strip.ShowWindow(strip ? SW_SHOWNOACTIVATE : SW_HIDE);
    if (m_preview.GetSafeHwnd()) m_preview.ShowWindow(preview ? SW_SHOWNOACTIVATE : SW_HIDE);
    m_bPreviewShown = preview;
}

int CDragPaneHelper::OnMessage(const MSG* msg, HWND caption) {
    if (!msg || !m_pDock || !m_pDock->GetSafeHwnd()) return 1;
    CWnd* floatWnd = FloatWnd();
    // The point the message carries, on the screen (its window's client coordinates otherwise).
    CPoint cursor(GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam));
    ::ClientToScreen(msg->hwnd, &cursor);
    switch (msg->message) {
    case WM_LBUTTONDOWN: {
        const bool onCaption = caption && msg->hwnd == caption;
        const bool onFloat = floatWnd && msg->hwnd == floatWnd->GetSafeHwnd();
        if (m_bDragging || !floatWnd || (!onCaption && !onFloat)) return 1;
        CRect w;
        floatWnd->GetWindowRect(&w);
        // A floating pane is grabbed by the top band of its window, frame included; a press lower
        // down starts no drag.
        CRect band(w.left, w.top, w.right, w.top + ::GetSystemMetrics(SM_CYSIZE) + 5);
        CRect dock;
        m_pDock->GetWindowRect(&dock);
        if (floatWnd->IsWindowVisible() && m_pDock->GetFloatWnd().GetPane() && band.PtInRect(cursor)) {
            m_bFromDock = false;
            m_grabOffset = CPoint(cursor.x - w.left, cursor.y - w.top);
        } else if (m_pDock->IsWindowVisible() && dock.PtInRect(cursor) && dock.Width() > 0 && dock.Height() > 0) {
            // From the dock: the grab point keeps its place in proportion on the floating window.
            m_bFromDock = true;
            m_ptPress = cursor;
            // With a dock 500 wide and a floating window 1200 wide, a press 100 from the dock's
            // left gives an offset of 240. The test above keeps both divisors positive.
            m_grabOffset = CPoint(static_cast<int>(static_cast<long long>(cursor.x - dock.left) * w.Width() / dock.Width()),
                                  static_cast<int>(static_cast<long long>(cursor.y - dock.top) * w.Height() / dock.Height()));
        } else {
            return 1;
        }
        m_bDragging = true;
        m_bFloatAsked = false;
        // With the capture, moves keep coming after the cursor has left the window that was
        // pressed.
        floatWnd->SetCapture();
        return 1;
    }
    case WM_MOUSEMOVE: {
        if (!m_bDragging || !floatWnd) return 1;
        CRect strip;
        if (m_strip.GetSafeHwnd()) m_strip.GetWindowRect(&strip);
        const bool stripShown = m_strip.GetSafeHwnd() && m_strip.IsWindowVisible();
        // Away from the strip the floating window follows the cursor; over the strip it stays put
        // and the preview appears.
        if (!stripShown || !strip.PtInRect(cursor)) {
            if (m_bPreviewShown && m_preview.GetSafeHwnd()) m_preview.ShowWindow(SW_HIDE);
            m_bPreviewShown = false;
            // While the pane is still docked the dock is visible, so the strip waits until the
            // pane has floated.
            if (!m_pDock->IsWindowVisible() && m_strip.GetSafeHwnd() && !stripShown) m_strip.ShowWindow(SW_SHOWNOACTIVATE);
            RECT work{};
            ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
            if (::PtInRect(&work, cursor)) {
                CRect w;
                floatWnd->GetWindowRect(&w);
                CPoint at(cursor.x - m_grabOffset.x, cursor.y - m_grabOffset.y);
                // Near a screen edge the window is pulled back so that a piece stays in reach. In
                // a work area 1920 by 1040, a top at 1035 becomes 1010 and a left at 1912 becomes
                // 1905; a window 1200 wide at x -1195 moves to -1185, leaving 15 pixels showing.
                // One edge is corrected per move, the bottom before the sides.
                if (std::abs(at.y - work.bottom) <= 10) at.y = work.bottom - 30;
                else if (std::abs(at.x + w.Width() - work.left) <= 10) at.x = work.left + 15 - w.Width();
                else if (std::abs(at.x - work.right) <= 10) at.x = work.right - 15;
                floatWnd->SetWindowPos(nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
            if (m_bFromDock && !m_bFloatAsked && m_pDock->IsWindowVisible() && m_pDock->GetPane() &&
                (std::abs(cursor.x - m_ptPress.x) > 3 || std::abs(cursor.y - m_ptPress.y) > 3)) {
                // The request is posted, so the dock may still be visible on the next moves; the
                // flag keeps it to one request per drag.
                m_bFloatAsked = true;
                m_pDock->PostMessage(WM_SHOW_TRADE_PANE, 1, reinterpret_cast<LPARAM>(m_pDock->GetPane()->GetSafeHwnd()));
            }
        } else if (!m_bPreviewShown && m_preview.GetSafeHwnd()) {
            m_preview.ShowWindow(SW_SHOWNOACTIVATE);
            m_bPreviewShown = true;
        }
        return 1;
    }
    case WM_LBUTTONUP: {
        if (!m_bDragging) return 1;
        m_bDragging = false;
        if (::GetCapture()) ::ReleaseCapture();
        CRect strip;
        if (m_strip.GetSafeHwnd()) m_strip.GetWindowRect(&strip);
        // Once the pane has floated the floating window holds it; before that it is still the
        // dock's.
        CWnd* pane = m_pDock->GetFloatWnd().GetPane() ? m_pDock->GetFloatWnd().GetPane() : m_pDock->GetPane();
        if (m_strip.GetSafeHwnd() && m_strip.IsWindowVisible() && strip.PtInRect(cursor) && pane)
            m_pDock->PostMessage(WM_SHOW_TRADE_PANE, 2, reinterpret_cast<LPARAM>(pane->GetSafeHwnd()));
        ShowStripAndPreview(false, false);
        return 1;
    }
    default: return 1;
    }
}
