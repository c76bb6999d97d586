// One product tile of the market depth board: name, current price and time of the last quote, the
// sell and buy prices as large figures on two trade areas, the day's low and high, the spread in
// points, and a lots box in the title bar. Pressing a trade area opens the order window or, in
// the one-click and double-click trade modes, sends a market order at once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "controls/TradeCombobox.h"
#include "controls/VirtualSkinButton.h"
#include "controls/VirtualWndBase.h"
#include "platform/CString.h"
#include "platform/Geometry.h"

struct QuoteRecord;

// The display values of one quote.
struct TileDisplayRecord {
    std::int32_t productId = 0;
    CString code;
    CString code2;
    CString name = u"---";
    std::uint64_t time = 0;
    double sell = 0, buy = 0, price = 0, high = 0, low = 0;
    double prevClose = 0;
    double spread = 0;
    std::int32_t tick = 0;  // byte 0 buy direction, byte 1 sell direction (signed)
    void Reset() { *this = TileDisplayRecord(); }
    // The previous record takes every value but the product id and the previous close.
    void CopyTo(TileDisplayRecord& prev) const;
};

// The tile's layout in tile coordinates.
struct TileRects {
    CRect title, info, pricePart, timePart, lotsLabel, lotsBox, sellArea, buyArea, sellPrice, buyPrice, sellLabel,
        buyLabel, bottom, low, high, spread;
    void Compute(int w, int h);
};

class CTradeCell : public CVirtualWndBase, public ITradeComboboxMessageHandler, public ISkinBtnEventHandler {
public:
    static constexpr int kWidth = 198;
    static constexpr int kHeight = 130;
    static constexpr UINT kQuoteMessage = 53024;
    static constexpr UINT kLotsId = 55667;
    enum Event { EVENT_BUY = 1, EVENT_SELL = 2 };

    // What a tile asks of the trade module (set by the program; unset entries do nothing).
    struct Hooks {
        std::function<void(std::int32_t productId, int direction)> openOrder;  // direction 0 buy, 1 sell
        std::function<bool(std::int32_t productId, int direction, int range, double lots)> addTrade;
    };
    static Hooks& GetHooks();

    CTradeCell();
    ~CTradeCell() override;

    void Create(CTradeVirtualWnd* host, int width, int height, CVirtualWndBase* parent) override;
    void OnSize(int width, int height) override;
    void Draw(CDC* dc) override;
    BOOL Activate() override;
    BOOL Deactivate() override;
    void OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnLButtonDblClk(int x, int y) override;
    void OnMouseMove(int x, int y) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    BOOL CanDragFrom(int x, int y) override;
    void OnTradeComboChanged(UINT id) override;
    void OnTradeComboKillFocus(UINT) override {}
    void OnSkinBtnClick(int id) override { OnButtonClick(id); }
    void OnSkinBtnDblClick(int id) override { OnButtonDblClick(id); }
    // The trade buttons' clicks (event EVENT_BUY or EVENT_SELL).
    void OnButtonClick(int event);
    void OnButtonDblClick(int event);
    // Each button gets the picture of its side's last tick; the tile is repainted.
    void RefreshButtonImages();
    // Every two seconds: the buttons whose tick changed since the last call get their picture.
    void OnPeriodicUpdate();
    void RecalcLayout();

    void UpdateQuote(const QuoteRecord& q);
    // Back to no product, unless the tile shows one.
    void Reset();
    void EnableButtons(bool on);
    void RefreshTradeFlag();
    bool ApplyTradeSettings();
    void FillLotList();
    void ShowLastLots();
    // A press of a trade area (x, y in tile coordinates): the order the trade mode asks for.
    void PlaceOrder(bool doubleClick, int event, int x, int y);

    // The big figures of a price: small prefix, large middle, small suffix, by the pip ratio.
    static void SplitPrice(const CString& text, int pipRatio, CString& prefix, CString& big, CString& suffix);
    // Rounded comparison at the digits: 1 above, -1 below, 0 equal.
    static int ComparePrices(double a, double b, int digits);
    CString FormatPrice(double v) const;

    const TileDisplayRecord& Current() const { return m_cur; }
    const TileRects& Rects() const { return m_rects; }
    int Digits() const { return m_nDigits; }
    int PipRatio() const { return m_nPipRatio; }
    int SellDirection() const { return m_nSellDir; }
    int BuyDirection() const { return m_nBuyDir; }
    int PriceDirection() const { return m_nPriceDir; }
    bool ButtonsOn() const { return m_bButtonsOn; }
    double Lots() const { return m_dLots; }
    int TradeMode() const { return m_nTradeMode; }
    void SetTradeMode(int mode) { m_nTradeMode = mode; }
    CTradeCombobox* LotsBox() const { return m_pLots; }
    CVirtualSkinButton* SellButton() const { return m_pSell; }
    CVirtualSkinButton* BuyButton() const { return m_pBuy; }

private:
    void DrawBigPrice(CDC* dc, double value, const CRect& r, COLORREF colour);
    std::string TradeCode() const;
    bool CanOpen() const;
    void Repaint(const CRect& r);
    void SetButtonImage(CVirtualSkinButton* button, bool sell, int direction);

    int m_nPriceDir = 0;
    double m_dRefPrice = 0;
    TileDisplayRecord m_prev;
    TileDisplayRecord m_cur;
    TileRects m_rects;
    CTradeCombobox* m_pLots = nullptr;  // owned by the base as a real child control
    CVirtualSkinButton* m_pSell = nullptr;  // owned by the base as children
    CVirtualSkinButton* m_pBuy = nullptr;
    int m_bSellImageChanged = 0;
    int m_bBuyImageChanged = 0;
    CPoint m_lastPress;  // where the last press or release was, in tile coordinates
    int m_bFirst = 1;
    int m_nBuyDir = 0;
    int m_nSellDir = 0;
    int m_nDigits = 3;
    int m_nPipRatio = 10;
    double m_dLots = 0;
    int m_nTradeMode = 0;
    int m_bHighlight = 0;
    int m_bOneClick = 0;
    bool m_bButtonsOn = false;
};
