/*
 * Shows the products of one tab at a time in a grid, a page of ids at once, or the hits of a
 * search, and hands back the row the user picks. Tabs and image buttons report through private
 * messages, which WindowProc turns into calls. Those calls share m_nCurTab, the index into m_keys,
 * and m_nPageStart, the offset of the page in the tab's ids. The grid rows carry raw pointers to
 * the SymbolInfo copies owned by m_rows, so both must be filled and emptied together.
 */
#include "dlg/DlgProduct.h"

#include <map>

#include "Gold/GoldTrader/TradeData.h"
#include "core/ClientConfig.h"
#include "core/ColorManager.h"
#include "core/UserUsageHabit.h"
#include "data/Data.h"
#include "data/PriceHelpers.h"
#include "dlg/DialogShowHook.h"
#include "dlg/ProductBlockList.h"
#include "dlg/SkinMessageBox.h"
#include "lang/TextRes.h"
#include "platform/Dc.h"
#include "platform/DialogTemplate.h"
#include "platform/PaintDc.h"
#include "platform/Resource.h"

namespace {

// The constructor calls this before the base class gets IDD; the static makes the registration
// happen once per process.
void RegisterDlgProductLayout() {
    static const bool once = [] {
        // Dialog 181 (277 x 228 dialog units) in pixels; the template buttons give places only.
        const std::string layout =
            "DIALOG 0 0 416 416 0x90C800C8\n"
            "CONTROL Static 1046 12 346 120 22 0x50000000\n"
            "CONTROL Edit 1047 130 342 150 24 0x50810080\n"
            "CONTROL Button 1048 290 342 70 26 0x50010000\n"
            "CONTROL Button 2003 40 376 90 26 0x50010000\n"
            "CONTROL Button 2002 160 376 90 26 0x50010000\n"
            "CONTROL Button 1 290 376 90 26 0x50010001\n";
        platform::Resource::Register(platform::ResType::Dialog, CDlgProduct::IDD,
                                     std::vector<std::uint8_t>(layout.begin(), layout.end()));
        return true;
    }();
    (void)once;
}

COLORREF DlgProductKind(int k) { return CColorManager::GetInstance()->GetColor(k); }

}  // namespace

CDlgProduct::CDlgProduct(CWnd* parent) : CDialog((RegisterDlgProductLayout(), IDD), parent) {
    m_font.CreateFont(13, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 32, u"宋体");
}

CDlgProduct::~CDlgProduct() = default;

INT_PTR CDlgProduct::DoModal() {
    // Without leave to run, the caller gets the same answer as from a cancelled dialog.
    if (!DialogShowHook<CDlgProduct>::MayRun()) return IDCANCEL;
    return CDialog::DoModal();
}

