/*
 * Runs a pop-up strip that slides in when the mouse enters it and away when it leaves. The mouse
 * handlers call Slide, which picks a starting speed and a timer, and OnTimer moves the window
 * until it reaches either end. OnSize lays out the cell rectangles that painting, hit testing,
 * clicks and tips share: 0 to 4 open sub-menus, 5 to 7 are icon commands. Commands are posted to
 * the frame and menu choices to the view. Once CreateBar has registered the window, text and
 * picture changes arrive in WindowProc as WM_DATA_UPDATE.
 */
#include "FloatingToolbar.h"

#include <cmath>

#include "core/ClientConfig.h"
#include "core/LangPublic.h"
#include "controls/ImageHelpers.h"
#include "data/Data.h"
#include "data/DataBase.h"
#include "HotKeys.h"
#include "lang/TextRes.h"
#include "MainView.h"
#include "platform/AppDir.h"
#include "platform/Brush.h"
#include "platform/LayeredWindow.h"
#include "platform/Menu.h"
#include "platform/PaintDc.h"
#include "platform/Pen.h"
#include "platform/SysColor.h"

namespace {
// In cell order: text i belongs to cell i, tip i and tool id i to cell 5 + i.
constexpr UINT kTextIds[5] = {16488, 26492, 16500, 16508, 16512};
constexpr UINT kTipIds[3] = {19856, 11008, 13266};
constexpr UINT kToolIds[3] = {12345, 12346, 12347};

CString LogoPath() {
    const CString configured = CClientConfig::GetPicPath(PIC_F11_LOGO);
    return configured.IsEmpty() ? GetAppDir() + u"img/f11-logo.png" : configured;
}
}  // namespace

CFloatingToolbar::CFloatingToolbar() { m_font.CreateFont(13, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 0, 0, u"宋体"); }

CFloatingToolbar::~CFloatingToolbar() {
    // The window must go while this class is still whole: in the base destructor the override of
    // WindowProc would no longer run, and WM_DESTROY would not take the window off the notice
    // lists.
    if (GetSafeHwnd()) DestroyWindow();
    delete m_pLogo;
}

BOOL CFloatingToolbar::CreateBar(CWnd* view, CWnd* frame) {
    m_pView = view;
    m_pFrame = frame;
    if (!CreateEx(WS_EX_LAYERED | WS_EX_TOOLWINDOW, u"KvzFloatingToolbar", u"", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                  CRect(0, 0, kWidth, kHeight), frame, 0))
        return FALSE;
    ::SetLayeredWindowAttributes(m_hWnd, 0, 216, LWA_ALPHA);
    if (!LoadImageFromFile(LogoPath(), &m_pLogo) || (m_pLogo && m_pLogo->GetLastStatus() != Gdiplus::Ok)) {
        delete m_pLogo;
        m_pLogo = nullptr;
    }
    m_bmpLogoArea.LoadBitmap(165);
    LoadImages();
    if (!m_tips_ctrl.Create(this)) return FALSE;
    ReloadTexts();
    CLangPublic::GetInstance()->AddWnd(m_hWnd);
    CData::GetInstance()->GetDict().AddWnd(m_hWnd);
    OnSize(0, kWidth, kHeight);
    for (int i = 0; i < 3; ++i) m_tips_ctrl.AddTool(this, m_tips[i], &m_rcCells[5 + i], kToolIds[i]);
    return TRUE;
}

void CFloatingToolbar::LoadImages() {
    if (m_images.GetSafeHandle()) m_images.DeleteImageList();
    m_images.Create(15, 15, ILC_COLOR24 | ILC_MASK, 0, 3);
    // The order is that of the icon cells, as OnPaint draws image i in cell 5 + i. The colour
    // beside each id is its bitmap's transparent one.
    const std::pair<UINT, COLORREF> sources[3] = {{201, RGB(192, 192, 192)}, {446, RGB(255, 0, 255)}, {515, RGB(255, 0, 255)}};
    for (const auto& [id, mask] : sources) {
        CBitmap bmp;
        if (bmp.LoadBitmap(id)) m_images.Add(&bmp, mask);
    }
}

void CFloatingToolbar::ReloadTexts() {
    for (int i = 0; i < 5; ++i) m_texts[i] = LANG_TEXT(kTextIds[i]);
    for (int i = 0; i < 3; ++i) {
        m_tips[i] = LANG_TEXT(kTipIds[i]);
        if (m_tips_ctrl.GetSafeHwnd()) m_tips_ctrl.UpdateTipText(m_tips[i], this, kToolIds[i]);
    }
    if (GetSafeHwnd()) Invalidate();
}

