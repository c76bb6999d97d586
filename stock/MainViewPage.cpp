// The main view's page: the built-in pages, the page operations (split, close, maximise, restore,
// change a pane's kind, go back), the pane requests and the dragging of separators.
#include <algorithm>
#include <cstring>

#include "FrameSkin.h"
#include "MainFrm.h"
#include "MainView.h"
#include "core/Config.h"
#include "core/TraceLog.h"
#include "core/UserUsageHabit.h"
#include "data/Data.h"
#include "data/DataBase.h"
#include "dlg/SkinMessageBox.h"
#include "lang/TextRes.h"
#include "platform/Cursor.h"
#include "platform/MessageQueue.h"
#include "platform/Dc.h"
#include "platform/PaintDc.h"
#include "platform/Pen.h"
#include "views/FenbiView.h"
#include "views/KLineView.h"
#include "views/ReportPane.h"
#include "views/SeparateBar.h"
#include "views/ToolsView.h"

namespace {
// Empty panes and boards share this child id, so the id does not tell one pane of the page from
// another; the code goes by pointer or handle.
constexpr UINT kMainViewPagePaneId = 100;
constexpr UINT kToolsId = 99;
constexpr UINT kTickViewId = 102;

CString MainViewPageText(UINT id) { return CTextRes::GetInstance()->LoadStringW(id, 1); }

// The box belongs to the owner's parent window; with a null owner, or one without a parent, it
// opens with no owner window.
void Message(CWnd* owner, UINT textId) {
    SkinMessageBox(MainViewPageText(textId), 0, owner && owner->GetParent() ? owner->GetParent()->GetSafeHwnd() : nullptr);
}

// A pane of no kind of its own: the chrome and the pane commands of its context menu.
class CEmptyPane : public IBusinessWnd {
public:
    // The window is destroyed while the object is still whole, so no live window is left bound to
    // a deleted pane.
    ~CEmptyPane() override {
        if (GetSafeHwnd()) DestroyWindow();
    }
    void OnRButtonUp(UINT flags, CPoint point) override {
        // The pane menu of the interface language (menus 143-146).
        if (HMENU menu = CTextRes::GetInstance()->LoadMenuFromId(143, 1)) {
            HMENU popup = GetSubMenu(menu, 0) ? GetSubMenu(menu, 0) : menu;
            ClientToScreen(&point);
            // TPM_RETURNCMD is not set, so the choice reaches this window as a WM_COMMAND. The
            // call returns once the menu has closed, which is why the menu can be destroyed right
            // after it.
            TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, 0, m_hWnd, nullptr);
            DestroyMenu(menu);
        }
        IBusinessWnd::OnRButtonUp(flags, point);
    }
};

}  // namespace

// ---- Panes ----

IBusinessWnd* CMainView::NewEmptyPane(const CRect& rc) {
    // Returns null if the window can't be created. The rectangle is just recorded in m_rect here;
    // callers put the pane into the tree and run a layout afterwards.
    auto* pane = new CEmptyPane;
    if (!pane->CreatePane(this, kMainViewPagePaneId)) {
        delete pane;
        return nullptr;
    }
    pane->m_rect = rc;
    return pane;
}

IBusinessWnd* CMainView::NewBoardPane(const CRect& rc) {
    auto* pane = new CReportPane;
    if (!pane->CreatePane(this, kMainViewPagePaneId, u"KvzReportPane")) {
        delete pane;
        return nullptr;
    }
    pane->m_rect = rc;
    return pane;
}

// The base class keeps one active pane whatever its parent is. A pane that is not a direct child
// of this view counts as none here, so callers must expect null even while some pane is active.
IBusinessWnd* CMainView::GetActivePane() const {
    IBusinessWnd* active = IBusinessWnd::GetActivePane();
    return active && active->GetParent() == this ? active : nullptr;
}

// Walks the tree depth first, first child before second, so the result is in tree order. Matches
// are appended to out without clearing it, and a leaf that has no window is skipped.
void CMainView::FindBusinessWnds(ITreeNode* node, int kind, std::vector<IBusinessWnd*>& out) {
    if (!node) return;
    if (node->IsLeaf()) {
        auto* pane = dynamic_cast<IBusinessWnd*>(node);
        if (pane && pane->GetSafeHwnd() && pane->GetViewKind() == kind) out.push_back(pane);
        return;
    }
    // The cast is unchecked: a node that is not a leaf has to be a CSeparateBar.
    auto* split = static_cast<CSeparateBar*>(node);
    FindBusinessWnds(split->m_pFirst, kind, out);
    FindBusinessWnds(split->m_pSecond, kind, out);
}

void CMainView::FindKLineViews(std::vector<IBusinessWnd*>& out) const {
    FindBusinessWnds(GetRoot(), BUSINESS_KLINE_VIEW, out);
}

IBusinessWnd* CMainView::FindFirstPane(int kind) const {
    std::vector<IBusinessWnd*> panes;
    FindBusinessWnds(GetRoot(), kind, panes);
    return panes.empty() ? nullptr : panes.front();
}

