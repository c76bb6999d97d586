#include "grid/GridCell.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/DecimalText.h"
#include "controls/NumSpinCtrl.h"
#include "grid/InPlaceEdit.h"

#include "grid/GridCtrl.h"
#include "grid/GridDefaultCell.h"

CGridCell::CGridCell() { CGridCell::Reset(); }

CGridCell::~CGridCell() {
    // An open editor goes with the cell, without reporting to a grid that may be going away.
    if (auto* edit = dynamic_cast<CInPlaceEdit*>(m_pEditWnd)) edit->Abandon();
}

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
        // Font objects for cells with their own font, one per face, shared and kept: a row mixes
        // faces (code, figures, bid/ask), and a font made again for each cell is a new font to
        // the text engine, which then measures and shapes every text afresh. The few faces of a
        // program's grids stay; past the bound the oldest goes (a DC holds its selected font).
        struct Made {
            LOGFONT lf;
            std::unique_ptr<CFont> font;
        };
        static std::vector<Made> s_fonts;
        constexpr std::size_t kMax = 32;
        for (Made& m : s_fonts)
            if (std::memcmp(&m.lf, m_pFont.get(), sizeof m.lf) == 0) return m.font.get();
        if (s_fonts.size() >= kMax) s_fonts.erase(s_fonts.begin());
        auto font = std::make_unique<CFont>();
        font->CreateFontIndirect(m_pFont.get());
        s_fonts.push_back(Made{*m_pFont, std::move(font)});
        return s_fonts.back().font.get();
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

BOOL CGridCell::Edit(int row, int col, CRect rect, CPoint point, UINT id, UINT ch, UINT spinId) {
    if (m_bEditing) {
        if (auto* edit = dynamic_cast<CInPlaceEdit*>(m_pEditWnd)) edit->TypeChar(ch);
        return TRUE;
    }
    CGridCtrl* grid = GetGrid();
    if (!grid || !grid->GetSafeHwnd()) return FALSE;
    const DWORD format = GetFormat();
    const DWORD style = (format & DT_RIGHT) ? ES_RIGHT : ((format & DT_CENTER) ? ES_CENTER : ES_LEFT);
    m_bEditing = TRUE;
    auto* edit = new CInPlaceEdit(grid, rect, style, id, row, col, CString(GetText()), ch, m_bSpin, spinId);
    if (!edit->GetSafeHwnd()) {
        // Without a window nothing can end the edit: the cell does not stay stuck in editing.
        delete edit;
        m_bEditing = FALSE;
        return FALSE;
    }
    m_pEditWnd = edit;
    if (m_pNumeric) {
        edit->SetNumericOptions(CNumericEditRules::FromRecord(*m_pNumeric));
        if (m_pNumeric->numberStyle)
            edit->ModifyStyle(0, ES_NUMBER);
        else
            edit->ModifyStyle(ES_NUMBER, 0);
    }
    if (m_bSpin && m_pSpinRange)
        if (CNumSpinCtrl* spin = edit->GetSpin()) {
            spin->m_dMin = m_pSpinRange->minimum;
            spin->m_dMax = m_pSpinRange->maximum;
            spin->m_dStep = m_pSpinRange->step;
            if (spin->m_dStep != 0.0) spin->UpdateRange();
            const double v = platform::LeadingDecimal(m_strText.view());
            spin->SetPos(v >= spin->m_dMin && v <= spin->m_dMax ? v : spin->m_dMin);
            // Setting the position rewrites the text and drops its selection.
            edit->SelectForStart();
        }
    edit->TypeFirstChar();
    return TRUE;
}

void CGridCell::EndEdit() {
    if (auto* edit = dynamic_cast<CInPlaceEdit*>(m_pEditWnd)) edit->EndEdit();
}
