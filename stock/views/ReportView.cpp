/*
 * Runs a quote board: a tab strip of markets and watch-lists, with the tab's products shown in a
 * grid or as depth tiles. A tab change goes from OnShowPage through OnShowTypeInner to
 * ShowCurrentBlock, which applies options and sort, requests the rows and renews the quote
 * subscription. Data notices enter at OnDataUpdate and refresh at once or set m_bRefreshPending
 * for the timer. The chosen tab, the wanted product and the strip's slots let tab and row survive
 * reloads. The column list is shared between boards, and charts, orders and links leave through
 * the hooks.
 */
#include "views/ReportView.h"

#include "platform/DecimalText.h"
#include "views/BusinessWnd.h"
#include "views/DeepReportWnd.h"
#include "views/KLineView.h"
#include "views/LayoutManager.h"
#include "views/TradeCell.h"
#include "controls/TradeVirtualWnd.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <list>
#include <map>

#include "Gold/GoldTrader/TradeData.h"
#include "dlg/JoinedText.h"
#include "core/ClientConfig.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/GeneralLog.h"
#include "core/LangPublic.h"
#include "core/SystemIntegration.h"
#include "core/TraceLog.h"
#include "data/Data.h"
#include "data/DeepReportData.h"
#include "data/PriceHelpers.h"
#include "grid/GridCellCombo.h"
#include "data/DataInterface.h"
#include "data/DataServices.h"
#include "data/State.h"
#include "dlg/DlgMiniProduct.h"
#include "dlg/DlgSpecifications.h"
#include "dlg/EditColumn.h"
#include "dlg/SkinMessageBox.h"
#include "dlg/WatchListUpload.h"
#include "lang/TextRes.h"
#include "platform/Dc.h"
#include "platform/Menu.h"
#include "platform/PaintDc.h"
#include "platform/MessageQueue.h"
#include "platform/RenderWindow.h"
#include "platform/WinApp.h"
#include "platform/Utf.h"
#include "platform/Time.h"

namespace {

// The key of the tab shown when the last board went (its name tells watch-lists apart), and the
// product last linked from a board.
std::int32_t g_lastBoardKey = 0;
CString g_lastBoardName;
std::int32_t g_lastLinkedProduct = 0;

// Owns the board placed straight on a page by ShowBoardOnPage. Boards held by a pane are not kept
// here.
std::unique_ptr<CReportView> g_pageBoard;

// The optional columns the menu toggles, in the order they are appended, with their widths.
struct ToggleColumn {
    int column;
    int width;
    UINT command;
    UINT text;
};
// The position in this table is also the index into m_bToggles, and the commands run on from 52222
// in the same order. OnBoardCommand relies on that: 52224 - 52222 = 2, the entry for column 5. A
// new entry needs the next command number, and the loops over 6 must grow with it.
constexpr ToggleColumn kToggles[6] = {{10, 65, 52222, 13355}, {11, 65, 52223, 13359}, {5, 140, 52224, 11216},
                                      {15, 65, 52225, 14132}, {16, 65, 52226, 14136}, {14, 65, 52227, 13363}};
// Command 50006 refuses to add a product once its target block holds this many.
constexpr int kMyBoardLimit = 20;

// Watch-lists share key 255 and are told apart by name, so they are counted by name; a market
// block is counted by its key, and only its tradable products count.
int TabProductCount(const tagPAGEITEM& tab) {
    return tab.key == 255 ? CData::GetInstance()->GetZiXuan().GetBlockCount(tab.name)
                          : CData::GetInstance()->GetFenLei().GetTradableCount(static_cast<std::uint32_t>(tab.key));
}

bool HasColumn(const ColumnList& list, int id) {
    return std::any_of(list.begin(), list.end(), [id](const ColumnEntry& e) { return e.id == id; });
}
constexpr UINT kPageBoardId = 1301;

}  // namespace

// One set of hooks serves every board in the process. It is built on first use, so it can be
// filled before a board exists.
CReportView::Hooks& CReportView::GetHooks() {
    static Hooks hooks;
    return hooks;
}

// The tick starts at the present time, so a Tab key in the first 300 ms after construction does
// not switch tabs.
CReportView::CReportView() : m_pTabs(std::make_unique<CPageWnd>()), m_lastTabTick(GetTickCount64()) {}

// The window is destroyed here, while the object is still a CReportView with its members alive, so
// that OnDestroy above can run. Left to the base destructor, the override would no longer be
// reached, and the stores would keep the handle and the registry the subscription.
CReportView::~CReportView() {
    if (GetSafeHwnd()) DestroyWindow();
}

// The window starts with an empty rectangle and is sized by its parent. Its children are built in
// OnCreate, which runs inside this call, so a -1 from there makes Create fail.
BOOL CReportView::Create(CWnd* parent, UINT id) {
    return CWnd::Create(u"KvzReportView", u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), parent, id);
}

// Returns the shared list itself, not a copy: a width fitted, a column toggled or an order changed
// through this reference applies to the other boards too. An empty caption for column 8 is taken
// as the sign that the captions are not loaded yet. An empty list is filled with the defaults, so
// callers do not normally start from nothing.
ColumnList& CReportView::BoardColumns() {
    CStockPublic* sp = CStockPublic::GetInstance();
    if (sp->GetColumnName(8).IsEmpty()) sp->LoadColumnCaptions();
    if (sp->m_listL2.empty()) sp->InitDefaultColumnLists();
    return sp->m_listL2;
}

// Only the base class and the grid can make creation fail. The scroll bar and the depth report are
// optional: if one cannot be made its pointer is reset, and the methods that use it test for null.
// Layout runs before the tabs are loaded so that the children have their places, and InitBlockTabs
// comes last because it needs the tabs that LoadBlockTabs put in the strip.
int CReportView::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    if (!m_grid.CreateGrid(this)) return -1;
    m_grid.GetGrid()->SetDragHandler(this);
    if (m_drag.Create(this)) {
        // K-line views take a dragged product (another test stands in where the hooks say so).
        m_drag.AddTarget([](CWnd* w) {
            return GetHooks().isChartView ? GetHooks().isChartView(w) : dynamic_cast<CKLineView*>(w) != nullptr;
        });
        m_drag.SetTargetHost(GetHooks().mainView);
        m_drag.SetDropHandler([this](HWND target) { DropOnWnd(target); });
    }
    RegisterWithStores(true);
    m_grid.ApplySkin();
    m_pHScroll = std::make_unique<CGridScrollBar>();
    if (m_pHScroll->Create(WS_CHILD | SBS_HORZ, CRect(20, 20, 100, 100), this, kHScrollId)) {
        // This range only stands until the grid reports its own through OnGridHScrollInfo. The bar
        // stays hidden until that report says it is needed.
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, 0, 500, 0, 0, 0};
        m_pHScroll->SetScrollInfo(&si, FALSE);
        m_pHScroll->ShowWindow(SW_HIDE);
    } else {
        m_pHScroll.reset();
    }
    m_pTabs->Create(u"", WS_CHILD | WS_VISIBLE, CRect(100, 100, 200, 200), this);
    m_pTabs->SetDragOwner(this);
    m_pDeep = std::make_unique<CDeepReportWnd>();
    if (!m_pDeep->Create(CRect(0, 0, 0, 0), this, this)) m_pDeep.reset();
    else m_pDeep->ShowWindow(SW_HIDE);
    Layout();
    LoadBlockTabs();
    KillTimer(kRefreshTimer);
    SetTimer(kRefreshTimer, kRefreshMs);
    InitBlockTabs();
    return 0;
}

// Adding and removing walk the same list, so a store added here is also left again in OnDestroy. A
// store missed on removal would go on sending notices to a dead handle.
void CReportView::RegisterWithStores(bool add) {
    CData* data = CData::GetInstance();
    CDataBase* stores[] = {data, &data->GetMarketData(), &data->GetZiXuan(), &data->GetBuySellData(),
                           CConfig::GetInstance(), CState::GetInstance(), &data->GetDict()};
    for (CDataBase* s : stores) {
        if (add) s->AddWnd(m_hWnd);
        else s->RemoveWnd(m_hWnd);
    }
    if (add) CLangPublic::GetInstance()->AddWnd(m_hWnd);
    else CLangPublic::GetInstance()->RemoveWnd(m_hWnd);
}

void CReportView::OnDestroy() {
    if (m_pTabs && m_pTabs->GetSafeHwnd()) m_grid.CancelRequest();
    KillTimer(kRefreshTimer);
    KillTimer(kRestoreTimer);
    RegisterWithStores(false);
    if (!m_subscribed.empty()) {
        // The products are taken out of the registry first and the reduced set sent afterwards, so
        // that the server stops sending quotes only this board wanted.
        CDataInterface::GetInstance()->GetRegistry().Remove(false, m_subscribed);
        CDataInterface::GetInstance()->SendSubscription(true);
        m_subscribed.clear();
    }
    // The strip's window may be gone already (children go first); its pages are still there.
    tagPAGEITEM tab{CString(), -1};
    if (m_pTabs) {
        // Read from the page list directly, because GetCurTab answers key -1 once the strip's
        // window is gone.
        const auto pages = m_pTabs->GetPageList();
        if (const int i = m_pTabs->m_nCurSel; i >= 0 && i < static_cast<int>(pages.size())) tab = *std::next(pages.begin(), i);
    }
    if (tab.key > 0) {
        // Keeps the three low bytes, which hold the whole key of a market block: 0x080301 and 255
        // both pass unchanged. Without a current tab the earlier memory stays.
        g_lastBoardKey = tab.key & 0x00FFFFFF;
        g_lastBoardName = tab.name;
    }
    CWnd::OnDestroy();
}

void CReportView::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    Layout();
}

