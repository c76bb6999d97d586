/*
 * Moves product ids between two grids and writes the right-hand one into the stored watch-list
 * block on OK. OnInitDialog fills the right grid from that block first, and m_selected mirrors its
 * ids so that FillMarketList can leave them out on the left. Double clicks and the arrow buttons
 * both end in AddByRow or RemoveByRow, which change the right grid, then m_selected, then rebuild
 * the left grid. The store stays untouched until OnOkButton, so Cancel has nothing to undo. Each
 * row carries its id as item data of column 0, and RowIds reads the choice back from there.
 */
#include "dlg/DlgMiniProduct.h"

#include <algorithm>

#include "Gold/GoldTrader/TradeData.h"
#include "core/ClientConfig.h"
#include "core/ColorManager.h"
#include "core/TraceLog.h"
#include "core/UserUsageHabit.h"
#include "data/Data.h"
#include "data/PriceHelpers.h"
#include "dlg/DialogShowHook.h"
#include "dlg/FormulaDialogLook.h"
#include "dlg/ProductBlockList.h"
#include "dlg/SkinMessageBox.h"
#include "dlg/WatchListUpload.h"
#include "lang/TextRes.h"
#include "platform/Dc.h"
#include "platform/DialogTemplate.h"
#include "platform/PaintDc.h"
#include "platform/Resource.h"

namespace {

void RegisterDlgMiniProductLayout() {
    // The static's initialiser runs once per process, so opening the chooser again does not
    // register the template a second time.
    static const bool once = [] {
        // Dialog 633 (312 x 229 dialog units) in pixels; the template buttons only give places.
        const std::string layout =
            "DIALOG 0 0 470 420 0x90C800C8\n"
            "CONTROL Button 1 126 368 75 26 0x40010001\n"
            "CONTROL Button 2 239 368 75 26 0x40010000\n"
            "CONTROL Button 981 205 120 60 26 0x40010000\n"
            "CONTROL Button 978 205 165 60 26 0x40010000\n"
            "CONTROL Static 65535 287 12 120 20 0x50000000\n";
        platform::Resource::Register(platform::ResType::Dialog, CDlgMiniProduct::IDD,
                                     std::vector<std::uint8_t>(layout.begin(), layout.end()));
        return true;
    }();
    (void)once;
}

COLORREF DlgMiniProductKind(int k) { return CColorManager::GetInstance()->GetColor(k); }
const char16_t* const kTooMany = u"自选股最多只能添加20个，数量超出";

}  // namespace

// The comma expression registers the template before the base constructor receives IDD, so the
// resource exists by the time the dialog is created from it.
CDlgMiniProduct::CDlgMiniProduct(CWnd* parent) : CDialog((RegisterDlgMiniProductLayout(), IDD), parent) {
    m_font.CreateFont(13, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 32, u"宋体");
}

INT_PTR CDlgMiniProduct::DoModal() {
    // A refusal looks to the caller like a Cancel: no window opens and the watch-list stays as it
    // was.
    if (!DialogShowHook<CDlgMiniProduct>::MayRun()) return IDCANCEL;
    return CDialog::DoModal();
}

BOOL CDlgMiniProduct::OnInitDialog() {
    CDialog::OnInitDialog();
    m_tab.Create(u"KvzTabBar", u"", WS_CHILD | WS_VISIBLE, CRect(14, 10, 249, 35), this, kTabId);
    m_tab.m_nNotifyMsg = WM_TAB_CHANGED;
    // The other tabs' captions on the bar's ground, not on their own grey, so they read.
    m_tab.UseSkinColours();
    m_tab.m_nTabHeight = 25;
    const bool white = CUserUsageHabit::GetInstance()->m_nTheme == 1;
    // The 60 x 26 rectangle at the origin is only a starting place. OnSize later moves each button
    // onto its counterpart in the template.
    auto button = [&](CPngButtonEx& b, const CString& text, UINT id, UINT msg) {
        b.Create(text.GetString(), CRect(0, 0, 60, 26), this, id, msg);
        b.m_image.SetImage(white ? 640 : 645, 3, 1, u"png");
        b.m_pFont = &m_font;
        b.m_crBack = DlgMiniProductKind(48);
        b.m_crText = DlgMiniProductKind(89);
    };
    button(m_btnAdd, u"->", 60981, WM_ADD_BUTTON);
    button(m_btnRemove, u"<-", 60978, WM_REMOVE_BUTTON);
    button(m_btnOk, LANG_TEXT(9230), 60001, WM_OK_BUTTON);
    button(m_btnCancel, LANG_TEXT(9234), 60002, WM_CANCEL_BUTTON);
    if (CWnd* w = GetDlgItem(65535)) w->SetWindowText(LANG_TEXT(12093));

    m_keys = CProductBlockList::LoadTabs(m_tab);
    m_tab.RecalcLayout();
    // Agrees with m_nCurTab, which starts at 0. Without any tab, FillMarketList finds 0 >=
    // TabCount() and leaves the left grid empty.
    if (!m_keys.empty()) m_tab.SetCurSel(0);

    m_gridMarket.Create(CRect(15, 35, 195, 325), this, kMarketGridId);
    m_gridSelected.Create(CRect(275, 35, 455, 325), this, kSelectedGridId);
    InitPickerGrid(m_gridMarket);
    InitPickerGrid(m_gridSelected);
    // Must come before FillMarketList, which skips the ids this call puts into m_selected; the
    // other way round, chosen products would show on both sides.
    FillSelectedList();
    FillMarketList();
    SetWindowText(LANG_TEXT(19604));
    CenterWindow(GetParent());
    // OnSize ignores the sizes it is given, so a posted 0 x 0 is enough to run the layout once the
    // dialog and its controls are complete.
    PostMessage(WM_SIZE, 0, 0);
    DialogShowHook<CDlgMiniProduct>::Schedule(this);
    return TRUE;
}

