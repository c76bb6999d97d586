/*
 * Shows a floating window of picture buttons for the chart's drawing tools. A click is sent to the
 * frame as WM_COMMAND, but does not switch the button on: that state lives in m_bDown and is set
 * and read by TB_PRESSBUTTON and TB_ISBUTTONPRESSED. Index, command and rectangle are converted
 * into each other by Command, IndexOfCommand and ButtonRect, which painting, hit tests and tips
 * all share. CreateBar comes first and applies the skin; closing hides the window, so it can be
 * shown again with its state.
 */
#include "DrawToolBar.h"

#include "chart/DrawLineTypes.h"
#include "core/Config.h"
#include "core/TraceLog.h"
#include "dlg/DlgDrawTool.h"
#include "lang/TextRes.h"
#include "outside/control/ImageObj.h"
#include "platform/CtrlTypes.h"
#include "platform/Dc.h"
#include "platform/PaintDc.h"
#include "platform/Pen.h"
#include "platform/SysColor.h"

CDrawToolBar::CDrawToolBar() { m_font.CreateFont(12, 0, 0, 0, 700, 0, 0, 0, 136, 0, 0, 0, 0, u"宋体"); }

// The pictures are allocated in ApplySkin and owned by this object, so they are freed here, after
// the window that draws them is gone.
CDrawToolBar::~CDrawToolBar() {
    if (GetSafeHwnd()) DestroyWindow();
    for (CImageObj* img : m_images) delete img;
}

UINT CDrawToolBar::Command(int index) { return CDlgDrawTool::ToolCommand(index); }

// Command 729 is button 28; the others count up from 699, so 705 gives 6. Converting the index
// back and comparing it rejects numbers that merely fall into the range, and those get -1.
int CDrawToolBar::IndexOfCommand(UINT command) {
    const int index = command == 729 ? 28 : static_cast<int>(command) - 699;
    return index >= 0 && index < kTools && Command(index) == command ? index : -1;
}

CString CDrawToolBar::TipText(UINT command) {
    const int index = IndexOfCommand(command);
    return index < 0 ? CString() : LANG_TEXT(CDlgDrawTool::ToolNameId(index));
}

bool CDrawToolBar::IsButtonDown(UINT command) const {
    const int index = IndexOfCommand(command);
    return index >= 0 && m_bDown[index];
}

// Buttons fill row by row, with a margin of two pixels at the left and below the caption: index 0
// starts the first row and index kColumns the second.
CRect CDrawToolBar::ButtonRect(int index) {
    const int x = 2 + (index % kColumns) * kButton, y = kCaption + 2 + (index / kColumns) * kButton;
    return CRect(x, y, x + kButton, y + kButton);
}

int CDrawToolBar::HitButton(CPoint client) const {
    for (int i = 0; i < kTools; ++i)
        if (ButtonRect(i).PtInRect(client)) return i;
    return -1;
}

