/*
 * Measures a control's text against the room it has and, when it is too wide, sets a smaller font
 * found by trial on a device context. The fonts made here stay in the fitter's list because the
 * controls hold only their handles, so the fitter has to outlive their use. Text too wide even at
 * the smallest size gets a tooltip, which relies on the parent passing its mouse messages to
 * RelayEvent.
 */
#include "controls/TextFitter.h"

#include <cstdlib>

#include "platform/PaintDc.h"

namespace {

CString OneLine(CWnd& control) {
    CString text;
    control.GetWindowText(text);
    text.Remove(u'&');
    return text;
}

}  // namespace

int CTextFitter::Room(CWnd& control) {
    CRect r;
    control.GetClientRect(&r);
    CString cls = control.GetClassName();
    if (cls.CompareNoCase(u"Button") != 0) return r.Width();
    // The low four bits of a button's style hold its type. At 100 pixels wide a push button leaves
    // 92, a check box 82.
    const DWORD type = static_cast<DWORD>(control.GetStyle()) & 0x0F;
    const bool push = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW;
    return r.Width() - (push ? 8 : 18);  // a push button's frame, a check box's box and gap
}

int CTextFitter::TextWidth(CWnd& control, const CString& text) {
    CClientDC dc(&control);
    CFont* font = CFont::FromHandle(reinterpret_cast<HFONT>(control.SendMessage(WM_GETFONT)));
    CFont* old = font && font->GetSafeHandle() ? dc.SelectObject(font) : nullptr;
    const int cx = dc.GetTextExtent(text).cx;
    if (old) dc.SelectObject(old);
    return cx;
}

int CTextFitter::FittingSize(CDC& dc, const CString& text, int room, LOGFONTW lf, int largest, int smallest) {
    // A positive height means the cell, a negative one the characters; each trial keeps the
    // caller's sign.
    const bool cellHeight = lf.lfHeight > 0;
    CFont* before = dc.GetCurrentFont();
    int found = 0;
    for (int size = largest; size >= smallest && !found; --size) {
        lf.lfHeight = cellHeight ? size : -size;
        CFont font;
        font.CreateFontIndirect(&lf);
        dc.SelectObject(&font);
        if (dc.GetTextExtent(text).cx <= room) found = size;
        // The trial font dies at the end of this pass and must not still be selected then.
        if (before) dc.SelectObject(before);
    }
    return found;
}

bool CTextFitter::Fit(CWnd& control) {
    const CString text = OneLine(control);
    const int room = Room(control);
    CWnd* parent = control.GetParent();
    // On a repeated call the earlier tooltip goes first, so text that now fits keeps none.
    if (m_tips.GetSafeHwnd()) m_tips.DelTool(&control);
    if (text.IsEmpty() || room <= 0 || TextWidth(control, text) <= room) return true;
    // The control's font, or the one a window without its own font draws with.
    CClientDC dc(&control);
    LOGFONTW lf{};
    CFont* font = CFont::FromHandle(reinterpret_cast<HFONT>(control.SendMessage(WM_GETFONT)));
    if (font && font->GetSafeHandle()) {
        font->GetLogFont(&lf);
    } else if (CFont* current = dc.GetCurrentFont()) {
        current->GetLogFont(&lf);
        lf.lfWeight = FW_NORMAL;  // controls without a font of their own draw plain
    }
    const int size = std::abs(lf.lfHeight) ? std::abs(lf.lfHeight) : 12;
    // The present size is known to be too wide: from 12 the trials are 11, 10 and 9. At 9 or below
    // there is no search.
    const int fitting = size > kSmallestSize ? FittingSize(dc, text, room, lf, size - 1) : 0;
    lf.lfHeight = -(fitting ? fitting : kSmallestSize);
    m_fonts.emplace_back();
    m_fonts.back().CreateFontIndirect(&lf);
    control.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_fonts.back().GetSafeHandle()), TRUE);
    if (fitting || !parent) return fitting != 0;
    if (!m_tips.GetSafeHwnd()) {
        if (!m_tips.Create(parent)) return false;
        m_tips.Activate(TRUE);
    }
    m_tips.AddTool(&control, text.GetString());
    return false;
}

void CTextFitter::RelayEvent(MSG* msg) {
    if (m_tips.GetSafeHwnd() && msg && msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST) m_tips.RelayEvent(msg);
}
