/*
 * Stacks the children of the quote column from top to bottom. LayoutFor turns the column size, the
 * number of ladder levels and the table height into five rectangles; Create adds the children at
 * them and RecalcLayout moves them there. Child pointers may be null, and a null child is skipped.
 */
#include "chart/TradeWnd.h"

#include <algorithm>

#include "chart/MarketWnd.h"
#include "chart/PriceWnd.h"
#include "controls/VirtualScreen.h"

CTradeWnd::CTradeWnd() = default;

CTradeWnd::Layout CTradeWnd::LayoutFor(int W, int H, int levels, int tableHeight) {
    // Each part starts where the one above ends. With 5 levels and a table of 100 the ladder takes
    // 240, the table spans 241 to 341, and the list starts at 342.
    const int ladder = 40 * levels + 40, m = tableHeight;
    Layout l;
    l.ladder = RECT{0, 0, W, ladder};
    l.topBorder = RECT{0, ladder, W, ladder + 1};
    l.table = RECT{0, ladder + 1, W, ladder + 1 + m};
    l.bottomBorder = RECT{0, ladder + 1 + m, W, ladder + 2 + m};
    // A column lower than the ladder and the table leaves the list no height.
    l.list = RECT{0, ladder + 2 + m, W, std::max(H, ladder + 2 + m)};
    return l;
}

CTradeWnd::Layout CTradeWnd::CurrentLayout() const {
    return LayoutFor(m_nWidth, m_nHeight, m_pPriceWnd ? m_pPriceWnd->GetLevelCount() : 5,
                     m_pMarketWnd ? m_pMarketWnd->GetHeight() : 0);
}

void CTradeWnd::Create(CVirtualScreen* screen, int width, int height) {
    m_pScreen = screen;
    m_nWidth = width;
    m_nHeight = height;
    const Layout l = CurrentLayout();
    if (m_pPriceWnd) screen->AddWnd(m_pPriceWnd, this, TRUE, l.ladder);
    screen->AddWnd(&m_topBorder, this, TRUE, l.topBorder);
    if (m_pMarketWnd) screen->AddWnd(m_pMarketWnd, this, TRUE, l.table);
    screen->AddWnd(&m_bottomBorder, this, TRUE, l.bottomBorder);
    if (m_pLastWnd) screen->AddWnd(m_pLastWnd, this, TRUE, l.list);
}

void CTradeWnd::OnSize(int width, int height) {
    m_nWidth = width;
    m_nHeight = height;
    RecalcLayout();
}

void CTradeWnd::RecalcLayout() {
    // A resize before Create only stores the size.
    if (!m_pScreen) return;
    const Layout l = CurrentLayout();
    if (m_pPriceWnd) m_pScreen->MoveWnd(m_pPriceWnd, l.ladder);
    m_pScreen->MoveWnd(&m_topBorder, l.topBorder);
    if (m_pMarketWnd) m_pScreen->MoveWnd(m_pMarketWnd, l.table);
    m_pScreen->MoveWnd(&m_bottomBorder, l.bottomBorder);
    if (m_pLastWnd) m_pScreen->MoveWnd(m_pLastWnd, l.list);
}