// The stored handle is looked up before m_pToolsView is used, because the pointer alone can't tell
// whether the view still exists.
HWND CMainView::GetToolStripWindow() const {
    return m_hToolsView && CWnd::FromHandle(m_hToolsView) ? m_pToolsView->GetStripWindow() : nullptr;
}

// Takes a pointer position in screen coordinates and works out a hot area for the strip. WM_USER +
// 1001 is posted to the strip with 0 when the pointer is inside that area, and with 1 when it is
// outside and the strip is visible.
void CMainView::TrackToolStripHover(POINT screen) {
    const HWND strip = GetToolStripWindow();
    if (!strip) return;
    CWnd* bar = CWnd::FromHandle(strip);
    CRect hot;
    bar->GetWindowRect(&hot);
    if (IBusinessWnd* maxed = GetMaximised()) {
        if (maxed->GetViewKind() != BUSINESS_KLINE_VIEW || !maxed->GetSafeHwnd()) {
            // The page the strip belongs to is hidden behind the window.
            if (bar->IsWindowVisible()) ::PostMessage(strip, WM_USER + 1001, 1, 0);
            return;
        }
        CRect view;
        maxed->GetWindowRect(&view);
        // The band reaches 5 px above the chart and 3 px into it: with the chart's top at 200 it
        // covers y 195 to 202.
        CRect band(view.left, view.top - 5, view.right, view.top + 3);
        // The strip comes down over the chart's top edge; once shown it stays while the pointer
        // is on it, or its buttons could never be reached below the band.
        if (!bar->IsWindowVisible() || !CRect(hot.left, hot.top - 5, hot.right, hot.bottom + 1).PtInRect(screen)) {
            if (band.PtInRect(screen)) {
                CRect place = view;
                // GetWindowRect gave screen coordinates, while the move below needs those of this
                // view.
                ScreenToClient(&place);
                bar->MoveWindow(place.left, place.top, place.Width(), CToolsWnd::kHeight, TRUE);
            }
            hot = band;
        } else {
            hot.InflateRect(0, 5, 0, 1);
        }
    } else if (!bar->IsWindowVisible() && m_hToolsView && CWnd::FromHandle(m_hToolsView)) {
        // Hidden, it comes out only when the pointer reaches its band: its place reaches down over
        // the chart's title bar, whose buttons must stay within the pointer's reach.
        ::GetWindowRect(m_hToolsView, &hot);
        // The band of the tools view grows by 5 px upwards and 1 px downwards, so a 3-px band from
        // 100 to 103 answers from 95 to 104.
        hot.InflateRect(0, 5, 0, 1);
    } else {
        hot.InflateRect(0, 5, 0, 1);
    }
    if (hot.PtInRect(screen)) ::PostMessage(strip, WM_USER + 1001, 0, 0);
    else if (bar->IsWindowVisible()) ::PostMessage(strip, WM_USER + 1001, 1, 0);
}

void CMainView::RedrawPaneButtons() {
    // FindBusinessWnds filters on a single kind, hence one pass per kind. A kind that is not in
    // this list does not get its button updated.
    for (int kind : {BUSINESS_PLAIN, BUSINESS_QUOTE_BOARD, BUSINESS_KLINE_VIEW, BUSINESS_TICK_VIEW, BUSINESS_TOOL_STRIP}) {
        std::vector<IBusinessWnd*> panes;
        FindBusinessWnds(GetRoot(), kind, panes);
        for (IBusinessWnd* p : panes) p->UpdateMaxButton();
    }
}

// ---- Building and clearing pages ----

void CMainView::ClearPage() {
    // The page's charts go: a drawing half-made on one of them goes with them.
    CKLineView::CancelDrawingEverywhere();
    // The active and maximised panes are let go first, while the panes still exist.
    IBusinessWnd::Activate(nullptr);
    m_layout.SetMaximised(nullptr);
    m_layout.RemoveAll();
    m_layout.ClearHwndRegistry();
    // The root is fetched before SetRoot(nullptr), since the layout could not hand it out
    // afterwards. It is retired last, when the pointers to the board, tick view, tools view and
    // hovered separator have been dropped.
    ITreeNode* root = m_layout.GetRoot();
    m_layout.SetRoot(nullptr);
    m_layout.SetBoard(nullptr);
    m_layout.SetTickView(nullptr);
    m_pToolsView = nullptr;
    m_hToolsView = nullptr;
    // A drag in progress ends here too: its separator belongs to the old tree, and EndDrag would
    // otherwise work on it when the button comes up.
    m_pHoverBar = nullptr;
    m_bDragging = false;
    m_layout.Retire(root);
}

// Climbs to the topmost parent and compares it with the page's root. A null node, an empty page or
// a node in a detached tree gives false.
bool CMainView::IsOnPage(const ITreeNode* node) const {
    while (node && node->m_pParent) node = node->m_pParent;
    return node && node == GetRoot();
}