// Places the tabs at the bottom, the scroll bar above them and the grid or depth report in the
// rest. Fitting the columns can make the grid report a changed need for the bar; OnGridHScrollInfo
// then sets m_bRelayout instead of calling back in, and a second pass uses the new state. Two
// passes are the limit, so a width at which the bar keeps coming and going cannot loop forever.
void CReportView::Layout() {
    if (!GetSafeHwnd() || m_bInLayout) return;
    m_bInLayout = true;
    for (int pass = 0; pass < 2; ++pass) {
        m_bRelayout = false;
        CRect rc;
        GetClientRect(&rc);
        rc.DeflateRect(1, 1);
        if (m_pTabs && m_pTabs->GetSafeHwnd())
            m_pTabs->MoveWindow(rc.left, rc.bottom - kTabHeight, rc.Width(), kTabHeight);
        // The scroll bar sits between the grid and the tabs, only while the grid shows and needs it.
        const bool bar = m_bHScrollShown && m_bGridMode && m_pHScroll;
        const int barTop = rc.bottom - kTabHeight - (bar ? kHScrollHeight : 0);
        if (m_pHScroll) {
            if (bar) m_pHScroll->MoveWindow(rc.left, barTop, rc.Width(), kHScrollHeight);
            m_pHScroll->ShowWindow(bar ? SW_SHOW : SW_HIDE);
        }
        CRect gridRc(rc.left, rc.top + (m_bOptionsLayout ? kOptionsBand : 0), rc.right, barTop);
        // In a window lower than the tabs, bar and options band together, the bottom would lie
        // above the top; the grid gets height 0 instead.
        if (gridRc.bottom < gridRc.top) gridRc.bottom = gridRc.top;
        if (CGridCtrl* g = m_grid.GetGrid(); g && g->GetSafeHwnd()) g->MoveWindow(&gridRc);
        if (m_pDeep && m_pDeep->GetSafeHwnd()) {
            CRect deepRc = gridRc;
            deepRc.bottom = rc.bottom - kTabHeight;
            m_pDeep->MoveWindow(&deepRc);
            m_pDeep->ShowWindow(m_bGridMode ? SW_HIDE : SW_SHOW);
        }
        FitColumns();
        // Showing or hiding the bar resized the grid, which may change whether it needs the bar.
        if (!m_bRelayout) break;
    }
    m_bInLayout = false;
}

// Copies the grid's range to the board's own bar, but takes the position from the grid, whatever
// the report carried. Layout is needed only when the bar has to appear or vanish, which is why an
// unchanged need returns early.
void CReportView::OnGridHScrollInfo(const SCROLLINFO& info) {
    if (!m_pHScroll) return;
    CGridCtrl* g = m_grid.GetGrid();
    SCROLLINFO si = info;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nPos = g ? g->GetOwnerHScrollPos() : 0;
    m_pHScroll->SetScrollInfo(&si);
    m_pHScroll->EnableWindow(TRUE);
    const bool needed = g && g->GetHScrollMax() > 0;
    if (!needed && g && g->GetOwnerHScrollPos() != 0) {
        // Everything fits again: the first column comes back.
        g->SetOwnerHScrollPos(0);
        g->Invalidate();
    }
    if (needed == m_bHScrollShown) return;
    m_bHScrollShown = needed;
    // Inside Layout a nested call would return at once on m_bInLayout, so the change is noted for
    // the second pass.
    if (m_bInLayout) m_bRelayout = true;
    else Layout();
}

void CReportView::OnBoardHScroll(UINT code) {
    CGridCtrl* g = m_grid.GetGrid();
    if (!m_pHScroll || !g) return;
    SCROLLINFO si{};
    si.fMask = SIF_ALL;
    m_pHScroll->GetScrollInfo(&si);
    // The last position that still fills the page. With a range of 0 to 999 and a page of 400 it
    // is 999 - 399 = 600. A page of 0 takes nothing off, and a page larger than the range gives
    // nMin.
    const int maxPos = std::max(si.nMin, si.nMax - std::max(static_cast<int>(si.nPage) - 1, 0));
    const int pos = g->GetOwnerHScrollPos();
    int next = pos;
    switch (code) {
        case SB_LINELEFT: next = pos - kHScrollLine; break;
        case SB_LINERIGHT: next = pos + kHScrollLine; break;
        case SB_PAGELEFT: next = pos - static_cast<int>(si.nPage); break;
        case SB_PAGERIGHT: next = pos + static_cast<int>(si.nPage); break;
        // The track position comes from GetScrollInfo, which has all 32 bits; the one in the
        // scroll message has 16.
        case SB_THUMBTRACK: case SB_THUMBPOSITION: next = si.nTrackPos; break;
        case SB_LEFT: next = si.nMin; break;
        case SB_RIGHT: next = maxPos; break;
        default: return;
    }
    // The clamp makes a step past either end stop at that end, and the test below then skips the
    // repaint if nothing moved.
    next = std::clamp(next, si.nMin, std::max(si.nMin, maxPos));
    if (next == pos) return;
    si.fMask = SIF_POS;
    si.nPos = next;
    m_pHScroll->SetScrollInfo(&si);
    g->SetOwnerHScrollPos(next);
    g->Invalidate();
}

// A grid that has no width yet is left alone, since fitting to 0 would spoil the shared widths.
// The grid is given new widths only when FitColumnsToWidth says it changed the list.
void CReportView::FitColumns() {
    CGridCtrl* g = m_grid.GetGrid();
    if (!g || !g->GetSafeHwnd()) return;
    CRect rc;
    g->GetClientRect(&rc);
    if (rc.Width() <= 0) return;
    ColumnList& list = BoardColumns();
    if (CStockPublic::FitColumnsToWidth(list, rc.Width())) m_grid.ApplyColumnWidths(list);
}

void CReportView::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, CColorManager::GetInstance()->GetColor(94));
}

void CReportView::OnSkinChanged() {
    if (!GetSafeHwnd()) return;
    m_grid.ApplySkin();
    if (m_pTabs && m_pTabs->GetSafeHwnd()) {
        // The strip's scroll arrows are pictures of the skin.
        m_pTabs->LoadArrowBitmaps();
        m_pTabs->LeftArrow().Invalidate();
        m_pTabs->RightArrow().Invalidate();
        // Showing the tab again rebuilds the titles or tiles and asks for the rows again, after
        // the grid has taken its new skin.
        OnShowTypeInner();
        m_pTabs->Invalidate();
    }
    Invalidate();
}

void CReportView::OnSetFocus(CWnd* oldWnd) {
    CWnd::OnSetFocus(oldWnd);
    Invalidate(FALSE);
    // The grid gets the focus so that keys and in-place editing work on its rows; the board keeps
    // none for itself.
    if (CGridCtrl* g = m_grid.GetGrid(); g && g->GetSafeHwnd()) g->SetFocus();
}

// ---- Tabs ----

void CReportView::LoadBlockTabs() {
    if (!m_pTabs || !m_pTabs->GetSafeHwnd()) return;
    // The strip starts again on its first tab when it is filled; the tab shown stays shown.
    const tagPAGEITEM shown = GetCurTab();
    // A login again empties the trading side's product list before it fills it again: meanwhile
    // the groups the strip has stay (their products are on the way), so the board does not fall
    // back to a watch-list tab and the user's tab stays shown.
    std::vector<int> kept;
    if (CTradeData::GetInstance()->GetProductCount() == 0)
        for (const tagPAGEITEM& p : m_pTabs->GetPageList()) kept.push_back(p.key);
    m_pTabs->RemoveAll();
    CFenLei& fenlei = CData::GetInstance()->GetFenLei();
    int index = 0;
    // Blocks are numbered from 1 and the first missing blockid ends the list, while a blockshow of
    // 0 only skips its block. With blockid1 to blockid3 set and blockshow2 at 0, blocks 1 and 3
    // get tabs 0 and 1: index counts the tabs added, not the blocks read.
    for (int n = 1; n < 1000; ++n) {
        CString key;
        key.Format(u"%s%d", u"blockid", n);
        const int id = CClientConfig::GetInt(u"BLOCK", key, 0);
        if (id == 0) break;
        key.Format(u"%s%d", u"blockshow", n);
        if (CClientConfig::GetInt(u"BLOCK", key, 1) == 0) continue;
        // A market block without tradable products gets no tab, unless its key was kept above.
        // Watch-lists appear even when they are empty.
        if (id != 255 && fenlei.GetTradableCount(static_cast<std::uint32_t>(id)) <= 0 &&
            std::find(kept.begin(), kept.end(), id) == kept.end())
            continue;
        // The held-products block keeps its simplified-Chinese name in every language (the
        // watch-lists know it by that name); its tab shows it in the interface language.
        const CString name = CClientConfig::GetBlockName(n);
        // So does the default watch-list, under its name in any language.
        CString shown;
        if (id == 255 && CZiXuan::IsHeldBlock(name)) shown = LANG_TEXT(25784);
        else if (id == 255 && CZiXuan::IsDefaultBlockName(name)) shown = LANG_TEXT(13764);
        m_pTabs->AddPage(index, name, id, shown);
        // Every loading of the tabs gives each block its default sort.
        m_pTabs->SetSortState(id, PageSortState{id, id == 255 ? 26 : 0, 1});
        ++index;
    }
    // The tab the user chose wins, then the one shown before the reload, looked up by key and name
    // because its place may have changed. If neither is there, a selection past the new end falls
    // back to the first tab.
    if (const int chosen = ChosenTabIndex(); chosen >= 0) m_pTabs->m_nCurSel = chosen;
    else if (const int same = FindTab(shown); same >= 0) m_pTabs->m_nCurSel = same;
    else if (m_pTabs->m_nCurSel >= index) m_pTabs->m_nCurSel = 0;
    m_pTabs->Invalidate();
}

// Gives the tab's present place in the strip, or -1. A key of 0 or below never matches, so an
// unset chosen tab or the -1 of GetCurTab finds nothing. Key 255 also needs the same name, as
// several watch-lists share it.
int CReportView::FindTab(const tagPAGEITEM& tab) const {
    if (!m_pTabs || tab.key <= 0) return -1;
    int i = 0;
    for (const tagPAGEITEM& p : m_pTabs->GetPageList()) {
        if (p.key == tab.key && (p.key != 255 || p.name == tab.name)) return i;
        ++i;
    }
    return -1;
}

// With key 0 the next board finds no last tab in InitBlockTabs and opens on the first one, unless
// a tab was chosen for it.
void CReportView::ForgetLastTab() {
    g_lastBoardKey = 0;
    g_lastBoardName = CString();
}

// Returns -1 while nothing is chosen, and also while the chosen tab is not in the strip.
// m_chosenTab is kept in that case, so a later reload can still select it.
int CReportView::ChosenTabIndex() const { return FindTab(m_chosenTab); }

