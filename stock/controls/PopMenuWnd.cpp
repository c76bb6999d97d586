#include "controls/PopMenuWnd.h"

#include "controls/MemDCLy.h"
#include "platform/Brush.h"
#include "platform/Font.h"
#include "platform/InputWatch.h"
#include "platform/PaintDc.h"
#include "platform/Pen.h"

namespace {
HWND g_openMenu = nullptr;
int g_watcher = 0;
}  // namespace

HWND CPopMenuWnd::OpenMenu() { return IsWindow(g_openMenu) ? g_openMenu : nullptr; }

CPopMenuWnd::~CPopMenuWnd() {
    if (g_openMenu == m_hWnd) StopWatching();
    DestroyWindow();
}

BOOL CPopMenuWnd::Create(const RECT& rect, CWnd* parent) {
    m_pOwner = parent;
    m_nNotifyMsg = 1129;
    return CWnd::Create(nullptr, u"", WS_CHILD, rect, parent, 100003);
}

void CPopMenuWnd::AddItem(LPCWSTR text, int showPicture, CBitmap* picture) {
    const int k = static_cast<int>(m_items.size());
    m_items.push_back(PopMenuItem{text ? text : u"",
                                  CRect(2, 2 + k * m_nItemHeight, m_nWidth - 1, 2 + (k + 1) * m_nItemHeight),
                                  showPicture, picture});
    m_nCount = static_cast<int>(m_items.size());
    SetWindowPos(nullptr, 0, 0, m_nWidth, m_nCount * m_nItemHeight + 4, SWP_NOZORDER | SWP_NOACTIVATE);
    Invalidate();
}

void CPopMenuWnd::ShowAt(int show, int x, int y) {
    if (show) {
        CRect rc;
        GetWindowRect(&rc);
        SetWindowPos(nullptr, x, y, rc.Width(), rc.Height(), SWP_SHOWWINDOW);
        BringWindowToTop();
        g_openMenu = m_hWnd;
        StartWatching();
    } else {
        ShowWindow(SW_HIDE);
        StopWatching();
    }
}

// Clicks anywhere in the program outside the menu and its anchor close it; Enter chooses, the
// arrow keys move. Keys are only observed, never taken from the window that has them.
void CPopMenuWnd::StartWatching() {
    if (g_watcher) return;
    const HWND self = m_hWnd;
    g_watcher = platform::AddInputWatcher([self](const platform::WatchedInput& in) {
        auto* menu = dynamic_cast<CPopMenuWnd*>(CWnd::FromHandle(self));
        if (!menu || g_openMenu != self) return;
        if (in.message == WM_LBUTTONDOWN || in.message == WM_RBUTTONDOWN) {
            CRect rc;
            menu->GetWindowRect(&rc);
            if (!rc.PtInRect(in.screen) && !menu->m_rcAnchor.PtInRect(in.screen)) menu->ShowAt(0, 0, 0);
            return;
        }
        if (in.message != WM_KEYDOWN) return;
        if (in.vk == VK_RETURN) {
            menu->Choose();
        } else if (in.vk == VK_UP) {
            menu->m_nHover = menu->m_nHover - 1 < 0 ? menu->m_nCount - 1 : menu->m_nHover - 1;
            menu->Invalidate();
        } else if (in.vk == VK_DOWN) {
            menu->m_nHover = menu->m_nHover + 1 >= menu->m_nCount ? 0 : menu->m_nHover + 1;
            menu->Invalidate();
        }
    });
}

void CPopMenuWnd::StopWatching() {
    if (g_watcher) platform::RemoveInputWatcher(g_watcher);
    g_watcher = 0;
    if (g_openMenu == m_hWnd) g_openMenu = nullptr;
}

void CPopMenuWnd::Choose() {
    ShowAt(0, 0, 0);
    if (m_pOwner && m_pOwner->GetSafeHwnd())
        m_pOwner->PostMessage(m_nNotifyMsg, static_cast<WPARAM>(static_cast<INT_PTR>(m_nHover)), 0);
}

BOOL CPopMenuWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CPopMenuWnd::OnPaint() {
    CPaintDC paintDc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paintDc, rc);
    dc.SetBkMode(TRANSPARENT);
    dc.FillSolidRect(&rc, m_crBack);
    CBrush frame(m_crFrame);
    dc.FrameRect(&rc, &frame);
    CFont* old = m_pFont ? dc.SelectObject(m_pFont) : nullptr;
    for (std::size_t k = 0; k < m_items.size(); ++k) {
        const PopMenuItem& item = m_items[k];
        if (static_cast<int>(k) == m_nHover) {
            CBrush b(m_crHover);
            CPen p(PS_SOLID, 1, m_crHover);
            CBrush* ob = dc.SelectObject(&b);
            CPen* op = dc.SelectObject(&p);
            dc.RoundRect(&item.rect, CPoint(2, 2));
            dc.SelectObject(ob);
            dc.SelectObject(op);
        }
        CRect text = item.rect;
        BITMAP bm{};
        if (item.showPicture && item.picture && item.picture->GetSafeHandle() && item.picture->GetBitmap(&bm)) {
            CRect pic(item.rect.left + 4, item.rect.top, item.rect.left + 4 + bm.bmWidth, item.rect.bottom);
            if (bm.bmHeight < item.rect.Height()) {
                pic.top = item.rect.top + (item.rect.Height() - bm.bmHeight) / 2;
                pic.bottom = pic.top + bm.bmHeight;
            }
            CDC src;
            src.CreateCompatibleDC(&dc);
            CBitmap* ob = src.SelectObject(item.picture);
            dc.BitBlt(pic.left, pic.top, pic.Width(), pic.Height(), &src, 0, 0, SRCCOPY);
            src.SelectObject(ob);
            text.left = pic.right + 5;
        }
        dc.SetTextColor(m_crText);
        dc.DrawText(item.text, &text, DT_VCENTER | DT_SINGLELINE);
    }
    if (old) dc.SelectObject(old);
}

void CPopMenuWnd::OnMouseMove(UINT flags, CPoint point) {
    if (!m_bTracking) {
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        ::TrackMouseEvent(&tme);
        m_bTracking = 1;
        Invalidate(FALSE);
    }
    m_nHover = -1;
    for (std::size_t k = 0; k < m_items.size(); ++k)
        if (m_items[k].rect.PtInRect(point)) {
            m_nHover = static_cast<int>(k);
            break;
        }
    Invalidate(TRUE);
    CWnd::OnMouseMove(flags, point);
}

void CPopMenuWnd::OnMouseLeave() {
    m_bTracking = 0;
    m_nHover = -1;
    Invalidate(FALSE);
    CWnd::OnMouseLeave();
}

void CPopMenuWnd::OnLButtonUp(UINT flags, CPoint point) {
    Choose();
    CWnd::OnLButtonUp(flags, point);
}

BOOL CPopMenuWnd::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_LBUTTONDOWN && msg->hwnd == m_hWnd) {
        CRect rc;
        GetClientRect(&rc);
        const CPoint pt(GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam));
        if (!rc.PtInRect(pt)) ShowAt(0, 0, 0);
    }
    return CWnd::PreTranslateMessage(msg);
}

void CPopMenuWnd::OnKillFocus(CWnd* newWnd) {
    CWnd::OnKillFocus(newWnd);
    if (!IsWindowVisible()) return;
    POINT pt{};
    ::GetCursorPos(&pt);
    ScreenToClient(&pt);
    CRect rc;
    GetClientRect(&rc);
    if (!rc.PtInRect(pt)) ShowAt(0, 0, 0);
}