void CDlgMiniProduct::InitPickerGrid(CGridCtrl& g) {
    g.SetGridBkColor(DlgMiniProductKind(94));
    g.SetListMode(TRUE);
    g.m_bEditable = FALSE;
    g.SetRowCount(0);
    g.SetColumnCount(2);
    g.SetFixedRowCount(1);
    LOGFONTW lf{};
    m_font.GetLogFont(&lf);
    const UINT titles[] = {13912, 13916};
    for (int c = 0; c < 2; ++c) {
        g.SetItemText(0, c, LANG_TEXT(titles[c]));
        g.SetItemFormat(0, c, 0x8024);
        g.SetItemFgColour(0, c, DlgMiniProductKind(96));
        g.SetItemBkColour(0, c, DlgMiniProductKind(94));
        g.SetItemFont(0, c, &lf);
        if (CGridCellBase* cell = g.GetCell(0, c)) cell->SetSelBackClr(DlgMiniProductKind(100));
    }
    g.SetRowHeight(0, 26);
    g.SetColumnWidth(0, 70);
    g.SetColumnWidth(1, 100);
}

int CDlgMiniProduct::AppendRow(CGridCtrl& g, std::int32_t id, const CString& code, const CString& name) {
    LOGFONTW lf{};
    m_font.GetLogFont(&lf);
    return CProductBlockList::AppendRow(g, code, name, id, &lf, 22);
}

// Starts after the fixed title row, so the result holds product ids only, in the order shown.
std::vector<std::int32_t> CDlgMiniProduct::RowIds(const CGridCtrl& g) {
    std::vector<std::int32_t> ids;
    for (int r = g.GetFixedRowCount(); r < g.GetRowCount(); ++r) ids.push_back(static_cast<std::int32_t>(g.GetItemData(r, 0)));
    return ids;
}

// Rebuilds the right grid and m_selected together from the stored block, so both hold the same ids
// in the same order. The limit of kMaxChosen is checked when a product is added, not here.
void CDlgMiniProduct::FillSelectedList() {
    std::list<std::int32_t> items;
    CData::GetInstance()->GetZiXuan().GetBlockItems(LANG_TEXT(11985), items);
    m_gridSelected.DeleteNonFixedRows();
    m_selected.clear();
    int taken = 0;
    for (std::int32_t id : items) {
        // Zero ids are passed over without being counted. The count rises before the tradable test
        // below, so the first hundred non-zero ids are looked at, however many of them become
        // rows.
        if (id == 0 || taken >= 100) continue;
        ++taken;
        ProductTradeInfo info;
        if (!CTradeData::GetInstance()->GetProductTradeInfo(id, info) || !info.tradable) continue;
        SymbolInfo dict;
        CData::GetInstance()->GetDict().GetSymbolInfo(id, &dict);
        m_selected.push_back(id);
        AppendRow(m_gridSelected, id, GetTextAfterSlash(info.productCode), dict.strName);
    }
    m_gridSelected.Invalidate();
}

