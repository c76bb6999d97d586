/*
 * Checks the text CNumSpinCtrl makes of a value, then its stepping with a real edit as buddy. The
 * fixture creates the edit, and each test creates the spin through Make, sets the limits in its
 * fields and calls UpdateRange before moving. Results are read from the edit's text, from GetPos
 * or from the base class's whole-number position.
 */
#include <gtest/gtest.h>

#include "controls/ControlsTestUtil.h"
#include "controls/NumSpinCtrl.h"
#include "platform/Edit.h"

namespace {

TEST(NumSpinFormat, FormatTable) {
    struct Case {
        int places;
        int trim;
        double value;
        const char16_t* text;
    };
    const Case cases[] = {
        {-1, 1, 1.5, u"1.5"}, {-1, 1, 2, u"2"},          {3, 1, 2.5, u"2.5"},     {3, 1, 2, u"2"},
        {3, 0, 2.5, u"2.500"}, {2, 1, 1e20, u"1e+20"},   {2, 0, 1e20, u"1.00e+20"}, {0, 1, 7, u"7"},
    };
    for (const Case& c : cases) {
        CNumSpinCtrl spin;
        spin.m_nDecimalPlaces = c.places;
        spin.m_bTrimTrailingZeros = c.trim;
        EXPECT_EQ(spin.FormatValue(c.value), CString(c.text)) << c.value << " " << c.places;
    }
}

class NumSpinTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        host = std::make_unique<HostWnd>(200, 100);
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 80, 20), host.get(), 10));
    }
    void Make(DWORD style) {
        ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | style, CRect(80, 0, 96, 20), host.get(), 11));
        spin.SetBuddy(&edit);
    }
    CString Text() {
        CString s;
        edit.GetWindowText(s);
        return s;
    }
    // The spin goes before its buddy, and both go before the host that is their parent.
    void TearDown() override {
        spin.DestroyWindow();
        edit.DestroyWindow();
        host.reset();
        ControlsTest::TearDown();
    }
    std::unique_ptr<HostWnd> host;
    CEdit edit;
    CNumSpinCtrl spin;
};

TEST_F(NumSpinTest, StepsAreCappedAndScaled) {
    Make(0);
    spin.m_dMin = 0;
    spin.m_dMax = 99999;
    spin.m_dStep = 1;
    spin.UpdateRange();
    // The range holds 99999 steps, more than the cap, so positions are scaled: 50000 / 99999 *
    // 32767 + 0.5 is about 16384.2, cut to 16384.
    EXPECT_EQ(spin.m_nStepCount, 32767);
    spin.SetPos(99999);
    EXPECT_EQ(spin.CSpinButtonCtrl::GetPos32(), 32767);
    spin.SetPos(50000);
    EXPECT_EQ(spin.CSpinButtonCtrl::GetPos32(), static_cast<int>(50000.0 / 99999 * 32767 + 0.5));
}

TEST_F(NumSpinTest, EndsWrapOrStop) {
    Make(0);
    spin.m_dMin = 1;
    spin.m_dMax = 10;
    spin.UpdateRange();
    spin.SetPos(10);
    spin.StepValue(1);
    EXPECT_EQ(Text(), CString(u"10"));
    // Twelve decimals let the text carry the extra 5e-9. StepValue(0) then applies the limits
    // without moving.
    spin.m_strFormat = u"%.12f";
    spin.SetPos(10 + 5e-9);  // past the maximum by less than the tolerance: kept
    spin.StepValue(0);
    EXPECT_GT(spin.GetPos(), 10.0);
    spin.m_strFormat.Empty();
    spin.SetPos(0);
    // Without the zero base the step would give 0 + 1 = 1; with it, 5 + 1 = 6.
    spin.m_dZeroBase = 5;  // a step from 0 starts at the zero base
    spin.StepValue(1);
    EXPECT_EQ(Text(), CString(u"6"));
}

TEST_F(NumSpinTest, WrapsWithTheWrapStyle) {
    Make(UDS_WRAP);
    spin.m_dMin = 1;
    spin.m_dMax = 10;
    spin.UpdateRange();
    spin.SetPos(10);
    // 11 is past the maximum, so the value jumps to the minimum, 1; stepping back gives 0, which
    // jumps to 10.
    spin.StepValue(1);
    EXPECT_EQ(Text(), CString(u"1"));
    spin.StepValue(-1);
    EXPECT_EQ(Text(), CString(u"10"));
}

}  // namespace