void CReportView::InitBlockTabs() {
    if (!m_pTabs || !m_pTabs->GetSafeHwnd()) return;
    int tab = 0;
    const std::int32_t k = g_lastBoardKey;
    // A first guess from the key's bytes, which the lookups below replace when they find the real
    // tab. For 0x080301 the second byte is 3 and the low byte 1, so the guess is tab 1; for 255
    // the second byte is 0 and the guess stays 0.
    if ((((k >> 16) & 0xFF) != 0 || (k & 0xFFFF) != 0) && ((k >> 8) & 0xFF) != 0) {
        if ((k & 0xFF) == 1) tab = 1;
        else if ((k & 0xFF) == 3) tab = 2;
    }
    if (tab >= m_pTabs->GetPageCount() && tab >= static_cast<int>(m_pTabs->GetPageList().size())) tab = 0;
    // A board made again comes back on the tab the last one left, wherever the strip has it
    // (the key's low byte is not the tab's place: Metals 0x080301 is the first tab, not the second).
    if (const int last = FindTab(tagPAGEITEM{g_lastBoardName, k}); last >= 0) tab = last;
    if (const int chosen = ChosenTabIndex(); chosen >= 0) tab = chosen;
    m_pTabs->SetCurSel(tab);
    Layout();
    if (m_bGridMode || !m_pDeep) {
        m_grid.ResetGridTitle(BoardColumns());
    } else if (const tagPAGEITEM cur = GetCurTab(); cur.key != -1) {
        const DepthBlock block{cur.name, cur.key};
        // Only as many tiles are set up as one quote page holds, even when the tab has more
        // products.
        m_pDeep->SetBlock(std::min(TabProductCount(cur), QuoteRecordPage::kSize), &block);
    }
    ShowCurrentBlock(nullptr, 1);
}

int CReportView::GetCurTabIndex() const { return m_pTabs ? m_pTabs->m_nCurSel : -1; }

// The answer is a copy. Key -1 stands for no strip window, no selection or a selection past the
// end, and callers test for it before they use the name or key.
tagPAGEITEM CReportView::GetCurTab() const {
    if (!m_pTabs || !m_pTabs->GetSafeHwnd()) return tagPAGEITEM{CString(), -1};
    const auto pages = m_pTabs->GetPageList();
    const int i = m_pTabs->m_nCurSel;
    if (i < 0 || i >= static_cast<int>(pages.size())) return tagPAGEITEM{CString(), -1};
    auto it = pages.begin();
    std::advance(it, i);
    return *it;
}

BoardBlock CReportView::CurrentBlock() const {
    const tagPAGEITEM t = GetCurTab();
    return BoardBlock{t.name, t.key};
}

// The titles or tiles are set up first, then the rows are requested, then the widths fitted, and
// the remembered row is selected last, when there are rows to find it in. The toggle flags are
// read back from the shared list here, so a change made in another board shows up in this one's
// menu.
void CReportView::OnShowTypeInner() {
    const tagPAGEITEM tab = GetCurTab();
    if (tab.key == -1) return;
    WriteLog(4, u"--OnShowTypeInner:%d", tab.key);
    if (m_bGridMode || !m_pDeep) {
        for (int i = 0; i < 6; ++i) m_bToggles[i] = HasColumn(BoardColumns(), kToggles[i].column);
        const ColumnList copy = BoardColumns();
        m_grid.ResetGridTitle(copy);
    } else {
        const DepthBlock block{tab.name, tab.key};
        m_pDeep->SetBlock(std::min(TabProductCount(tab), QuoteRecordPage::kSize), &block);
    }
    ShowCurrentBlock(nullptr, 1);
    FitColumns();
    RestoreSelection();
}

// An index outside the strip, or the one already shown, changes no tab, but the current tab is
// still shown again; callers use that to refresh. When the user chose the tab, it becomes the one
// that reloads return to, and a product still waited for is dropped so that it cannot take the
// selection later.
void CReportView::OnShowPage(int index, bool chosen) {
    if (!m_pTabs) return;
    if (index >= 0 && index < static_cast<int>(m_pTabs->GetPageList().size()) && index != m_pTabs->m_nCurSel)
        m_pTabs->SetCurSel(index);
    if (const tagPAGEITEM cur = GetCurTab(); chosen && cur.key != -1) {
        m_chosenTab = cur;
        m_nWantedProduct = 0;
    }
    OnShowTypeInner();
    const int i = m_pTabs->m_nCurSel;
    if (i >= 0 && i < CPageWnd::kSlots) {
        // The first showing of a tab only marks its slot as used. From the second on, the product
        // selected after the showing is stored in it.
        if (m_pTabs->m_bSelSet[i]) {
            if (const QuoteRecord* q = m_grid.FindSelectedQuote()) m_pTabs->m_nSelSlot[i] = q->productId;
        }
        m_pTabs->m_bSelSet[i] = 1;
    }
}

// Rows can be dragged only in watch-lists, and not in the one named here, whose order
// SyncHeldBlock writes from the open positions. Tab 0x30301 has a band above the grid and no
// sorting by header click. Layout runs only when that band appears or goes.
void CReportView::ApplyPageOptions() {
    const tagPAGEITEM tab = GetCurTab();
    CGridCtrl* g = m_grid.GetGrid();
    if (!g) return;
    g->m_bSortId26 = tab.key == 255;
    g->m_bAllowRowMove = tab.key == 255 && tab.name != u"持有品种";
    const bool options = tab.key == 0x30301;
    g->m_bSortOnClick = !options;
    if (options != m_bOptionsLayout) {
        m_bOptionsLayout = options;
        Layout();
    }
}

// Writes one sort to the strip's memory, the grid manager, the grid and, when shown, the depth
// report, so that they agree. Order 1 is ascending and 2 descending. With reportviewsort set to 0
// nothing is changed at all.
void CReportView::ApplyPageSort(int columnId, bool ascending) {
    if (CClientConfig::GetInt(u"FUNCCTL", u"reportviewsort", 1) == 0) return;
    const tagPAGEITEM tab = GetCurTab();
    if (tab.key == -1) return;
    m_pTabs->SetSortState(tab.key, PageSortState{tab.key, columnId, ascending ? 1 : 2});
    m_grid.SetSortColumn(columnId, ascending ? 1 : 2);
    if (CGridCtrl* g = m_grid.GetGrid()) {
        g->SetSortAscending(ascending);
        g->SetSortColumnById(columnId);
    }
    // The depth tiles come in the tab's order too.
    if (!m_bGridMode && m_pDeep) {
        m_pDeep->m_nSortColumn = columnId;
        m_pDeep->m_bAscending = ascending;
    }
}

// Shows the current tab's products from scratch. The picked product is kept before the rows are
// prepared, and the subscription is renewed after the refresh because it is collected from what
// the grid or tiles then hold. A null range asks for rows 1 to count in the tab's remembered
// order; without such a memory, watch-lists use column 26 and markets column 0, both ascending.
void CReportView::ShowCurrentBlock(const GridRowRequest* range, int firstRow) {
    const tagPAGEITEM tab = GetCurTab();
    if (tab.key == -1) return;
    CGridCtrl* g = m_grid.GetGrid();
    if (!g) return;
    ApplyPageOptions();
    m_grid.KeepPickedProduct();
    g->Resort();
    const int count = tab.key == 255 ? CData::GetInstance()->GetZiXuan().GetBlockCount(tab.name)
                                     : CData::GetInstance()->GetFenLei().GetTradableCount(static_cast<std::uint32_t>(tab.key));
    m_grid.PrepareRows(std::min(count, CGridManager::kMaxRows));
    WriteLog(3, u"Info.stock=0x%x, nNum=%d", tab.key, count);
    // A first row from 0 to the total is taken as given, anything else becomes 1. With 40 rows, 40
    // stays and 41 or -1 turns into 1.
    g->m_nFirstRowNumber = firstRow >= 0 && firstRow <= g->m_nTotalRows ? firstRow : 1;
    const PageSortState sort = m_pTabs->LookupSortState(tab.key, PageSortState{tab.key, tab.key == 255 ? 26 : 0, 1});
    ApplyPageSort(sort.column, sort.order != 2);
    GridRowRequest req;
    if (!range) {
        req = {1, count, sort.column, sort.order == 2 ? 2 : 1};
        range = &req;
    }
    RefreshData(true, range);
    Resubscribe();
    m_grid.RefreshGrid();
}

// ---- Data ----

void CReportView::RefreshData(bool active, const GridRowRequest* range) {
    // Without a range, the request is built from the grid as it stands, with a sort column below 0
    // sent as 0. Whichever of grid and depth report is not shown has its pending request
    // cancelled, so the hidden one is not left waiting for rows.
    const BoardBlock block = CurrentBlock();
    if (block.key == -1) return;
    GridRowRequest req;
    if (!range) {
        CGridCtrl* g = m_grid.GetGrid();
        req = {1, g ? g->m_nTotalRows : 0, g ? g->GetSortColumnId() : 0, g && !g->GetSortAscending() ? 2 : 1};
        if (req.sortId < 0) req.sortId = 0;
        range = &req;
    }
    if (!m_bGridMode && m_pDeep) {
        m_grid.CancelRequest();
        m_pDeep->UpdateRptMarketData(DepthBlock{block.name, block.key}, active);
        return;
    }
    if (m_pDeep) m_pDeep->CancelPendingRequest();
    // A true result leaves work for later: the flag makes the next refresh tick ask again.
    if (m_grid.UpdateMarketDataEx(block, range, active)) m_bRefreshPending = true;
    SelectWantedProduct();
}

// Called after each grid refresh until the product turns up. While its row is not found,
// m_nWantedProduct stays set and the next refresh tries again. Once found, it is also written to
// the tab's slot, so that RestoreSelection returns to this row and not to an older one. The depth
// report does not use this path.
void CReportView::SelectWantedProduct() {
    if (m_nWantedProduct <= 0 || !m_bGridMode) return;
    const int row = m_grid.FindProductRow(m_nWantedProduct, true);
    if (row <= 0) return;
    if (const int i = GetCurTabIndex(); i >= 0 && i < CPageWnd::kSlots) {
        m_pTabs->m_nTopRow[i] = row;
        m_pTabs->m_nSelSlot[i] = m_nWantedProduct;
        m_pTabs->m_bSelSet[i] = 1;
    }
    m_nWantedProduct = 0;
}