void CDlgMiniProduct::FillMarketList() {
    // m_nCurTab decides which market is shown, and a tab bar that disagrees is moved to it.
    // Whoever changes the tab therefore has to set m_nCurTab before calling this.
    if (m_tab.GetCurSel() != m_nCurTab && m_nCurTab != -1 && m_nCurTab < TabCount()) m_tab.SetCurSel(m_nCurTab);
    m_gridMarket.DeleteNonFixedRows();
    if (m_nCurTab < 0 || m_nCurTab >= TabCount()) return;
    const std::uint32_t key = m_keys[static_cast<std::size_t>(m_nCurTab)];
    CTradeData* td = CTradeData::GetInstance();
    // A market with more than a hundred products offers its first hundred.
    for (std::int32_t id : CProductBlockList::PageIds(key, 0)) {
        SymbolInfo dict;
        if (!CData::GetInstance()->GetDict().GetSymbolInfo(id, &dict) || !CProductBlockList::CompanyMatch(dict)) continue;
        // Products already on the right are left out here, which is why adding or removing one
        // refills this grid.
        if (std::find(m_selected.begin(), m_selected.end(), id) != m_selected.end()) continue;
        const TradeProductEntry* e = td->FindProductById(id);
        // A product is offered only when the trade data knows it, has its symbol, and gives a
        // TradeStatus of 1 or 3.
        if (!e || !e->symbol || (e->symbol->TradeStatus != 1 && e->symbol->TradeStatus != 3)) continue;
        AppendRow(m_gridMarket, id, CProductBlockList::ShownCode(dict), dict.strName);
    }
    // Posted rather than sent, so the scroll to the top happens after this refill has returned to
    // the message loop.
    m_gridMarket.PostMessage(WM_VSCROLL, SB_TOP, 0);
    m_gridMarket.Invalidate();
}

// Changes the right grid only; AddByRow brings m_selected into line and refills the left grid.
// Duplicates and a full list are refused without a message.
bool CDlgMiniProduct::AddSelectedRow(std::int32_t id) {
    const std::vector<std::int32_t> chosen = ChosenIds();
    if (std::find(chosen.begin(), chosen.end(), id) != chosen.end()) return false;
    if (static_cast<int>(chosen.size()) >= kMaxChosen) return false;
    ProductTradeInfo info;
    CTradeData::GetInstance()->GetProductTradeInfo(id, info);
    SymbolInfo dict;
    CData::GetInstance()->GetDict().GetSymbolInfo(id, &dict);
    AppendRow(m_gridSelected, id, GetTextAfterSlash(info.productCode), dict.strName);
    m_gridSelected.Invalidate();
    m_gridMarket.Invalidate();
    return true;
}

// Returns straight after the deletion, so the row numbers that shift up are not used again.
// m_selected is left to RemoveByRow.
bool CDlgMiniProduct::RemoveSelectedRow(std::int32_t id) {
    for (int r = m_gridSelected.GetFixedRowCount(); r < m_gridSelected.GetRowCount(); ++r) {
        if (m_gridSelected.GetItemData(r, 0) != id) continue;
        m_gridSelected.DeleteRow(r);
        m_gridSelected.Invalidate();
        m_gridMarket.Invalidate();
        return true;
    }
    return false;
}

void CDlgMiniProduct::AddByRow(int row) {
    // Turns away the title row and anything outside the grid, since double clicks and the focus
    // cell can both deliver such a row.
    if (row < m_gridMarket.GetFixedRowCount() || row >= m_gridMarket.GetRowCount()) return;
    const auto id = static_cast<std::int32_t>(m_gridMarket.GetItemData(row, 0));
    // Tested ahead of AddSelectedRow so that the user is told why nothing happens. With 19 chosen,
    // 19 > 19 is false and the product goes in; with 20 the message appears.
    if (static_cast<int>(ChosenIds().size()) > kMaxChosen - 1) {
        SkinMessageBox(kTooMany);
        return;
    }
    if (!AddSelectedRow(id)) return;
    if (std::find(m_selected.begin(), m_selected.end(), id) == m_selected.end()) m_selected.push_back(id);
    FillMarketList();
}

void CDlgMiniProduct::RemoveByRow(int row) {
    if (row < m_gridSelected.GetFixedRowCount() || row >= m_gridSelected.GetRowCount()) return;
    const auto id = static_cast<std::int32_t>(m_gridSelected.GetItemData(row, 0));
    if (!RemoveSelectedRow(id)) return;
    // Has to precede the refill: while the id is still in m_selected, FillMarketList would keep
    // hiding the product on the left.
    m_selected.remove(id);
    FillMarketList();
}

void CDlgMiniProduct::OnAddButton() { AddByRow(m_gridMarket.GetFocusCell().row); }
void CDlgMiniProduct::OnRemoveButton() { RemoveByRow(m_gridSelected.GetFocusCell().row); }