// The tabs and the grid must exist before ShowPage fills them, and the image buttons before it
// switches them on or off.
BOOL CDlgProduct::OnInitDialog() {
    CDialog::OnInitDialog();
    const UINT caption = m_nPickMode == 2 ? 19604 : m_nPickMode == 3 ? 19608 : 13932;
    m_tab.Create(u"KvzTabBar", u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 406, 35), this, kTabId);
    m_tab.m_nNotifyMsg = WM_TAB_CHANGED;
    m_tab.UseSkinColours();
    m_tab.m_nTabHeight = 25;
    const bool white = CUserUsageHabit::GetInstance()->m_nTheme == 1;
    auto button = [&](CPngButtonEx& b, UINT text, UINT id, UINT msg) {
        // The size is a placeholder until OnSize puts the button over its template twin. Adding
        // 60000 keeps the two ids apart: the image OK button is 60001 while GetDlgItem(1) still
        // finds the template one.
        b.Create(LANG_TEXT(text).GetString(), CRect(0, 0, 60, 26), this, 60000 + id, msg);
        b.m_image.SetImage(white ? 640 : 645, 3, 1, u"png");
        b.m_pFont = &m_font;
        b.m_crBack = DlgProductKind(48);
        b.m_crText = DlgProductKind(89);
    };
    button(m_btnOk, 9230, 1, WM_OK_BUTTON);
    button(m_btnSearch, 13940, 1048, WM_SEARCH_BUTTON);
    button(m_btnPrev, 23264, 2003, WM_PREV_BUTTON);
    button(m_btnNext, 23268, 2002, WM_NEXT_BUTTON);
    // Tab i belongs to m_keys[i], and TabCount is the size of m_keys, so the two must stay in
    // step.
    m_keys = CProductBlockList::LoadTabs(m_tab);
    m_tab.RecalcLayout();
    if (TabCount() > 0) m_tab.SetCurSel(0);

    m_grid.Create(CRect(11, 35, 405, 332), this, kGridId);
    m_grid.SetListMode(TRUE);
    m_grid.m_bEditable = FALSE;
    // Row 0 is the fixed heading; products start at row 1.
    m_grid.SetRowCount(1);
    m_grid.SetColumnCount(2);
    m_grid.SetFixedRowCount(1);
    LOGFONTW lf{};
    m_font.GetLogFont(&lf);
    m_grid.SetItemText(0, 0, LANG_TEXT(13912));
    m_grid.SetItemText(0, 1, LANG_TEXT(13916));
    for (int c = 0; c < 2; ++c) m_grid.SetItemFont(0, c, &lf);
    m_grid.SetColumnWidth(0, 80);
    m_grid.SetColumnWidth(1, 150);
    m_grid.SetRowHeight(0, 26);
    m_grid.ShowWindow(SW_SHOW);
    m_editSearch.SubclassDlgItem(kSearchEdit, this);
    if (CWnd* w = GetDlgItem(1046)) w->SetWindowText(LANG_TEXT(13932));
    // The template buttons are hidden but not destroyed, because OnSize reads their places.
    for (UINT id : {1048u, 2003u, 2002u, 1u})
        if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_HIDE);
    m_btnPrev.EnableWindow(FALSE);
    m_btnNext.EnableWindow(FALSE);
    SetWindowText(LANG_TEXT(caption));
    ShowPage();
    CenterWindow(GetParent());
    // Brings on the first full layout. The zeros do no harm, since OnSize measures the client area
    // itself.
    PostMessage(WM_SIZE, 0, 0);
    DialogShowHook<CDlgProduct>::Schedule(this);
    return TRUE;
}

// The grid rows go first because they point into m_rows; the other order would leave them for a
// moment with pointers to freed products.
void CDlgProduct::ClearRows() {
    m_grid.DeleteNonFixedRows();
    m_rows.clear();
}

// Each product is copied to the heap, so its address stays the same when m_rows grows. If the grid
// refuses the row, the copy is freed on return and m_rows stays as it was.
void CDlgProduct::AddProductRow(const SymbolInfo& info) {
    auto copy = std::make_unique<SymbolInfo>(info);
    if (CProductBlockList::AppendRow(m_grid, CProductBlockList::ShownCode(info), info.strName,
                                     reinterpret_cast<LPARAM>(copy.get())) < 0)
        return;
    m_rows.push_back(std::move(copy));
}

// Gives 0 when the current tab is out of range, as when no tabs were loaded.
std::uint32_t CDlgProduct::CurrentKey() const {
    return m_nCurTab >= 0 && m_nCurTab < TabCount() ? m_keys[static_cast<std::size_t>(m_nCurTab)] : 0;
}

