// The price ladder of a K-line view's quote column: the product's trading code over its sell
// levels and buy levels (five a side, one for FX and metals), each with a side label, a price
// button that opens the order window for that side, and a volume column.
#pragma once

#include <array>
#include <functional>

#include "chart/PriceButton.h"
#include "data/MarketData.h"

// The ladder's level record, laid out as the data layer's five-level depth record.
struct PriceLevels {
    struct Level {
        float price = 0, volume = 0;
    };
    Level buy[5];
    Level sell[5];
    int flags = 0;
};

namespace sidepanel {
// The product's market kind (third key byte), 0 when the dictionary does not know it.
int MarketKind(int productId);
// A value "has a value" unless it is the no-value pattern; it is non-zero when, rounded to four
// decimals, it is further than 1e-5 from zero.
bool HasValue(float v);
bool NonZero(float v);
// Chart colour entry of a value against its reference at the product's trade decimals: 35 above,
// 37 below, 36 level.
int CompareEntry(int productId, float value, float reference);
}  // namespace sidepanel

// Where the ladder sends a click: the order window for a product and side (0 buy, 1 sell).
struct PriceLadderActions {
    std::function<void(int product, int side)> openOrder;
};

class CPriceWnd : public CVirtualWnd, public CPriceButtonEventHandler {
public:
    CPriceWnd() = default;
    ~CPriceWnd() override;
    CPriceWnd(const CPriceWnd&) = delete;
    CPriceWnd& operator=(const CPriceWnd&) = delete;

    void Create(CVirtualScreen* screen, int width, int height) override;
    void OnSize(int width, int height) override;
    void Draw(int layer, CDC* dc) override;
    BOOL CanFocus() override { return FALSE; }
    void OnPriceButtonClick(int id) override;

    void SetProduct(int id);
    void SetActive(int);
    void UpdateData(int id, int newRequest);
    void Repaint();
    void RefreshLevels();
    void ApplyTheme();
    int GetLevelCount() const;

    // The program installs the order window here (the chart library does not know the trade side).
    static PriceLadderActions& Actions();

    CPriceButton& BuyButton(int i) { return m_buyButtons[static_cast<std::size_t>(i)]; }
    CPriceButton& SellButton(int i) { return m_sellButtons[static_cast<std::size_t>(i)]; }
    const QuoteRecord& Quote() const { return m_quote; }
    int ProductId() const { return m_nId; }

    CVirtualScreen* m_pScreen = nullptr;
    int m_nWidth = 0, m_nHeight = 0;
    int m_bActive = 0;
    int m_bData = 0;
    int m_nId = 0;
    int m_nDigits = 2;
    int m_nReqId = 0;
    PriceLevels m_levels;

private:
    void ShowLevels();
    void LayoutLevels();
    bool LoadQuote(bool takeNewId);
    void LoadButtonBitmaps();

    QuoteRecord m_quote;
    std::array<CPriceButton, 5> m_buyButtons;
    std::array<CPriceButton, 5> m_sellButtons;
};
