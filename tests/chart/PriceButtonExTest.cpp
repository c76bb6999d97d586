// The trade strip's price button: how a price string splits around its two big digits, which
// clicks it reports, and what it draws.
#include "chart/ChartTestUtil.h"

#include "chart/PriceButtonEx.h"
#include "lang/TextRes.h"

namespace charttest {
namespace {

TEST(PriceSplit, BigDigitsFollowDigitsAndPipRatio) {
    struct Case {
        const char16_t* price;
        unsigned digits, pip;
        const char16_t *head, *big, *tail;
    } cases[] = {
        {u"1.23456", 5, 10, u"1.23", u"45", u"6"},
        {u"1234.56", 2, 100, u"12", u"34", u".56"},
        {u"1234.56", 2, 1, u"1234.", u"56", u""},
        {u"0.5", 2, 1000, u"", u"", u"0.5"},      // q = 0 and fewer digits than the pip: no big digits
        {u"56.78", 2, 1000, u"", u"5", u"6.78"},  // q = 0, one digit short of the pip: one big digit
        {u"12", 0, 0, u"12", u"", u""},           // no digits, no pip ratio: all head, and no failure
        {u"", 5, 10, u"", u"", u""},
    };
    for (const Case& c : cases) {
        const SplitPrice s = SplitPriceString(c.price, c.digits, c.pip);
        EXPECT_EQ(s.head, CString(c.head)) << c.digits << " " << c.pip;
        EXPECT_EQ(s.big, CString(c.big)) << c.digits << " " << c.pip;
        EXPECT_EQ(s.tail, CString(c.tail)) << c.digits << " " << c.pip;
    }
}

// The strip's captions are the catalogue's side words followed by the price: in every language
// the label must end where the price begins, or the big digits split the wrong string.
TEST(PriceSplit, SideWordsOfEveryLanguageLeaveThePriceWhole) {
    for (int lang = 0; lang < 4; ++lang) {
        for (UINT id : {13691u, 13687u}) {
            const CString word = CTextRes::GetInstance()->LoadStringW(id, lang);
            const SideCaption c = SplitSideCaption(word + u"2241.70");
            EXPECT_EQ(c.price, CString(u"2241.70")) << "language " << lang << " text " << id;
            EXPECT_EQ(word.Left(c.label.GetLength()), c.label) << "language " << lang << " text " << id;
        }
    }
}

class Clicks : public CPriceButtonExEventHandler {
public:
    std::vector<std::pair<char, int>> log;
    void OnPriceButtonClick(int id) override { log.emplace_back('c', id); }
    void OnPriceButtonDblClick(int id) override { log.emplace_back('d', id); }
};

TEST_F(ChartFixture, PriceButtonReportsReleasesOverItAndDoubleClicks) {
    MakeChart(300, 100);
    CPriceButtonEx b;
    Clicks clicks;
    b.m_nCtrlId = 6500;
    b.m_pHandler = &clicks;
    b.m_bEnabled = 0;  // a disabled button still reports; its owner decides
    screen->AddWnd(&b, nullptr, TRUE, RECT{10, 10, 210, 48});
    b.OnMouseEnter();
    b.OnLButtonDown(5, 5);
    b.OnLButtonUp(5, 5);
    b.OnLButtonDblClk(5, 5);
    b.OnMouseLeave();
    b.OnLButtonDown(5, 5);
    b.OnLButtonUp(5, 5);  // released off the button: nothing
    EXPECT_EQ(clicks.log, (std::vector<std::pair<char, int>>{{'c', 6500}, {'d', 6500}}));
}

TEST_F(ChartFixture, SplitPriceDrawsLabelLeftAndDigitsRight) {
    MakeChart(300, 100);
    screen->ShowWnd(wnd.get(), FALSE);
    CPriceButtonEx b;
    b.m_bSplit = 1;
    b.m_nDigits = 5;
    b.m_nPipRatio = 10;
    b.m_strText = u"Bid1.23456";
    screen->AddWnd(&b, nullptr, TRUE, RECT{0, 0, 200, 38});
    CDC* dc = screen->GetWndDC(0, &b);
    dc->FillSolidRect(0, 0, 200, 38, 0x202020);
    b.Draw(0, dc);
    screen->ReleaseWndDC(0, dc);
    const VirtualLayerBits bits = screen->GetLayerBits(0);
    auto whiteIn = [&](int l, int r) {
        int n = 0;
        for (int y = 0; y < 38; ++y)
            for (int x = l; x < r; ++x) {
                const auto* p = static_cast<const std::uint8_t*>(bits.bits) + (y * bits.width + x) * 4;
                if (p[0] > 200 && p[1] > 200 && p[2] > 200) ++n;
            }
        return n;
    };
    EXPECT_GT(whiteIn(5, 40), 0) << "the side word at the left";
    EXPECT_GT(whiteIn(120, 190), 0) << "the price at the right";
    EXPECT_EQ(whiteIn(192, 200), 0) << "ten pixels kept free at the right edge";
}

}  // namespace
}  // namespace charttest