// A maximised pane comes first because the rest of the page is hidden behind it. On an empty page
// nothing is activated.
void CMainView::ActivateSomePane() {
    if (IBusinessWnd* max = m_layout.GetMaximised(); max && max->GetSafeHwnd()) {
        IBusinessWnd::Activate(max);
    } else if (ITreeNode* root = GetRoot()) {
        root->Activate();
    }
}

void CMainView::LayoutPage() { m_layout.RecalcLayout(nullptr); }

// Builds the page with the board at the left, the chart beside it, the tick view at the right and
// the tool strip on top. The old page is cleared first, so if the board or the tools view can't be
// created the page stays empty.
void CMainView::InitDefaultPage() {
    WriteLog(LOG_LEVEL_EVENT, u"MainView::InitDefaultPage start.");
    ClearPage();
    IBusinessWnd* board = NewBoardPane(CRect());
    if (!board) return;
    CRect rc;
    GetClientRect(&rc);
    // The page area leaves out the bottom panel and a 3-px margin: a 1000 x 700 client area with a
    // 100-px panel gives 3,3 to 997,597.
    rc.bottom -= m_nPanelHeight;
    rc.DeflateRect(3, 3);
    auto* tools = new CToolsView;
    if (!tools->CreatePane(this, kToolsId, u"KvzToolsView")) {
        delete tools;
        delete board;
        return;
    }
    tools->m_rect = rc;
    tools->m_nFixedHeight = 3;
    m_pToolsView = tools;
    m_hToolsView = tools->GetSafeHwnd();
    LoadBidAskLineFlags();
    LoadDealLineFlags();
    m_layout.SetHost(this);
    m_layout.RemoveAll();
    IBusinessWnd* primary = m_layout.CreateKLineView(0, false, 0, 1);
    m_layout.SetPrimary(primary);
    // At least 1, because the view may not have a size yet and the width is a divisor below. With
    // a width of 994 the board's share is 300 / 994, about 0.30.
    const int width = std::max(1, rc.Width());
    auto* root = new CSeparateBar(300.0 / width, rc.left, rc.top, rc.right, rc.bottom, SPLIT_FIRST_LEFT, board,
                                  primary, nullptr, 2);
    m_layout.SetRoot(root);
    // The tick view stands at the right of the chart, 300 px wide.
    auto* tick = new CFenbiView;
    if (tick->CreatePane(this, kTickViewId, u"KvzFenbiView")) {
        tick->m_rect = rc;
        m_layout.SplitView(primary, tick, SPLIT_FIRST_LEFT, 0.8);
        m_layout.SetTickView(tick);
    } else {
        // The page can do without a tick view, unlike the board and the tools view. The layout's
        // pointer stays null and ShowInTickView then returns at once.
        delete tick;
    }
    // The tool strip is a 3-px band above the chart.
    const int height = std::max(1, rc.Height());
    // The chart is the first child and lies at the bottom, so the share is the chart's: at a
    // height of 594 it is 591 / 594, about 0.995, which leaves 3 px for the strip.
    m_layout.SplitView(primary, tools, SPLIT_FIRST_BOTTOM, static_cast<double>(height - 3) / height);
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    int left = habit->ReadInt(u"MainGrid", u"LeftFrameWidth", 300);
    // The stored width has a floor of 300: a saved 250 becomes 300, a saved 420 stays. EndDrag
    // applies the same floor when it writes the value.
    if (left < 300) left = 300;
    habit->m_nLeftFrameWidth = left;
    board->m_nFixedWidth = left;
    m_layout.SetBoard(board);
    switch (habit->m_nChartMode) {
        case 1: m_layout.LayoutTwoCharts(); break;
        case 2: m_layout.LayoutFourCharts(); break;
        default: m_layout.KeepPrimaryOnly(); break;
    }
    ActivateSomePane();
    LayoutPage();
    if (auto* boardPane = dynamic_cast<CReportPane*>(board); boardPane && boardPane->GetBoard())
        boardPane->GetBoard()->InitBlockTabs();
    m_layout.InitPrimaryView();
    // Has to follow the setting of the board's fixed width above, since folding the board saves
    // that width as the one to come back to.
    ApplyBoardHabits();
    // Comes after InitPrimaryView because the tick view takes its product from the primary chart.
    ShowInTickView(m_layout.GetKLineProduct(m_layout.GetPrimary()));
    WriteLog(LOG_LEVEL_EVENT, u"MainView::InitDefaultPage end.");
}

// A codeId of 0 stands for the first product of the dictionary. A product the dictionary does not
// know is still passed on, with key 0.
void CMainView::ShowInTickView(std::int32_t codeId) {
    auto* tick = dynamic_cast<CFenbiView*>(m_layout.GetTickView());
    if (!tick || !tick->GetSafeHwnd()) return;
    if (codeId == 0) codeId = CData::GetInstance()->GetDict().GetFirstQueryId();
    SymbolInfo info;
    const int key = CData::GetInstance()->GetDict().GetSymbolInfo(codeId, &info) ? static_cast<int>(info.Key()) : 0;
    tick->SetProductWithKey(codeId, key);
    // A tick view folded away at the last exit starts folded.
    const bool show = CUserUsageHabit::GetInstance()->ReadInt(u"MainGrid", u"FenbiViewShow", 1) != 0;
    // In the wanted state show and IsFolded() are opposites. Equal values mean the view is in the
    // wrong state, so one toggle puts it right and a repeated call changes nothing.
    if (show == tick->IsFolded()) tick->ToggleFold();
}

