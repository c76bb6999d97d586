// Starting and ending in-place edits, numeric limits, and the clipboard (copy, cut, paste, delete).
#include <algorithm>
#include <cstdlib>

#include "platform/DecimalText.h"
#include "core/TextConvert.h"
#include "grid/GridCtrl.h"
#include "grid/TitleTip.h"
#include "platform/ClipboardText.h"

namespace {

// Both limit checks below take their number from here, so a live check and the final commit read
// the same text as the same value.
double ParseReal(const CString& s) { return platform::LeadingDecimal(s.view()); }

}  // namespace

// All four conditions must hold. The cell pointer is tested first, so a position without a cell
// gives FALSE and is not dereferenced.
BOOL CGridCtrl::IsCellEditable(int row, int col) const {
    const CGridCellBase* cell = GetCell(row, col);
    return cell && cell->IsEditable() && m_bEditable && !(cell->GetState() & GVIS_READONLY);
}

// A position without a cell counts as valid, which leaves the decision to the parent's answer in
// the callers.
BOOL CGridCtrl::ValidateEdit(int row, int col, LPCTSTR text) {
    CGridCellBase* cell = GetCell(row, col);
    return cell ? cell->ValidateEdit(text) : TRUE;
}

void CGridCtrl::EndEditing() {
    if (CGridCellBase* cell = GetCell(m_idCurrentCell.row, m_idCurrentCell.col)) cell->EndEdit();
}

void CGridCtrl::OnEditCell(int row, int col, CPoint point, UINT ch) {
    if (m_pTitleTip) m_pTitleTip->Hide();
    if (!IsValid(row, col) || !IsCellEditable(row, col)) return;
    // Scrolling comes before GetCellRect because it can move the cell, and the editor opens in the
    // rectangle measured afterwards.
    EnsureVisible(row, col);
    CRect rect;
    if (!IsCellVisible(row, col) || !GetCellRect(row, col, &rect)) return;
    // A negative answer from the parent vetoes the edit while no editor exists yet, so there is
    // nothing to undo.
    if (SendMessageToParent(row, col, GVN_BEGINLABELEDIT) < 0) return;
    CGridCellBase* cell = GetCell(row, col);
    if (cell && cell->Edit(row, col, rect, point, IDC_INPLACE_CONTROL, ch, 7)) {
        // The edit state is recorded only once the cell reports that its editor opened. A refused
        // edit leaves m_idEditCell and m_bEditing as they were.
        m_idEditCell = CCellID(row, col);
        m_bEditing = TRUE;
    }
}

void CGridCtrl::OnEndEditCell(int row, int col, CString text) {
    const CString old = GetItemText(row, col);
    if (text != old) {
        const auto v = static_cast<float>(ParseReal(text));
        // Text outside the limits is replaced by the old text and the steps below still run. With
        // an upper limit of 100 and an old text of "40", an entry of "250" stores "40" again.
        if (CompareFloat(v, m_fNumericUpper) > 0 || CompareFloat(v, m_fNumericLower) < 0) text = old;
        // The new text is stored before it is validated, so a parent handler that reads the cell
        // during GVN_ENDLABELEDIT sees the new value. A refusal from either side puts the old text
        // back.
        SetItemText(row, col, text.GetString());
        if (ValidateEdit(row, col, text.GetString()) && SendMessageToParent(row, col, GVN_ENDLABELEDIT) >= 0) {
            SetModified(row, col);
            PaintCell(row, col);
        } else {
            SetItemText(row, col, old.GetString());
        }
    }
    // This part also runs when the text did not change, so each way of ending an edit clears the
    // edit state.
    if (CGridCellBase* cell = GetCell(row, col)) cell->OnEndEdit();
    m_idEditCell = CCellID();
    m_bEditing = FALSE;
}

