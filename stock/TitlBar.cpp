/*
 * Divides the strip into logo, menu and box areas, draws the boxes and turns clicks into system
 * commands for the parent frame. RecalcLayout computes the rectangles that painting, hit testing
 * and clicks all read, so it must run after each change of size or menu bar. Clicks from the strip
 * itself and from the logo window meet in OnBarClick. Commands are posted to the frame, not
 * carried out here.
 */
#include "TitlBar.h"

#include "FrameSkin.h"
#include "MiniModeHost.h"
#include "controls/MenuBar.h"
#include "dlg/DlgMiniMode.h"
#include "lang/TextRes.h"
#include "platform/Dc.h"
#include "platform/Menu.h"
#include "platform/PaintDc.h"
#include "platform/Pen.h"

CTitlBar::CTitlBar() = default;

CTitlBar::~CTitlBar() {
    if (GetSafeHwnd()) DestroyWindow();
}

int CTitlBar::Create(CWnd* parent) {
    if (!CWnd::Create(u"KvzTitleBar", u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                      CRect(0, 0, 0, kHeight), parent, 0xE800))
        return 0;
    // Both child windows start with no size; RecalcLayout places them. If one fails, the strip
    // already made stays until the destructor destroys it.
    if (!m_wndLogo.Create(u"KvzTitleLogo", u"",
                          WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP, CRect(0, 0, 0, 0),
                          this, 0))
        return 0;
    if (!m_wndTopLogo.Create(this)) return 0;
    // The strip's mini-mode button swaps the frame and the mini window.
    CTopLogoWnd::MiniModeHandler() = [] { EnterMiniMode(); };
    return 1;
}

void CTitlBar::SetMenuBar(CMenuBar* bar) {
    m_pMenuBar = bar;
    // The bar is positioned in the strip's client coordinates, so it has to be the strip's child
    // before the layout runs.
    if (bar && bar->GetSafeHwnd() && bar->GetParent() != this) bar->SetParent(this);
    RecalcLayout();
}

CRect CTitlBar::BoxRect(int box) const {
    if (box == BOX_MINI) {
        // The mini box has the highest code but stands leftmost, so it is derived from the
        // minimise box. With m_rcTopLogo.right at 1000, close spans 964 to 1000, maximise 928 to
        // 964, minimise 892 to 928 and mini 856 to 892.
        const CRect min = BoxRect(BOX_MIN);
        return CRect(min.left - kBoxWidth, min.top, min.left, min.bottom);
    }
    if (box < BOX_MIN || box > BOX_CLOSE) return CRect();
    const int right = m_rcTopLogo.right - (BOX_CLOSE - box) * kBoxWidth;
    return CRect(right - kBoxWidth, m_rcTopLogo.top, right, m_rcTopLogo.bottom);
}

int CTitlBar::HitBox(CPoint client) const {
    for (int b = BOX_MIN; b <= BOX_MINI; ++b)
        if (BoxRect(b).PtInRect(client)) return b;
    return BOX_NONE;
}

void CTitlBar::RecalcLayout() {
    // A menu bar set before the window exists is only remembered; a later call lays it out.
    if (!GetSafeHwnd()) return;
    CRect rc;
    GetClientRect(&rc);
    m_rcLogo = CRect(rc.left, rc.top, rc.left + kLogoWidth, rc.bottom);
    const int menuWidth = m_pMenuBar ? m_pMenuBar->GetBarWidth() : 0;
    m_rcMenu = CRect(rc.left + kLogoWidth, rc.top, rc.left + kLogoWidth + 2 + menuWidth, rc.bottom);
    m_rcTopLogo = CRect(m_rcMenu.right, rc.top, rc.right, rc.bottom);
    m_rcSysMenu = CRect(rc.left + kSysMenuLeft, rc.top, rc.left + kSysMenuRight, rc.bottom);
    // Widened only after m_rcTopLogo has taken its left edge from it. A menu 300 wide gives 220 to
    // 522, then 219 to 523; the +1 and -2 below bring the bar back to 220 with width 302.
    m_rcMenu.InflateRect(1, 1);
    if (m_pMenuBar && m_pMenuBar->GetSafeHwnd()) {
        // The menu bar sits on the strip's own height, its items centred vertically.
        m_pMenuBar->MoveWindow(m_rcMenu.left + 1, rc.top, m_rcMenu.Width() - 2, rc.Height());
    }
    if (m_wndLogo.GetSafeHwnd()) m_wndLogo.MoveWindow(&m_rcLogo);
    if (m_wndTopLogo.GetSafeHwnd()) m_wndTopLogo.MoveWindow(&m_rcTopLogo);
    Invalidate();
}

void CTitlBar::OnSize(UINT, int, int) { RecalcLayout(); }

