// A report-view list whose rows alternate between two colours; it draws the texts of its first
// five columns itself and never its images.
#pragma once

#include "platform/ListCtrl.h"
#include "platform/OwnerDraw.h"

class CCustomListCtrl : public CListCtrl {
public:
    static constexpr COLORREF kEvenBack = 0xEEF1E3;
    static constexpr COLORREF kEvenText = 0x0C0F80;
    static constexpr COLORREF kOddBack = 0xE3E3E3;
    static constexpr COLORREF kOddText = 0xFF8000;

    virtual void DrawItem(LPDRAWITEMSTRUCT item);
    // Is row `item` drawn highlighted (selected, and the list focused or showing its selection)?
    BOOL IsRowHighlighted(int item) const;
};