void CReportView::ShowBlock(bool gridMode) {
    const tagPAGEITEM tab = GetCurTab();
    if (tab.key == -1) return;
    // Without a depth report the board stays in grid mode, whatever was asked for. The Layout call
    // below is what shows or hides the depth report.
    m_bGridMode = gridMode || !m_pDeep;
    if (CGridCtrl* g = m_grid.GetGrid(); g && g->GetSafeHwnd()) g->ShowWindow(m_bGridMode ? SW_SHOW : SW_HIDE);
    Layout();
    if (!m_bGridMode) {
        const DepthBlock block{tab.name, tab.key};
        m_pDeep->SetBlock(std::min(TabProductCount(tab), QuoteRecordPage::kSize), &block);
    }
    ShowCurrentBlock(nullptr, 1);
}

// The old products are removed before m_subscribed is filled again; afterwards they would be
// unknown and stay in the registry. A true m_bSubscriptionStale makes the next data notice run
// this again. The set is sent even when it is empty, so that the removal takes effect.
void CReportView::Resubscribe() {
    SubscriptionRegistry& reg = CDataInterface::GetInstance()->GetRegistry();
    if (!m_subscribed.empty()) reg.Remove(false, m_subscribed);
    m_bSubscriptionStale = !m_bGridMode && m_pDeep ? m_pDeep->CollectTradableIds(m_subscribed)
                                                    : m_grid.GetTradableIds(m_subscribed) != 0;
    if (!m_subscribed.empty()) reg.Add(false, m_subscribed);
    CDataInterface::GetInstance()->SendSubscription(true);
}

// Cases that break go on to the subscription check at the end. Kinds not listed return 1 without
// it, and DU_CONFIG returns 0. Before the strip has a window there is nothing to update, so every
// kind returns 0.
LRESULT CReportView::OnDataUpdate(int kind, LPARAM lParam) {
    if (!m_pTabs || !m_pTabs->GetSafeHwnd()) return 0;
    switch (kind) {
        case DU_PRODUCT:
            // A pushed quote rewrites its own row only; a product not shown changes nothing. The
            // depth tiles read their page afresh (they froze at the prices they opened with).
            if (lParam > 0 && (m_bGridMode || !m_pDeep)) m_grid.UpdateProduct(static_cast<std::int32_t>(lParam));
            else RefreshData(false);
            break;
        case 3: case DU_ALL_QUOTES: case DU_DETAIL_RESET: case DU_MARKET_LIST_DONE:
            RefreshData(false);
            break;
        case 4: case DU_BUYSELL:
            // Only marked here and refreshed on the next timer tick, so a burst of these notices
            // costs one refresh.
            m_bRefreshPending = true;
            break;
        case DU_ZIXUAN_ITEMS: case DU_ZIXUAN_MOVE:
            // Market tabs do not depend on the watch-lists' items, so they are not shown again.
            if (GetCurTab().key == 255) ShowCurrentBlock(nullptr, 1);
            break;
        case DU_ZIXUAN_BLOCKS:
            // The tab shown stays (the reload keeps it wherever it now stands) and is shown again
            // once this notice is over.
            LoadBlockTabs();
            // Posted, so the tab is shown after the sender has finished its round of notices.
            PostMessage(WM_SHOW_PAGE, kShowCurrentTab, 0);
            break;
        case DU_CONFIG:
            return 0;
        case DU_CONFIG_LIST:
            PostMessage(WM_SHOW_PAGE, kShowCurrentTab, 0);
            break;
        case DU_TRADE_NET_STATE: case DU_TRADE_SYMBOL_UPDATE:
            WriteLog(3, u"CReportView::OnDataUpdate Update Symbol-------wParam = %d", kind);
            RefreshData(false);
            break;
        case DU_LANGUAGE:
            // The tabs take the new language's names; the tab shown stays.
            LoadBlockTabs();
            m_grid.RetitleColumns();
            RefreshData(false);
            break;
        case DMP_DICT: {
            // The dictionary named the markets: the tabs can be built now.
            const bool hadTabs = !m_pTabs->GetPageList().empty();
            LoadBlockTabs();
            // A strip that was empty needs its first tab chosen; one that already had tabs keeps
            // its selection, and just its rows are asked for again.
            if (!hadTabs) InitBlockTabs();
            else ShowCurrentBlock(nullptr, 1);
            break;
        }
        case DMP_DICT2: {
            const bool hadTabs = !m_pTabs->GetPageList().empty();
            LoadBlockTabs();
            if (!hadTabs && !m_pTabs->GetPageList().empty()) InitBlockTabs();
            m_bRefreshPending = true;
            RefreshData(false);
            // Three seconds later OnTimer selects the remembered row again and renews the
            // subscription, once the rows have had time to arrive.
            SetTimer(kRestoreTimer, 3000);
            break;
        }
        case DU_BOURSE_CLEARED:
            RefreshData(true);
            break;
        case DU_TRADE_CHANGED:
            OnShowTypeInner();
            m_grid.RefreshGrid();
            break;
        default:
            return 1;
    }
    CGridCtrl* g = m_grid.GetGrid();
    const int rows = g ? g->GetRowCount() - g->GetFixedRowCount() : 0;
    // A row count that differs from the number of subscribed products means rows have come or
    // gone. With 12 rows and 10 subscribed products the set is built again; with equal numbers and
    // no stale mark nothing is sent.
    if (m_bSubscriptionStale || static_cast<int>(m_subscribed.size()) != rows) Resubscribe();
    return 1;
}

void CReportView::OnTimer(UINT_PTR id) {
    if (id == kRefreshTimer) {
        // The groups get their tabs once the trading side offers their products, which may come
        // after the dictionary: look again every second until there is a tab.
        auto noMarketTab = [this] {
            const auto pages = m_pTabs->GetPageList();
            return std::none_of(pages.begin(), pages.end(), [](const tagPAGEITEM& p) { return p.key != 255; });
        };
        // The counter comes last in the condition, so it moves only while no market tab exists,
        // and every fourth such tick loads the tabs again. InitBlockTabs runs only when that
        // brought a market tab.
        if (m_pTabs && m_pTabs->GetSafeHwnd() && noMarketTab() && ++m_nTabRetry % 4 == 0) {
            LoadBlockTabs();
            if (!noMarketTab()) InitBlockTabs();
        }
        if (m_bRefreshPending) {
            // Cleared before the refresh, because RefreshData may set it again for the next tick.
            m_bRefreshPending = false;
            RefreshData(false);
        }
        SyncHeldBlock();
        return;
    }
    if (id == kRestoreTimer) {
        // Stopped first, which makes this timer fire once for each time it is set.
        KillTimer(kRestoreTimer);
        RestoreSelection();
        Resubscribe();
        return;
    }
    CWnd::OnTimer(id);
}

// ---- Pane record ----

BoardPaneRecord* CReportView::SavePaneRecord() const {
    // The caller owns the record. Without a grid it goes back with just the tab filled in and the
    // defaults elsewhere.
    auto* rec = new BoardPaneRecord();
    rec->tabIndex = std::max(0, GetCurTabIndex());
    // A watch-list's key 255 would not tell which list it was, so the record then relies on
    // tabIndex alone.
    if (const tagPAGEITEM tab = GetCurTab(); tab.key > 0 && tab.key != 255) rec->tabKey = tab.key;
    CGridCtrl* g = m_grid.GetGrid();
    if (!g) return rec;
    const int focus = g->GetFocusCell().row;
    // Column 0 of a row carries the product id as its item data. A focus in the header rows, or
    // none, saves no product.
    if (focus >= g->GetFixedRowCount()) rec->focusProduct = static_cast<std::int32_t>(g->GetItemData(focus, 0));
    rec->range = {g->m_nFirstRowNumber, g->GetRowCount() - g->GetFixedRowCount(), std::max(0, g->GetSortColumnId()),
                  g->GetSortAscending() ? 1 : 2};
    rec->scrollRow = g->GetTopleftNonFixedCell().row;
    rec->firstRowNumber = g->m_nFirstRowNumber;
    rec->gridMode = m_bGridMode ? 1 : 0;
    rec->selectedTile = -1;
    // The tile number is saved only if that tile has a product; -1 means no tile was selected.
    if (!m_bGridMode && m_pDeep && m_pDeep->SelectedProduct() != 0) rec->selectedTile = m_pDeep->Host().m_nCurrent;
    return rec;
}