// Applies the choice as a difference for removals and as a full list for additions. With 5 and 7
// stored and 7 and 9 chosen, 5 is removed, then 7 and 9 are both passed to AddToBlock. The dialog
// closes with IDOK even if some additions failed.
void CDlgMiniProduct::OnOkButton() {
    CZiXuan& zx = CData::GetInstance()->GetZiXuan();
    const CString block = LANG_TEXT(11985);
    std::list<std::int32_t> old;
    zx.GetBlockItems(block, old);
    const std::vector<std::int32_t> now = ChosenIds();
    m_nKept = m_nFailed = 0;
    for (std::int32_t id : old)
        if (std::find(now.begin(), now.end(), id) == now.end()) zx.RemoveFromBlock(block, id);
    // A result of 0 counts as kept and anything else as failed; a failure does not stop the
    // remaining ids.
    for (std::int32_t id : now) (zx.AddToBlock(block, id) == 0 ? m_nKept : m_nFailed)++;
    zx.SaveBlocks();
    RequestWatchListUpload();
    WriteLog(1, u"watch-list chosen: %d kept, %d failed", m_nKept, m_nFailed);
    EndDialog(IDOK);
}

void CDlgMiniProduct::SelectTab(int index) {
    if (index < 0 || index >= TabCount()) return;
    // Set before the refill, so FillMarketList finds the bar and m_nCurTab in agreement.
    m_nCurTab = index;
    m_tab.SetCurSel(index);
    FillMarketList();
}

BOOL CDlgMiniProduct::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* nm = reinterpret_cast<const GV_NOTIFY*>(lParam);
    if (nm && static_cast<int>(nm->hdr.code) == GVN_DBLCLICK) {
        // The notification's row may be the title row; the range checks in AddByRow and
        // RemoveByRow drop it.
        if (nm->hdr.idFrom == kMarketGridId) AddByRow(nm->iRow);
        else if (nm->hdr.idFrom == kSelectedGridId) RemoveByRow(nm->iRow);
        if (result) *result = 0;
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, result);
}

LRESULT CDlgMiniProduct::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_TAB_CHANGED:
            // Takes over the bar's new selection first. Otherwise FillMarketList would see a
            // difference and put the bar back on the old tab.
            m_nCurTab = m_tab.GetCurSel();
            FillMarketList();
            return 1;
        case WM_OK_BUTTON: OnOkButton(); return 1;
        case WM_CANCEL_BUTTON: EndDialog(IDCANCEL); return 1;
        case WM_ADD_BUTTON: OnAddButton(); return 1;
        case WM_REMOVE_BUTTON: OnRemoveButton(); return 1;
        default: break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CDlgMiniProduct::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    // A size message can arrive while the window is being created, before OnInitDialog has made
    // the controls.
    if (!m_tab.GetSafeHwnd()) return;
    m_tab.MoveWindow(14, 10, 235, 25);
    m_rcMarket = CRect(15, 35, 195, 325);
    m_rcSelected = CRect(275, 35, 455, 325);
    m_gridMarket.MoveWindow(&m_rcMarket);
    m_gridSelected.MoveWindow(&m_rcSelected);
    const std::pair<CPngButtonEx*, UINT> places[] = {{&m_btnOk, 1}, {&m_btnCancel, 2}, {&m_btnAdd, 981}, {&m_btnRemove, 978}};
    for (const auto& [button, id] : places) {
        CWnd* t = GetDlgItem(id);
        if (!t || !button->GetSafeHwnd()) continue;
        CRect rc;
        // GetWindowRect gives screen coordinates, while MoveWindow on a child wants the parent's
        // client coordinates, hence the conversion. The hidden template button keeps its place, so
        // later passes find the same rectangle.
        t->GetWindowRect(&rc);
        ScreenToClient(&rc);
        button->MoveWindow(&rc);
        t->ShowWindow(SW_HIDE);
    }
}

HBRUSH CDlgMiniProduct::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    // The "My Board" label on the dialog's own ground, in both skins.
    if (ctlColor != CTLCOLOR_STATIC || !dc) return CDialog::OnCtlColor(dc, wnd, ctlColor);
    // The brush lives in a member because Windows still paints with the returned handle after this
    // call has ended.
    return formuladlg::StaticColour(dc, m_brStatic);
}

void CDlgMiniProduct::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, DlgMiniProductKind(48));
    CBrush frame(DlgMiniProductKind(166));
    for (CRect r : {m_rcMarket, m_rcSelected}) {
        if (r.IsRectEmpty()) continue;
        // Puts the one-pixel frame just outside the grid, where the child window does not cover
        // it: (15, 35, 195, 325) becomes (14, 34, 196, 326).
        r.InflateRect(1, 1);
        dc.FrameRect(&r, &frame);
    }
}
