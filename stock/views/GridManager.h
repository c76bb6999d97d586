// The quote board's list engine: owns the board's grid, builds its columns from a column list,
// fetches the current block's quotes from the quote store and turns each quote into a row (texts,
// decimals, rise/fall colours, price-move marks). The board decides what is shown; the manager
// decides how a quote looks.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/StockPublic.h"
#include "data/MarketData.h"
#include "Gold/GoldTrader/TradeProduct.h"
#include "grid/GridCtrl.h"
#include "platform/CString.h"

class CReportView;

using QuotePage = QuoteRecordPage;

// One block of products shown on the board: a market group (its 3-byte key) or a watch-list
// block (key 255, by name).
struct BoardBlock {
    CString name;
    std::int32_t key = -1;
};

class CGridManager {
public:
    static constexpr UINT kGridId = 12348;
    static constexpr int kRowHeight = 30;
    static constexpr int kMaxRows = 1000;
    static constexpr int kDirectionSlots = 100;

    CGridManager();
    virtual ~CGridManager();
    CGridManager(const CGridManager&) = delete;
    CGridManager& operator=(const CGridManager&) = delete;

    bool CreateGrid(CWnd* parent);
    CGridCtrl* GetGrid() const { return m_pGrid.get(); }
    bool HasGrid() const { return m_pGrid && m_pGrid->GetSafeHwnd(); }

    // ---- Columns ----
    bool InitGridList(const ColumnList& list);
    void ResetGridTitle(const ColumnList& list);
    void RetitleColumns();
    void ApplyColumnWidths(const ColumnList& list);
    // The column id carried by a header cell; -1 for none.
    int ColumnId(int col) const;
    int FindColumn(int id) const;

    // ---- Rows ----
    void PrepareRows(int count);
    void SyncRowCount();
    // The background of the selected row in the current skin.
    static COLORREF SelectedRowColour();
    void InitRowStyle(int row);

    // Refetches the block's quotes and rewrites every row; true when some record was not valid yet.
    bool UpdateMarketDataEx(const BoardBlock& block, const GridRowRequest* range, bool active);
    // One product's pushed quote: only its row is refetched and rewritten (nothing when not shown).
    bool UpdateProduct(std::int32_t productId);
    // Writes page record j into grid row r by its product class; true when the row's look changed.
    bool FormatRow(int row, int j, int productClass);

    // ---- Sorting and selection ----
    void SetSortColumn(int columnId, int direction);
    const QuoteRecord* FindSelectedQuote() const;
    int FindProductRow(std::int32_t productId, bool select);
    // Remembers the picked product before the rows are sorted or made anew: the next refresh of
    // the same block picks it again wherever its row is.
    void KeepPickedProduct();
    // Picks the product's row again without telling anyone (it was picked already); when no row
    // shows it yet, the next refresh of the block picks it.
    void RepickProduct(std::int32_t productId);
    // The product of the selected row (any row, shown or scrolled away), 0 when none.
    std::int32_t SelectedProduct() const;
    int GetTradableIds(std::vector<std::int32_t>& ids) const;

    // ---- Requests and drawing ----
    void CancelRequest();
    void RefreshGrid();
    void Redraw();
    void ApplySkin();

    void RememberDirection(std::int32_t productId, int direction);
    int GetDirection(std::int32_t productId) const;

    const QuotePage& CurrentPage() const { return *m_pCurrent; }
    const QuotePage& PreviousPage() const { return *m_pPrevious; }
    std::int32_t PendingRequestId() const { return m_pendingId; }
    std::int32_t PendingRequestKey() const { return m_pendingKey; }
    // Rows whose look changed in the last refresh or product update (grid rows, ascending).
    const std::vector<int>& LastChangedRows() const { return m_changedRows; }

private:
    struct CellLook {
        CString text;
        COLORREF fg = CLR_DEFAULT;
        COLORREF bk = CLR_DEFAULT;
        COLORREF sel = CLR_DEFAULT;  // the ground when the row is picked (default: unchanged)
        bool mark = false;
    };
    bool WriteCell(int row, int col, const CellLook& look);
    std::vector<CellLook> m_looks;  // the row being formatted
    void FormatStockRow(std::vector<CellLook>& looks, int row, const QuoteRecord& rec, int productClass);
    void FormatTradeRow(std::vector<CellLook>& looks, int row, int j, const QuoteRecord& rec);
    COLORREF VolumeColour(int formatter, int columnId, float value);
    // The name cell of a trading row: the display-mode name, empty without a trade code.
    static CString TradeRowName(const QuoteRecord& rec, const ProductTradeInfo& info);
    void LoadPalette();

    std::unique_ptr<QuotePage> m_pCurrent;
    std::unique_ptr<QuotePage> m_pPrevious;
    std::array<std::pair<std::int32_t, int>, kDirectionSlots> m_directions{};
    int m_nDirections = 0;
    LOGFONTW m_fontData{}, m_fontCode{}, m_fontBidAsk{}, m_fontHeader{};
    COLORREF m_crCode = 0, m_crTime = 0, m_crVolume = 0, m_crVolumeChanged = 0, m_crText = 0, m_crBuySell = 0;
    std::unique_ptr<CGridCtrl> m_pGrid;
    std::int32_t m_pendingId = 0, m_pendingKey = 0;
    CReportView* m_pNotify = nullptr;
    // Last value each formatter wrote per volume column.
    std::map<std::pair<int, int>, float> m_lastVolumes;
    // Product id -> page index of the current page.
    std::map<std::int32_t, int> m_pageIndex;
    // Grid row of each page index (-1 when the record takes no row).
    std::vector<int> m_rowOfIndex;
    std::vector<int> m_changedRows;
    // The products in the order of the last request of the block, kept while quotes move: a
    // passive refresh of a watch-list lays the rows out in it instead of the store's new sort.
    std::vector<std::int32_t> m_sortedOrder;
    std::int32_t m_sortedKey = -1;
    CString m_sortedName;
    int m_sortedColumn = -1, m_sortedDirection = 0;
    // The product selected before the rows were rebuilt, selected again once they show it.
    std::int32_t m_keepProduct = 0, m_keepKey = -1;
    void KeepSortedOrder(const BoardBlock& block, int columnId, int direction, bool resort);
    // Selects exactly the product's row (no notice); false when no row shows it.
    bool SelectProductRow(std::int32_t productId);
};

// The board's own request counter (post-increment).
std::int32_t NextBoardRequestId();