// Returns false for a record it refuses, and also when there are no tabs or no grid yet. In the
// case without tabs the wanted tab and product have already been stored, so the later tab loads
// and refreshes still bring them back. A first field of 0 asks for the default tab and counts as
// applied.
bool CReportView::ApplyPaneRecord(const void* record, std::size_t size) {
    if (!record) return false;
    std::int32_t head[4] = {};
    if (size < sizeof head) {
        WriteLog(LOG_LEVEL_WARNING, u"board pane record refused: %d bytes", static_cast<int>(size));
        return false;
    }
    std::memcpy(head, record, sizeof head);
    if (head[0] == 0) {
        InitBlockTabs();
        return true;
    }
    // The header (at most 24 bytes) and the body (at most 80) are read into a zeroed copy; sizes
    // that run past what was handed over are refused.
    const std::int32_t headerSize = head[2], totalSize = head[3];
    // The order of the tests matters: totalSize is at least headerSize, and so at least 16, before
    // it is cast to an unsigned type. A negative size therefore cannot pass as a huge one.
    if (head[0] != 1 || headerSize < 16 || totalSize < headerSize || static_cast<std::size_t>(totalSize) > size) {
        WriteLog(LOG_LEVEL_WARNING, u"board pane record refused: kind %d, sizes %d/%d of %d bytes", head[0], headerSize,
                 totalSize, static_cast<int>(size));
        return false;
    }
    // All bytes zero first (not the record's defaults): the parts the record lacks read as 0.
    BoardPaneRecord rec = std::bit_cast<BoardPaneRecord>(std::array<std::uint8_t, sizeof(BoardPaneRecord)>{});
    const auto* bytes = static_cast<const std::uint8_t*>(record);
    // The body always lands at offset 24, whatever the stored header's length. With sizes 16 and
    // 96, bytes 0 to 15 fill the header, its last 8 bytes stay 0, and the 80 bytes from offset 16
    // go to offset 24. Longer headers or bodies are cut at 24 and 80.
    std::memcpy(&rec, bytes, static_cast<std::size_t>(std::min(headerSize, 24)));
    const std::size_t body = std::min<std::size_t>(static_cast<std::size_t>(totalSize - headerSize), 80);
    std::memcpy(reinterpret_cast<std::uint8_t*>(&rec) + 24, bytes + headerSize, body);

    // A market tab is wanted by its block: the tab reloads of the login select it once the strip
    // has it, as they do a tab the user clicked.
    const tagPAGEITEM wanted{CString(), rec.tabKey};
    if (rec.tabKey > 0 && rec.tabKey != 255) m_chosenTab = wanted;
    // The selected product likewise, once the rows show it (at a start they come after the page
    // is restored, and the tabs may not be there yet).
    m_nWantedProduct = rec.focusProduct > 0 ? rec.focusProduct : 0;
    const int tabs = m_pTabs ? static_cast<int>(m_pTabs->GetPageList().size()) : 0;
    if (tabs == 0) return false;
    // The block key is tried first because the strip's order can differ from when the record was
    // saved. Then the saved index is used if it is in range, else the first tab.
    if (const int found = rec.tabKey > 0 ? FindTab(wanted) : -1; found >= 0) m_pTabs->SetCurSel(found);
    else m_pTabs->SetCurSel(rec.tabIndex >= 0 && rec.tabIndex < tabs ? rec.tabIndex : 0);
    m_pTabs->Invalidate();
    Layout();
    m_grid.ResetGridTitle(BoardColumns());
    CGridCtrl* g = m_grid.GetGrid();
    if (!g) return false;
    const tagPAGEITEM tab = GetCurTab();
    if (rec.range.direction != 1 && rec.range.direction != 2) rec.range.direction = 1;
    // Stored before the rows are shown, because ShowCurrentBlock looks the sort up, and it runs
    // again inside ShowBlock without the saved range.
    m_pTabs->SetSortState(tab.key, PageSortState{tab.key, rec.range.sortId, rec.range.direction});
    ShowCurrentBlock(&rec.range, rec.firstRowNumber);
    m_grid.SetSortColumn(rec.range.sortId, rec.range.direction);
    ShowBlock(rec.gridMode != 0);
    if (!m_bGridMode) {
        if (rec.selectedTile >= 0 && m_pDeep) m_pDeep->SelectTile(rec.selectedTile);
        return true;
    }
    // ShowBlock has just shown the tab from row 1, so the saved first row is set once more, with
    // the same fallback to 1 when it is out of range.
    g->m_nFirstRowNumber = rec.firstRowNumber < 0 || rec.firstRowNumber > g->m_nTotalRows ? 1 : rec.firstRowNumber;
    if (rec.scrollRow > 0) g->ScrollToRow(rec.scrollRow);
    // Scrolling moves the focus; the saved product is selected after it, or once the rows show it.
    m_nWantedProduct = rec.focusProduct > 0 && m_grid.FindProductRow(rec.focusProduct, true) <= 0 ? rec.focusProduct : 0;
    return true;
}

// ---- Columns and commands ----

bool CReportView::IsColumnToggled(int columnId) const {
    for (int i = 0; i < 6; ++i)
        if (kToggles[i].column == columnId) return m_bToggles[i];
    return false;
}

// Edits the shared list in place. A column switched on goes to the end with its width from the
// table, unless it is already listed; one switched off loses every entry with its id. Columns
// outside the table are not touched.
void CReportView::RebuildColumnList() {
    ColumnList& list = BoardColumns();
    for (int i = 0; i < 6; ++i) {
        const int id = kToggles[i].column;
        if (m_bToggles[i] && !HasColumn(list, id)) list.push_back(ColumnEntry{id, kToggles[i].width});
        if (!m_bToggles[i])
            list.erase(std::remove_if(list.begin(), list.end(), [id](const ColumnEntry& e) { return e.id == id; }),
                       list.end());
    }
}

// The caller destroys the menu; without a tab it gets null. Market tabs offer command 50006, which
// adds the product to a watch-list, and watch-lists offer 50008 instead. The specifications entry
// is greyed for products whose first market byte is 3, for tab 0x80303 and for a watch-list with
// no row selected.
HMENU CReportView::BuildGridMenu() const {
    const tagPAGEITEM tab = GetCurTab();
    if (tab.key == -1) return nullptr;
    CTextRes* tr = CTextRes::GetInstance();
    const bool watchList = tab.key == 255;
    const QuoteRecord* q = m_grid.FindSelectedQuote();
    HMENU menu = CreatePopupMenu();
    if (!watchList) AppendMenuW(menu, MF_STRING, 50006, tr->LoadStringW(33481, 1));
    else AppendMenuW(menu, MF_STRING, 50008, tr->LoadStringW(26996, 1));
    const bool noSpec = (q && (q->marketKey[0] == 3)) || tab.key == 0x80303 || (watchList && !q);
    AppendMenuW(menu, MF_STRING | (noSpec ? MF_GRAYED : 0), 52221, tr->LoadStringW(7443, 1));
    for (int i = 0; i < 6; ++i)
        AppendMenuW(menu, MF_STRING | (m_bToggles[i] ? MF_CHECKED : 0), kToggles[i].command,
                    tr->LoadStringW(kToggles[i].text, 1));
    return menu;
}

void CReportView::ShowGridMenu() {
    HMENU menu = BuildGridMenu();
    if (!menu) return;
    POINT pt{};
    GetCursorPos(&pt);
    // TPM_RETURNCMD gives the choice back as the result instead of sending WM_COMMAND, and 0 means
    // the menu was dismissed. The menu is freed before the command runs, since a command may open
    // a modal dialog.
    const UINT cmd = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, pt.x, pt.y, 0, m_hWnd, nullptr));
    DestroyMenu(menu);
    if (cmd) OnBoardCommand(cmd);
}

// Returns the loaded menu bar, not the popup in it: the caller shows submenu 0 and destroys the
// bar, which frees the popup with it. The text language is limited to 0 to 3, so language 2 loads
// menu 5702.
HMENU CReportView::BuildDepthMenu() const {
    const tagPAGEITEM tab = GetCurTab();
    if (tab.key == -1) return nullptr;
    const int lang = std::clamp(datasvc::LangType(), 0, 3);
    HMENU bar = CTextRes::GetInstance()->LoadMenuFromId(static_cast<UINT>(5700 + lang), 0);
    HMENU menu = bar ? GetSubMenu(bar, 0) : nullptr;
    if (!menu) {
        if (bar) DestroyMenu(bar);
        return nullptr;
    }
    CTextRes* tr = CTextRes::GetInstance();
    const bool watchList = tab.key == 255;
    const bool selected = m_pDeep && m_pDeep->SelectedProduct() != 0;
    DeleteMenu(menu, 50008, MF_BYCOMMAND);
    DeleteMenu(menu, 50012, MF_BYCOMMAND);
    EnableMenuItem(menu, 50009, MF_BYCOMMAND | MF_GRAYED);
    if (watchList) {
        DeleteMenu(menu, 50006, MF_BYCOMMAND);
        if (!selected) EnableMenuItem(menu, 50007, MF_BYCOMMAND | MF_GRAYED);
    } else {
        DeleteMenu(menu, 50007, MF_BYCOMMAND);
    }
    const auto* pane = dynamic_cast<const IBusinessWnd*>(GetParent());
    if (pane && pane->IsMaximised()) {
        // The split and new-window submenus, wherever the removals left them.
        for (int i = GetMenuItemCount(menu) - 1; i >= 0; --i) {
            // The submenus have no command ids of their own, so they are recognised by the id of
            // their first item and greyed by position.
            HMENU sub = GetSubMenu(menu, i);
            if (!sub || GetMenuItemCount(sub) == 0) continue;
            const UINT first = GetMenuItemID(sub, 0);
            if (first == 33393 || (first >= 33418 && first <= 33421)) EnableMenuItem(menu, static_cast<UINT>(i), MF_BYPOSITION | MF_GRAYED);
        }
    }
    if (watchList || tab.key == 0x80301 || tab.key == 0x80302) AppendMenuW(menu, MF_STRING, 51021, tr->LoadStringW(11289, 1));
    const bool noSpec = tab.key == 0x80303 || (watchList && !selected);
    AppendMenuW(menu, MF_STRING | (noSpec ? MF_GRAYED : 0), 52221, tr->LoadStringW(7443, 1));
    if (watchList && !selected)
        for (UINT id : {50001u, 50002u, 50003u}) EnableMenuItem(menu, id, MF_BYCOMMAND | MF_GRAYED);
    return bar;
}

void CReportView::ShowDepthMenu() {
    HMENU bar = BuildDepthMenu();
    if (!bar) return;
    POINT pt{};
    GetCursorPos(&pt);
    const UINT cmd = static_cast<UINT>(TrackPopupMenu(GetSubMenu(bar, 0), TPM_RETURNCMD | TPM_RIGHTBUTTON, pt.x, pt.y, 0, m_hWnd, nullptr));
    DestroyMenu(bar);
    // A true result ends it here; any command the board does not know is sent on below.
    if (!cmd || OnBoardCommand(cmd)) return;
    // Splitting and new windows belong to the pane that holds the board.
    if (CWnd* parent = GetParent(); parent && parent->GetSafeHwnd()) parent->SendMessage(WM_COMMAND, cmd, 0);
}