void CMainView::ApplyBoardHabits() {
    IBusinessWnd* board = m_layout.GetBoard();
    if (!board) return;
    const bool show = CUserUsageHabit::GetInstance()->ReadInt(u"MainGrid", u"ReportViewShow", 1) != 0;
    // Leaving early when the state already fits also protects the saved width: folding a folded
    // board again would save 1 as its width.
    if (show == !board->m_bCollapsed) return;
    if (!show) {
        board->m_nSavedFixedWidth = board->m_nFixedWidth;
        board->m_bCollapsed = true;
        // A folded board keeps 1 px. A board 420 wide saves 420 and gets it back on unfolding; if
        // nothing was saved it opens at 300.
        board->m_nFixedWidth = 1;
    } else {
        board->m_nFixedWidth = board->m_nSavedFixedWidth > 0 ? board->m_nSavedFixedWidth : 300;
        board->m_bCollapsed = false;
    }
    LayoutPage();
}

// The second built-in page: the board lies on top and four charts below it, whatever chart mode is
// stored. It makes no tools view and no tick view, so their pointers stay null as ClearPage left
// them.
void CMainView::InitDefaultPage2() {
    WriteLog(LOG_LEVEL_EVENT, u"MainView::InitDefaultPage2 start.");
    ClearPage();
    IBusinessWnd* board = NewBoardPane(CRect());
    if (!board) return;
    CRect rc;
    GetClientRect(&rc);
    rc.bottom -= m_nPanelHeight;
    rc.DeflateRect(3, 3);
    m_layout.SetHost(this);
    IBusinessWnd* primary = m_layout.CreateKLineView(0, false, 0, 1);
    m_layout.SetPrimary(primary);
    const int height = std::max(1, rc.Height());
    // The board asks for 310 px. At a page height of 594 that is a share of about 0.52; at 200 the
    // quotient would be 1.55 and is capped at 1.
    m_layout.SetRoot(new CSeparateBar(std::min(1.0, 310.0 / height), rc.left, rc.top, rc.right, rc.bottom,
                                      SPLIT_FIRST_TOP, board, primary, nullptr, 0));
    m_layout.SetBoard(board);
    m_layout.LayoutFourCharts();
    ActivateSomePane();
    LayoutPage();
    if (auto* boardPane = dynamic_cast<CReportPane*>(board); boardPane && boardPane->GetBoard())
        boardPane->GetBoard()->InitBlockTabs();
    m_layout.LoadKLineView(primary, CData::GetInstance()->GetDict().GetFirstQueryId(), 0, 1);
}

// ---- Page operations ----

bool CMainView::SplitPane(IBusinessWnd* pane, int orientation) {
    if (!pane || !pane->GetSafeHwnd()) return false;
    const CRect rc = pane->m_rect;
    // The size that gets divided must be at least 100 px: height for panes one above the other,
    // width for panes side by side. A pane 99 px high is refused a horizontal split.
    if ((orientation == SPLIT_FIRST_TOP && rc.Height() < 100) || (orientation != SPLIT_FIRST_TOP && rc.Width() < 100)) {
        Message(this, 18736);
        return false;
    }
    IBusinessWnd* fresh = NewEmptyPane(rc);
    if (!fresh) return false;
    // The old parent serves twice: as the parent of the new bar, and to put that bar in the pane's
    // slot. Without a parent the pane was the root, so the bar becomes the root.
    auto* parent = dynamic_cast<CSeparateBar*>(pane->m_pParent);
    auto* split = new CSeparateBar(0.5, rc.left, rc.top, rc.right, rc.bottom, orientation, pane, fresh, parent, 0);
    if (parent) parent->ReplaceChild(pane, split);
    else m_layout.SetRoot(split);
    // The new pane follows the old one's visibility, so splitting a hidden pane does not bring a
    // window up.
    fresh->ShowWindow(pane->IsWindowVisible() ? SW_SHOW : SW_HIDE);
    return true;
}

// Puts an empty pane along one edge of the whole page: 0 is left, 1 bottom, 2 right, 3 top.
// firstShare belongs to the left or upper part, so for edges 1 and 2 it is the share the existing
// page keeps.
void CMainView::SplitPageAtEdge(int edge, double firstShare) {
    CRect rc;
    GetClientRect(&rc);
    rc.bottom -= m_nPanelHeight;
    rc.DeflateRect(3, 3);
    IBusinessWnd* fresh = NewEmptyPane(rc);
    if (!fresh) return;
    ITreeNode* old = GetRoot();
    // On an empty page the new pane becomes the root and firstShare goes unused.
    if (!old) {
        m_layout.SetRoot(fresh);
        LayoutPage();
        return;
    }
    const bool sideBySide = edge == 0 || edge == 2;
    const bool newFirst = edge == 0 || edge == 3;
    auto* split = new CSeparateBar(firstShare, rc.left, rc.top, rc.right, rc.bottom,
                                   sideBySide ? SPLIT_FIRST_LEFT : SPLIT_FIRST_TOP, newFirst ? fresh : old,
                                   newFirst ? old : fresh, nullptr, 0);
    m_layout.SetRoot(split);
    LayoutPage();
}