LRESULT CGridCtrl::OnEndInPlaceEdit(GV_DISPINFO* info) {
    if (!info) return 0;
    const int row = info->item.row, col = info->item.col;
    OnEndEditCell(row, col, info->item.strText);
    const auto key = static_cast<UINT>(info->item.lParam);
    // The range from VK_PRIOR to VK_DOWN covers Page Up, Page Down, End, Home and the four arrows.
    // OnKeyDown must run first because it moves m_idCurrentCell, and the editor then opens on the
    // cell moved to. The commit above has to come before both, since it clears the edit state that
    // OnEditCell sets.
    if (key == VK_TAB || (key >= VK_PRIOR && key <= VK_DOWN)) {
        OnKeyDown(key, 0, 0);
        OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, CPoint(-1, -1), key);
    }
    return 0;
}

// Stores, validates and rolls back like OnEndEditCell but leaves the editor and the edit state
// alone. The result is 1 for an accepted value, -1 for a refused one and 0 when nothing changed.
LRESULT CGridCtrl::OnNumericCheck(GV_DISPINFO* info) {
    if (!info) return 0;
    const int row = info->item.row, col = info->item.col;
    CString text = info->item.strText;
    const CString old = GetItemText(row, col);
    if (text == old) return 0;
    const double v = ParseReal(text);
    if (v > static_cast<double>(m_fNumericUpper) || v < static_cast<double>(m_fNumericLower)) text = old;
    SetItemText(row, col, text.GetString());
    if (ValidateEdit(row, col, text.GetString()) && SendMessageToParent(row, col, GVN_NUMERICCHECK) >= 0) {
        SetModified(row, col);
        PaintCell(row, col);
        return 1;
    }
    SetItemText(row, col, old.GetString());
    return -1;
}

// Writes a cell as if the user had typed into it, with the same begin and end notifications, so
// the parent can veto single cells of a paste or cut. Null text is treated as empty.
void CGridCtrl::SetItemTextEdited(int row, int col, LPCTSTR text) {
    CGridCellBase* cell = GetCell(row, col);
    if (!cell || !cell->IsEditable() || !m_bEditable || (cell->GetState() & GVIS_READONLY)) return;
    if (SendMessageToParent(row, col, GVN_BEGINLABELEDIT) < 0) return;
    const CString old = GetItemText(row, col);
    const CString now(text ? text : u"");
    if (now == old) return;
    SetItemText(row, col, now.GetString());
    if (ValidateEdit(row, col, now.GetString()) && SendMessageToParent(row, col, GVN_ENDLABELEDIT) >= 0) {
        SetModified(row, col);
        PaintCell(row, col);
    } else {
        SetItemText(row, col, old.GetString());
    }
}

std::string CGridCtrl::CopyTextFromGrid() {
    const CCellRange r = GetSelectedCellRange();
    if (!IsValid(r)) return {};
    std::string out;
    for (int row = r.minRow; row <= r.maxRow; ++row) {
        // A hidden row or column is left out together with its separator, so it leaves no blank
        // line or field behind.
        if (GetRowHeight(row) == 0) continue;
        CString line;
        for (int col = r.minCol; col <= r.maxCol; ++col) {
            if (GetColumnWidth(col) == 0) continue;
            const CGridCellBase* cell = GetCell(row, col);
            // An unselected cell inside the range still leaves an empty field, which keeps the
            // columns aligned. If only the top left "a" and bottom right "b" of a 2 by 2 range are
            // selected, the text is "a", tab, line break, tab, "b".
            if (cell && (cell->GetState() & GVIS_SELECTED)) line += cell->GetText();
            if (col != r.maxCol) line += u"\t";
        }
        if (row != r.maxRow) line += u"\r\n";
        out += CStringToString(line);
    }
    // The terminator makes the result non-empty even for blank cells, so the empty test in
    // OnEditCopy catches just an invalid range.
    out.push_back('\0');
    return out;
}

void CGridCtrl::OnEditCopy() {
    const std::string bytes = CopyTextFromGrid();
    if (bytes.empty()) return;
    platform::SetClipboardText(StringToCString(bytes));
}

void CGridCtrl::CutSelectedText() {
    if (!m_bEditable || m_idCurrentCell.col != m_nEditableColumn) return;
    // The loop runs over a copy because SetItemTextEdited calls the parent, and a handler that
    // changes the selection would otherwise disturb the map being walked.
    const auto selected = m_SelectedCellMap;
    for (const auto& [key, cell] : selected) SetItemTextEdited(cell.row, cell.col, u"");
}

