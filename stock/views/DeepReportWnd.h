// The market depth board: the products of the quote board's current block as a board of trade
// tiles (one per product) in a scrolling tile host, fed with the block's quotes on each refresh.
// Surplus tiles wait hidden for reuse; the window owns every tile it ever made.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "data/MarketData.h"
#include "platform/CString.h"
#include "platform/Wnd.h"

class CDlgTips;
class CTradeCell;
class CTradeVirtualWnd;

// The block a depth board shows: a market (its 3-byte key) or a watch-list block (key 255).
struct DepthBlock {
    CString name;
    std::int32_t key = -1;
};

class CDeepReportWnd : public CWnd {
public:
    static constexpr UINT kId = 50005;
    static constexpr int kTileWidth = 198;
    static constexpr int kTileHeight = 130;
    static constexpr UINT kLotsMessage = WM_USER + 101;
    static constexpr UINT_PTR kTileTimer = 2;

    CDeepReportWnd();
    ~CDeepReportWnd() override;

    using CWnd::Create;
    BOOL Create(const RECT& rect, CWnd* parent, CWnd* owner);
    void SetBlock(int tiles, const DepthBlock* block);
    void SetTileCount(int n);
    // Asks the market data of the block for its quotes and hands them to the tiles in order.
    bool UpdateRptMarketData(const DepthBlock& block, bool active);
    void CancelPendingRequest();
    // The tradable product ids of the page; true when their number differs from the tiles'.
    bool CollectTradableIds(std::vector<std::int32_t>& ids) const;

    const std::vector<CTradeCell*>& ActiveTiles() const { return m_active; }
    std::size_t SpareTileCount() const { return m_spare.size(); }
    std::size_t MadeTileCount() const { return m_owned.size(); }
    CTradeVirtualWnd& Host() { return *m_host; }
    CDlgTips* Tips() const { return m_tips.get(); }
    // The tile host as a window, its current tile, and its tip (rectangle in its client area).
    CWnd* TileHostWnd() const;
    void SelectTile(int index);
    BOOL ShowTileTip(BOOL show, const CString& text, const RECT& rect);
    // The product of the host's current tile; 0 without one.
    std::int32_t SelectedProduct() const;
    bool m_bAllTiles = true;
    int m_nSortColumn = 0;
    bool m_bAscending = true;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnSize(UINT type, int cx, int cy) override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;

private:
    void PrepareTile(CTradeCell* tile);
    static bool IsTradable(std::int32_t productId);
    // A watch-list's page in the order of its last request: the store sorts a watch-list afresh at
    // every read, and a refresh as the quotes move keeps each tile on its product.
    void KeepWatchListOrder(const DepthBlock& block, int column, int order, bool active);

    CWnd* m_pOwner = nullptr;
    CString m_blockName;
    std::int32_t m_blockKey = -1;
    std::vector<CTradeCell*> m_active;
    std::vector<CTradeCell*> m_spare;
    std::vector<std::unique_ptr<CTradeCell>> m_owned;
    std::unique_ptr<CTradeVirtualWnd> m_host;
    std::unique_ptr<CDlgTips> m_tips;
    std::unique_ptr<QuoteRecordPage> m_page;
    std::int32_t m_pendingId = 0;
    std::int32_t m_pendingKey = 0;
    std::vector<std::int32_t> m_keptOrder;
    CString m_keptName;
    int m_keptColumn = -1, m_keptDirection = 0;
};
