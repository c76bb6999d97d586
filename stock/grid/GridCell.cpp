#include "grid/GridCell.h"

#include <cstring>

#include "grid/GridCtrl.h"
#include "grid/GridDefaultCell.h"

CGridCell::CGridCell() { CGridCell::Reset(); }

CGridCell::~CGridCell() { CGridCell::EndEdit(); }

void CGridCell::Reset() {
    CGridCellBase::Reset();
    m_strText.Empty();
    m_nImage = -1;
    m_lParam = 0;
    m_nFormat = static_cast<DWORD>(-1);
    m_crFgClr = CLR_DEFAULT;
    m_crBkClr = CLR_DEFAULT;
    m_crSelBkClr = RGB(32, 32, 32);
    m_pFont.reset();
    m_nMargin = static_cast<UINT>(-1);
    m_bEditing = FALSE;
    m_pEditWnd = nullptr;
    m_bEditable = 0;
    m_bSpin = 0;
    m_pSpinRange.reset();
    m_pNumeric.reset();
    m_bNoSort = FALSE;
}

void CGridCell::SetFont(const LOGFONT* lf) {
    if (!lf) {
        m_pFont.reset();
        return;
    }
    if (!m_pFont) m_pFont = std::make_unique<LOGFONT>();
    std::memcpy(m_pFont.get(), lf, sizeof(LOGFONT));
}

void CGridCell::SetNumericEdit(BOOL editable, const NumericEditRecord* numeric, BOOL spin, const SpinRangeRecord* range) {
    m_bEditable = static_cast<BYTE>(editable ? 1 : 0);
    m_bSpin = static_cast<BYTE>(spin ? 1 : 0);
    if (numeric) {
        if (!m_pNumeric) m_pNumeric = std::make_unique<NumericEditRecord>();
        *m_pNumeric = *numeric;
    }
    if (spin && range) {
        if (!m_pSpinRange) m_pSpinRange = std::make_unique<SpinRangeRecord>();
        *m_pSpinRange = *range;
    }
}

DWORD CGridCell::GetFormat() const {
    if (m_nFormat == static_cast<DWORD>(-1)) {
        const CGridDefaultCell* def = GetDefaultCell();
        return def ? def->GetFormat() : 0;
    }
    return m_nFormat;
}

const LOGFONT* CGridCell::GetFont() const {
    if (m_pFont) return m_pFont.get();
    const CGridDefaultCell* def = GetDefaultCell();
    return def ? def->GetFont() : nullptr;
}

CFont* CGridCell::GetFontObject() const {
    if (m_pFont) {
        // One shared font object for cells with their own font, valid until the next call.
        static CFont s_font;
        s_font.DeleteObject();
        s_font.CreateFontIndirect(m_pFont.get());
        return &s_font;
    }
    const CGridDefaultCell* def = GetDefaultCell();
    return def ? def->GetFontObject() : nullptr;
}

UINT CGridCell::GetMargin() const {
    if (m_nMargin == static_cast<UINT>(-1)) {
        const CGridDefaultCell* def = GetDefaultCell();
        return def ? def->GetMargin() : 0;
    }
    return m_nMargin;
}

void CGridCell::OnEndEdit() {
    m_bEditing = FALSE;
    m_pEditWnd = nullptr;
}

BOOL CGridCell::Edit(int row, int col, CRect rect, CPoint point, UINT id, UINT ch, UINT spinId) { return FALSE; }

void CGridCell::EndEdit() {}