// Shows the current tab from its start and leaves any search result. Products that are unknown,
// fail the company match or cannot be traded are left out, so fewer than kPageRows rows may
// appear.
void CDlgProduct::ShowPage() {
    if (m_tab.GetCurSel() != m_nCurTab && m_nCurTab < TabCount()) m_tab.SetCurSel(m_nCurTab);
    ClearRows();
    // A tab is shown from its first page; the next page is offered when there is one.
    m_nPageStart = 0;
    m_btnPrev.EnableWindow(FALSE);
    if (m_nCurTab < 0 || m_nCurTab >= TabCount()) {
        m_btnNext.EnableWindow(FALSE);
        return;
    }
    const std::uint32_t key = CurrentKey();
    // Counts the ids of the tab, not the rows shown: 100 products fit on one page, 101 switch the
    // button on.
    m_btnNext.EnableWindow(CProductBlockList::ProductCount(key) > kPageRows);
    CTradeData* td = CTradeData::GetInstance();
    for (std::int32_t id : CProductBlockList::PageIds(key, 0, kPageRows)) {
        SymbolInfo info;
        // The company match reads info, so it may run only after the lookup has filled it.
        if (!CData::GetInstance()->GetDict().GetSymbolInfo(id, &info) || !CProductBlockList::CompanyMatch(info)) continue;
        int result = 0;
        const bool tradable = info.marketKey[0] == 3 ? td->FindProductById(id) != nullptr : td->CanTradeSymbol(id, result);
        if (tradable) AddProductRow(info);
    }
    m_grid.Invalidate();
}

// Adds the page at m_nPageStart below whatever the grid holds; callers clear the rows first.
void CDlgProduct::ListPage() {
    for (std::int32_t id : CProductBlockList::PageIds(CurrentKey(), m_nPageStart, kPageRows)) {
        SymbolInfo info;
        if (CData::GetInstance()->GetDict().GetSymbolInfo(id, &info)) AddProductRow(info);
    }
    m_grid.Invalidate();
}

// With 250 products the start goes from 0 to 100 to 200. There 200 + 100 reaches past the count,
// so the button goes off and a further call changes nothing.
void CDlgProduct::NextPage() {
    if (m_nCurTab < 0 || m_nCurTab >= TabCount()) return;
    const int count = CProductBlockList::ProductCount(CurrentKey());
    if (m_nPageStart + kPageRows >= count) {
        m_btnNext.EnableWindow(FALSE);
        return;
    }
    m_nPageStart += kPageRows;
    m_btnPrev.EnableWindow(TRUE);
    ClearRows();
    ListPage();
    if (m_nPageStart + kPageRows >= count) m_btnNext.EnableWindow(FALSE);
}

void CDlgProduct::PrevPage() {
    if (m_nPageStart <= 0) {
        m_btnPrev.EnableWindow(FALSE);
        return;
    }
    m_nPageStart -= kPageRows;
    m_btnNext.EnableWindow(TRUE);
    ClearRows();
    ListPage();
    // From 200 the start becomes 100 and the button stays on, since 100 - 100 is not below 0; from
    // 100 it becomes 0 and the button goes off.
    if (m_nPageStart - kPageRows < 0) m_btnPrev.EnableWindow(FALSE);
}

void CDlgProduct::OnSearch() {
    CString text;
    m_editSearch.GetWindowText(text);
    for (int i = 0; i < text.GetLength(); ++i)
        if (text.GetAt(i) >= 0xA0) {
            SkinMessageBox(LANG_TEXT(19584));
            return;
        }
    // An empty search is the way back from the hits to the current tab.
    if (text.IsEmpty()) {
        ShowPage();
        return;
    }
    Search(text);
}

// All hits go into one list without pages, so both page buttons are switched off.
void CDlgProduct::Search(const CString& text) {
    ClearRows();
    for (const SymbolInfo& info : CProductBlockList::Search(text)) AddProductRow(info);
    m_btnPrev.EnableWindow(FALSE);
    m_btnNext.EnableWindow(FALSE);
    m_grid.Invalidate();
}

// In the code table mode OK just closes. In the other modes a product row must have the focus, or
// the dialog stays open with a message.
void CDlgProduct::OnPick() {
    if (m_nPickMode == -1) {
        EndDialog(IDOK);
        return;
    }
    const int r = m_grid.GetFocusCell().row;
    if (r < m_grid.GetFixedRowCount() || r >= m_grid.GetRowCount()) {
        SkinMessageBox(LANG_TEXT(19588));
        return;
    }
    // Copied by value, so Picked() does not depend on the rows, which are freed with the next
    // ClearRows.
    if (const auto* info = reinterpret_cast<const SymbolInfo*>(m_grid.GetItemData(r, 0))) m_picked = *info;
    EndDialog(IDOK);
}

