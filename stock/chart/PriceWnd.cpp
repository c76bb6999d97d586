/*
 * Shows a product's buy and sell levels as two stacks of price buttons, with labels and volumes
 * painted around them. SetProduct, SetActive and UpdateData run the same chain: LoadQuote fills
 * m_quote and the best prices, RefreshLevels turns them into button texts and colours, and Repaint
 * marks the result for drawing. m_bData says that a product is set and m_bActive that quotes may
 * be read; without both the buttons stay blank. A button click comes back through
 * OnPriceButtonClick and goes on to the shared action.
 */
#include "chart/PriceWnd.h"

#include <cmath>

#include "chart/ChartHelpers.h"
#include "chart/FenBiWnd.h"
#include "controls/VirtualScreen.h"
#include "core/Config.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/MarketClock.h"
#include "data/PriceHelpers.h"
#include "lang/TextRes.h"

using namespace chartpaint;

namespace sidepanel {

int MarketKind(int productId) {
    SymbolInfo info;
    return productId && CData::GetInstance()->GetDict().GetSymbolInfo(productId, &info) ? info.ProductClass() : 0;
}

bool HasValue(float v) { return !IsNoValue(v); }

// 0.00004 scales to 0.4 and rounds to 0, so it counts as zero; 0.00006 becomes 0.0001 and does
// not. Infinities and the no-value pattern are also reported as not non-zero.
bool NonZero(float v) {
    if (IsNoValue(v) || !std::isfinite(v)) return false;
    return std::fabs(std::round(static_cast<double>(v) * 1e4) / 1e4) > 1e-5;
}

int CompareEntry(int productId, float value, float reference) {
    TradeSession session;
    const int d = CData::GetInstance()->GetTradeSession(0, productId, &session) ? session.decimals : 3;
    // A tenth of the last trade decimal: with 2 decimals t is 0.001, so a step of 0.01 counts and
    // float noise does not.
    const double t = std::pow(10.0, -(d + 1));
    const double diff = static_cast<double>(value) - reference;
    if (diff > t) return 35;
    if (-diff > t) return 37;
    return 36;
}

}  // namespace sidepanel

namespace {

constexpr int kButtonWidth = 54, kButtonHeight = 20;
constexpr int kTitle = 40, kPriceWndRow = 20;

bool IsOneLevelKind(int kind) { return kind == 4 || kind == 8; }

}  // namespace

PriceLadderActions& CPriceWnd::Actions() {
    static PriceLadderActions actions;
    return actions;
}

CPriceWnd::~CPriceWnd() {
    if (m_bData) fenbi::CancelRequest(m_nId, m_nReqId);
}

void CPriceWnd::LoadButtonBitmaps() {
    const UINT id = CConfig::GetInstance()->m_nSkin == 1 ? 580 : 442;
    for (auto* side : {&m_buyButtons, &m_sellButtons})
        for (CPriceButton& b : *side) {
            b.m_bitmap.DeleteObject();
            b.m_bitmap.LoadBitmap(id);
            b.Invalidate();
        }
}

void CPriceWnd::Create(CVirtualScreen* screen, int width, int height) {
    m_pScreen = screen;
    m_nWidth = width;
    m_nHeight = height;
    m_bActive = m_bData = 0;
    m_nReqId = 0;
    for (int i = 0; i < 5; ++i) {
        for (CPriceButton* b : {&BuyButton(i), &SellButton(i)}) {
            // Ids 0 to 4 are buy levels and 5 to 9 sell levels; OnPriceButtonClick reads the side
            // back from this split.
            b->m_nCtrlId = b == &BuyButton(i) ? i : 5 + i;
            b->m_pHandler = this;
            b->m_nFontEntry = 3;
            screen->AddWnd(b, this, FALSE, RECT{0, 0, kButtonWidth, kButtonHeight});
            b->m_nColourEntry = 36;
            b->m_strText.Empty();
        }
    }
    LoadButtonBitmaps();
}

