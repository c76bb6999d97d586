#include "views/ReportPane.h"

#include <cstring>

#include "data/DataBase.h"
#include "grid/GridCtrl.h"
#include "views/DeepReportWnd.h"

namespace {
constexpr UINT kBoardId = 1301;
}

CReportPane::CReportPane() : m_pBoard(std::make_unique<CReportView>()) {
    SetSizeLimits(kMinWidth, 0, 0, 0);
    m_bShowButton = false;
}

CReportPane::~CReportPane() {
    if (GetSafeHwnd()) DestroyWindow();
}

int CReportPane::OnCreate(LPCREATESTRUCT cs) {
    if (IBusinessWnd::OnCreate(cs) == -1) return -1;
    if (!m_pBoard->Create(this, kBoardId)) return -1;
    CRect rc;
    GetClientRect(&rc);
    OnSize(0, rc.Width(), rc.Height());
    return 0;
}

void CReportPane::OnSize(UINT type, int cx, int cy) {
    IBusinessWnd::OnSize(type, cx, cy);
    if (m_pBoard && m_pBoard->GetSafeHwnd()) m_pBoard->MoveWindow(1, 1, cx > 2 ? cx - 2 : 0, cy > 2 ? cy - 2 : 0);
}

void CReportPane::OnSetFocus(CWnd* oldWnd) {
    IBusinessWnd::OnSetFocus(oldWnd);
    // Keys go to the board's grid.
    if (m_pBoard && m_pBoard->GetSafeHwnd()) m_pBoard->SetFocus();
}

PaneRecord* CReportPane::SavePaneRecord() const {
    std::unique_ptr<BoardPaneRecord> board;
    if (m_pBoard && m_pBoard->GetSafeHwnd()) board.reset(m_pBoard->SavePaneRecord());
    PaneRecord* r = CopyPaneRecord(board.get(), board ? static_cast<int>(sizeof(BoardPaneRecord)) : 0);
    FillPaneHead(r, BUSINESS_QUOTE_BOARD, static_cast<int>(sizeof(BoardPaneRecord)));
    if (!board) {
        // A board without its window keeps the defaults of a fresh record.
        BoardPaneRecord fresh;
        std::memcpy(reinterpret_cast<unsigned char*>(r) + 24, reinterpret_cast<const unsigned char*>(&fresh) + 24,
                    sizeof fresh - 24);
    }
    return r;
}

void CReportPane::RestorePaneRecord(const PaneRecord* record) {
    if (!record) return;
    if (record->totalSize == static_cast<int>(sizeof(BoardPaneRecord)) && m_pBoard && m_pBoard->GetSafeHwnd())
        m_pBoard->ApplyPaneRecord(record, sizeof(BoardPaneRecord));
    IBusinessWnd::RestorePaneRecord(record);
}

bool CReportPane::RefreshData() {
    if (!IBusinessWnd::RefreshData()) return false;
    if (m_pBoard && m_pBoard->GetSafeHwnd()) m_pBoard->RefreshData(true);
    return true;
}

bool CReportPane::IsInputChild(HWND target) const {
    if (!target || !m_pBoard || !m_pBoard->GetSafeHwnd()) return false;
    CWnd* control = CWnd::FromHandle(target);
    CWnd* parent = control ? control->GetParent() : nullptr;
    // The edit part of a lots box stands for its box.
    if (parent && parent->GetClassName().CompareNoCase(u"ComboBox") == 0) {
        control = parent;
        parent = control->GetParent();
    }
    if (!parent) return false;
    // A depth tile's lots box sits on the tile host, whose parent is the depth board.
    CDeepReportWnd* depth = m_pBoard->GetDepthReport();
    if (depth && depth->GetSafeHwnd() && parent->GetParent() == depth) return true;
    // An in-place editor of the board's grid while a cell is being edited.
    CGridCtrl* grid = m_pBoard->GetGridManager().GetGrid();
    return grid && parent == grid && grid->IsEditingCell();
}

void CReportPane::UpdateMaxButton() {
    IBusinessWnd::UpdateMaxButton();
    if (m_pBoard && m_pBoard->GetSafeHwnd()) m_pBoard->SendMessage(WM_DATA_UPDATE, DU_CONFIG, 0);
}

std::int32_t CReportPane::SelectedProduct() const {
    if (!m_pBoard || !m_pBoard->GetSafeHwnd()) return 0;
    const QuoteRecord* q = m_pBoard->GetGridManager().FindSelectedQuote();
    return q ? q->productId : 0;
}

LRESULT CReportPane::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Board commands addressed to the pane (50001-50004, the board's WM_USER+400) go to the board.
    if (message == WM_COMMAND && LOWORD(wParam) >= 50001 && LOWORD(wParam) <= 50012 && m_pBoard &&
        m_pBoard->GetSafeHwnd())
        return m_pBoard->SendMessage(message, wParam, lParam);
    if ((message == WM_USER + 400 || message == WM_SHOW_PAGE) && m_pBoard && m_pBoard->GetSafeHwnd())
        return m_pBoard->SendMessage(message, wParam, lParam);
    // The keys the application hands to the active pane (F5's Enter among them) are the board's.
    if (message == WM_KEYDOWN && m_pBoard && m_pBoard->GetSafeHwnd()) return m_pBoard->SendMessage(message, wParam, lParam);
    return IBusinessWnd::WindowProc(message, wParam, lParam);
}