// An index outside the tabs is ignored and the page shown stays.
void CDlgProduct::SelectTab(int index) {
    if (index < 0 || index >= TabCount()) return;
    m_nCurTab = index;
    m_tab.SetCurSel(index);
    ShowPage();
}

std::vector<CString> CDlgProduct::Codes() const {
    std::vector<CString> codes;
    for (int r = m_grid.GetFixedRowCount(); r < m_grid.GetRowCount(); ++r) codes.push_back(m_grid.GetItemText(r, 0));
    return codes;
}

// The handle is tested first, so before the buttons are created the answer is false.
bool CDlgProduct::NextEnabled() const { return m_btnNext.GetSafeHwnd() && m_btnNext.IsWindowEnabled(); }
bool CDlgProduct::PrevEnabled() const { return m_btnPrev.GetSafeHwnd() && m_btnPrev.IsWindowEnabled(); }

BOOL CDlgProduct::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* nm = reinterpret_cast<const GV_NOTIFY*>(lParam);
    if (nm && nm->hdr.idFrom == kGridId && static_cast<int>(nm->hdr.code) == GVN_DBLCLICK) {
        // In the code table mode a double click is taken but does nothing, so it does not close
        // the table.
        if (m_nPickMode != -1) OnPick();
        if (result) *result = 0;
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, result);
}

LRESULT CDlgProduct::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_TAB_CHANGED:
            // The tab bar has already changed its selection; copying it first keeps ShowPage from
            // setting the old tab again.
            m_nCurTab = m_tab.GetCurSel();
            ShowPage();
            return 0;
        case WM_OK_BUTTON: OnPick(); return 0;
        case WM_PREV_BUTTON: PrevPage(); return 0;
        case WM_NEXT_BUTTON: NextPage(); return 0;
        case WM_SEARCH_BUTTON: OnSearch(); return 0;
        case WM_COMMAND:
            // Caught here so that IDOK from any source goes through OnPick, which may keep the
            // dialog open.
            if (LOWORD(wParam) == IDOK) {
                OnPick();
                return 0;
            }
            break;
        default: break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CDlgProduct::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    // A size message can arrive while the window is still being created, before there are controls
    // to move.
    if (!m_tab.GetSafeHwnd()) return;
    CRect rc;
    GetClientRect(&rc);
    m_tab.MoveWindow(10, 10, rc.Width() - 20, 25);
    // For a client area of 416 by 416 this gives 11, 35, 405, 332, the same rectangle the grid was
    // created with. OnPaint uses it for the frame.
    m_rcGrid = CRect(11, 35, rc.Width() - 11, rc.Height() - 84);
    m_grid.MoveWindow(&m_rcGrid);
    const std::pair<CPngButtonEx*, UINT> places[] = {{&m_btnOk, 1}, {&m_btnSearch, 1048}, {&m_btnPrev, 2003}, {&m_btnNext, 2002}};
    for (const auto& [b, id] : places) {
        CWnd* t = GetDlgItem(id);
        if (!t || !b->GetSafeHwnd()) continue;
        CRect r;
        t->GetWindowRect(&r);
        // GetWindowRect answers in screen coordinates, while MoveWindow on a child needs those of
        // the parent's client area.
        ScreenToClient(&r);
        b->MoveWindow(&r);
    }
}

void CDlgProduct::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, DlgProductKind(48));
    if (!m_rcGrid.IsRectEmpty()) {
        CRect f = m_rcGrid;
        // The frame lies one pixel outside the grid, where the grid window does not cover it.
        f.InflateRect(1, 1);
        CBrush b(DlgProductKind(166));
        dc.FrameRect(&f, &b);
    }
}
