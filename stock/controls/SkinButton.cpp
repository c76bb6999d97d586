#include "controls/SkinButton.h"

#include <algorithm>

#include "controls/MemDCLy.h"
#include "platform/PaintDc.h"

CSkinButton::CSkinButton() { m_font.CreateFont(14, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 32, u"宋体"); }

CSkinButton::~CSkinButton() { DestroyWindow(); }

BOOL CSkinButton::Create(LPCWSTR text, const RECT& rect, CWnd* parent, UINT id, UINT notifyMsg) {
    return CreateButton(text, rect, parent, id, notifyMsg);
}

void CSkinButton::SetImage(HBITMAP bitmap, int a, int b, int fourState) {
    m_pStateBitmap = bitmap ? CBitmap::FromHandle(bitmap) : nullptr;
    BITMAP bm{};
    if (m_pStateBitmap && m_pStateBitmap->GetBitmap(&bm)) {
        m_nBmpWidth = bm.bmWidth;
        m_nBmpHeight = bm.bmHeight;
    } else {
        m_pStateBitmap = nullptr;
        m_nBmpWidth = m_nBmpHeight = 0;
    }
    m_nImageA = a;
    m_nImageB = b;
    m_bFourState = fourState;
}

void CSkinButton::SetText(LPCWSTR text) {
    SetWindowText(text);
    Invalidate(FALSE);
}

void CSkinButton::EnableButton(BOOL enable) {
    EnableWindow(enable);
    Invalidate(FALSE);
}

bool CSkinButton::SetTooltipText(LPCWSTR text) {
    if (!m_hWnd) return false;
    if (m_tooltip.GetSafeHwnd()) {
        m_tooltip.UpdateTipText(text ? text : u"", this);
        return true;
    }
    m_tooltip.Create(this);
    m_tooltip.AddTool(this, text ? text : u"");
    m_tooltip.SetMaxTipWidth(200);
    m_tooltip.Activate(TRUE);
    return true;
}

void CSkinButton::Notify() { NotifyOwner(0); }

void CSkinButton::OnPaint() {
    CPaintDC paintDc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paintDc, rc);
    PaintButton(dc, rc);
}

void CSkinButton::PaintButton(CDC& dc, const CRect& rc) {
    const bool enabled = IsWindowEnabled() != FALSE;
    if (m_pStateBitmap && m_pStateBitmap->GetSafeHandle() && m_nBmpHeight > 0) {
        // States stacked: normal, hovered, pressed, and the disabled look of a four-state strip.
        const int slice = m_bFourState ? m_nBmpHeight / 4 : m_nBmpHeight / 3;
        int state = 0;
        if (!enabled) state = m_bFourState ? 3 : 0;
        else if (m_bHover && m_bPressed) state = 2;
        else if (m_bHover || m_bPressed) state = 1;
        const int sy = state * slice;
        if (m_crStateGround != CLR_INVALID) dc.FillSolidRect(&rc, m_crStateGround);
        CDC src;
        src.CreateCompatibleDC(&dc);
        CBitmap* old = src.SelectObject(m_pStateBitmap);
        dc.TransparentBlt(0, 0, rc.Width(), rc.Height(), &src, 0, sy, m_nBmpWidth, slice, 0xFF00FF);
        src.SelectObject(old);
    } else {
        COLORREF pen = m_crFrame, fill = m_crFace[0];
        if (!enabled) {
            pen = 0xCECBCE;
            fill = 0xF7F3F7;
        } else if (m_bHover && m_bPressed) {
            fill = m_crFace[2];
        } else if (m_bHover || m_bPressed) {
            fill = m_crFace[1];
        }
        FillFace(dc, rc, pen, fill);
        if (m_bShowIcon) DrawFaceIcon(dc, rc, &m_bmpIcon);
    }
    DrawCaption(dc, rc);
}

namespace {
bool TurnedDown(CFont* f) {
    LOGFONTW lf{};
    return f && f->GetSafeHandle() && f->GetLogFont(&lf) && (lf.lfEscapement == 2700 || lf.lfEscapement == -900);
}
}  // namespace

void CSkinButton::DrawCaption(CDC& dc, const CRect& rc) {
    CString text;
    GetWindowText(text);
    if (text.IsEmpty()) return;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(IsWindowEnabled() ? m_crText : m_crDisabledText);
    CFont* old = dc.SelectObject(m_pFont ? m_pFont : &m_font);
    if (!m_bVerticalText) {
        CRect r = rc;
        UINT format = DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER;
        if (m_bLeftAlign) r.left += 10;
        else format |= DT_CENTER;
        dc.DrawText(text, &r, format);
    } else if (CFont* f = m_pFont ? m_pFont : &m_font; TurnedDown(f)) {
        // A font turned a quarter (escapement 2700) writes the caption as one run down the
        // button, centred both ways; the run's top left is the turn's centre.
        SIZE size{};
        dc.GetTextExtentPoint32(text.GetString(), text.GetLength(), &size);
        const int x = rc.left + (rc.Width() + size.cy) / 2;
        const int y = rc.top + std::max<int>(0, (rc.Height() - size.cx) / 2);
        dc.TextOut(x, y, text);
    } else {
        // One character per line, the column centred in the button.
        const int n = text.GetLength();
        SIZE size{};
        dc.GetTextExtentPoint32(text.GetString(), n, &size);
        const int cellW = size.cx / n + 5;
        int cellH = size.cy + 8;
        if (m_nLineSpacing == 2) cellH = size.cy;
        else if (m_nLineSpacing == 3) cellH = size.cy - 3;
        // A column taller than the button (a Latin word) is set tighter, down to the font's own
        // height less three; one still too tall starts at the top so its first letters show.
        if (n * cellH > rc.Height()) cellH = std::max<int>(size.cy - 3, rc.Height() / n);
        const int left = rc.left + (rc.Width() - cellW) / 2;
        int top = std::max<int>(rc.top, (rc.Height() - (n - 1) * cellH) / 2);
        for (int i = 0; i < n; ++i) {
            // The cell keeps a whole line's height (a clipped last line is not drawn at all); the
            // step is the spacing.
            CRect cell(left, top, left + cellW, top + std::max<int>(cellH, size.cy));
            CString ch = text.Mid(i, 1);
            dc.DrawText(ch, &cell, DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_EDITCONTROL);
            top += cellH;
        }
    }
    dc.SelectObject(old);
}

void CSkinButton::OnLButtonDown(UINT flags, CPoint point) {
    if (IsWindowEnabled()) BeginPress(false);
    CWnd::OnLButtonDown(flags, point);
}

// The click counts when the release finds the cursor still over the button.
void CSkinButton::OnLButtonUp(UINT flags, CPoint point) {
    if (m_bPressed) {
        EndPress(point);
        if (m_bHover) Notify();
        Invalidate(FALSE);
    }
    CWnd::OnLButtonUp(flags, point);
}
