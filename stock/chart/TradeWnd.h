// The quote column of a K-line view: the price ladder, a border, the statistics table, a second
// border and the tick list in the rest of the height, all in the column's full width. The column
// only places its children; the view owns the ladder, the table and the list and feeds them.
#pragma once

#include "controls/VirtualBorderWnd.h"
#include "controls/VirtualWnd.h"

class CPriceWnd;
class CMarketWnd;

class CTradeWnd : public CVirtualWnd {
public:
    CTradeWnd();

    void Create(CVirtualScreen* screen, int width, int height) override;
    void OnSize(int width, int height) override;
    BOOL CanFocus() override { return FALSE; }
    void RecalcLayout();

    // The children's rectangles for a column of W x H: ladder, top border, table, bottom border,
    // tick list.
    struct Layout {
        RECT ladder, topBorder, table, bottomBorder, list;
    };
    static Layout LayoutFor(int W, int H, int levels, int tableHeight);

    CPriceWnd* m_pPriceWnd = nullptr;
    CVirtualBorderWnd m_topBorder;
    CMarketWnd* m_pMarketWnd = nullptr;
    CVirtualBorderWnd m_bottomBorder;
    CVirtualWnd* m_pLastWnd = nullptr;
    CVirtualScreen* m_pScreen = nullptr;
    int m_nWidth = 0, m_nHeight = 0;

private:
    Layout CurrentLayout() const;
};
