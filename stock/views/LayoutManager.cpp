/*
 * Keeps a page's chart panes as a binary tree: leaves are business windows and inner nodes are
 * CSeparateBar splits. SplitView grows the tree, RemoveView folds a split away, and RecalcLayout
 * gives the root or the maximised pane its rectangle. Beside the tree, two registries and the
 * primary entry pair a view with its window handle, and Alive filters out pairs that no longer
 * match. A removed pane goes through Retire, which drops the manager's references and then deletes
 * it, or parks it for DeleteRetired while one of its windows is still inside a message handler.
 */
#include "views/LayoutManager.h"

#include <algorithm>
#include <cstring>

#include "data/Data.h"
#include "platform/WndBusy.h"
#include "views/SeparateBar.h"

// Leaves viewKind and totalSize alone; the caller sets those. The -1 in chartType equals CT_NONE,
// and 124 is the size of the fixed part.
void InitKLinePaneRecord(KLineProductRecord* record) {
    if (!record) return;
    record->partSize = 124;
    record->codeId = 0;
    std::memset(record->marketKey, 0, sizeof record->marketKey);
    record->chartType = -1;
    record->infoBar = -1;
    record->reserved44 = -1;
    record->listMode = -1;
    std::memset(record->blockName, 0, sizeof record->blockName);
    record->chartNumber = 0;
    record->strip = -1;
    record->title = -1;
}

KLineProductRecord* NewKLineProductRecord(const IBusinessWnd& chart, std::int32_t codeId) {
    auto* record = NewPaneRecord<KLineProductRecord>();
    record->viewKind = BUSINESS_KLINE_VIEW;
    record->totalSize = static_cast<int>(sizeof(KLineProductRecord));
    record->maximised = chart.m_bMaximised;
    record->linked = chart.m_bLinked;
    InitKLinePaneRecord(record);
    // Must follow InitKLinePaneRecord, which zeroes codeId.
    record->codeId = codeId;
    return record;
}

CLayoutManager::CLayoutManager() = default;

CLayoutManager::~CLayoutManager() {
    RemoveAll();
    // Forced, because no later timer pass of this manager can come for nodes parked by RemoveAll.
    DeleteRetired(true);
    m_hwndViews.clear();
    m_views.clear();
}

namespace {

// Walks depth first, first child before second. Null children are accepted, since RemoveView can
// leave an empty slot, and a leaf that is not a business window is skipped. The cast relies on
// every non-leaf node being a CSeparateBar.
void CollectPanes(ITreeNode* node, std::vector<IBusinessWnd*>& out) {
    if (!node) return;
    if (node->IsLeaf()) {
        if (auto* pane = dynamic_cast<IBusinessWnd*>(node)) out.push_back(pane);
        return;
    }
    auto* split = static_cast<CSeparateBar*>(node);
    CollectPanes(split->m_pFirst, out);
    CollectPanes(split->m_pSecond, out);
}

// One busy pane makes the whole subtree busy, because deleting the node would destroy that pane in
// the middle of its own handler.
bool NodeInHandler(ITreeNode* node) {
    std::vector<IBusinessWnd*> panes;
    CollectPanes(node, panes);
    for (IBusinessWnd* pane : panes)
        if (IsWindowInHandler(pane->GetSafeHwnd())) return true;
    return false;
}

}  // namespace

void CLayoutManager::Retire(ITreeNode* node) {
    if (!node) return;
    std::vector<IBusinessWnd*> panes;
    CollectPanes(node, panes);
    // Compares addresses without dereferencing the stored pointer, so a stale registry entry can
    // be tested too.
    auto inside = [&panes](const IBusinessWnd* view) {
        return view && std::find(panes.begin(), panes.end(), view) != panes.end();
    };
    // References are cleared before the delete below, so nothing called during destruction can
    // find these panes through the manager.
    if (inside(IBusinessWnd::GetActivePane())) IBusinessWnd::Activate(nullptr);
    if (inside(m_pMaximised)) m_pMaximised = nullptr;
    if (inside(m_pBoard)) m_pBoard = nullptr;
    if (inside(m_pTick)) m_pTick = nullptr;
    if (inside(m_primary.view)) m_primary = Entry{};
    std::erase_if(m_views, [&](const auto& kv) { return inside(kv.second.view); });
    std::erase_if(m_hwndViews, [&](const auto& kv) { return inside(kv.second.view); });
    if (m_pRoot == node) m_pRoot = nullptr;
    node->m_pParent = nullptr;
    if (!NodeInHandler(node)) {
        delete node;
        return;
    }
    node->Show(SW_HIDE);
    m_retired.push_back(node);
    // Posted just for the first parked node; nodes added later wait in the same list for the same
    // pass.
    if (m_retired.size() == 1 && m_pHost && m_pHost->GetSafeHwnd()) m_pHost->PostMessage(WM_LAYOUT_RETIRED, 0, 0);
}