// The top stays as it is, so centring can happen in the middle of a slide. For an area from 0 to
// 1920 the left edge goes to (1920 - 700) / 2 = 610.
void CFloatingToolbar::CenterOn(int left, int right) {
    if (!GetSafeHwnd() || !IsWindowVisible()) return;
    CRect rc;
    GetWindowRect(&rc);
    MoveWindow((left + right - kWidth) / 2, rc.top, kWidth, rc.Height());
}

// The speed falls by one pixel a tick, so a start of v covers about v(v + 1) / 2 pixels, and the
// square root of twice the distance is the right start. Coming down from top -45, sqrt(90) gives
// 9, and 9 + 8 + ... + 1 = 45. Going up from bottom 50, five pixels stay in view, so the distance
// is again 45 and the speed -9.
void CFloatingToolbar::Slide(bool show) {
    if (!GetSafeHwnd()) return;
    CRect rc;
    GetWindowRect(&rc);
    if (show) {
        const int d = rc.top < 0 ? -rc.top : 0;
        m_nSpeed = static_cast<int>(std::sqrt(2.0 * d));
    } else {
        m_nSpeed = rc.bottom < 6 ? 0 : -static_cast<int>(std::sqrt(2.0 * rc.bottom - 10));
    }
    // At speed 0 there is nothing to move; a timer still running from an earlier slide stops
    // itself in OnTimer.
    if (m_nSpeed != 0) SetTimer(kSlideTimer, 20);
}

void CFloatingToolbar::OnTimer(UINT_PTR id) {
    if (id != kSlideTimer) return;
    CRect rc;
    GetWindowRect(&rc);
    if (m_nSpeed >= 1) {
        if (rc.top + m_nSpeed >= 0) {
            MoveWindow(rc.left, 0, rc.Width(), rc.Height());
            m_nSpeed = 0;
            KillTimer(kSlideTimer);
            return;
        }
        MoveWindow(rc.left, rc.top + m_nSpeed, rc.Width(), rc.Height());
        // Never below 1, since the root was rounded down and the slide may need a few more
        // single-pixel steps to arrive.
        m_nSpeed = std::max(1, m_nSpeed - 1);
    } else if (m_nSpeed <= -1) {
        if (rc.bottom + m_nSpeed <= 5) {
            MoveWindow(rc.left, 5 - rc.Height(), rc.Width(), rc.Height());
            m_nSpeed = 0;
            KillTimer(kSlideTimer);
            return;
        }
        MoveWindow(rc.left, rc.top + m_nSpeed, rc.Width(), rc.Height());
        m_nSpeed = std::min(-1, m_nSpeed + 1);
    } else {
        KillTimer(kSlideTimer);
    }
}

void CFloatingToolbar::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    CRect rc;
    GetClientRect(&rc);
    // At the full 700 pixels w is 609, so each text cell is 609 / 5 - 8 = 113 wide and they start
    // at 90, 211, 332, 453 and 574.
    const int w = rc.Width() - 91;
    const int textWidth = w / 5 - 8;
    for (int i = 0; i < 5; ++i) {
        const int x = rc.left + 90 + i * (textWidth + 8);
        m_rcCells[i] = CRect(x, 5, x + textWidth, 25);
    }
    for (int i = 5; i < kCells; ++i) {
        const int x = rc.left + 90 + (i - 5) * (24 + 8);
        m_rcCells[i] = CRect(x, 26, x + 24, 48);
    }
}

int CFloatingToolbar::HitCell(CPoint client) const {
    for (int i = 0; i < kCells; ++i)
        if (m_rcCells[i].PtInRect(client)) return i;
    return -1;
}

void CFloatingToolbar::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, RGB(255, 255, 255));
    CBrush yellow(RGB(255, 255, 0));
    dc.FrameRect(&rc, &yellow);
    if (m_pLogo) DrawImage(&dc, m_pLogo, 25, 10);
    dc.SetBkMode(TRANSPARENT);
    CFont* old = dc.SelectObject(&m_font);
    int kind = 0;
    IHotKeyHost* host = GetHotKeyHost();
    const bool active = host && host->GetActiveBusinessWnd(&kind) != nullptr;
    if (active) {
        CBrush red(RGB(255, 0, 0));
        for (int i = 0; i < 5; ++i) {
            const bool hover = i == m_nHover;
            dc.FrameRect(&m_rcCells[i], hover ? &yellow : &red);
            dc.SetTextColor(hover ? RGB(255, 0, 0) : RGB(0, 0, 0));
            CRect t = m_rcCells[i];
            dc.DrawText(m_texts[i], &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        }
    }
    dc.SelectObject(old);
    for (int i = 0; i < 3; ++i) {
        const CRect& cell = m_rcCells[5 + i];
        if (m_images.GetSafeHandle()) m_images.Draw(&dc, i, CPoint(cell.left + 5, cell.top + 3), ILD_TRANSPARENT);
        if (m_nHover == 5 + i) {
            CBrush dark(RGB(20, 20, 20));
            dc.FrameRect(&cell, &dark);
        }
    }
}