void CMainView::ClosePane(IBusinessWnd* pane) {
    if (!pane) return;
    m_layout.RemoveView(pane);
    // If the closed pane was the active one, another takes over. On a page that is now empty there
    // is none to activate, and the menu bar is then refreshed only if a pane of this view is
    // active.
    if (!GetActivePane() && GetRoot()) ActivateSomePane();
    if (GetActivePane()) RefreshMenuBar();
}

void CMainView::MaximisePane(IBusinessWnd* pane) {
    if (!pane) return;
    m_layout.MaximizeView(pane);
    if (GetActivePane()) RefreshMenuBar();
}

// Shows the whole tree and clears the maximised state before the layout, so that the layout deals
// with the full page again. A null pane is allowed: the page is restored and no button is touched.
void CMainView::RestorePane(IBusinessWnd* pane) {
    if (ITreeNode* root = GetRoot()) root->Show(SW_SHOW);
    m_layout.SetMaximised(nullptr);
    if (pane) {
        pane->SetMaximised(false);
        pane->UpdateMaxButton();
    }
    LayoutPage();
    if (GetActivePane()) RefreshMenuBar();
    if (m_hToolsView && CWnd::FromHandle(m_hToolsView)) ::PostMessage(m_hToolsView, WM_USER + 1001, 0, 1);
}

// Chart numbers run from 1 to 4. The wanted one is given if it is free, otherwise the lowest free
// one: with 1 and 3 in use, 4 gives 4 and 3 gives 2. The result is 0 when the four are taken.
int CMainView::FreeChartNumber(int wanted) {
    std::vector<IBusinessWnd*> charts;
    FindBusinessWnds(GetRoot(), BUSINESS_KLINE_VIEW, charts);
    const auto used = [&charts](int n) {
        return std::any_of(charts.begin(), charts.end(), [n](IBusinessWnd* c) {
            auto* k = dynamic_cast<CKLineView*>(c);
            return k && k->GetChartNumber() == n;
        });
    };
    if (wanted >= 1 && wanted <= 4 && !used(wanted)) return wanted;
    for (int n = 1; n <= 4; ++n)
        if (!used(n)) return n;
    return 0;
}

