// The control library's trade window: one small window per product in name order, prices with
// the product's digits, a click hands the owner the product's trade code, the wheel pages rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outside/control/GoldTradeWnd.h"

namespace {

constexpr UINT kNotify = WM_USER + 111;

class Owner : public CWnd {
public:
    std::vector<std::string> asked;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kNotify) {
            asked.emplace_back(reinterpret_cast<const char*>(lParam));
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST(GoldTradeWnd, ProductsInNameOrderPricesClicksAndPaging) {
    Owner owner;
    ASSERT_TRUE(owner.CreateEx(0, u"TradeOwner", u"", WS_POPUP, CRect(0, 0, 500, 160), nullptr, 0));
    CGoldTradeWnd trade;
    ASSERT_TRUE(trade.Create(u"Trading Window", &owner, 1361, kNotify));
    EXPECT_FALSE(trade.IsWindowVisible());
    trade.MoveWindow(0, 0, 496, 136);  // three columns, two rows
    trade.ShowWindow(SW_SHOW);
    for (int i = 9; i >= 0; --i) {
        const std::string n = std::to_string(i);
        trade.AddTradeWnd(100 + i, "C" + n, CString(("P" + n).c_str()), i == 0 ? 5 : 2);
    }
    trade.AddTradeWnd(105, "C5", u"P5", 2);  // the same product again: renamed, not doubled
    ASSERT_EQ(trade.GetTradeWndCount(), 10);
    trade.SortAllTradeWnd();
    EXPECT_EQ(trade.GetTradeCodeAt(0), "C0");
    EXPECT_EQ(trade.GetTradeCodeAt(9), "C9");
    EXPECT_EQ(trade.GetTradeCodeAt(10), "");

    // Prices with the product's digits; none yet reads "---".
    trade.UpdatePrice(100, 1.234561, 1.23470);
    EXPECT_EQ(trade.GetTradeWndTexts(0), (std::vector<CString>{u"P0", u"1.23456", u"1.23470"}));
    EXPECT_EQ(trade.GetTradeWndTexts(1), (std::vector<CString>{u"P1", u"---", u"---"}));
    trade.UpdatePrice(999, 1, 2);  // a product without a window: nothing

    const auto click = [&](int index) {
        const CPoint at = trade.GetTradeWndRect(index).CenterPoint();
        trade.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    };
    click(4);
    EXPECT_EQ(owner.asked, (std::vector<std::string>{"C4"}));
    trade.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(495, 135));  // between the windows: nothing
    EXPECT_EQ(owner.asked.size(), 1u);

    // Six show at a time; the wheel moves a row and stops at the last full page.
    EXPECT_TRUE(trade.GetTradeWndRect(6).IsRectEmpty());
    trade.ScrollRows(1);
    EXPECT_TRUE(trade.GetTradeWndRect(0).IsRectEmpty());
    EXPECT_FALSE(trade.GetTradeWndRect(6).IsRectEmpty());
    trade.ScrollRows(5);
    EXPECT_EQ(trade.GetFirstRow(), 2);
    click(9);
    EXPECT_EQ(owner.asked.back(), "C9");
    trade.ScrollRows(-9);
    EXPECT_EQ(trade.GetFirstRow(), 0);

    trade.SetWndMode(1);
    EXPECT_EQ(trade.GetWndMode(), 1);
    trade.RemoveAllTradeWnd();
    EXPECT_EQ(trade.GetTradeWndCount(), 0);
    trade.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(60, 30));
    EXPECT_EQ(owner.asked.size(), 2u);
    EXPECT_EQ(CGoldTradeWnd::FormatPrice(2010.5, 2), CString(u"2010.50"));
    EXPECT_EQ(CGoldTradeWnd::FormatPrice(0, 2), CString(u"---"));
    owner.DestroyWindow();
}

}  // namespace