bool CLayoutManager::DeleteRetired(bool force) {
    std::vector<ITreeNode*> keep;
    std::vector<ITreeNode*> retired;
    // The list is swapped out first because a delete can call Retire, which would push into the
    // vector being looped over.
    retired.swap(m_retired);
    for (ITreeNode* node : retired) {
        if (!force && NodeInHandler(node)) keep.push_back(node);
        else delete node;
    }
    // A deletion may have retired more.
    keep.insert(keep.end(), m_retired.begin(), m_retired.end());
    m_retired = std::move(keep);
    const bool host = m_pHost && m_pHost->GetSafeHwnd();
    if (host) {
        if (m_retired.empty()) m_pHost->KillTimer(kRetireTimer);
        else m_pHost->SetTimer(kRetireTimer, 20, nullptr);
    }
    return m_retired.empty();
}

// For a destroyed or reused handle, FromHandle yields some other object, so the comparison fails
// without touching the old view. An entry stored without a handle is not alive either.
bool CLayoutManager::Alive(const Entry& e) {
    return e.view && e.hwnd && CWnd::FromHandle(e.hwnd) == static_cast<CWnd*>(e.view);
}

// A window already registered keeps its old key, and the key passed in goes unused; just the view
// pointer is refreshed.
IBusinessWnd* CLayoutManager::AddKLineView(int key, IBusinessWnd* view) {
    const HWND hwnd = view ? view->GetSafeHwnd() : nullptr;
    if (hwnd) {
        for (auto& [k, e] : m_views) {
            if (e.hwnd == hwnd) {
                e.view = view;
                return view;
            }
        }
    }
    m_views[key] = Entry{view, hwnd};
    return view;
}

void CLayoutManager::RegisterHwnd(IBusinessWnd* view) {
    if (view && view->GetSafeHwnd()) m_hwndViews[view->GetSafeHwnd()] = Entry{view, view->GetSafeHwnd()};
}

int CLayoutManager::TakeNextKey() {
    // After 65535 is handed out the counter stands at 65536, so the next call starts again at
    // kFirstKey.
    if (m_nNextKey > 0xFFFF) m_nNextKey = kFirstKey;
    return m_nNextKey++;
}

// Returns a copy, so callers can remove views, which erases entries from m_views, while looping
// over the result.
std::vector<IBusinessWnd*> CLayoutManager::RegisteredViews() const {
    std::vector<IBusinessWnd*> out;
    for (const auto& [k, e] : m_views)
        if (Alive(e)) out.push_back(e.view);
    return out;
}

std::vector<IBusinessWnd*> CLayoutManager::LinkedRegistryViews() const {
    std::vector<IBusinessWnd*> out;
    for (const auto& [h, e] : m_hwndViews)
        if (Alive(e)) out.push_back(e.view);
    return out;
}

bool CLayoutManager::IsInHwndRegistry(const IBusinessWnd* view) const {
    if (!view || !view->GetSafeHwnd()) return false;
    auto it = m_hwndViews.find(view->GetSafeHwnd());
    return it != m_hwndViews.end() && Alive(it->second) && it->second.view == view;
}

IBusinessWnd* CLayoutManager::GetMaximised() const { return m_pMaximised; }

IBusinessWnd* CLayoutManager::GetPrimary() const { return Alive(m_primary) ? m_primary.view : nullptr; }

// The handle is taken now, so a view set before its window exists is not returned by GetPrimary
// until it is set again.
void CLayoutManager::SetPrimary(IBusinessWnd* view) { m_primary = Entry{view, view ? view->GetSafeHwnd() : nullptr}; }

void CLayoutManager::InitPrimaryView() {
    IBusinessWnd* primary = GetPrimary();
    if (!primary || primary->GetViewKind() != BUSINESS_KLINE_VIEW) return;
    LoadKLineView(primary, CData::GetInstance()->GetDict().GetFirstQueryId(), 0, 1);
}