// Puts a pane of another kind in the place of this one and returns the pane now standing there, or
// null when nothing was replaced. It takes over record and frees it on each way out, so the caller
// must not use it afterwards.
IBusinessWnd* CMainView::ChangePaneKind(IBusinessWnd* pane, int kind, PaneRecord* record) {
    if (!pane || !pane->GetSafeHwnd() || !IsOnPage(pane)) {
        FreePaneRecord(record);
        return nullptr;
    }
    PaneRecord* current = pane->SavePaneRecord();
    // The pane already has the wanted kind: the record is loaded into it and the window stays.
    if (current && current->viewKind == kind) {
        if (record) pane->RestorePaneRecord(record);
        FreePaneRecord(record);
        FreePaneRecord(current);
        return pane;
    }
    if (kind != BUSINESS_QUOTE_BOARD && kind != BUSINESS_KLINE_VIEW) {
        FreePaneRecord(record);
        FreePaneRecord(current);
        return nullptr;
    }
    if (pane->GetViewKind() != BUSINESS_PLAIN && current) {
        // The older record of the kind being opened is dropped before the present state is added,
        // so switching back and forth doesn't pile up records. A board turned into a chart leaves
        // [board]; turned into a board again by command, it leaves [chart].
        auto& history = pane->m_viewHistory;
        for (auto it = history.begin(); it != history.end(); ++it) {
            if ((*it)->viewKind == kind) {
                FreePaneRecord(*it);
                history.erase(it);
                break;
            }
        }
        history.push_back(current);
        // The history owns the record now; clearing the pointer keeps the free below from touching
        // it.
        current = nullptr;
    }
    FreePaneRecord(current);
    // The replacement.
    if (!record) {
        record = NewPaneRecord<PaneRecord>();
        record->maximised = pane->m_bMaximised;
        record->linked = pane->m_bLinked;
    }
    IBusinessWnd* fresh = nullptr;
    if (kind == BUSINESS_QUOTE_BOARD) {
        fresh = NewBoardPane(pane->m_rect);
    } else {
        // A chart number of its own, so the choices made on it (Line For Trade, styles) are kept
        // and found again when it is opened again: a chart brought back takes the number it had.
        const bool chartRecord = record && record->viewKind == BUSINESS_KLINE_VIEW &&
                                 record->totalSize >= static_cast<int>(sizeof(KLinePaneRecord));
        // The number is read only from a record that is marked as a chart and is large enough to
        // hold the field. Otherwise 0 is asked for, which makes FreeChartNumber pick the lowest
        // free number.
        const int had = chartRecord ? static_cast<const KLinePaneRecord*>(record)->chartNumber : 0;
        fresh = m_layout.CreateKLineView(0, false, 0, FreeChartNumber(had));
        // A chart without a window counts as a failure, the same as no chart.
        if (fresh && !fresh->GetSafeHwnd()) {
            delete fresh;
            fresh = nullptr;
        }
    }
    if (!fresh) {
        FreePaneRecord(record);
        return nullptr;
    }
    fresh->m_viewHistory = std::move(pane->m_viewHistory);
    // The records must have one owner. Clearing the old list makes sure the retired pane holds
    // none of those that moved to the new one.
    pane->m_viewHistory.clear();
    fresh->m_rect = pane->m_rect;
    auto* parent = dynamic_cast<CSeparateBar*>(pane->m_pParent);
    fresh->m_pParent = parent;
    if (parent) parent->ReplaceChild(pane, fresh);
    else m_layout.SetRoot(fresh);
    // Both states are noted while the old pane is still at hand, then carried over to the new one
    // below.
    const bool wasMax = m_layout.GetMaximised() == pane;
    const bool wasActive = IBusinessWnd::GetActivePane() == pane;
    // The layout's board and primary pointers follow the new pane if its kind fits and become null
    // if not, so neither goes on pointing to the retired pane.
    if (m_layout.GetBoard() == pane) m_layout.SetBoard(kind == BUSINESS_QUOTE_BOARD ? fresh : nullptr);
    if (m_layout.GetPrimary() == pane) m_layout.SetPrimary(kind == BUSINESS_KLINE_VIEW ? fresh : nullptr);
    fresh->m_nFixedWidth = pane->m_nFixedWidth;
    fresh->m_bCollapsed = pane->m_bCollapsed;
    fresh->m_nSavedFixedWidth = pane->m_nSavedFixedWidth;
    // The old pane may be the one whose click asked for this: it goes once its handler returned.
    m_layout.Retire(pane);
    if (wasMax) {
        m_layout.SetMaximised(fresh);
        fresh->SetMaximised(true);
    }
    fresh->Layout();
    fresh->RestorePaneRecord(record);
    FreePaneRecord(record);
    if (wasMax) m_layout.MaximizeView(fresh);
    else LayoutPage();
    if (wasActive || wasMax) IBusinessWnd::Activate(fresh);
    fresh->SetFocus();
    return fresh;
}

// Reopens the last state in the pane's history. ChangePaneKind adds the present state in turn, so
// going back twice from a chart that had been a board leads to the board and then to the chart
// again.
void CMainView::PaneBack(IBusinessWnd* pane) {
    if (!pane) return;
    if (!pane->m_viewHistory.empty()) {
        PaneRecord* last = pane->m_viewHistory.back();
        pane->m_viewHistory.pop_back();
        // The record takes the pane's present maximised and linked state, so going back changes
        // the content and leaves a since maximised pane maximised.
        last->maximised = pane->m_bMaximised;
        last->linked = pane->m_bLinked;
        ChangePaneKind(pane, last->viewKind, last);
        return;
    }
    // Without a history a pane falls back to the quote board; a board without one stays as it is.
    if (pane->GetViewKind() != BUSINESS_QUOTE_BOARD) ChangePaneKind(pane, BUSINESS_QUOTE_BOARD, nullptr);
}

void CMainView::OnBusinessCmd(int code, IBusinessWnd* pane) {
    // A pane taken off the page waits hidden for its deletion: what it asked before is void.
    if (!pane || pane->GetParent() != this || !IsOnPage(pane)) return;
    switch (code) {
        case BWC_CLOSE:
            ClosePane(pane);
            break;
        case BWC_MAXIMISE:
            MaximisePane(pane);
            break;
        case BWC_RESTORE:
            RestorePane(pane);
            break;
        case BWC_SPLIT_H:
            SplitPane(pane, SPLIT_FIRST_TOP);
            LayoutPage();
            break;
        case BWC_SPLIT_V:
            // The old pane is the first child, so here it goes to the right and the new one opens
            // at its left. In the horizontal split above it stays on top.
            SplitPane(pane, SPLIT_FIRST_RIGHT);
            LayoutPage();
            break;
        case BWC_SHOW_BOARD:
            IBusinessWnd::Activate(pane);
            OnPageCommand(33229, 0);
            break;
        case BWC_SHOW_KLINE:
        case BWC_SHOW_INTRADAY:
        case BWC_SHOW_TICK: {
            // The chart type is the distance from BWC_SHOW_KLINE, so it depends on the order of
            // the three codes. BWC_SHOW_KLINE itself gives 0 and, for a board, command 50001.
            const int chartType = code - BWC_SHOW_KLINE;
            if (pane->GetViewKind() == BUSINESS_QUOTE_BOARD) {
                pane->SendMessage(WM_COMMAND, 50001 + static_cast<UINT>(chartType), 0);
            } else if (pane->GetViewKind() != BUSINESS_KLINE_VIEW) {
                // Other kinds become a chart of the dictionary's first product; a pane that is
                // already a chart ignores the request. ChangePaneKind frees the record.
                auto* record = NewPaneRecord<KLineProductRecord>();
                record->viewKind = BUSINESS_KLINE_VIEW;
                record->totalSize = static_cast<int>(sizeof(KLineProductRecord));
                InitKLinePaneRecord(record);
                record->chartType = chartType;
                record->codeId = CData::GetInstance()->GetDict().GetFirstQueryId();
                ChangePaneKind(pane, BUSINESS_KLINE_VIEW, record);
            }
            break;
        }
        case BWC_BACK:
            PaneBack(pane);
            break;
        case BWC_QUOTE_BOARD:
            if (IBusinessWnd* board = ChangePaneKind(pane, BUSINESS_QUOTE_BOARD, nullptr))
                board->PostMessage(WM_USER + 400, 0, 0);
            break;
        default:
            break;
    }
}