void CPriceWnd::OnSize(int width, int height) {
    m_nWidth = width;
    m_nHeight = height;
    if (m_bData) LayoutLevels();
}

int CPriceWnd::GetLevelCount() const { return IsOneLevelKind(sidepanel::MarketKind(m_nId)) ? 1 : 5; }

void CPriceWnd::ShowLevels() {
    if (!m_pScreen) return;
    const int n = GetLevelCount();
    // Runs over all five rows, so that changing from a five-level to a one-level product hides the
    // rows no longer used.
    for (int i = 0; i < 5; ++i) {
        m_pScreen->ShowWnd(&SellButton(i), i < n ? TRUE : FALSE);
        m_pScreen->ShowWnd(&BuyButton(i), i < n ? TRUE : FALSE);
    }
}

void CPriceWnd::LayoutLevels() {
    if (!m_pScreen) return;
    const int n = GetLevelCount();
    const int x = m_nWidth / 2 - 60;
    // The deepest sell on top, the best sell just above the best buy.
    for (int i = 0; i < n; ++i) {
        // With n 5 the best sell lands at y 120 and the best buy at 140; with n 1 they are at 40
        // and 60.
        const int sellY = kTitle + kPriceWndRow * (n - 1 - i);
        const int buyY = kTitle + kPriceWndRow * n + kPriceWndRow * i;
        m_pScreen->MoveWnd(&SellButton(i), RECT{x, sellY, x + kButtonWidth, sellY + kButtonHeight});
        m_pScreen->MoveWnd(&BuyButton(i), RECT{x, buyY, x + kButtonWidth, buyY + kButtonHeight});
    }
}

// On failure only m_quote.valid is cleared; m_levels keeps its old prices, so readers must check
// valid first. On success just the two best prices are replaced, and the deeper levels and the
// volumes are left as they are.
bool CPriceWnd::LoadQuote(bool takeNewId) {
    if (!m_bActive) {
        m_quote.valid = 0;
        return false;
    }
    if (takeNewId) m_nReqId = CDataInterface::NextRequestId();
    // No subscription of its own: the statistics table beside it keeps the quote flowing.
    if (!CData::GetInstance()->GetMarketData().GetOneMarket(m_nId, &m_quote, nullptr, false)) {
        m_quote.valid = 0;
        return false;
    }
    m_levels.buy[0].price = m_quote.quote.buy;
    m_levels.sell[0].price = m_quote.quote.sell;
    return true;
}

void CPriceWnd::SetProduct(int id) {
    m_bData = 1;
    // The id goes in before ShowLevels and LayoutLevels, as both take their row count from it;
    // clearing m_levels keeps the last product's prices from showing under the new one.
    m_nId = id;
    m_nDigits = GetPriceDigits(id);
    m_levels = PriceLevels{};
    ShowLevels();
    LayoutLevels();
    LoadQuote(true);
    RefreshLevels();
    Repaint();
}

void CPriceWnd::SetActive(int) {
    m_bActive = 1;
    if (!m_bData) return;
    LoadQuote(true);
    RefreshLevels();
    Repaint();
}

void CPriceWnd::UpdateData(int id, int newRequest) {
    // An id of -1 stands for any product; a notice for another product is dropped.
    if (!m_bData || (id != -1 && id != m_nId)) return;
    LoadQuote(newRequest != 0);
    RefreshLevels();
    Repaint();
}

void CPriceWnd::Repaint() {
    if (!m_pScreen) return;
    for (int i = 0; i < 5; ++i) {
        SellButton(i).Invalidate();
        BuyButton(i).Invalidate();
    }
    if (m_pScreen->IsWndShown(this)) m_pScreen->InvalidateWnd(0, this);
}