void CGridCtrl::OnEditCut() {
    if (!m_bEditable || m_idCurrentCell.col != m_nEditableColumn) return;
    OnEditCopy();
    CutSelectedText();
}

BOOL CGridCtrl::PasteTextToGrid(CCellID cell, const std::string& ansiText, BOOL selectPasted) {
    if (!IsValid(cell) || !IsCellEditable(cell)) return FALSE;
    // Only the text up to the terminator counts: bytes after it are not part of the clipboard text.
    const CString text = StringToCString(ansiText);
    int maxRow = cell.row, maxCol = cell.col;
    int lineIndex = 0;
    int rowSkip = 0;
    int start = 0;
    // The test includes the text length so that the piece after the last separator is handled too.
    // For "a\nb" the pieces start at 0 and 2, and the next start, 4, ends the loop.
    while (start <= text.GetLength()) {
        int end = text.Find(u'\n', start);
        if (end < 0) end = text.GetLength();
        const CString line = text.Mid(start, end - start);
        int row = cell.row + lineIndex + rowSkip;
        // rowSkip carries over to later lines. Pasting at row 5 with row 6 hidden puts the second
        // line in row 7 and the third in 5 + 2 + 1 = 8. Columns work the same way, but colSkip
        // restarts with each line.
        while (row < m_nRows && GetRowHeight(row) == 0) {
            ++rowSkip;
            ++row;
        }
        int fieldIndex = 0, colSkip = 0, fs = 0;
        while (fs <= line.GetLength()) {
            int fe = fs;
            while (fe < line.GetLength() && line[fe] != u'\t' && line[fe] != u',') ++fe;
            CString field = line.Mid(fs, fe - fs);
            int col = cell.col + fieldIndex + colSkip;
            while (col < m_nCols && GetColumnWidth(col) == 0) {
                ++colSkip;
                ++col;
            }
            // Fields that fall outside the grid are dropped, and they do not widen the range
            // selected at the end.
            if (IsValid(row, col)) {
                // Lines are split at the line feed alone, so trimming also removes the carriage
                // return left on the last field.
                field.Trim();
                SetItemTextEdited(row, col, field.GetString());
                if (CGridCellBase* c = GetCell(row, col)) SetItemState(row, col, c->GetState() & ~GVIS_SELECTED);
                maxRow = std::max(maxRow, row);
                maxCol = std::max(maxCol, col);
            }
            ++fieldIndex;
            fs = fe + 1;
        }
        ++lineIndex;
        start = end + 1;
    }
    if (selectPasted) {
        SelectCellRange(cell.row, cell.col, maxRow, maxCol, TRUE, TRUE);
    } else {
        ResetSelectedRange();
        ResetScrollBars();
        if (GetSafeHwnd()) Invalidate();
    }
    return TRUE;
}

void CGridCtrl::OnEditPaste() {
    if (!m_bEditable || m_idCurrentCell.col != m_nEditableColumn) return;
    const CCellRange sel = GetSelectedCellRange();
    // The paste starts at the top left of the selection, then falls back to the current cell and
    // finally to the first scrolling cell in view.
    CCellID target = IsValid(sel) ? sel.GetTopLeft() : m_idCurrentCell;
    if (!IsValid(target)) target = GetTopleftNonFixedCell();
    if (!IsValid(target)) return;
    if (CGridCellBase* cell = GetCell(target.row, target.col); cell && cell->IsEditing()) {
        if (CWnd* edit = cell->GetEditWnd(); edit && GetFocus() == edit) {
            // While the focus is in an open editor, the paste belongs to that control and the grid
            // cells stay untouched.
            edit->SendMessage(WM_PASTE, 0, 0);
            return;
        }
    }
    CString text;
    if (!platform::GetClipboardText(&text)) return;
    PasteTextToGrid(target, CStringToString(text), TRUE);
}

void CGridCtrl::OnEditSelectAll() {
    SendMessageToParent(m_idClickDown.row, m_idClickDown.col, GVN_SELCHANGING);
    if (m_bEnableSelection) SelectAllCells();
    SendMessageToParent(m_idCurrentCell.row, m_idCurrentCell.col, GVN_SELCHANGED);
}
