/*
 * Sets up the fallback cell's format, colours and font, and derives its margin and size from that
 * font. The constructor ends in SetFont, which replaces the font object and measures again, so a
 * width or height set earlier is lost whenever the font changes.
 */
#include "grid/GridDefaultCell.h"

#include "platform/PaintDc.h"

namespace {

// The desktop's message font as the system's non-client metrics report it.
LOGFONT MessageFont() {
    LOGFONT lf{};
    // A negative height asks for character height, without the internal leading.
    lf.lfHeight = -12;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    const char16_t face[] = u"Microsoft Sans Serif";
    for (std::size_t i = 0; i < sizeof(face) / sizeof(face[0]) && i < LF_FACESIZE; ++i) lf.lfFaceName[i] = face[i];
    return lf;
}

}  // namespace

CGridDefaultCell::CGridDefaultCell() {
    m_nFormat = DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
    m_crFgClr = CLR_DEFAULT;
    m_crBkClr = CLR_DEFAULT;
    m_crDefSelBkClr = RGB(32, 32, 32);
    m_Size = CSize(30, 10);
    m_nDefaultFlag = 0;
    const LOGFONT lf = MessageFont();
    SetFont(&lf);
}

CGridDefaultCell::~CGridDefaultCell() { m_Font.DeleteObject(); }

// A null font leaves font, margin and size untouched.
void CGridDefaultCell::SetFont(const LOGFONT* lf) {
    if (!lf) return;
    m_Font.DeleteObject();
    m_Font.CreateFontIndirect(lf);
    CGridCell::SetFont(lf);

    // Margin, width and height follow the font, measured on a screen DC.
    CDC dc;
    if (!dc.CreateCompatibleDC(nullptr) || !m_Font.GetSafeHandle()) {
        m_nMargin = 3;
        m_Size = CSize(40, 16);
        return;
    }
    CFont* old = dc.SelectObject(&m_Font);
    m_nMargin = static_cast<UINT>(dc.GetTextExtent(CString(u" ")).cx);
    const CSize ext = dc.GetTextExtent(CString(u" XXXXXXXXXXXX "));
    // One and a half text heights: a 16 pixel line gives a 24 pixel cell.
    m_Size = CSize(ext.cx, ext.cy * 3 / 2);
    // The font must be out of the DC before a later SetFont or the destructor deletes it.
    if (old) dc.SelectObject(old);
}

const LOGFONT* CGridDefaultCell::GetFont() const { return m_pFont.get(); }

CFont* CGridDefaultCell::GetFontObject() const { return const_cast<CFont*>(&m_Font); }
