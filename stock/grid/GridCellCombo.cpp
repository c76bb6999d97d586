/*
 * Shows a drop-down list over a grid cell while it is edited and paints a small arrow button in it
 * the rest of the time. Edit creates the list window from the cell's colours, options and text and
 * keeps it in m_pEditWnd, which the other editing methods reach by a dynamic_cast that yields null
 * when no list is there. The editing flag links the two halves: while it is set, drawing leaves
 * out both the button and the text.
 */
#include "grid/GridCellCombo.h"

#include <algorithm>

#include "grid/GridCtrl.h"
#include "grid/InPlaceList.h"
#include "platform/Brush.h"
#include "platform/Pen.h"
#include "platform/SysColor.h"

CGridCellCombo::CGridCellCombo() : m_dwStyle(CBS_DROPDOWN) {}

CGridCellCombo::~CGridCellCombo() {
    // The list window may outlive the cell, so it is told to let go before the pointer is dropped.
    if (auto* list = dynamic_cast<CInPlaceList*>(m_pEditWnd)) list->Abandon();
    m_pEditWnd = nullptr;
}

BOOL CGridCellCombo::Edit(int row, int col, CRect rect, CPoint, UINT id, UINT ch, UINT) {
    CGridCtrl* grid = GetGrid();
    if (!grid || !grid->GetSafeHwnd()) return FALSE;
    // Set before the list is made, so the cell already counts as editing during construction; a
    // failed creation takes it back.
    m_bEditing = TRUE;
    auto* list = new CInPlaceList(grid, rect, m_dwStyle, id, row, col, GetTextClr(), GetBackClr(), m_Strings,
                                  CString(GetText()), ch);
    if (!list->GetSafeHwnd()) {
        delete list;
        m_bEditing = FALSE;
        return FALSE;
    }
    m_pEditWnd = list;
    if (m_pNumeric) {
        list->m_dMax = m_pNumeric->maximum;
        list->m_dMin = m_pNumeric->minimum;
    }
    return TRUE;
}

CWnd* CGridCellCombo::GetEditWnd() const {
    // The list's edit part; a drop-list has none to hand out.
    auto* list = dynamic_cast<CInPlaceList*>(m_pEditWnd);
    return list && list->GetSafeHwnd() ? list->GetEdit() : nullptr;
}

void CGridCellCombo::EndEdit() {
    if (auto* list = dynamic_cast<CInPlaceList*>(m_pEditWnd)) list->EndEdit();
}

CSize CGridCellCombo::GetCellExtent(CDC* dc) {
    CSize size = CGridCell::GetCellExtent(dc);
    size.cx += ::GetSystemMetrics(SM_CXVSCROLL);
    // The height is raised to the scroll bar measure when the text is lower.
    size.cy = std::max<LONG>(size.cy, ::GetSystemMetrics(SM_CYHSCROLL));
    return size;
}

BOOL CGridCellCombo::Draw(CDC* dc, int row, int col, CRect rect, BOOL eraseBk) {
    CGridCtrl* grid = GetGrid();
    if (!grid || !dc) return FALSE;
    const int hscroll = ::GetSystemMetrics(SM_CYHSCROLL);
    if (IsEditable() && grid->m_bEditable && !IsReadOnly() && !IsEditing() && rect.Width() > hscroll &&
        rect.Height() > hscroll) {
        const int bw = ::GetSystemMetrics(SM_CXVSCROLL);
        CRect button(rect.right - bw, rect.top, rect.right, rect.bottom);
        dc->FillSolidRect(&button, RGB(42, 42, 43));
        const int right = rect.right - 4, mid = (rect.top + rect.bottom) / 2;
        // For a cell with right 100, top 0 and bottom 20 the points are (88,8), (96,8) and
        // (92,12): a triangle pointing down.
        const POINT tri[3] = {{right - 8, mid - 2}, {right, mid - 2}, {right - 4, mid + 2}};
        CBrush fill(RGB(205, 205, 205));
        CPen frame(PS_SOLID, 1, RGB(155, 155, 155));
        CBrush* ob = dc->SelectObject(&fill);
        CPen* op = dc->SelectObject(&frame);
        dc->Polygon(tri, 3);
        // The old objects go back before fill and frame are destroyed, because GDI must not delete
        // a selected object.
        dc->SelectObject(ob);
        dc->SelectObject(op);
        // Narrows the area for the base drawing so that text does not run under the button.
        rect.right -= bw;
    }
    if (IsEditing()) {
        // The list shows the text while it is open.
        const CString text = m_strText;
        m_strText.Empty();
        const BOOL drawn = CGridCell::Draw(dc, row, col, rect, eraseBk);
        m_strText = text;
        return drawn;
    }
    return CGridCell::Draw(dc, row, col, rect, eraseBk);
}
