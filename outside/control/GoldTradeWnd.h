// The control library's trade window: small trade windows in rows, one per traded product, each
// with the product's name and its sell and buy prices. A click on one asks the owner for an order
// window of that product: the notify message goes to the parent with the product's trade code as
// narrow text in lParam (valid while the message is handled).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Font.h"
#include "platform/Wnd.h"

class CGoldTradeWnd : public CWnd {
public:
    static constexpr int kTileWidth = 120;
    static constexpr int kTileHeight = 60;
    static constexpr int kGap = 4;

    using CWnd::Create;
    // A hidden child window; the owner moves it into place.
    BOOL Create(const CString& title, CWnd* parent, UINT id, UINT notifyMessage);

    // One trade window per product (a second add of the same product renames it).
    void AddTradeWnd(std::int32_t productId, const std::string& tradeCode, const CString& name, int digits);
    void RemoveAllTradeWnd();
    // By name, as the user reads them.
    void SortAllTradeWnd();
    // The product's prices; only its own window is repainted, and only when a price changed.
    void UpdatePrice(std::int32_t productId, double sell, double buy);
    int GetTradeWndCount() const { return static_cast<int>(m_tiles.size()); }
    // The trade code of the window at a place in the shown order ("" past the end).
    std::string GetTradeCodeAt(int index) const;
    // Where the window at a place in the shown order is drawn (empty when scrolled out of view).
    CRect GetTradeWndRect(int index) const;
    // The text the window at a place shows: name, sell price, buy price.
    std::vector<CString> GetTradeWndTexts(int index) const;

    void SetSvrTime(std::uint64_t ms) { m_serverMs = ms; }
    std::uint64_t GetSvrTime() const { return m_serverMs; }
    // 1: the compact session window (one row), 0: the full one.
    void SetWndMode(int mode);
    int GetWndMode() const { return m_mode; }
    void ChangeLange(const CString& title);
    // The first row shown (the mouse wheel moves it).
    int GetFirstRow() const { return m_firstRow; }
    void ScrollRows(int rows);

    // A price with the product's digits ("---" without one).
    static CString FormatPrice(double price, int digits);

    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnLButtonUp(UINT flags, CPoint point) override;
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;
    void OnSize(UINT type, int cx, int cy) override;

private:
    struct Tile {
        std::int32_t productId = 0;
        std::string code;
        CString name;
        int digits = 2;
        double sell = 0, buy = 0;
    };
    int Columns() const;
    int VisibleRows() const;
    int IndexAt(CPoint point) const;
    void Reindex();

    std::vector<Tile> m_tiles;
    std::unordered_map<std::int32_t, std::size_t> m_byProduct;
    UINT m_notify = 0;
    int m_mode = 0;
    int m_firstRow = 0;
    std::uint64_t m_serverMs = 0;
    CFont m_nameFont, m_priceFont;
};