void CFloatingToolbar::OnMouseMove(UINT flags, CPoint point) {
    // Only the first move after the mouse comes in asks for the leave notice and starts the slide;
    // otherwise each move would set the speed anew.
    if (!m_bInside) {
        ::TrackMouseLeave(m_hWnd);
        m_bInside = true;
        Slide(true);
    }
    const int hover = HitCell(point);
    if (hover != m_nHover) {
        m_nHover = hover;
        Invalidate();
    }
    CWnd::OnMouseMove(flags, point);
}

void CFloatingToolbar::OnMouseLeave() {
    m_bInside = false;
    m_nHover = -1;
    Slide(false);
    Invalidate();
}

void CFloatingToolbar::OnLButtonDown(UINT, CPoint point) {
    m_nHover = HitCell(point);
    if (m_nHover >= 0 && m_nHover < 5 && m_pView) {
        auto* view = dynamic_cast<CMainView*>(m_pView);
        HMENU main = view ? view->GetMainMenu() : nullptr;
        // The cells mirror the menu bar's sub-menus by name: with a chart's Analysis menu in
        // the bar, Trade, Tools and Help sit one place further on.
        const int positions[5] = {view ? view->m_nSystemPos : 0, view ? view->m_nChartPos : 1, view ? view->m_nTradePos : 2,
                                  view ? view->m_nToolsPos : 3, view ? view->m_nHelpPos : 4};
        if (HMENU sub = main ? GetSubMenu(main, positions[m_nHover]) : nullptr) {
            CPoint at(m_rcCells[m_nHover].left, m_rcCells[m_nHover].bottom);
            ClientToScreen(&at);
            // The menu takes the mouse over while it is open. Clearing the flag first makes the
            // next move over the bar count as a new entry, which asks for the leave notice again.
            m_bInside = false;
            ::TrackPopupMenu(sub, TPM_LEFTALIGN, at.x, at.y, 0, m_hWnd, nullptr);
        }
    } else if (m_nHover >= 5 && m_nHover <= 7) {
        if (m_pFrame && m_pFrame->GetSafeHwnd()) m_pFrame->PostMessage(WM_COMMAND, kCommands[m_nHover - 5], 0);
        if (m_pView && m_pView->GetSafeHwnd()) m_pView->SetFocus();
        m_bInside = false;
    }
    Invalidate();
}

// A double click on the logo area sends the same command as the first icon. The area takes its
// size from bitmap 165, or 60 by 30 without it: in a 50-pixel bar that covers x 5 to 64 and y 10
// to 39.
void CFloatingToolbar::OnLButtonDblClk(UINT, CPoint point) {
    BITMAP bm{};
    int w = 60, h = 30;
    if (m_bmpLogoArea.GetSafeHandle() && m_bmpLogoArea.GetBitmap(&bm)) {
        w = bm.bmWidth;
        h = bm.bmHeight;
    }
    CRect rc;
    GetClientRect(&rc);
    const int top = (rc.Height() - h) / 2;
    if (point.x >= 5 && point.x < 5 + w && point.y >= top && point.y < top + h && m_pFrame)
        m_pFrame->PostMessage(WM_COMMAND, 33226, 0);
}

BOOL CFloatingToolbar::PreTranslateMessage(MSG* msg) {
    if (m_tips_ctrl.GetSafeHwnd() && msg->message >= WM_MOUSEFIRST && msg->message <= 0x020E) m_tips_ctrl.RelayEvent(msg);
    return CWnd::PreTranslateMessage(msg);
}

LRESULT CFloatingToolbar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DATA_UPDATE) {
        if (wParam == 26) LoadImages();
        if (wParam == 23 || wParam == 26) ReloadTexts();
        return 1;
    }
    // TrackPopupMenu was given this window as the menu's owner, so the choices arrive here first.
    if (message == WM_COMMAND && m_pView && m_pView->GetSafeHwnd()) {
        // A menu choice goes to the main view, as from the menu bar.
        m_pView->PostMessage(WM_COMMAND, wParam, lParam);
        m_pView->SetFocus();
        return 0;
    }
    if (message == WM_DESTROY) {
        CLangPublic::GetInstance()->RemoveWnd(m_hWnd);
        CData::GetInstance()->GetDict().RemoveWnd(m_hWnd);
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