void CLayoutManager::RemoveAll() {
    m_nNextKey = kFirstKey;
    for (IBusinessWnd* view : RegisteredViews()) {
        // A view removed with an earlier one (its split deleted) is no longer alive: re-check.
        if (CWnd::FromHandle(view->GetSafeHwnd()) == view) RemoveView(view);
    }
    m_views.clear();
    m_primary = Entry{};
}

IBusinessWnd* CLayoutManager::KeepPrimaryOnly() {
    IBusinessWnd* primary = GetPrimary();
    for (IBusinessWnd* view : RegisteredViews()) {
        if (view == primary) continue;
        if (CWnd::FromHandle(view->GetSafeHwnd()) == view) RemoveView(view);
    }
    m_views.clear();
    // The registry was just emptied, so the surviving primary is entered again under a fresh key.
    if (primary) AddKLineView(TakeNextKey(), primary);
    return primary;
}

int CLayoutManager::NextProduct() const {
    if (IBusinessWnd* primary = GetPrimary())
        if (const int product = GetKLineProduct(primary)) return product;
    // A default page lays its charts out before its first chart is loaded (a new account's first
    // page): the others open on the product that one is given, so no pane stays empty.
    const CDict& dict = CData::GetInstance()->GetDict();
    if (GetPrimary())
        if (const int first = dict.GetFirstQueryId()) return first;
    int index = 0;
    return dict.GetNextTradableId(index, dict.GetFirstQueryId());
}

void CLayoutManager::LayoutTwoCharts() {
    KeepPrimaryOnly();
    const int product = NextProduct();
    IBusinessWnd* view = CreateKLineView(0, true, product, 2);
    if (IBusinessWnd* primary = GetPrimary()) SplitView(primary, view, SPLIT_FIRST_LEFT, 0.5);
}

// Builds a two by two grid. The first split puts the primary above the tick chart; the next two
// halve each row, giving primary and weekly on top, tick and intraday below. Splitting left and
// right first would make columns instead.
void CLayoutManager::LayoutFourCharts() {
    IBusinessWnd* primary = KeepPrimaryOnly();
    if (!primary) return;
    const int product = NextProduct();
    IBusinessWnd* tick = CreateKLineView(2, true, product, 2);
    SplitView(primary, tick, SPLIT_FIRST_TOP, 0.5);
    IBusinessWnd* weekly = CreateKLineView(0, true, product, 3);
    SetKLineWeekly(weekly);
    SplitView(primary, weekly, SPLIT_FIRST_LEFT, 0.5);
    IBusinessWnd* intraday = CreateKLineView(1, true, product, 4);
    SplitView(tick, intraday, SPLIT_FIRST_LEFT, 0.5);
}

void CLayoutManager::SplitView(IBusinessWnd* existing, IBusinessWnd* newPane, int orientation, double ratio) {
    if (!existing || !newPane) return;
    // The old parent is read before the new split takes the pane as its child. The split then
    // fills the place the pane had, either the parent's slot or the root.
    auto* parent = dynamic_cast<CSeparateBar*>(existing->m_pParent);
    const CRect rc = existing->m_rect;
    auto* split = new CSeparateBar(ratio, rc.left, rc.top, rc.right, rc.bottom, orientation, existing, newPane, parent, 0);
    if (parent) parent->ReplaceChild(existing, split);
    else m_pRoot = split;
}

// Replaces the pane's split by the pane's sibling. With A beside a split of B and C, removing B
// moves C into the outer split, leaving A beside C. A pane with no split above it is left
// untouched.
void CLayoutManager::RemoveView(IBusinessWnd* pane) {
    if (!pane || !pane->m_pParent) return;
    auto* parent = dynamic_cast<CSeparateBar*>(pane->m_pParent);
    if (!parent) return;
    FreeViewHistory(pane);
    ITreeNode* sibling = parent->Other(pane);
    // The sibling is unhooked first, so deleting the split cannot take it along.
    parent->ReplaceChild(sibling, nullptr);
    auto* grand = dynamic_cast<CSeparateBar*>(parent->m_pParent);
    if (sibling) {
        if (grand) {
            grand->ReplaceChild(parent, sibling);
            sibling->m_pParent = grand;
        } else {
            if (m_pRoot == parent) m_pRoot = sibling;
            sibling->m_pParent = nullptr;
        }
    } else if (grand) {
        grand->ReplaceChild(parent, nullptr);
    } else if (m_pRoot == parent) {
        m_pRoot = nullptr;
    }
    const bool wasMaximised = pane == m_pMaximised;
    if (wasMaximised) {
        m_pMaximised = nullptr;
        if (m_onMaximisedCleared) m_onMaximisedCleared();
        // MaximizeView hid the tree. The pane's split is already out of it, so this shows just the
        // panes that remain.
        if (m_pRoot) m_pRoot->Show(SW_SHOW);
    }
    // The pane is unhooked as well: Retire, not the split's destructor, decides when it can be
    // deleted.
    parent->ReplaceChild(pane, nullptr);
    parent->m_pParent = nullptr;
    delete parent;
    Retire(pane);
    // Normally the grandparent's area is enough, but after a maximised pane goes, the whole tree
    // needs its rectangle again.
    RecalcLayout(grand && !wasMaximised ? grand : nullptr);
}

