/*
 * Text from a tip record is cleaned of carriage returns and angle brackets before the module adds
 * its own tags, and the result goes to the CPPToolTip base. AddTool first resets the look, then
 * branches on m_nMode: mode 0 composes coloured HTML with optional rules and images, mode 1 shows
 * just the header on the system's tip colour. Sizes, border and shadow are members of the control,
 * not of the tool record, so each call overwrites what the previous one left.
 */
#include "NewTooltip/XSuperTooltip.h"

#include "core/GeneralLog.h"
#include "platform/SysColor.h"

namespace {

// Darkened as the rule colours are: each part times 195 / 255, rounded.
CString RuleColour(COLORREF c) {
    // Adding 127 before the integer division rounds to nearest: 255 gives 49852 / 255 = 195, so a
    // white background gets a #C3C3C3 rule.
    const auto part = [](int v) { return (v * 195 + 127) / 255; };
    CString s;
    s.Format(u"<br><hr color=#%02X%02X%02X>", part(GetRValue(c)), part(GetGValue(c)), part(GetBValue(c)));
    return s;
}

// Takes its own copy, so the caller's record stays unchanged. Line feeds are kept: "a\r\nb"
// becomes "a \nb".
CString NoCarriageReturns(CString s) {
    s.Replace(u"\r", u" ");
    return s;
}

// Server or configuration text inside the tip's markup must not become markup itself.
CString Escaped(const CString& s) {
    CString out;
    for (int i = 0; i < s.GetLength(); ++i) {
        switch (s[i]) {
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        default: out.AppendChar(s[i]); break;
        }
    }
    return out;
}

}  // namespace

void CXSuperTooltip::SetDefaultSizes() {
    m_sizeRounding = CSize(2, 2);
    m_sizeMargins = CSize(6, 4);
    m_nSpacing1 = 0;
    m_nSpacing2 = 0;
    m_crBorder = RGB(0x76, 0x76, 0x76);
    m_sizeBorder = CSize(1, 1);
    m_hNotify2 = m_hNotify;
    m_sizeShadowOffset = CSize(5, 5);
    m_sizeShadow = CSize(3, 3);
    m_nShadowDarkness = 20;
    m_bShadowGradient = TRUE;
    for (COLORREF& c : m_crDefault) c = 255;
    m_nMaxWidth = 212;
    m_nDelays[0] = 60000;
    m_nDelays[3] = 0;
}

CString CXSuperTooltip::AddTool(SUPER_TOOLTIP_INFO* info) {
    // Has to precede the mode branches, which override some of these values; it also clears the
    // square frame and deeper shadow a mode 1 call left behind. A refused record still resets
    // them.
    SetDefaultSizes();
    if (!info || !info->pWnd || !info->pWnd->GetSafeHwnd()) return CString();
    if (m_nMode == 0) {
        if (info->strBody.IsEmpty()) return CString();
        // A width of 0 means the default 212; a picture adds 100 below, making 312.
        m_nMaxWidth = info->nWidth ? info->nWidth : 212;
        PPTOOLTIP_INFO tool;
        tool.nIDTool = info->nIDTool;
        tool.nMask = 0x1E;
        tool.nStyles = 0;
        tool.nEffect = 9;
        tool.nBehaviour = info->nBehaviour;
        tool.crBegin = info->rgbBegin;
        tool.crMid = info->rgbMid;
        tool.crEnd = info->rgbEnd;
        tool.nGranularity = info->nValue1;
        tool.nTransparency = info->nValue2;
        tool.bFlag = 1;
        // Escaping happens here, on the bare texts: done on the finished HTML it would turn the
        // tip's own tags into visible text.
        const CString header = Escaped(NoCarriageReturns(info->strHeader));
        const CString body = Escaped(NoCarriageReturns(info->strBody));
        const CString footer = Escaped(NoCarriageReturns(info->strFooter));
        CString font;
        font.Format(u"<font color=#%02X%02X%02X>", info->textColour[0], info->textColour[1], info->textColour[2]);
        CString html = font;
        if (!header.IsEmpty()) {
            html += u"<b>" + header + u"</b>";
            html += info->bLineAfterHeader ? RuleColour(info->rgbBegin) : CString(u"\r\n");
        }
        if (info->nPicture) {
            m_nMaxWidth += 100;
            CString table;
            // The body is passed as an argument, not joined to the format string, so a percent
            // sign in it stays plain text.
            table.Format(u"<table bgcolor=#ffffff ><tr><td width=100><bmp file=%s.bmp></td><td width=220 align=\"center\" "
                         u"style=\"font-size:13\">%s</font></td></tr></table>",
                         m_strPicture.GetString(), body.GetString());
            html += table;
            // The body is the user's tip text; only that it was built goes to the log.
            GENERAL_LOG("[wxpic] tooltip centent : picture table built");
        }
        html += u"</font>";
        if (!footer.IsEmpty()) {
            // The footer's rule takes the gradient's end colour, the header's its begin colour, so
            // each is a darker shade of its own end.
            html += info->bLineBeforeFooter ? RuleColour(info->rgbEnd) : CString(u"\r\n");
            if (info->nFooterImage) {
                CString image;
                // The doubled percent signs come out of Format as single ones, giving width=100%.
                image.Format(u"<td width=20><ilst idres=%d mask cx=16 cy=16 width=100%% height=100%%></td><br>\r\n", info->nFooterImage);
                html += u"\r\n<table>\r\n";
                html += u"<tr>\r\n";
                html += image;
                html += u"<td><b>" + font + footer + u"</b></td>";
                html += u"</font>";
                html += u"</tr></table>";
            } else {
                html += u"\r\n<b>" + footer + u"</b>\r\n";
            }
        } else if (info->nPicture) {
            html += u"\r\n";
        }
        tool.sTooltip = html;
        CPPToolTip::AddTool(info->pWnd, tool);
        return html;
    }
    if (m_nMode == 1) {
        if (info->strHeader.IsEmpty()) return CString();
        // Read on every call, so a tool added after a change of system colours gets the new one.
        const COLORREF back = ::GetSysColor(COLOR_INFOBK);
        for (COLORREF& c : m_crDefault) c = back;
        m_sizeRounding = CSize(0, 0);
        m_sizeMargins = CSize(4, 2);
        m_nSpacing2 = 8;
        m_sizeShadowOffset = CSize(0, 0);
        m_sizeShadow = CSize(7, 7);
        m_nShadowDarkness = 50;
        m_bShadowGradient = TRUE;
        m_crBorder = RGB(0, 0, 0);
        m_nFlag = 1;
        PPTOOLTIP_INFO tool;
        tool.nIDTool = info->nIDTool;
        tool.nMask = 24;
        tool.nStyles = 33;
        tool.nEffect = 0;
        tool.nBehaviour = 29;
        // Three equal colours leave no visible gradient.
        tool.crBegin = tool.crMid = tool.crEnd = back;
        tool.bFlag = 0;
        const CString html = Escaped(NoCarriageReturns(info->strHeader));
        tool.sTooltip = html;
        CPPToolTip::AddTool(info->pWnd, tool);
        return html;
    }
    // Any other mode registers nothing, though the defaults above have been applied.
    return CString();
}
