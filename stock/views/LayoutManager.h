// The tree surgery of the current page: K-line views are made and registered here, the one-, two-
// and four-chart layouts built, panes split, removed and maximised, the page laid out, a product
// handed to every K-line view, and trade-line changes fanned out to them.
//
// The manager owns neither the windows nor the tree (the tree owns its nodes, the main view owns
// the tree). Its registries only ever reach windows that still exist: every entry keeps the
// window handle it was registered with and is skipped once that handle is stale.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/Wnd.h"
#include "views/BusinessWnd.h"

#pragma pack(push, 1)
// The fixed part of a K-line view's pane record (124 bytes; its chart states follow in the full
// record). A record of this size hands a product to K-line views.
struct KLineProductRecord : PaneRecord {
    std::int32_t partSize = 124;
    std::int32_t codeId = 0;
    std::uint8_t marketKey[4] = {};
    std::int32_t chartType = -1;
    std::int32_t infoBar = -1;
    std::int32_t reserved44 = -1;
    std::int32_t listMode = -1;
    char16_t blockName[30] = {};
    // The chart number (1-4) the chart had when its page was saved; 0 in a record that names none.
    std::int32_t chartNumber = 0;
    std::int32_t strip = -1;
    std::int32_t title = -1;
};
#pragma pack(pop)
static_assert(sizeof(KLineProductRecord) == 124, "the K-line record's fixed part is 124 bytes");

// Fills the K-line part (offset 24 on) of a record for handing a product to views: size 124,
// no product, every keep-able field -1, empty block name. The 24-byte head is the caller's.
void InitKLinePaneRecord(KLineProductRecord* record);
// A record (NewPaneRecord; FreePaneRecord it) that hands the product to a K-line view, keeping the
// view's own maximised and linked states.
KLineProductRecord* NewKLineProductRecord(const IBusinessWnd& chart, std::int32_t codeId);

// Posted to the host when retired nodes wait for deletion; the host calls DeleteRetired.
constexpr UINT WM_LAYOUT_RETIRED = WM_USER + 203;

class CLayoutManager {
public:
    static constexpr int kFirstKey = 103;
    static constexpr UINT kKLineViewId = 100;
    // The host's timer that tries again while a retired pane's handler still runs (a modal loop).
    static constexpr UINT_PTR kRetireTimer = 0x5E71;

    CLayoutManager();
    ~CLayoutManager();
    CLayoutManager(const CLayoutManager&) = delete;
    CLayoutManager& operator=(const CLayoutManager&) = delete;

    // ---- Registries ----
    IBusinessWnd* AddKLineView(int key, IBusinessWnd* view);
    // Enters a view under its window handle (the views made with loading).
    void RegisterHwnd(IBusinessWnd* view);
    // The next registry key: 103 up to 0xFFFF, then 103 again.
    int TakeNextKey();
    int PeekNextKey() const { return m_nNextKey; }
    // Live views of the view registry / the HWND registry, in key / handle order.
    std::vector<IBusinessWnd*> RegisteredViews() const;
    std::vector<IBusinessWnd*> LinkedRegistryViews() const;
    bool IsInHwndRegistry(const IBusinessWnd* view) const;
    void ClearHwndRegistry() { m_hwndViews.clear(); }

    // ---- K-line views (their chart side lives in LayoutManagerKLine.cpp) ----
    IBusinessWnd* CreateKLineView(int chartType, bool load, int codeId, int chartIndex);
    void InitPrimaryView();
    // The product a K-line view shows (0 for none or another kind of window).
    int GetKLineProduct(IBusinessWnd* view) const;
    // Loads a product into a view: the steps shared by CreateKLineView and InitPrimaryView. A new
    // view takes chart chartIndex's kept linkage; a view read again (keepLinkage) keeps its own.
    void LoadKLineView(IBusinessWnd* view, int codeId, int chartType, int chartIndex, bool keepLinkage = false);
    // The weekly chart of the four-chart layout.
    void SetKLineWeekly(IBusinessWnd* view);
    void UpdateTradeLines(int codeId, int itemId, int kind, int change);
    void RefreshAllTradeLines();

    // ---- Layouts ----
    void RemoveAll();
    IBusinessWnd* KeepPrimaryOnly();
    void LayoutTwoCharts();
    void LayoutFourCharts();
    void SplitView(IBusinessWnd* existing, IBusinessWnd* newPane, int orientation, double ratio);
    void RemoveView(IBusinessWnd* pane);
    // Takes a node that is out of the tree (and its subtree) out of use: hidden, forgotten by the
    // registries and the active, maximised, board, tick and primary marks. It is deleted at once
    // unless one of its windows is inside a handler further up the stack (a pane whose own click
    // replaced or closed it): then it is deleted once that handler has returned.
    void Retire(ITreeNode* node);
    // Deletes the retired nodes no handler is running in (every one with force); true when none is left.
    bool DeleteRetired(bool force);
    bool HasRetired() const { return !m_retired.empty(); }
    void RecalcLayout(ITreeNode* node = nullptr);
    void MaximizeView(IBusinessWnd* pane);
    // 0 when no view takes it (the record stays with the caller); else 1, the record freed.
    int ApplyPaneRecordToAll(KLineProductRecord* record, IBusinessWnd* activePane);
    IBusinessWnd* FindFirstKLineView() const;

    // ---- State the main view sets and reads ----
    void SetHost(CWnd* host) { m_pHost = host; }
    CWnd* GetHost() const { return m_pHost; }
    ITreeNode* GetRoot() const { return m_pRoot; }
    void SetRoot(ITreeNode* root) { m_pRoot = root; }
    IBusinessWnd* GetMaximised() const;
    void SetMaximised(IBusinessWnd* pane) { m_pMaximised = pane; }
    IBusinessWnd* GetPrimary() const;
    void SetPrimary(IBusinessWnd* view);
    void SetBoard(IBusinessWnd* board) { m_pBoard = board; }
    IBusinessWnd* GetBoard() const { return m_pBoard; }
    void SetTickView(IBusinessWnd* tick) { m_pTick = tick; }
    IBusinessWnd* GetTickView() const { return m_pTick; }
    void SetBottomMargin(int margin) { m_nBottomMargin = margin; }
    int GetBottomMargin() const { return m_nBottomMargin; }
    // Called by the main view's own window when the maximised pane is cleared with a removal.
    void SetMaximisedClearedHook(std::function<void()> hook) { m_onMaximisedCleared = std::move(hook); }

private:
    struct Entry {
        IBusinessWnd* view = nullptr;
        HWND hwnd = nullptr;
    };
    static bool Alive(const Entry& e);
    int NextProduct() const;

    std::map<HWND, Entry> m_hwndViews;
    std::map<int, Entry> m_views;
    Entry m_primary;
    CWnd* m_pHost = nullptr;
    int m_nNextKey = kFirstKey;
    IBusinessWnd* m_pMaximised = nullptr;
    ITreeNode* m_pRoot = nullptr;
    IBusinessWnd* m_pBoard = nullptr;
    IBusinessWnd* m_pTick = nullptr;
    int m_nBottomMargin = 0;
    std::function<void()> m_onMaximisedCleared;
    std::vector<ITreeNode*> m_retired;
};