void CLayoutManager::RecalcLayout(ITreeNode* node) {
    if (node) {
        node->Layout();
        return;
    }
    CRect rc;
    if (m_pHost && m_pHost->GetSafeHwnd()) m_pHost->GetClientRect(&rc);
    rc.bottom -= m_nBottomMargin;
    if (m_pMaximised && m_pMaximised->GetSafeHwnd()) {
        m_pMaximised->MoveWindow(&rc, TRUE);
        return;
    }
    if (!m_pRoot) return;
    // With a 1000 by 600 client area and a bottom margin of 20, the root gets (3, 3) to (997,
    // 577).
    rc.DeflateRect(3, 3);
    m_pRoot->m_rect = rc;
    m_pRoot->Layout();
}

void CLayoutManager::MaximizeView(IBusinessWnd* pane) {
    if (m_pMaximised && m_pMaximised != pane && m_pMaximised->GetSafeHwnd()) {
        m_pMaximised->SetMaximised(false);
        m_pMaximised->UpdateMaxButton();
    }
    m_pMaximised = pane;
    // A null pane just clears the maximised state; the tree is not shown again here.
    if (!pane) return;
    pane->SetMaximised(true);
    pane->UpdateMaxButton();
    if (!pane->GetSafeHwnd()) return;
    CRect rc;
    if (m_pHost && m_pHost->GetSafeHwnd()) m_pHost->GetClientRect(&rc);
    // Hidden before the pane is shown, because the pane is itself a leaf of this tree.
    if (m_pRoot) m_pRoot->Show(SW_HIDE);
    pane->MoveWindow(&rc, TRUE);
    pane->ShowWindow(SW_SHOW);
    pane->SetFocus();
    IBusinessWnd::Activate(pane);
}

// Each pane's own record is saved, given the new product, list mode and block, and restored, so
// its other fields stay its own. A return of 1 means the record was freed here and must not be
// used again; on 0 it still belongs to the caller.
int CLayoutManager::ApplyPaneRecordToAll(KLineProductRecord* record, IBusinessWnd* activePane) {
    const std::vector<IBusinessWnd*> views = LinkedRegistryViews();
    if (views.empty() || !record) return 0;
    for (IBusinessWnd* w : views) {
        PaneRecord* r = w->SavePaneRecord();
        // Only a K-line record has the fields to take the product.
        if (r && r->totalSize >= static_cast<int>(sizeof(KLineProductRecord))) {
            auto* k = static_cast<KLineProductRecord*>(r);
            // Cuts the size to the fixed part, so chart state stored after it is not counted as
            // part of the record.
            k->totalSize = static_cast<int>(sizeof(KLineProductRecord));
            k->codeId = record->codeId;
            std::memcpy(k->marketKey, record->marketKey, 3);
            k->marketKey[3] = 0;
            k->listMode = record->listMode;
            std::memcpy(k->blockName, record->blockName, sizeof k->blockName);
            k->blockName[29] = 0;
            w->RestorePaneRecord(k);
        }
        FreePaneRecord(r);
    }
    if (activePane && activePane == m_pMaximised) MaximizeView(activePane);
    FreePaneRecord(record);
    return 1;
}

// First means first in the handle registry, not the pane's position on the page.
IBusinessWnd* CLayoutManager::FindFirstKLineView() const {
    for (IBusinessWnd* w : LinkedRegistryViews())
        if (w->GetViewKind() == BUSINESS_KLINE_VIEW) return w;
    return nullptr;
}
