// The native labels, buttons and check boxes of a window measured against their controls: the
// system draws their texts itself, out of the text watch's sight.
#pragma once

#include <string>
#include <vector>

#include "controls/PngButtonEx.h"
#include "platform/Dc.h"
#include "platform/Font.h"
#include "platform/PaintDc.h"
#include "platform/ToolTipCtrl.h"
#include "platform/Utf.h"
#include "platform/Wnd.h"

namespace kvz3test {

// The labels, buttons and check boxes of a window whose single line of text is wider than the
// control leaves for it and whose whole text no tooltip of `tips` shows, as "text (needed >
// available)".
inline std::vector<std::string> CutLabels(CWnd& wnd, CToolTipCtrl* tips = nullptr) {
    std::vector<std::string> cut;
    EnumChildWindows(wnd.GetSafeHwnd(), [&](HWND child) {
        // Picture buttons draw their captions themselves, cut with "..." and the whole text as tip.
        if (auto* button = dynamic_cast<CPngButtonEx*>(CWnd::FromHandle(child))) {
            CString text, tip;
            button->GetWindowText(text);
            if (button->m_tooltip.GetSafeHwnd()) button->m_tooltip.GetText(tip, button);
            if (button->IsCaptionCut() && tip != text) cut.push_back(platform::Utf16ToUtf8(text.view()) + " (picture button, no tip)");
            return TRUE;
        }
        if (!(CWnd::FromHandle(child)->GetStyle() & WS_VISIBLE)) return TRUE;
        char16_t cls[32] = {};
        GetClassNameW(child, cls, 32);
        const std::u16string kind(cls);
        if (kind != u"Static" && kind != u"Button") return TRUE;
        CWnd* w = CWnd::FromHandle(child);
        CString text;
        w->GetWindowText(text);
        text.Remove(u'&');
        if (text.IsEmpty() || text.Find(u'\n') >= 0) return TRUE;
        CRect r;
        w->GetClientRect(&r);
        CClientDC dc(w);
        CFont* font = CFont::FromHandle(reinterpret_cast<HFONT>(w->SendMessage(WM_GETFONT)));
        CFont* old = font && font->GetSafeHandle() ? dc.SelectObject(font) : nullptr;
        const CSize size = dc.GetTextExtent(text);
        if (old) dc.SelectObject(old);
        const DWORD type = static_cast<DWORD>(w->GetStyle()) & 0x0F;
        int room = r.Width();
        if (kind == u"Button") room -= (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW) ? 4 : 18;
        CString tip;
        if (tips && tips->GetSafeHwnd()) tips->GetText(tip, w);
        if (size.cx > room && tip != text)
            cut.push_back(platform::Utf16ToUtf8(text.view()) + " (" + std::to_string(size.cx) + " > " + std::to_string(room) + ")");
        return TRUE;
    });
    return cut;
}

}  // namespace kvz3test