// True means the command is dealt with, even if a limit or a missing product kept it from doing
// anything. False lets OnCommand pass it to the base class and ShowDepthMenu send it to the
// parent.
bool CReportView::OnBoardCommand(UINT id) {
    const tagPAGEITEM tab = GetCurTab();
    switch (id) {
        case 50001: case 50002: case 50003:
            // Commands 50001 to 50003 become chart kinds 0 to 2.
            OpenChart(static_cast<int>(id - 50001), false);
            return true;
        case 50006: {
            CZiXuan& zx = CData::GetInstance()->GetZiXuan();
            const CString block = CTextRes::GetInstance()->LoadStringW(11985, 1);
            // The count is tested before the product, so a full list gives its message even when
            // nothing is selected. AddToBlock can refuse as well, with -1 for the limit across the
            // ids. Blocks are saved and uploaded only after a successful add.
            if (zx.GetBlockCount(block) >= kMyBoardLimit) {
                SkinMessageBox(CTextRes::GetInstance()->LoadStringW(39931, 1));
                return true;
            }
            const std::int32_t product = GetCurBlock();
            if (product <= 0) return true;
            if (zx.AddToBlock(block, product) == -1) {
                SkinMessageBox(joined::LimitNotice(23412, CZiXuan::kMaxIds, 23420).GetString());
                return true;
            }
            zx.SaveBlocks();
            RequestWatchListUpload();
            return true;
        }
        case 50007:
            if (tab.key == 255 && GetCurBlock() > 0) {
                CData::GetInstance()->GetZiXuan().RemoveFromBlock(tab.name, GetCurBlock());
                CData::GetInstance()->GetZiXuan().SaveBlocks();
                RequestWatchListUpload();
                // The removed product must leave the subscription too, without waiting for the
                // next notice.
                Resubscribe();
            }
            return true;
        case 50004:
            PostCommand(GetHooks().mainView, 33236);
            return true;
        case 50005:
            PostCommand(GetHooks().activePane, 33237);
            return true;
        case 50008: {
            CDlgMiniProduct dlg(this);
            dlg.DoModal();
            return true;
        }
        case 50009:
            EditColumns();
            return true;
        case 50012:
            if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd()) main->PostMessage(WM_COMMAND, 33487, 0);
            return true;
        case 51021:
            if (GetHooks().openTradeSettings) GetHooks().openTradeSettings();
            return true;
        case 50010: case 50011:
            return true;
        case 52221:
            if (const std::int32_t product = GetCurBlock(); product > 0) CDlgSpecifications::ShowFor(product, this);
            return true;
        case 52222: case 52223: case 52224: case 52225: case 52226: case 52227:
            m_bToggles[id - 52222] = !m_bToggles[id - 52222];
            // The flag has to be flipped before this call, which builds the list from the flags;
            // the notice after it makes the windows read the finished list.
            RebuildColumnList();
            // Every window showing column lists follows; the board re-shows its tab from the notice.
            CConfig::GetInstance()->NotifyListChanged();
            return true;
        default:
            return false;
    }
}

void CReportView::BeginDrag(int screenX, int screenY, int offsetX, int offsetY) {
    // Marks the drag as one of a row or tile. A tab number left here would make DropOnWnd use that
    // tab's block.
    m_nDragTab = -1;
    m_drag.SetTargetHost(GetHooks().mainView);
    m_drag.BeginDrag(screenX, screenY, offsetX, offsetY);
}

// Returns true only when the drag has moved and the rows cannot be reordered.
BOOL CReportView::MoveDrag(int screenX, int screenY, const RECT& imageRect) {
    const bool moved = m_drag.OnDragMove(screenX, screenY);
    CGridCtrl* g = m_grid.GetGrid();
    if (m_drag.Started()) {
        // The picture comes from what shows the item: the depth report's tile or the grid's row.
        CWnd* source = !m_bGridMode && m_pDeep ? m_pDeep->TileHostWnd() : g;
        if (source && source->GetSafeHwnd()) RenderDragImage(source, CRect(imageRect));
    }
    // A watch-list tab also reorders its rows under the cursor: the grid keeps the move.
    return moved && g && !g->m_bAllowRowMove;
}

void CReportView::EndDrag(int screenX, int screenY, BOOL dropped) { m_drag.EndDrag(dropped != FALSE, screenX, screenY); }

BOOL CReportView::IsDragging() const { return m_drag.ButtonDown() || m_drag.Dragging(); }

// Hands the dragged product to the chart under the pointer. The result is FALSE only for a window
// that no longer exists; a drop that finds no product or no chart still counts as finished. The
// tab number is copied out before it is cleared, so the next drag starts clean on every path.
BOOL CReportView::DropOnWnd(HWND target) {
    if (!target || !::IsWindow(target)) return FALSE;
    std::int32_t id = GetCurBlock();
    const bool fromTab = m_nDragTab >= 0;
    const tagPAGEITEM tab = fromTab ? PageMap()[m_nDragTab] : GetCurTab();
    m_nDragTab = -1;
    // A tab without a selected row brings its first product.
    if (id <= 0 && fromTab && m_grid.CurrentPage().count > 0) id = m_grid.CurrentPage().records[0].productId;
    if (id <= 0) return TRUE;
    // When this hook is set it replaces the whole delivery below, including the activation.
    if (GetHooks().dropOnChart) {
        GetHooks().dropOnChart(target, id, tab);
        return TRUE;
    }
    auto* chart = dynamic_cast<CKLineView*>(CWnd::FromHandle(target));
    if (!chart) return TRUE;
    // The chart takes the product, with the block it came from.
    auto* record = NewKLineProductRecord(*chart, id);
    // The key is split with its lowest byte first: 0x080301 gives 1, 3 and 8.
    record->marketKey[0] = static_cast<std::uint8_t>(tab.key & 0xFF);
    record->marketKey[1] = static_cast<std::uint8_t>((tab.key >> 8) & 0xFF);
    record->marketKey[2] = static_cast<std::uint8_t>((tab.key >> 16) & 0xFF);
    record->listMode = tab.key == 255 || (tab.key & 0xFF) == 0xFF ? 1 : 0;
    // At most 30 characters fit. A shorter name is ended by the zeros the record starts with; one
    // of 30 fills the field without a terminator.
    const int n = std::min(tab.name.GetLength(), 30);
    std::copy(tab.name.GetString(), tab.name.GetString() + n, record->blockName);
    chart->RestorePaneRecord(record);
    // RestorePaneRecord does not take the record over, so it is freed here.
    FreePaneRecord(record);
    IBusinessWnd::Activate(chart);
    return TRUE;
}

void CReportView::RenderDragImage(CWnd* source, const CRect& screenRect) {
    // The item's picture, as its window shows it, inside a one-pixel border.
    platform::WindowImage img;
    CRect rc(screenRect);
    source->ScreenToClient(&rc);
    if (!platform::RenderWindow(source->GetSafeHwnd(), img)) return;
    // One pixel is left off on each side for the border: an item of 100 by 30 gives a picture of
    // 98 by 28, read from one pixel in. Parts that lie outside the rendered window stay 0, and a
    // tiny item gives an empty picture instead of a negative size.
    const int w = std::max(0, rc.Width() - 2), h = std::max(0, rc.Height() - 2);
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int sx = rc.left + 1 + x, sy = rc.top + 1 + y;
            if (sx >= 0 && sy >= 0 && sx < img.width && sy < img.height)
                px[static_cast<std::size_t>(y * w + x)] = img.pixels[static_cast<std::size_t>(sy * img.width + sx)];
        }
    m_drag.SetDragImage(px, w, h, CRect(screenRect.left, screenRect.top, screenRect.left + w, screenRect.top + h));
}

// The offset passed on is the pointer's place inside the tab, so the picture stays under the
// pointer where it was gripped. The tab number is remembered for DropOnWnd, which takes the block
// from that tab and not from the one shown.
void CReportView::BeginTabDrag(int tab, CPoint screen) {
    if (!m_pTabs || tab < 0) return;
    CRect rc = m_pTabs->GetTabRect(tab);
    m_pTabs->ClientToScreen(&rc);
    m_drag.SetTargetHost(GetHooks().mainView);
    m_drag.BeginDrag(screen.x, screen.y, screen.x - rc.left, screen.y - rc.top);
    m_nDragTab = tab;
}

void CReportView::MoveTabDrag(CPoint screen) {
    if (!m_pTabs || m_nDragTab < 0) return;
    m_drag.OnDragMove(screen.x, screen.y);
    // Before the drag has really started there is no picture to draw, so a plain click on a tab
    // costs no rendering.
    if (m_drag.Started()) {
        CRect rc = m_pTabs->GetTabRect(m_nDragTab);
        m_pTabs->ClientToScreen(&rc);
        RenderDragImage(m_pTabs.get(), rc);
    }
}

void CReportView::EndTabDrag(CPoint screen, bool cancel) {
    if (m_nDragTab < 0) return;
    m_drag.EndDrag(cancel, screen.x, screen.y);
    // The tab stays remembered for the drop at the end of the glide.
    if (cancel || !m_drag.Target()) m_nDragTab = -1;
}

void CReportView::OnRowDropped(int fromRow, int toRow) {
    (void)fromRow;
    CGridCtrl* g = m_grid.GetGrid();
    const tagPAGEITEM tab = GetCurTab();
    if (!g || tab.key != 255) return;
    // Positions only mean something in the list's own order, column 26, so another sort is undone
    // before the place is worked out.
    if (g->GetSortColumnId() != 26) g->Resort();
    const std::int32_t id = GetCurBlock();
    if (id <= 0) return;
    // Turns the grid row into a place in the list counted from 0. With one header row and first
    // row number 1, a drop on row 3 gives 3 - 1 + 1 - 1 = 2, the third item.
    const int pos = toRow - g->GetFixedRowCount() + g->m_nFirstRowNumber - 1;
    CZiXuan& zx = CData::GetInstance()->GetZiXuan();
    // Only a result of 0 is a move worth saving and uploading.
    if (zx.MoveItem(tab.name, id, pos) == 0) {
        zx.SaveBlocks();
        RequestWatchListUpload();
    }
}

// Answers whether the cell may be edited; OnNotify turns false into -1, which stops the edit. Only
// column 30 can be edited. The product's preset volumes become the choices of the box, written
// with two decimals, so 0.1 is offered as 0.10.
bool CReportView::OnLotsBeginEdit(int row, int col) {
    if (m_grid.ColumnId(col) != 30) return false;
    CGridCtrl* g = m_grid.GetGrid();
    auto* cell = dynamic_cast<CGridCellCombo*>(g->GetCell(row, col));
    const auto productId = static_cast<std::int32_t>(g->GetItemData(row, 0));
    CTradeData* td = CTradeData::GetInstance();
    int result = 0;
    // A product that cannot be traded shows "---" (the lots rule) and is not typed into.
    if (!cell || productId <= 0 || !td->FindProductById(productId) || !td->CanTradeSymbol(productId, result)) return false;
    double minVol = 0, maxVol = 0;
    std::vector<double> presets;
    td->GetVolumeInfo(productId, minVol, maxVol, presets);
    std::vector<CString> options;
    for (double v : presets) {
        CString t;
        t.Format(u"%.2f", v);
        options.push_back(t);
    }
    cell->SetOptions(options);
    // The end of the edit keeps the old text for lots outside what the product allows.
    if (maxVol > 0) g->SetNumericRange(static_cast<float>(minVol), static_cast<float>(maxVol));
    return true;
}