BOOL CDrawToolBar::CreateBar(CWnd* frame, std::function<void()> onClose) {
    // A second call keeps the existing window together with the frame and close callback of the
    // first.
    if (GetSafeHwnd()) return TRUE;
    m_pFrame = frame;
    m_onClose = std::move(onClose);
    if (!CreateEx(WS_EX_TOOLWINDOW, kDrawToolBarClass, LANG_TEXT(15712).GetString(),
                  WS_POPUP | WS_BORDER | WS_CLIPCHILDREN, CRect(0, 0, kWidth, kHeight), frame, 0)) {
        WriteLog(LOG_LEVEL_WARNING, u"cmainframe createtooldrawline fail...");
        return FALSE;
    }
    ApplySkin();
    // The bar works without tips, so a failure here is not reported. Each tip is registered under
    // its command, which ReloadTexts uses to find it again.
    if (m_tips.Create(this)) {
        for (int i = 0; i < kTools; ++i) {
            const CRect r = ButtonRect(i);
            m_tips.AddTool(this, TipText(Command(i)).GetString(), &r, Command(i));
        }
    }
    // 400 pixels in from the right edge and a quarter of the way down: x 1520, y 270 on a 1920 x
    // 1080 screen. The bar does not take the focus.
    SetWindowPos(nullptr, ::GetSystemMetrics(SM_CXSCREEN) - 400, ::GetSystemMetrics(SM_CYSCREEN) / 4, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    WriteLog(LOG_LEVEL_EVENT, u"cmainframe createtooldrawline end...");
    return TRUE;
}

void CDrawToolBar::ApplySkin() {
    const bool white = CConfig::GetInstance()->IsWhiteSkin();
    // These are COLORREF values, with blue in the high byte: 0x201B13 is red 0x13, green 0x1B,
    // blue 0x20.
    m_crBack = white ? 0xFFFFFF : 0x201B13;
    m_crFrame = white ? 0xCCC6BB : 0x554938;
    m_crText = white ? 0x000000 : 0xFFFFFF;
    const CString dir = CConfig::GetInstance()->GetImgDirOfSkin();
    for (int i = 0; i < kTools; ++i) {
        // This runs again on a change of skin, so the picture of the previous one is freed before
        // it is replaced.
        delete m_images[i];
        m_images[i] = new CImageObj();
        CString path;
        path.Format(u"%stool-%d.png", dir.GetString(), CDlgDrawTool::ToolPicture(i));
        m_images[i]->SetImage(path.GetString(), 2, DIRECT_VERTICAL, u"png");
    }
    if (GetSafeHwnd()) Invalidate();
}

void CDrawToolBar::ReloadTexts() {
    // The caption keeps its own text: whatever else is set, the language's name of the bar shows.
    if (!GetSafeHwnd()) return;
    // The empty text is never shown: WindowProc replaces the text of each WM_SETTEXT with the
    // bar's name in the current language.
    SetWindowText(CString());
    if (m_tips.GetSafeHwnd())
        for (int i = 0; i < kTools; ++i) m_tips.UpdateTipText(TipText(Command(i)).GetString(), this, Command(i));
    Invalidate();
}

void CDrawToolBar::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, m_crBack);
    CRect caption(0, 0, rc.right, kCaption);
    dc.FillSolidRect(&caption, m_crFrame);
    CFont* old = dc.SelectObject(&m_font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(m_crText);
    CString title;
    GetWindowText(title);
    CRect text = caption;
    text.left += 4;
    text.right = CloseRect().left - 2;
    dc.DrawText(title, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    dc.SelectObject(old);
    const CRect close = CloseRect();
    CPen pen(PS_SOLID, 1, m_crText);
    CPen* op = dc.SelectObject(&pen);
    dc.MoveTo(close.left + 3, close.top + 3);
    dc.LineTo(close.right - 3, close.bottom - 3);
    // LineTo leaves out its end point, so this stroke starts one pixel further in and ends one
    // further out than the first, which makes the cross symmetrical.
    dc.MoveTo(close.right - 4, close.top + 3);
    dc.LineTo(close.left + 2, close.bottom - 3);
    dc.SelectObject(op);
    for (int i = 0; i < kTools; ++i) {
        const CRect r = ButtonRect(i);
        // A button looks down while the mouse presses it or while it is switched on; both use the
        // second image of its picture.
        const bool down = i == m_nPressed || m_bDown[i];
        if (i == m_nHover || down) {
            CRect f = r;
            f.DeflateRect(1, 1);
            dc.FillSolidRect(&f, m_crFrame);
            // A button held down keeps a sunken edge, so it reads as switched on without the mouse.
            if (m_bDown[i]) dc.Draw3dRect(&f, m_crText, m_crBack);
        }
        CRect icon(r.left + 2, r.top + 2, r.right - 2, r.bottom - 2);
        if (m_images[i] && m_images[i]->IsValid()) m_images[i]->DrawPng(&dc, icon, down ? 1 : 0);
    }
}

void CDrawToolBar::OnMouseMove(UINT, CPoint point) {
    const int hover = HitButton(point);
    if (hover == m_nHover) return;
    m_nHover = hover;
    Invalidate();
}

void CDrawToolBar::OnLButtonDown(UINT, CPoint point) {
    if (CloseRect().PtInRect(point)) {
        // Posted, so this handler has returned before OnClose hides the window.
        PostMessage(WM_CLOSE);
        return;
    }
    m_nPressed = HitButton(point);
    if (m_nPressed >= 0) {
        // With the capture the release arrives here even when the mouse has left the window, so
        // m_nPressed does not stay set.
        SetCapture();
        Invalidate();
    }
}

void CDrawToolBar::OnLButtonUp(UINT, CPoint point) {
    const int pressed = m_nPressed;
    // Cleared before the command is sent, so code run by the frame finds no press pending.
    m_nPressed = -1;
    if (pressed < 0) return;
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    Invalidate();
    // A press dragged off its button chooses nothing.
    if (HitButton(point) == pressed && m_pFrame) m_pFrame->SendMessage(WM_COMMAND, Command(pressed), 0);
}

LRESULT CDrawToolBar::OnNcHitTest(CPoint screenPoint) {
    CPoint pt = screenPoint;
    ScreenToClient(&pt);
    // The system moves the window when the caption is dragged. The close box is left out, as its
    // clicks would otherwise not reach OnLButtonDown.
    if (pt.y >= 0 && pt.y < kCaption && !CloseRect().PtInRect(pt)) return HTCAPTION;
    return CWnd::OnNcHitTest(screenPoint);
}

// The base class is not called, so the window is hidden and not destroyed, and keeps its place and
// button states.
void CDrawToolBar::OnClose() {
    if (m_onClose) m_onClose();
    ShowWindow(SW_HIDE);
}

BOOL CDrawToolBar::PreTranslateMessage(MSG* msg) {
    if (m_tips.GetSafeHwnd() && msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST) m_tips.RelayEvent(msg);
    return CWnd::PreTranslateMessage(msg);
}

LRESULT CDrawToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == TB_PRESSBUTTON || message == TB_ISBUTTONPRESSED) {
        const int index = IndexOfCommand(static_cast<UINT>(wParam));
        if (index < 0) return FALSE;
        if (message == TB_ISBUTTONPRESSED) return m_bDown[index] ? TRUE : FALSE;
        // The low word of lParam is the new state. Setting it repaints but sends no command, so
        // the frame can do this while handling a command without starting a loop.
        const bool down = LOWORD(lParam) != 0;
        if (m_bDown[index] != down) {
            m_bDown[index] = down;
            Invalidate();
        }
        return TRUE;
    }
    if (message == WM_SETTEXT) {
        // The string has to live until the base class call returns, since only its pointer is
        // passed.
        const CString text = LANG_TEXT(15712);
        return CWnd::WindowProc(message, wParam, reinterpret_cast<LPARAM>(text.GetString()));
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