void CMainView::SetBottomPanelHeight(int height) {
    // The height is kept here for the page area and the drag strip, and in the layout as its
    // bottom margin. The two must agree, so the height should be changed through this method.
    m_nPanelHeight = std::max(0, height);
    m_layout.SetBottomMargin(m_nPanelHeight);
    LayoutPage();
}

void CMainView::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    LayoutPage();
}

void CMainView::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, FrameColour(2));
}

// ---- Dragging separators ----

CRect CMainView::BottomStrip() const {
    CRect rc;
    GetClientRect(&rc);
    // A strip 2 px high between the page and the bottom panel: a client height of 700 with a
    // 100-px panel gives 597 to 599.
    return CRect(rc.left + 3, rc.bottom - 3 - m_nPanelHeight, rc.right - 3, rc.bottom - 1 - m_nPanelHeight);
}

void CMainView::DrawDragLine() {
    CDC* dc = GetDC();
    if (!dc) return;
    CPen pen(PS_SOLID, 3, 0xFFFFFF);
    CPen* old = dc->SelectObject(&pen);
    // Drawing in XOR mode with white inverts the pixels, so a second draw at the same place
    // removes the line. Calls must come in pairs for one m_nDragPos: a move erases before changing
    // it, and EndDrag erases the last line.
    const int rop = dc->SetROP2(R2_XORPEN);
    if (m_bDragVertical) {
        dc->MoveTo(m_nDragPos, m_rcDrag.top);
        dc->LineTo(m_nDragPos, m_rcDrag.bottom);
    } else {
        dc->MoveTo(m_rcDrag.left, m_nDragPos);
        dc->LineTo(m_rcDrag.right, m_nDragPos);
    }
    dc->SetROP2(rop);
    dc->SelectObject(old);
    ReleaseDC(dc);
}

// Returns true when the message belongs to a drag and must go no further. Moving sets the hovered
// separator or strip, pressing starts a drag on it, and releasing hands over to EndDrag.
bool CMainView::OnDragMouse(MSG* pMsg) {
    const CPoint pt(GET_X_LPARAM(pMsg->lParam), GET_Y_LPARAM(pMsg->lParam));
    switch (pMsg->message) {
        case WM_MOUSEMOVE: {
            if (!m_bTracking) m_bTracking = TrackMouseLeave(m_hWnd);
            if (m_bDragging) {
                DrawDragLine();
                CRect rc;
                GetClientRect(&rc);
                // With the mouse captured the point can lie outside the view, even at negative
                // coordinates, so it is clamped. The inner max keeps the upper limit from falling
                // below 0 in a tiny window, which std::clamp does not allow.
                m_nDragPos = m_bDragVertical ? std::clamp<int>(pt.x, 0, std::max(0, rc.right - 2))
                                             : std::clamp<int>(pt.y, 0, std::max(0, rc.bottom - 2));
                DrawDragLine();
                return true;
            }
            m_pHoverBar = nullptr;
            m_bHoverStrip = false;
            // While a pane is maximised the separators are hidden behind it and can't be picked
            // up.
            if (!m_layout.GetMaximised() && GetRoot()) {
                ITreeNode* hit = GetRoot()->HitTest(pt.x, pt.y);
                if (hit && !hit->IsLeaf()) m_pHoverBar = static_cast<CSeparateBar*>(hit);
            }
            if (m_nPanelHeight > 0 && BottomStrip().PtInRect(pt)) m_bHoverStrip = true;
            if (m_pHoverBar) SetCursor(LoadCursor(nullptr, m_pHoverBar->IsSideBySide() ? IDC_SIZEWE : IDC_SIZENS));
            else if (m_bHoverStrip) SetCursor(LoadCursor(nullptr, IDC_SIZENS));
            return false;
        }
        case WM_LBUTTONDOWN: {
            if (!m_pHoverBar && !m_bHoverStrip) return false;
            m_bDragging = true;
            if (m_pHoverBar) {
                m_bDragVertical = m_pHoverBar->IsSideBySide();
                m_rcDrag = m_pHoverBar->m_rcSeparator;
                m_nDragPos = m_bDragVertical ? m_rcDrag.left : m_rcDrag.top;
            } else {
                m_bDragVertical = false;
                m_rcDrag = BottomStrip();
                m_nDragPos = m_rcDrag.top;
            }
            // Remembered so that EndDrag can tell a plain click on the strip from a drag.
            m_nDragStart = m_nDragPos;
            DrawDragLine();
            // Capture brings the moves and the button release here even when the pointer leaves
            // the view.
            SetCapture();
            return true;
        }
        case WM_LBUTTONUP:
            if (!m_bDragging) return false;
            EndDrag(pt);
            return true;
        case WM_MOUSELEAVE:
            // During a drag the hover state has to survive the pointer leaving, since EndDrag
            // reads from it what is being moved.
            if (!m_bDragging) {
                m_pHoverBar = nullptr;
                m_bHoverStrip = false;
                m_bTracking = false;
            }
            return false;
        default:
            return false;
    }
}

