// The trade strip at the top of the tick view: one product's name, price, change and daily
// statistics, and trading without a dialog. Its sell and buy buttons show the product's prices;
// a click opens the order window or sends a one-click market order, as the trade mode the user
// steps with the mode toggle says. The volume comes from the lots edit (with spin arrows and lot
// presets), the acceptable price range from the range edit.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "chart/PriceButtonEx.h"
#include "controls/VirtualBorderWnd.h"
#include "controls/VirtualButton.h"
#include "data/MarketData.h"
#include "outside/control/TradeEdit2.h"
#include "platform/Bitmap.h"
#include "platform/Font.h"

struct KVZ3_DATA_SYMBOL;

// What the strip asks of the trade module; the program installs the real calls at start-up.
struct TradeStripActions {
    // Opens the order window: (product id, side 0 buy or 1 sell).
    std::function<void(int productId, int side)> openOrder;
    // Sends a one-click market order: (product id, side, range, lots); true when sent.
    std::function<bool(int productId, int side, int range, double lots)> addTrade;
    // Shows the one-click trading disclaimer; IDOK when accepted.
    std::function<int()> disclaimer;
};

// The trade modes: what a click on a price button does.
enum TradeClickMode : int { TRADE_MODE_CONFIRM = 0, TRADE_MODE_SINGLE = 1, TRADE_MODE_DOUBLE = 2 };

class CTradeWndEx : public CVirtualWnd, public CVirtualButtonEventHandler, public CPriceButtonExEventHandler {
public:
    static constexpr int kSellId = 6500;
    static constexpr int kBuyId = 6501;
    static constexpr int kToggleId = 6502;
    static constexpr int kPresetId = 6601;
    static constexpr int kLotsEditId = 6510;
    static constexpr int kRangeEditId = 6511;
    static constexpr int kPresets = 8;

    CTradeWndEx();
    ~CTradeWndEx() override;
    CTradeWndEx(const CTradeWndEx&) = delete;
    CTradeWndEx& operator=(const CTradeWndEx&) = delete;

    static TradeStripActions& Actions();

    // ---- CVirtualWnd
    void Create(CVirtualScreen* screen, int width, int height) override;
    void OnSize(int width, int height) override;
    void Draw(int layer, CDC* dc) override;
    void OnLButtonDown(int x, int y) override;
    BOOL CanFocus() override { return FALSE; }

    // ---- buttons
    void OnButtonClick(UINT) override {}
    void OnPriceButtonClick(int id) override;
    void OnPriceButtonDblClick(int id) override;

    // ---- the view's calls
    void SetProduct(int id);
    void SetExpiryShown(int show);
    void OnQuote(int id);
    void Activate(int);
    void OnLanguageChange();
    void OnSymbolUpdate(std::uint32_t symbolId);
    void ApplySkin();

    // ---- state, for the view and tests
    int GetProduct() const { return m_nProductId; }
    // The product's name on the title row, as the name form says.
    CString ProductTitle() const;
    int GetPresetCount() const { return m_nPresetCount; }
    CPriceButtonEx& SellButton() { return m_sellButton; }
    CPriceButtonEx& BuyButton() { return m_buyButton; }
    CPriceButtonEx& ModeToggle() { return m_modeToggle; }
    CPriceButtonEx& Preset(int i) { return m_presets[static_cast<std::size_t>(i)]; }
    CTradeEdit2& LotsEdit() { return m_lotsEdit; }
    CTradeEdit2& RangeEdit() { return m_rangeEdit; }
    const QuoteRecord& Quote() const { return m_quote; }
    CString GetExpiryText() const { return m_strExpiry; }
    bool IsExpiryShown() const { return m_bExpiryShown != 0; }
    // Rectangles of the layout (strip coordinates).
    RECT LotsLabelRect() const { return m_rcLotsLabel; }
    RECT RangeLabelRect() const { return m_rcRangeLabel; }
    RECT LotsUpRect() const { return m_rcLotsUp; }
    RECT LotsDownRect() const { return m_rcLotsDown; }
    RECT RangeUpRect() const { return m_rcRangeUp; }
    RECT RangeDownRect() const { return m_rcRangeDown; }
    RECT PriceRect() const { return m_rcPrice; }

    // The move of a value against a reference at the product's decimals: 1 rising, 2 falling,
    // 0 unchanged, with its colour.
    int GetMoveColor(float value, float reference, COLORREF* colour) const;
    // A lot preset's caption: "%.2f" with a trailing ".00" cut.
    static CString PresetCaption(double lots);
    // Range of the range edit: the remembered band, at most the symbol's largest range.
    static int InitialRange(int band, int largest);
    // The range sent with an order: the range edit's value within 0 to 65535.
    static int RangeOfText(const CString& text);

private:
    const KVZ3_DATA_SYMBOL* Symbol() const;
    static int TradeMode();
    static void StoreTradeMode(int mode);
    void Invalidate();
    void ReloadQuote();
    void LoadTradeInfo();
    void LoadLotSettings();
    void UpdatePriceButtons();
    void ApplyTradeMode();
    void EnableByTradeMode();
    void OnToggleClick();
    void AdvanceTradeMode();
    void OnPresetClick(int index);
    void PlaceOrderOnClick(int side);
    void PlaceOrderOnDblClick(int side);
    void SendOneClick(int side);
    void StepLotsDown();
    void ClearPresets();
    void DrawEditFrame(CDC* dc, CTradeEdit2& edit, const RECT& up, const RECT& down);
    void SetPriceBitmap(CPriceButtonEx& button, int direction);

    CVirtualBorderWnd m_bandBorder, m_bottomBorder;
    CPriceButtonEx m_sellButton, m_buyButton, m_modeToggle;
    std::array<CPriceButtonEx, kPresets> m_presets;
    CTradeEdit2 m_lotsEdit, m_rangeEdit;
    CVirtualScreen* m_pScreen = nullptr;
    int m_nWidth = 0, m_nHeight = 0;
    int m_nProductId = 0;
    int m_nDigits = 3;
    int m_bHasProduct = 0;
    int m_bActive = 0;
    QuoteRecord m_quote;
    float m_fPrevBuy = 0, m_fPrevSell = 0;
    bool m_bFreshProduct = true;
    CString m_strBuySwap, m_strSellSwap;
    double m_dLotStep = 0.01, m_dMinLots = 0.01;
    int m_nPresetCount = 0;
    CFont m_fontTitle, m_fontPrice, m_fontSmall, m_fontEdit, m_fontButton, m_fontStats, m_fontChange;
    RECT m_rcTitle{}, m_rcPrice{}, m_rcArrow{}, m_rcChange{}, m_rcRatio{}, m_rcLotsLabel{}, m_rcLotsEdit{},
        m_rcLotsUp{}, m_rcLotsDown{}, m_rcRangeLabel{}, m_rcRangeEdit{}, m_rcRangeUp{}, m_rcRangeDown{};
    RECT m_rcStatLabel[7]{}, m_rcStatValue[7]{};
    int m_bExpiryShown = 0;
    CString m_strExpiry;
    Gdiplus::Image* m_arrows[4] = {};  // white up, white down, black up, black down
    CBitmap m_spinUp, m_spinDown;
};
