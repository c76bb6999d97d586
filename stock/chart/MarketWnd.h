// The statistics table of a K-line view's quote column: the day's figures of one product, two
// label-and-value items a 20-pixel row, the field set chosen by the product's market kind and the
// values coloured against the previous close. Of the column's windows it is the one that
// subscribes the product's quotes.
#pragma once

#include <vector>

#include "controls/VirtualWnd.h"
#include "data/MarketData.h"
#include "platform/CString.h"
#include "platform/GdiTypes.h"

struct StatItem {
    CString label;
    CString value;
    COLORREF colour = 0;
};

class CMarketWnd : public CVirtualWnd {
public:
    CMarketWnd() = default;
    ~CMarketWnd() override;
    CMarketWnd(const CMarketWnd&) = delete;
    CMarketWnd& operator=(const CMarketWnd&) = delete;

    void Create(CVirtualScreen* screen, int width, int height) override;
    void OnSize(int width, int height) override;
    void Draw(int layer, CDC* dc) override;
    BOOL CanFocus() override { return FALSE; }

    void SetProduct(int id);
    void SetActive(int);
    void UpdateData(int id, int newRequest);
    void BuildItems();
    int GetHeight() const;

    // The kind-dependent values of a quote as the store fills them (no-value pattern where the
    // kind has none).
    struct Derived {
        float changeRatio, rangeRatio, average, volumeRatio, turnover, pe, openInterest, positionChange;
    };
    static Derived DerivedValues(const QuoteRecord& q, int kind);

    const std::vector<StatItem>& Items() const { return m_items; }
    QuoteRecord& Quote() { return m_quote; }

    CVirtualScreen* m_pScreen = nullptr;
    int m_nWidth = 0, m_nHeight = 0;
    int m_bActive = 0;
    int m_bData = 0;
    int m_nId = 0;
    int m_nDigits = 2;
    int m_nReqId = 0;

private:
    bool LoadQuote(bool newRequest);

    QuoteRecord m_quote;
    std::vector<StatItem> m_items;
};