// The typed lots become the product's default in the trade data, and the notice lets the other
// views of that product follow. A value of 0.00001 or less, which includes text without a number,
// is dropped and the old default stays.
void CReportView::OnLotsEndEdit(int row, int col) {
    if (m_grid.ColumnId(col) != 30) return;
    CGridCtrl* g = m_grid.GetGrid();
    const double lots = RoundFloat(4, static_cast<float>(platform::LeadingDecimal(g->GetItemText(row, col).view())));
    const auto productId = static_cast<std::int32_t>(g->GetItemData(row, 0));
    if (lots <= 1e-5 || productId <= 0) return;
    if (TradeProductEntry* e = CTradeData::GetInstance()->FindProductById(productId)) {
        e->defaultLots = lots;
        CDeepReportData::GetInstance()->Notify(DU_TRADE_CHANGED, 0);
    }
}

void CReportView::OnColumnMoved() {
    CGridCtrl* g = m_grid.GetGrid();
    if (!g) return;
    ColumnList& list = BoardColumns();
    // Built from the grid's columns from left to right, then completed with the listed columns the
    // grid does not show, each at its old index. If the list is 1, 30, 2, 3 and the grid shows 3,
    // 1, 2, the order becomes 3, 1, 2 and then 3, 30, 1, 2. The index is limited to the length, so
    // an entry from the end is appended.
    ColumnList ordered;
    for (int c = 0; c < g->GetColumnCount(); ++c) {
        const int id = m_grid.ColumnId(c);
        const auto it = std::find_if(list.begin(), list.end(), [id](const ColumnEntry& e) { return e.id == id; });
        if (it != list.end()) ordered.push_back(*it);
    }
    // A listed column the grid does not show (lots without one-click trading) keeps its place.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (!HasColumn(ordered, list[i].id))
            ordered.insert(ordered.begin() + static_cast<std::ptrdiff_t>(std::min(i, ordered.size())), list[i]);
    list = std::move(ordered);
}

// Posts, so the menu or key handler that calls it returns before the command runs. A missing or
// dead target falls back to the main window, and without that the command is dropped.
void CReportView::PostCommand(HWND target, UINT command) {
    if (target && IsWindow(target)) ::PostMessage(target, WM_COMMAND, command, 0);
    else if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd()) main->PostMessage(WM_COMMAND, command, 0);
}

// Keyed by the tab's place in the strip from 0, the same number as GetCurTabIndex and m_nDragTab.
std::map<int, tagPAGEITEM> CReportView::PageMap() const {
    std::map<int, tagPAGEITEM> pages;
    if (!m_pTabs) return pages;
    int i = 0;
    for (const tagPAGEITEM& p : m_pTabs->GetPageList()) pages[i++] = p;
    return pages;
}

bool CReportView::EditColumns() {
    if (!m_pTabs || !m_pTabs->GetSafeHwnd()) return false;
    CEditColumn dlg(this, GetCurTabIndex());
    dlg.SetPages(PageMap());
    // Anything but OK leaves the column lists as they were and sends no notice.
    if (dlg.DoModal() != IDOK) return false;
    dlg.ApplyColumns();
    CConfig::GetInstance()->NotifyListChanged();
    return true;
}

// Runs on every refresh tick, so it compares first and writes only on a difference. Two positions
// in the same product give one entry, and a position whose symbol neither lookup knows is left
// out.
void CReportView::SyncHeldBlock() {
    // The held-products block lists the products of the open positions, in the order they came.
    std::map<std::uint32_t, _st_Data2_Pos> positions;
    CTradeData* td = CTradeData::GetInstance();
    td->CopyPositions(positions);
    std::vector<std::int32_t> ids;
    for (const auto& [id, pos] : positions) {
        const TradeProductEntry* e = td->FindSymbolEntryW(pos.Symbol);
        if (!e) e = td->FindProductW(pos.Symbol);
        if (e && e->productId != 0 && std::find(ids.begin(), ids.end(), e->productId) == ids.end()) ids.push_back(e->productId);
    }
    CZiXuan& zx = CData::GetInstance()->GetZiXuan();
    const CString held = CZiXuan::kHeldBlockName;
    // The block is first made when there is a position to put in it. Once it exists it stays, and
    // is emptied when the last position closes.
    if (!zx.BlockExists(held)) {
        if (ids.empty()) return;
        zx.AddBlock(held);
    }
    std::list<std::int32_t> now;
    zx.GetBlockItems(held, now);
    if (std::vector<std::int32_t>(now.begin(), now.end()) != ids) zx.SetBlockItems(held, ids);
}

BOOL CReportView::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (OnBoardCommand(static_cast<UINT>(LOWORD(wParam)))) return TRUE;
    return CWnd::OnCommand(wParam, lParam);
}

// ---- Selection ----

int CReportView::GetCurBlock() const {
    // Despite the name, the value is the selected product's id, from the tile or the grid row
    // depending on the mode, and 0 when nothing is selected.
    if (!m_bGridMode && m_pDeep) return m_pDeep->SelectedProduct();
    const QuoteRecord* q = m_grid.FindSelectedQuote();
    return q ? q->productId : 0;
}

void CReportView::OnItemChanged() {
    m_nWantedProduct = 0;  // the user chose a row
    const tagPAGEITEM tab = GetCurTab();
    const QuoteRecord* q = m_grid.FindSelectedQuote();
    // A product is passed on only when it differs from the last one linked by any board, so
    // selecting it again does not disturb the linked windows.
    if (tab.key != -1 && q && q->productId != g_lastLinkedProduct) {
        if (GetHooks().linkProduct) GetHooks().linkProduct(q->productId);
        g_lastLinkedProduct = q->productId;
    }
    const int i = GetCurTabIndex();
    if (i >= 0 && i < CPageWnd::kSlots && m_grid.GetGrid()) {
        // The slot of this tab gets the row and product, or -1 when the row has no quote;
        // RestoreSelection skips values of 0 or below.
        m_pTabs->m_nTopRow[i] = m_grid.GetGrid()->GetFocusCell().row;
        m_pTabs->m_nSelSlot[i] = q ? q->productId : -1;
        m_pTabs->m_bSelSet[i] = 1;
    }
}

// Scrolls back to the product the tab's slot remembers, if it still has a row. The product then
// selected is linked without the comparison OnItemChanged makes, since the tab shown has changed
// and the linked windows must follow it.
void CReportView::RestoreSelection() {
    CGridCtrl* g = m_grid.GetGrid();
    const int i = GetCurTabIndex();
    if (!g || i < 0 || i >= CPageWnd::kSlots) return;
    if (m_pTabs->m_bSelSet[i] && m_pTabs->m_nSelSlot[i] > 0) {
        const int row = m_grid.FindProductRow(m_pTabs->m_nSelSlot[i], true);
        if (row > 0) g->ScrollToRow(row);
    }
    if (const QuoteRecord* q = m_grid.FindSelectedQuote()) {
        if (GetHooks().linkProduct) GetHooks().linkProduct(q->productId);
        g_lastLinkedProduct = q->productId;
    }
}

// Looks in the current tab first if it is a market, then moves to the first other market tab that
// has the product. Watch-lists are passed over. When the row has not arrived yet, the product is
// left in m_nWantedProduct for later refreshes. A product in no market tab changes nothing, and
// one already selected returns at once.
void CReportView::SelectProduct(std::int32_t id) {
    if (id <= 0 || GetCurBlock() == id) return;
    CFenLei& fenlei = CData::GetInstance()->GetFenLei();
    const tagPAGEITEM tab = GetCurTab();
    auto remember = [&](int row) {
        const int i = GetCurTabIndex();
        if (row > 0 && i >= 0 && i < CPageWnd::kSlots) {
            m_pTabs->m_nTopRow[i] = row;
            m_pTabs->m_nSelSlot[i] = id;
            m_pTabs->m_bSelSet[i] = 1;
        }
    };
    if (tab.key != -1 && tab.key != 255 && fenlei.HasProduct(static_cast<std::uint32_t>(tab.key), id)) {
        const int row = m_grid.FindProductRow(id, true);
        remember(row);
        m_nWantedProduct = row > 0 ? 0 : id;
        return;
    }
    int index = 0;
    for (const tagPAGEITEM& t : m_pTabs->GetPageList()) {
        if (t.key != 255 && t.key != tab.key && fenlei.HasProduct(static_cast<std::uint32_t>(t.key), id)) {
            m_pTabs->SetCurSel(index);
            // The new tab must be shown before the row is looked up, since the rows still belong
            // to the old tab.
            OnShowTypeInner();
            const int row = m_grid.FindProductRow(id, true);
            remember(row);
            m_nWantedProduct = row > 0 ? 0 : id;
            RestoreSelection();
            return;
        }
        ++index;
    }
}

void CReportView::LinkProduct(std::int32_t id) { SelectProduct(id); }

void CReportView::OpenChart(int chartKind, bool linked) {
    // With nothing selected, the first active tile or the first record of the page is opened
    // instead. An id of 0 after that means the board is empty, and nothing opens.
    std::int32_t id = GetCurBlock();
    if (id == 0 && !m_bGridMode && m_pDeep && !m_pDeep->ActiveTiles().empty())
        id = m_pDeep->ActiveTiles().front()->Current().productId;
    else if (id == 0 && m_grid.CurrentPage().count > 0)
        id = m_grid.CurrentPage().records[0].productId;
    if (id == 0) return;
    if (IBoardActions* actions = GetHooks().actions) actions->OpenChart(id, chartKind);
}

void CReportView::OnGridClick(int row, int col) {
    CGridCtrl* g = m_grid.GetGrid();
    if (!g) return;
    // While another window has the focus, such as an open cell editor, the click is not taken as a
    // sort or an order.
    if (CWnd* focus = CWnd::GetFocus(); focus && focus != g) return;
    if (row == 0) {
        if (col == 0) WriteLog(1, u"click reportview head");
        // A header click sorts by that column (again: the other way round); the grid asks the
        // board for the rows in that order.
        if (g->m_bSortOnClick && m_grid.ColumnId(col) >= 0 && m_grid.ColumnId(col) != 30)
            g->SortItems(col, col == g->GetSortColumn() ? !g->GetSortAscending() : TRUE, 0, TRUE);
        return;
    }
    const int id = m_grid.ColumnId(col);
    // Columns 2 and 3 open an order for the selected product, with 0 for column 2 and 1 for column
    // 3. Clicks in other columns do no more than select.
    if (id != 2 && id != 3) return;
    const QuoteRecord* q = m_grid.FindSelectedQuote();
    if (!q) return;
    if (IBoardActions* actions = GetHooks().actions) actions->OpenOrder(q->productId, id == 2 ? 0 : 1);
}