void CTitlBar::OnPaint() {
    CPaintDC dc(this);
    // The paint DC already exists here, so the update region is validated even when nothing is
    // drawn.
    if (!GetParent()) return;
    CRect rc;
    GetClientRect(&rc);
    const COLORREF back = CaptionBackColour();
    dc.FillSolidRect(&rc, back);
    const COLORREF mark = CaptionTextColour();
    for (int b = BOX_MIN; b <= BOX_MINI; ++b) {
        CRect box = BoxRect(b);
        if (box.IsRectEmpty()) continue;
        // COLORREF holds blue, green, red from the high byte down, so 0x2020C8 is a red of 200,
        // used for the close box alone.
        if (b == m_nHotBox) dc.FillSolidRect(&box, b == BOX_CLOSE ? 0x2020C8 : CaptionHotColour());
        CPen pen(PS_SOLID, 1, b == m_nHotBox && b == BOX_CLOSE ? 0xFFFFFF : mark);
        CPen* old = dc.SelectObject(&pen);
        const CPoint c = box.CenterPoint();
        if (b == BOX_MIN) {
            dc.MoveTo(c.x - 5, c.y + 4);
            // LineTo leaves out its end point, so +6 makes the line run from -5 to +5 around the
            // centre.
            dc.LineTo(c.x + 6, c.y + 4);
        } else if (b == BOX_MINI) {
            // A small window beside a large one: the compact mini mode.
            dc.MoveTo(c.x - 6, c.y - 4);
            dc.LineTo(c.x - 1, c.y - 4);
            dc.LineTo(c.x - 1, c.y + 5);
            dc.LineTo(c.x - 6, c.y + 5);
            dc.LineTo(c.x - 6, c.y - 4);
            dc.MoveTo(c.x + 2, c.y - 1);
            dc.LineTo(c.x + 6, c.y - 1);
            dc.MoveTo(c.x + 2, c.y + 2);
            dc.LineTo(c.x + 6, c.y + 2);
        } else if (b == BOX_MAX) {
            dc.MoveTo(c.x - 5, c.y - 5);
            dc.LineTo(c.x + 5, c.y - 5);
            dc.LineTo(c.x + 5, c.y + 5);
            dc.LineTo(c.x - 5, c.y + 5);
            dc.LineTo(c.x - 5, c.y - 5);
        } else {
            dc.MoveTo(c.x - 5, c.y - 5);
            dc.LineTo(c.x + 6, c.y + 6);
            dc.MoveTo(c.x + 5, c.y - 5);
            dc.LineTo(c.x - 6, c.y + 6);
        }
        // The pen is destroyed at the end of this pass and must not be selected in the DC by then.
        dc.SelectObject(old);
    }
}

// The empty part of the strip drags the window, as a caption does.
LRESULT CTitlBar::OnNcHitTest(CPoint screenPoint) {
    CPoint p = screenPoint;
    ScreenToClient(&p);
    // Tested first because these spots lie inside the logo and top-logo areas; as caption they
    // would get no client mouse messages.
    if (HitBox(p) != BOX_NONE || m_rcSysMenu.PtInRect(p)) return HTCLIENT;
    if (m_rcLogo.PtInRect(p) || m_rcTopLogo.PtInRect(p)) return HTCAPTION;
    return HTCLIENT;
}

void CTitlBar::OnBarClick(CPoint client) {
    if (m_rcSysMenu.PtInRect(client)) {
        CPoint screen = client;
        ClientToScreen(&screen);
        TrackSystemMenu(screen);
        return;
    }
    static const UINT kBoxCommands[] = {SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE};
    const int box = HitBox(client);
    if (box == BOX_NONE || !Frame()) return;
    // BOX_MINI is 3, past the end of the three-entry command table, so it has to leave before the
    // lookup.
    if (box == BOX_MINI) {
        EnterMiniMode();
        return;
    }
    UINT cmd = kBoxCommands[box];
    if (box == BOX_MAX && Frame()->IsZoomed()) cmd = SC_RESTORE;
    // Posted, so this click handler has returned before the frame minimises, resizes or closes.
    Frame()->PostMessage(WM_SYSCOMMAND, cmd, 0);
}

UINT CTitlBar::TrackSystemMenu(CPoint screen) {
    CWnd* frame = Frame();
    if (!frame) return 0;
    HMENU menu = CreatePopupMenu();
    const bool zoomed = frame->IsZoomed() != FALSE;
    // Restore and maximise are greyed in turn, according to whether the frame is zoomed.
    AppendMenuW(menu, MF_STRING | (zoomed ? 0u : MF_GRAYED), SC_RESTORE, LANG_TEXT(41968).GetString());
    AppendMenuW(menu, MF_STRING, SC_MINIMIZE, LANG_TEXT(41972).GetString());
    AppendMenuW(menu, MF_STRING | (zoomed ? MF_GRAYED : 0u), SC_MAXIMIZE, LANG_TEXT(41976).GetString());
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, SC_CLOSE, (LANG_TEXT(7350) + u"\tAlt+F4").GetString());
    // TPM_RETURNCMD makes the call return the chosen id instead of sending WM_COMMAND; 0 means the
    // menu was dismissed and nothing is posted.
    const UINT cmd = static_cast<UINT>(
        ::TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD, screen.x, screen.y, 0, m_hWnd, nullptr));
    DestroyMenu(menu);
    if (cmd) frame->PostMessage(WM_SYSCOMMAND, cmd, 0);
    return cmd;
}

void CTitlBar::OnLButtonDown(UINT, CPoint point) { OnBarClick(point); }

void CTitlBar::OnLButtonDblClk(UINT, CPoint point) {
    if (m_rcSysMenu.PtInRect(point)) OnBarClick(point);
}

void CTitlBar::OnMouseMove(UINT, CPoint point) {
    // A leave request is used up once it fires; the flag keeps one outstanding, and OnMouseLeave
    // clears it so that the next move asks again.
    if (!m_bTracking) m_bTracking = ::TrackMouseLeave(m_hWnd);
    const int box = HitBox(point);
    if (box != m_nHotBox) {
        m_nHotBox = box;
        Invalidate();
    }
}

void CTitlBar::OnMouseLeave() {
    m_bTracking = false;
    if (m_nHotBox != BOX_NONE) {
        m_nHotBox = BOX_NONE;
        Invalidate();
    }
}

// Commands that reach the bar go to the frame as system commands.
BOOL CTitlBar::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (CWnd* frame = Frame()) {
        // wParam goes on unchanged, so a sender's command id must itself be an SC_ value.
        frame->PostMessage(WM_SYSCOMMAND, wParam, lParam);
        frame->SetForegroundWindow();
    }
    return TRUE;
}
