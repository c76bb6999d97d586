// The indicator pop-ups of the Analysis menu and the chart menus, built from the formula store.
// Their item ids are what a chart reads back to know which formula was chosen: main-chart formulas
// 41000 + n, favourites 42000 + n (main chart) and 42500 + m (the others), sub-chart formulas by
// group 43000 + n, user formulas 45000 + n.
#pragma once

#include <vector>

#include "platform/CString.h"
#include "platform/Menu.h"

namespace indicatormenu {

constexpr UINT kMainFirst = 41000;
constexpr UINT kFavouriteMainFirst = 42000;
constexpr UINT kFavouriteOtherFirst = 42500;
constexpr UINT kGroupFirst = 43000;
constexpr UINT kCustomFirst = 45000;
constexpr UINT kLast = 50000;

// Puts at the position a pop-up with the caption (replacing the item there): main-chart formulas
// (main), favourites (favourite) or sub-chart formulas by group (neither). With an allowed list a
// system formula not in it is left out; user formulas always stay.
void Build(HMENU menu, int position, bool main, bool favourite, const CString& caption,
           const std::vector<CString>* allowed);
// Puts at the position the user-formula pop-up (text 16480), greyed when there are none.
void BuildCustom(HMENU menu, int position, const std::vector<CString>* allowed);
// The indicator pop-ups a chart of the type offers (0 K-line, 1 intraday, 2 tick), appended to the
// menu: main-chart, sub-chart and favourite lists and the user formulas.
void AppendChartLists(HMENU menu, int chartType);
// The formula name an indicator item stands for: its text up to the first space.
CString NameOfItem(HMENU menu, UINT id);

}  // namespace indicatormenu
