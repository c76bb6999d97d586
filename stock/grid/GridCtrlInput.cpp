// Mouse, keyboard, timers and the window procedure of the grid.
#include "grid/GridCtrl.h"
#include "grid/TitleTip.h"

LRESULT CGridCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == 0x0087 /* WM_GETDLGCODE */) return OnGetDlgCode();
    return CWnd::WindowProc(message, wParam, lParam);
}
BOOL CGridCtrl::PreTranslateMessage(MSG* msg) { return CWnd::PreTranslateMessage(msg); }
void CGridCtrl::OnTimer(UINT_PTR id) {
    if (id == GRID_TIMER_MARK) {
        ClearMarks();
    } else if (id == GRID_TIMER_REQUEST) {
        KillTimer(GRID_TIMER_REQUEST);
        RequestRows(m_nFirstRowNumber, m_nRows - m_nFixedRows);
    }
}
void CGridCtrl::OnLButtonDown(UINT, CPoint) {}
void CGridCtrl::OnLButtonUp(UINT, CPoint) {}
void CGridCtrl::OnLButtonDblClk(UINT, CPoint) {}
void CGridCtrl::OnRButtonDown(UINT, CPoint) {}
void CGridCtrl::OnRButtonUp(UINT, CPoint) {}
void CGridCtrl::OnMouseMove(UINT, CPoint) {}
void CGridCtrl::OnMouseLeave() {}
BOOL CGridCtrl::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) { return CWnd::OnSetCursor(wnd, hitTest, message); }
void CGridCtrl::OnKeyDown(UINT ch, UINT repeat, UINT flags) { CWnd::OnKeyDown(ch, repeat, flags); }
void CGridCtrl::OnChar(UINT ch, UINT repeat, UINT flags) { CWnd::OnChar(ch, repeat, flags); }
void CGridCtrl::OnCaptureChanged(CWnd* wnd) { CWnd::OnCaptureChanged(wnd); }
UINT CGridCtrl::OnGetDlgCode() { return 0x81; }
BOOL CGridCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) { return CWnd::OnNotify(wParam, lParam, result); }
BOOL CGridCtrl::OnCommand(WPARAM wParam, LPARAM lParam) { return CWnd::OnCommand(wParam, lParam); }
void CGridCtrl::OnEditCell(int, int, CPoint, UINT) {}
void CGridCtrl::OnEndEditCell(int, int, CString) {}
BOOL CGridCtrl::ValidateEdit(int row, int col, LPCTSTR text) {
    CGridCellBase* cell = GetCell(row, col);
    return cell ? cell->ValidateEdit(text) : TRUE;
}
void CGridCtrl::EndEditing() {}
BOOL CGridCtrl::IsCellEditable(int row, int col) const {
    const CGridCellBase* cell = GetCell(row, col);
    return cell && cell->IsEditable() && m_bEditable && !(cell->GetState() & GVIS_READONLY);
}
void CGridCtrl::SetItemTextEdited(int, int, LPCTSTR) {}
std::string CGridCtrl::CopyTextFromGrid() { return {}; }
void CGridCtrl::CutSelectedText() {}
BOOL CGridCtrl::PasteTextToGrid(CCellID, const std::string&, BOOL) { return FALSE; }
void CGridCtrl::OnEditCut() {}
void CGridCtrl::OnEditCopy() {}
void CGridCtrl::OnEditPaste() {}
void CGridCtrl::OnEditSelectAll() {}
void CGridCtrl::OnBeginPrinting(CDC*, CPrintInfo*) {}
void CGridCtrl::OnPrint(CDC*, CPrintInfo*) {}
void CGridCtrl::OnEndPrinting(CDC*, CPrintInfo*) {}
void CGridCtrl::PrintFixedRowCells(int, int, int&, CRect&, CDC*, BOOL&) {}
void CGridCtrl::PrintColumnHeadings(CDC*, CPrintInfo*) {}
void CGridCtrl::PrintHeader(CDC*, CPrintInfo*) {}
void CGridCtrl::PrintFooter(CDC*, CPrintInfo*) {}
void CGridCtrl::PrintRowButtons(CDC*, CPrintInfo*) {}
