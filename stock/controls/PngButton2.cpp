/*
 * Paints a push button in three layers: the background behind it, one state cut from a picture
 * file, then the caption. The mouse handlers only change m_bHover and m_bPressed, together with
 * the press helpers of the base class, and ask for a repaint; OnPaint turns these flags into a
 * state number. SetImage has to run before the picture can show, because OnPaint cuts the states
 * by the size and count stored there.
 */
#include "controls/PngButton2.h"

#include <cstdint>
#include <memory>

#include "platform/Bitmap.h"
#include "platform/Font.h"
#include "platform/GdiPlus.h"
#include "platform/PaintDc.h"
#include "platform/RenderWindow.h"

BOOL CPngButton2::Create(LPCWSTR text, const RECT& rect, CWnd* parent) {
    return CreateButton(text, rect, parent, 100001, 1126);
}

void CPngButton2::SetImage(LPCWSTR path, int count, int vertical) {
    m_strImagePath = path ? path : u"";
    // At least 1, because OnPaint divides the picture size by this count.
    m_nStateCount = count < 1 ? 1 : count;
    m_bVertical = vertical;
    std::unique_ptr<Gdiplus::Image> img(Gdiplus::Image::FromFile(m_strImagePath.GetString()));
    // A file that cannot be read leaves both sizes at 0. No repaint is requested here.
    m_nImageWidth = img && img->GetLastStatus() == Gdiplus::Ok ? static_cast<int>(img->GetWidth()) : 0;
    m_nImageHeight = img && img->GetLastStatus() == Gdiplus::Ok ? static_cast<int>(img->GetHeight()) : 0;
}

namespace {

// The button does not erase: the clear parts of its picture show the window behind it, as its
// parent painted that spot. A child window here has a picture of its own, so that part of the
// parent's picture is put under the button's state image first.
void DrawParentUnder(CWnd* button, CDC& dc) {
    CWnd* parent = button->GetParent();
    platform::WindowImage back;
    if (!parent || !platform::KeptWindowImage(parent->GetSafeHwnd(), back) || back.Empty()) return;
    CRect at;
    button->GetWindowRect(&at);
    // The kept image is indexed in the parent's client coordinates, so the button's screen
    // rectangle is converted to them.
    parent->ScreenToClient(&at);
    const int w = at.Width(), h = at.Height();
    if (w <= 0 || h <= 0) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // A negative height makes the rows run from the top down, so row y of out is row y of the
    // button.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    CBitmap under;
    if (!under.CreateDIBSection(&info, &bits) || !bits) return;
    auto* out = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int px = at.left + x, py = at.top + y;
            const bool inside = px >= 0 && py >= 0 && px < back.width && py < back.height;
            // Pixels beyond the parent's image become white: for a button at x = -5 the first five
            // columns do. The mask clears the top byte and keeps the three colour bytes.
            out[y * w + x] = inside ? back.pixels[static_cast<std::size_t>(py) * back.width + px] & 0xFFFFFFu : 0xFFFFFFu;
        }
    }
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    CBitmap* old = mem.SelectObject(&under);
    dc.BitBlt(0, 0, w, h, &mem, 0, 0, SRCCOPY);
    if (old) mem.SelectObject(old);
}

// The part of the parent's background picture the button stands on.
bool DrawGroundUnder(CWnd* button, CBitmap* ground, CDC& dc) {
    CWnd* parent = button->GetParent();
    // False tells OnPaint to fall back on the parent's kept image.
    if (!parent || !ground || !ground->GetSafeHandle()) return false;
    CRect at;
    button->GetWindowRect(&at);
    parent->ScreenToClient(&at);
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    CBitmap* old = mem.SelectObject(ground);
    dc.BitBlt(0, 0, at.Width(), at.Height(), &mem, at.left, at.top, SRCCOPY);
    if (old) mem.SelectObject(old);
    return true;
}

}  // namespace

void CPngButton2::OnPaint() {
    CPaintDC dc(this);
    if (!DrawGroundUnder(this, m_pGround, dc)) DrawParentUnder(this, dc);
    int state = 0;
    // The states in the file are normal, hover, pressed and disabled, numbered from 0. The order
    // of the tests lets disabled win over pressed, and pressed over hover.
    if (!IsWindowEnabled()) state = m_nStateCount >= 4 ? 3 : 0;
    else if (m_bPressed) state = 2;
    else if (m_bHover) state = 1;
    // A file with fewer states falls back to the normal one: with two states, a pressed button
    // asks for 2 and gets 0.
    if (state >= m_nStateCount) state = 0;
    std::unique_ptr<Gdiplus::Image> img(Gdiplus::Image::FromFile(m_strImagePath.GetString()));
    if (img && img->GetLastStatus() == Gdiplus::Ok) {
        // A stacked file 90 wide and 120 high with 4 states gives cells of 90 by 30, and the
        // pressed state starts at y = 60. The cell is drawn at its own size, not stretched to the
        // button.
        const int w = m_bVertical ? m_nImageWidth : m_nImageWidth / m_nStateCount;
        const int h = m_bVertical ? m_nImageHeight / m_nStateCount : m_nImageHeight;
        const int sx = m_bVertical ? 0 : state * w;
        const int sy = m_bVertical ? state * h : 0;
        Gdiplus::Graphics g(&dc);
        g.DrawImage(img.get(), Gdiplus::Rect(0, 0, w, h), sx, sy, w, h, Gdiplus::UnitPixel);
    }
    CString text;
    GetWindowText(text);
    if (text.IsEmpty()) return;
    CRect rc;
    GetClientRect(&rc);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(IsWindowEnabled() ? m_crText : m_crDisabledText);
    // Without a font of its own the caption uses whatever font the DC already has.
    CFont* old = m_pFont ? dc.SelectObject(m_pFont) : nullptr;
    dc.DrawText(text, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    if (old) dc.SelectObject(old);
}

void CPngButton2::OnMouseMove(UINT flags, CPoint point) {
    if (IsWindowVisible()) {
        EnterHover(TRUE);
        // Moves from outside the button can arrive while it holds the capture. After the flags are
        // cleared, a release finds no press and notifies nobody.
        if (!IsInside(point)) {
            // Leaving the button cancels the press; give the mouse back with it so it is not
            // held by a press that can no longer complete.
            if (m_bPressed && GetCapture() == this) ReleaseCapture();
            m_bHover = 0;
            m_bPressed = 0;
            Invalidate(TRUE);
        }
    }
    CWnd::OnMouseMove(flags, point);
}

void CPngButton2::OnLButtonDown(UINT flags, CPoint point) {
    if (IsWindowEnabled()) BeginPress(true);
    CWnd::OnLButtonDown(flags, point);
}

void CPngButton2::OnLButtonUp(UINT flags, CPoint point) {
    // A release counts only after a press that began here and was not cancelled. EndPress then
    // decides from the point whether to notify, and the repaint follows in both cases.
    if (m_bPressed && IsWindowEnabled()) {
        if (EndPress(point)) NotifyOwner(static_cast<WPARAM>(GetDlgCtrlID()));
        Invalidate(TRUE);
    }
    CWnd::OnLButtonUp(flags, point);
}

void CPngButton2::OnMouseLeave() {
    m_bHover = 0;
    m_bPressed = 0;
    // The flags are cleared first, because OnPaint chooses the state from them.
    RedrawWindow();
    CWnd::OnMouseLeave();
}