void CPriceWnd::RefreshLevels() {
    const int n = GetLevelCount(), kind = sidepanel::MarketKind(m_nId);
    for (int i = 0; i < n; ++i) {
        for (const bool sell : {true, false}) {
            CPriceButton& b = sell ? SellButton(i) : BuyButton(i);
            b.m_nColourEntry = 36;
            b.m_strText.Empty();
            if (m_quote.valid) {
                const float p = sell ? m_levels.sell[i].price : m_levels.buy[i].price;
                const bool auction = sell ? kind == 2 : kind == 2 || kind == 3;
                // 1e9 is exact as a float and its neighbours are tens away, so the tolerance
                // amounts to equality. The value becomes a text for kind 2 on both sides and for
                // kind 3 on the buy side; otherwise it is formatted as a price.
                if (std::fabs(static_cast<double>(p) - 1e9) <= 1e-8 && auction) {
                    b.m_strText = CTextRes::GetInstance()->LoadStringW(20932, 1);
                } else {
                    b.m_strText = FormatFloatPrice(m_nDigits, p, false);
                    const float ref = m_quote.quote.prevClose;
                    if (sidepanel::NonZero(p) && sidepanel::NonZero(ref))
                        b.m_nColourEntry = sidepanel::CompareEntry(m_nId, p, ref);
                }
            }
            b.Invalidate();
        }
    }
}

void CPriceWnd::ApplyTheme() { LoadButtonBitmaps(); }

void CPriceWnd::OnPriceButtonClick(int id) {
    if (id < 0 || id > 9) return;
    // Id 7, for instance, is a sell button and gives side 1; the level itself is not passed on.
    if (Actions().openOrder) Actions().openOrder(m_nId, id < 5 ? 0 : 1);
}

void CPriceWnd::Draw(int layer, CDC* dc) {
    if (layer != 0 || !dc) return;
    const int W = m_nWidth, H = m_nHeight;
    dc->FillSolidRect(0, 0, W, H, Kind(82));
    dc->FillSolidRect(0, 40, W, 1, RGB(0x47, 0x47, 0x47));
    dc->FillSolidRect(0, 140, W, 1, RGB(0x47, 0x47, 0x47));
    if (!m_bData) return;
    SymbolInfo info;
    const bool known = CData::GetInstance()->GetDict().GetSymbolInfo(m_nId, &info);
    const int n = GetLevelCount();
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    {
        FontScope font(dc, 4);
        CString title;
        if (known) title.Format(u"%s", info.strCode.GetString());
        // A title wider than the ladder starts at its left edge rather than losing both ends.
        const bool fits = dc->GetTextExtent(title).cx <= W;
        Text(dc, title, RECT{0, 0, W, kTitle}, Kind(83), fits ? DT_CENTER : DT_LEFT);
    }
    CTextRes* texts = CTextRes::GetInstance();
    const CString sellText = texts->LoadStringW(20592, 1), buyText = texts->LoadStringW(20596, 1);
    const bool volumes = m_quote.valid && !IsOneLevelKind(known ? info.ProductClass() : 0);
    auto row = [&](int y, const CString& label, float volume) {
        {
            FontScope font(dc, 2);
            Text(dc, label, RECT{6, y, W / 2 - 6, y + kPriceWndRow}, Kind(84), DT_LEFT);
        }
        if (!volumes) return;
        FontScope font(dc, 3);
        Text(dc, FormatVolume(volume), RECT{W / 2 + 6, y, W / 2 + 6 + (W / 2 - 12), y + kPriceWndRow}, Kind(84), DT_RIGHT);
    };
    // Rows are walked in the order LayoutLevels places the buttons, deepest sell first, so each
    // label and volume stays beside its button. A change of order must be made in both.
    int y = kTitle;
    for (int i = n - 1; i >= 0; --i, y += kPriceWndRow) row(y, sellText, m_levels.sell[i].volume);
    for (int i = 0; i < n; ++i, y += kPriceWndRow) row(y, buyText, m_levels.buy[i].volume);
    dc->SetBkMode(oldMode);
}