// The mouse point is ignored: the drop position is m_nDragPos, which the moves have already
// clamped. The line is erased before the layout changes what lies under it.
void CMainView::EndDrag(CPoint) {
    m_bDragging = false;
    DrawDragLine();
    ReleaseCapture();
    CSeparateBar* bar = m_pHoverBar;
    const int pos = m_nDragPos;
    if (bar) {
        const CRect r = bar->m_rect;
        if (bar->IsSideBySide()) {
            if (r.Width() > 50) {
                // The separator stays 20 px away from both ends. The check for more than 50 px
                // also keeps the lower limit below the upper one.
                const int p = std::clamp(pos, r.left + 20, r.right - 20);
                // The ratio is the first child's share, so it is measured from the side where that
                // child lies. In a bar from 0 to 1000 dropped at 300 it is 0.3 with the first
                // child left and 0.7 with it right.
                const double ratio = bar->GetOrientation() == SPLIT_FIRST_LEFT
                                         ? static_cast<double>(p - r.left) / r.Width()
                                         : static_cast<double>(r.right - p) / r.Width();
                bar->SetRatio(ratio, true);
                if (IBusinessWnd* board = m_layout.GetBoard(); board && !board->m_bCollapsed) {
                    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
                    // Read after SetRatio, so that the width reflects the drag. It is written to
                    // the settings only when it differs from the one last kept.
                    const int width = std::max(300, board->m_nFixedWidth);
                    if (width != habit->m_nLeftFrameWidth) {
                        habit->m_nLeftFrameWidth = width;
                        habit->WriteInt(u"MainGrid", u"LeftFrameWidth", width);
                    }
                }
            }
        } else if (r.Height() > 50) {
            const int p = std::clamp(pos, r.top + 20, r.bottom - 20);
            double ratio = bar->GetOrientation() == SPLIT_FIRST_BOTTOM ? static_cast<double>(r.bottom - p) / r.Height()
                                                                       : static_cast<double>(p - r.top) / r.Height();
            bar->SetRatio(std::max(0.01, ratio), false);
        }
        m_layout.RecalcLayout(bar);
    } else if (m_bHoverStrip && std::abs(pos - m_nDragStart) > 2) {
        CRect rc;
        GetClientRect(&rc);
        if (m_nPanelHeight > 0) {
            // The line stays at least 100 px below the top, and 13 px above the bottom where there
            // is room, which leaves a panel of 11 px or more. In a client height of 700, dropping
            // at 500 makes the panel 198 high.
            const int p = std::clamp(pos, 100, std::max(100, rc.bottom - 13));
            SetBottomPanelHeight(rc.bottom - p - 2);
        } else {
            CRect page = rc;
            page.DeflateRect(3, 3);
            const int p = std::clamp(pos, 50, std::max(50, page.bottom - 50));
            SplitPageAtEdge(1, page.Height() > 0 ? static_cast<double>(p - page.top) / page.Height() : 0.7);
        }
    }
    Invalidate(FALSE);
}

BOOL CMainView::PreTranslateMessage(MSG* pMsg) {
    // Only messages to the view's own window count, so the mouse over a pane is left to that pane.
    // A message used by the drag stops here and is not dispatched.
    if (pMsg->hwnd == m_hWnd && pMsg->message >= WM_MOUSEFIRST && pMsg->message <= WM_MOUSELAST && OnDragMouse(pMsg))
        return TRUE;
    // WM_MOUSELEAVE lies outside the WM_MOUSEFIRST to WM_MOUSELAST range and needs its own test.
    // Its result is ignored, so the message goes on as usual.
    if (pMsg->hwnd == m_hWnd && pMsg->message == WM_MOUSELEAVE) OnDragMouse(pMsg);
    return CWnd::PreTranslateMessage(pMsg);
}
