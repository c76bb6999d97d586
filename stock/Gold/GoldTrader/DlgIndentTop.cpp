/*
 * Paints the caption strip and turns its buttons and mouse clicks into requests posted to one pane
 * manager window, shared process-wide. Button messages arrive in WindowProc, which passes them to
 * ToggleDock or ClosePane; a double click on the strip toggles too. Neither changes the recorded
 * pane state, which moves only through SetPaneState. OnPaint and OnLButtonDown both use
 * NoticeRect, so the area that retries is the one the notice is drawn in.
 */
#include "Gold/GoldTrader/DlgIndentTop.h"

#include "Gold/GoldTrader/DlgIndent.h"

#include "controls/MemDCLy.h"
#include "core/ColorManager.h"
#include "lang/TextRes.h"
#include "platform/Brush.h"
#include "platform/MessageQueue.h"
#include "platform/PaintDc.h"

namespace {

HWND g_paneManager = nullptr;

// The trade windows number their colour kinds from 2: kind k is entry k - 2 of the current set.
COLORREF DlgIndentTopKind(int kind) { return CColorManager::GetInstance()->GetColor(kind - 2); }

}  // namespace

void CDlgIndentTop::SetPaneManager(HWND wnd) { g_paneManager = wnd; }
HWND CDlgIndentTop::GetPaneManager() { return g_paneManager; }

CDlgIndentTop::CDlgIndentTop() {
    m_font.CreateFont(-12, 0, 0, 0, 700, 0, 0, 0, 1, 0, 0, 0, 0, u"宋体");
    m_bmpPlate.LoadBitmap(507);
}

CDlgIndentTop::~CDlgIndentTop() {
    // Destroyed here while the buttons, font and plate still exist; by the time the base
    // destructor runs they are gone.
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CDlgIndentTop::Create(CWnd* panel) {
    if (!CWnd::Create(u"KvzTradePanelTop", u"", WS_CHILD | WS_CLIPCHILDREN, CRect(0, 0, 300, 25), panel, 272)) return FALSE;
    m_btnDock.Create(u"△", CRect(236, 1, 266, 21), this, 20002, kMsgDock);
    m_btnCloseTop.Create(u"×", CRect(265, 1, 295, 21), this, 20003, kMsgClose);
    ApplySkin();
    return TRUE;
}

// The buttons keep the values set here, so this must run again after a skin change, while OnPaint
// looks its colours up afresh. It also works before the windows exist.
void CDlgIndentTop::ApplySkin() {
    CColorManager* colours = CColorManager::GetInstance();
    const bool white = colours->m_nSkin == 1;
    // The white skin's plates are the colour manager's (kind 17), the black skin's the strip's own.
    CBitmap* plate = white ? colours->GetSkinObject(17) : &m_bmpPlate;
    for (CSkinButton* b : {&m_btnDock, &m_btnCloseTop}) {
        b->m_crText = colours->GetColor(93);
        b->m_crRadioBack = white ? 0xDDDDDD : 0x1A1A1A;
        b->SetImage(plate ? static_cast<HBITMAP>(*plate) : nullptr, 8, 8, 0);
        // The plates' rounded corners show the strip's ground.
        b->m_crStateGround = DlgIndentTopKind(89);
        if (b->GetSafeHwnd()) b->Invalidate(FALSE);
    }
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void CDlgIndentTop::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    // Sizes can arrive before Create has made the buttons. At cx = 300 this gives the same places
    // as Create: close from 265, dock from 236.
    if (m_btnCloseTop.GetSafeHwnd()) m_btnCloseTop.MoveWindow(cx - 35, 1, 30, 20);
    if (m_btnDock.GetSafeHwnd()) m_btnDock.MoveWindow(cx - 64, 1, 30, 20);
}

void CDlgIndentTop::OnPaint() {
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paint, rc);
    // OnEraseBkgnd clears nothing, so this fill has to cover the whole client area.
    dc.FillSolidRect(&rc, DlgIndentTopKind(89));
    CBrush frame(DlgIndentTopKind(168));
    dc.FrameRect(&rc, &frame);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(DlgIndentTopKind(90));
    CFont* old = dc.SelectObject(&m_font);
    CRect text(5, 0, 165, rc.bottom);
    dc.DrawText(LANG_TEXT(13266), &text, DT_SINGLELINE | DT_VCENTER);
    dc.SelectObject(old);
    if (auto* panel = dynamic_cast<CDlgIndent*>(GetParent())) panel->DrawLinkNotice(&dc, NoticeRect());
}

// At width 300 this is 180 to 228, ending 8 pixels short of the dock button. At 252 or less it is
// empty, and no press can fall inside it.
CRect CDlgIndentTop::NoticeRect() const {
    CRect rc;
    GetClientRect(&rc);
    // Between the caption and the dock and close buttons.
    return rc.right - 72 > 180 ? CRect(180, 0, rc.right - 72, rc.bottom) : CRect();
}

void CDlgIndentTop::ToggleDock() {
    if (!g_paneManager || !GetParent()) return;
    const LPARAM pane = reinterpret_cast<LPARAM>(GetParent()->GetSafeHwnd());
    // State 1 is floating and asks for dock (2); state 2 is docked and asks for float (1). The
    // state stays as it is until SetPaneState is called, so a second toggle before that posts the
    // same request again.
    if (m_nPaneState == 1) ::PostMessageW(g_paneManager, WM_SHOW_TRADE_PANE, 2, pane);
    else if (m_nPaneState == 2) ::PostMessageW(g_paneManager, WM_SHOW_TRADE_PANE, 1, pane);
}

void CDlgIndentTop::ClosePane() {
    if (g_paneManager) ::PostMessageW(g_paneManager, WM_SHOW_TRADE_PANE, 3, 0);
}

void CDlgIndentTop::OnLButtonDblClk(UINT flags, CPoint point) {
    ToggleDock();
    CWnd::OnLButtonDblClk(flags, point);
}

// On the press: the caption's drag takes the mouse from there, so the release comes elsewhere.
void CDlgIndentTop::OnLButtonDown(UINT flags, CPoint point) {
    // The strip does not check whether a notice is showing; it passes on each press in that area.
    if (auto* panel = dynamic_cast<CDlgIndent*>(GetParent()); panel && NoticeRect().PtInRect(point)) panel->RetryFromNotice();
    CWnd::OnLButtonDown(flags, point);
}

LRESULT CDlgIndentTop::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kMsgDock) {
        ToggleDock();
        return 1;
    }
    if (message == kMsgClose) {
        ClosePane();
        return 1;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