// Serves two senders: the depth report, whose right click opens its menu, and the grid. The sender
// is settled by idFrom before the grid's row and column are used, because other controls send
// shorter structures.
BOOL CReportView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (const auto* hdr = reinterpret_cast<const NMHDR*>(lParam); hdr && hdr->idFrom == CDeepReportWnd::kId && hdr->code == NM_RCLICK) {
        if (!m_bGridMode) ShowDepthMenu();
        if (result) *result = 0;
        return TRUE;
    }
    const auto* nm = reinterpret_cast<const GV_NOTIFY*>(lParam);
    if (!nm || nm->hdr.idFrom != CGridManager::kGridId) return CWnd::OnNotify(wParam, lParam, result);
    switch (static_cast<int>(nm->hdr.code)) {
        case GVN_CLICK: OnGridClick(nm->iRow, nm->iColumn); break;
        case GVN_SELCHANGED: OnItemChanged(); break;
        case GVN_DBLCLICK: break;  // a double click opens nothing
        case GVN_RCLICK:
            // The menu acts on the row under the pointer: it becomes the selected row first.
            if (CGridCtrl* g = m_grid.GetGrid(); g && nm->iRow >= g->GetFixedRowCount() && nm->iRow < g->GetRowCount()) {
                const CCellRange sel = g->GetSelectedCellRange();
                if (!sel.IsValid() || sel.minRow != nm->iRow) {
                    g->SelectRow(nm->iRow);
                    OnItemChanged();
                }
            }
            ShowGridMenu();
            break;
        case GVN_BEGINLABELEDIT:
            // A result of -1 refuses the edit, and 0 lets the grid open its editor.
            if (result) *result = OnLotsBeginEdit(nm->iRow, nm->iColumn) ? 0 : -1;
            return TRUE;
        case GVN_ENDLABELEDIT: OnLotsEndEdit(nm->iRow, nm->iColumn); break;
        case GVN_COLUMNMOVED: OnColumnMoved(); break;
        default: return CWnd::OnNotify(wParam, lParam, result);
    }
    if (result) *result = 0;
    return TRUE;
}

BOOL CReportView::PreTranslateMessage(MSG* pMsg) {
    CGridCtrl* g = m_grid.GetGrid();
    if (pMsg && pMsg->message == WM_MOUSEWHEEL && m_bGridMode && g && g->GetSafeHwnd() && pMsg->hwnd == g->GetSafeHwnd()) {
        // The upper word holds a signed distance, and the cast to short keeps a turn towards the
        // user negative.
        const short delta = static_cast<short>(HIWORD(pMsg->wParam));
        // The row moves by one, then the grid scrolls as the wheel scrolls it anywhere.
        if (delta != 0) StepFocusRow(delta > 0 ? -1 : 1);
    }
    // Keys come through the pane: the application hands the keys it does not take to the active
    // pane, which gives them to the board (Enter on a row opens the chart there).
    return CWnd::PreTranslateMessage(pMsg);
}

// Moves the focus by a row and wraps at both ends: with data rows 1 to 10, a step down from 10
// gives 1 and a step up from 1 gives 10. A focus outside the data rows starts at the first row
// going down and at the last going up. OnItemChanged is called by hand so that the new row is
// linked and remembered.
void CReportView::StepFocusRow(int step) {
    CGridCtrl* g = m_grid.GetGrid();
    if (!g || !g->GetSafeHwnd()) return;
    const int first = g->GetFixedRowCount(), last = g->GetRowCount() - 1;
    if (last < first) return;
    int row = g->GetFocusCell().row;
    if (row < first || row > last)
        row = step > 0 ? first : last;
    else
        row = row + step > last ? first : row + step < first ? last : row + step;
    g->SelectRow(row);
    g->EnsureVisible(row, 0);
    g->Invalidate();
    OnItemChanged();
}

void CReportView::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
    CGridCtrl* g = m_grid.GetGrid();
    if (ch == VK_RETURN) {
        // The selected row, or in the depth report the selected tile (F5 gives an Enter too).
        // The chart may take this board's place: nothing of the board is touched after it.
        if (GetCurTab().key != -1 && GetCurBlock() != 0) {
            OpenChart(0, true);
            return;
        }
    } else if (ch == VK_TAB && m_pTabs) {
        const unsigned long long now = GetTickCount64();
        const int n = static_cast<int>(m_pTabs->GetPageList().size());
        // A held Tab key repeats faster than tabs can load, so switches are at least 300 ms apart.
        // The modulo goes from the last tab to the first, and from no selection, -1, to tab 0.
        if (n > 0 && now - m_lastTabTick > 299) {
            m_lastTabTick = now;
            const int next = (GetCurTabIndex() + 1) % n;
            m_pTabs->SetCurSel(next);
            // Sent as the user's choice, so OnShowPage keeps this tab through later reloads.
            PostMessage(WM_SHOW_PAGE, static_cast<WPARAM>(next), CPageWnd::kUserChoice);
        }
    } else if (m_bGridMode && g && g->GetSafeHwnd() && CWnd::GetFocus() != g) {
        // Marked as handed on (key data 1): the application does not give it to the pane again.
        // The depth report's hidden grid takes none (its selection would link products unseen).
        g->PostMessage(WM_KEYDOWN, ch, 1);
    }
    CWnd::OnKeyDown(ch, repeat, flags);
}

LRESULT CReportView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DATA_UPDATE:
            return OnDataUpdate(static_cast<int>(wParam), lParam);
        case WM_SHOW_PAGE:  // also the tab strip's page change
            OnShowPage(static_cast<int>(wParam), lParam == CPageWnd::kUserChoice);
            return 0;
        case WM_BOARD_SELECT: {
            const int i = GetCurTabIndex();
            // Value 1 shows the current tab again. Value 2 goes back to the product the tab's slot
            // remembers, if another one is selected now and its row is there.
            if (wParam == 1) {
                OnShowTypeInner();
            } else if (wParam == 2 && i >= 0 && i < CPageWnd::kSlots) {
                const std::int32_t remembered = m_pTabs->m_bSelSet[i] ? m_pTabs->m_nSelSlot[i] : -1;
                if (remembered > 0 && remembered != GetCurBlock() && m_grid.FindProductRow(remembered, false) > 0)
                    SelectProduct(remembered);
            }
            return 0;
        }
        case 873:
            if (wParam == CGridManager::kGridId) m_grid.SyncRowCount();
            return 0;
        case WM_GRID_REQUESTROWS:
            if (wParam) {
                const auto* req = reinterpret_cast<const GridRowRequest*>(wParam);
                const tagPAGEITEM tab = GetCurTab();
                // Stored with the tab first, so that a later showing of the tab asks for the same
                // order.
                if (tab.key != -1) m_pTabs->SetSortState(tab.key, PageSortState{tab.key, req->sortId, req->direction});
                const GridRowRequest copy = *req;  // the grid's own request record is rewritten below
                m_grid.SetSortColumn(copy.sortId, copy.direction);
                const std::int32_t picked = m_grid.SelectedProduct();
                RefreshData(true, &copy);
                // A header click clears the grid's selection once this request is served: the pick
                // comes back on its product after that.
                if (picked > 0) PostMessage(WM_BOARD_REPICK, static_cast<WPARAM>(picked), 0);
            }
            return 0;
        case WM_BOARD_REPICK:
            if (m_bGridMode) m_grid.RepickProduct(static_cast<std::int32_t>(wParam));
            return 0;
        case 1724:
            return m_pTabs && m_pTabs->GetSafeHwnd() ? 1 : 0;
        case WM_GRID_HSCROLLINFO:
            if (wParam) OnGridHScrollInfo(*reinterpret_cast<const SCROLLINFO*>(wParam));
            return 0;
        case WM_HSCROLL:
            // Scroll messages of other bars go to the base class.
            if (m_pHScroll && reinterpret_cast<HWND>(lParam) == m_pHScroll->GetSafeHwnd()) {
                OnBoardHScroll(LOWORD(wParam));
                return 0;
            }
            break;
        case WM_TRADEVIRTUALWND_NOTIFY:
            return OnDepthNotify(wParam, lParam);
        case WM_GRID_ROWMOVED:
            OnRowDropped(static_cast<int>(wParam), static_cast<int>(lParam));
            return 0;
        default:
            break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CReportView::OnDepthNotify(WPARAM wParam, LPARAM lParam) {
    if (GetCurTab().key == -1) return 0;
    // The value 1 is a request for fresh data. For other values lParam points to a pointer to a
    // tile, and only a trade cell with a product leads to a chart. The product opened is the one
    // OpenChart finds selected.
    if (wParam == 1) {
        RefreshData(false);
        return 1;
    }
    const auto* tile = lParam ? *reinterpret_cast<CVirtualWndBase* const*>(lParam) : nullptr;
    const auto* cell = dynamic_cast<const CTradeCell*>(tile);
    if (!cell || cell->Current().productId == 0) return 0;
    OpenChart(0, true);
    return 1;
}

// ---- The board on the main view's page ----

CReportView* ShowBoardOnPage(CWnd* page) {
    if (!page || !page->GetSafeHwnd()) return nullptr;
    // The board is made on the first call and used again after that. It is moved into g_pageBoard
    // only once its window exists, so a failed attempt leaves nothing behind and the next call
    // tries again.
    if (!g_pageBoard) {
        auto board = std::make_unique<CReportView>();
        if (!board->Create(page, kPageBoardId)) {
            WriteLog(LOG_LEVEL_WARNING, u"the quote board could not be made");
            return nullptr;
        }
        g_pageBoard = std::move(board);
    }
    LayoutBoardOnPage(page);
    return g_pageBoard.get();
}

// The board has no size of its own, so this has to be called whenever the page's client area
// changes. It does nothing while there is no board.
void LayoutBoardOnPage(CWnd* page) {
    if (!g_pageBoard || !g_pageBoard->GetSafeHwnd() || !page) return;
    CRect rc;
    page->GetClientRect(&rc);
    g_pageBoard->MoveWindow(&rc);
}

// With a page given, the board goes only if it sits on that page; null removes it wherever it is.
// Its destructor destroys the window, and OnDestroy then remembers the tab for the next board.
void RemoveBoardFromPage(CWnd* page) {
    if (g_pageBoard && (!page || g_pageBoard->GetParent() == page)) g_pageBoard.reset();
}

CReportView* GetPageBoard() { return g_pageBoard.get(); }
