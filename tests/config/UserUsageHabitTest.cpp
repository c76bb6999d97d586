/*
 * Checks the per-account habits that CUserUsageHabit keeps in setting.ini under the account's
 * folder. Tests drive the singleton through its setters and read the raw ini text, or write the
 * file and read through the getters, so both the stored form and its interpretation are pinned.
 * The object outlives a login, which is why several tests look at what happens to remembered
 * values when the account or the file changes.
 */
#include "ConfigFixture.h"

namespace {

class Habits : public ConfigFixture {
protected:
    CUserUsageHabit* h() { return CUserUsageHabit::GetInstance(); }
};

TEST_F(Habits, ChartModeIsStoredAsChartsPerPage) {
    LoginAs(u"880011");
    UpdateSink w;
    h()->AddWnd(w.Handle());
    h()->SetChartMode(2);
    // The file holds the number of charts, not the mode: mode 2 is stored as 4 and read back as 2.
    EXPECT_EQ(Ini("UserData/880011/setting.ini", u"DefaultMode", u"ChartMode"), u"4");
    EXPECT_FALSE(Ini("UserData/880011/setting.ini", u"DefaultMode", u"LastTime").IsEmpty());
    int theme = -1, chart = -1, colour = -1;
    h()->ReadDefaultMode(&theme, &chart, &colour);
    EXPECT_EQ(chart, 2);
    EXPECT_TRUE(h()->HasSavedChartMode());
    h()->SetTheme(1);
    h()->SetTheme(1);
    h()->SetUpDownColorMode(1);
    // One message for each of the four setter calls above, including the repeated theme.
    EXPECT_EQ(w.Take(), (std::vector<int>{181, 181, 181, 181})) << "announced even when unchanged";
    // No mode has three charts, so the value reads as mode 0 and counts as not saved.
    Write("UserData/880011/setting.ini", "[DefaultMode]\nChartMode=3\n");
    h()->ReadDefaultMode(&theme, &chart, &colour);
    EXPECT_EQ(chart, 0);
    EXPECT_FALSE(h()->HasSavedChartMode());
}

TEST_F(Habits, NewUserWithoutAFolder) {
    // Only the login data is set here; the account has no folder yet.
    CConfig::GetInstance()->SetLoginInfo(u"990099", u"", 0);
    EXPECT_TRUE(h()->NeedsFirstSetup());
    bool v[6] = {true, true, true, true, true, true};
    EXPECT_FALSE(h()->ReadMiniGridTitle(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]));
    EXPECT_TRUE(v[0]) << "outputs untouched";
    int t = 9, c = 9, u = 9;
    h()->ReadDefaultMode(&t, &c, &u);
    // Unlike the title flags, these outputs are overwritten with 0 when there is no file.
    EXPECT_EQ(t + c + u, 0);
    h()->WriteMiniGridTitle(true, true, true, true, true, true);
    EXPECT_FALSE(Exists("UserData/990099")) << "the mini board does not create the folder";
    h()->SetTheme(1);
    EXPECT_TRUE(Exists("UserData/990099/setting.ini"));
}

TEST_F(Habits, FirstSetupTable) {
    LoginAs(u"880011");
    struct Case {
        const char* file;
        bool needs;
    };
    // Only a NotShowAgain of 0 together with a LastTime spares the user the setup. A value of 99
    // has the same effect as a missing key, and either key alone is not enough.
    for (const Case c : {Case{"[MZSM]\nNotShowAgain=0\n[DefaultMode]\nLastTime=5\n", false},
                         Case{"[MZSM]\nNotShowAgain=99\n[DefaultMode]\nLastTime=5\n", true},
                         Case{"[MZSM]\nNotShowAgain=1\n", true},
                         Case{"[DefaultMode]\nLastTime=5\n", true}}) {
        Write("UserData/880011/setting.ini", c.file);
        EXPECT_EQ(h()->NeedsFirstSetup(), c.needs) << c.file;
    }
}

TEST_F(Habits, DisclaimerTimeIsWrittenWhole) {
    LoginAs(u"880011");
    h()->UpdateMzsmLastTime();
    // No time was stored before the first call, so it counts as the first show; the second call
    // finds the time and clears the flag.
    EXPECT_EQ(h()->m_bMzsmFirstShow, 1);
    const CString t = Ini("UserData/880011/setting.ini", u"MZSM", u"LastTime");
    EXPECT_GE(t.GetLength(), 10);
    // Seconds since 1970 have ten digits by now, so a shortened number would fail this bound.
    EXPECT_EQ(platform::ProfileInt(CUserUsageHabit::GetSettingFile(), u"MZSM", u"LastTime", 0) > 1600000000, true);
    h()->UpdateMzsmLastTime();
    EXPECT_EQ(h()->m_bMzsmFirstShow, 0);
}

TEST_F(Habits, ViewCountsAreCorrectedAndKept) {
    LoginAs(u"880011");
    Write("UserData/880011/setting.ini", "[klineChart]\nViewCount2=7\n[tickChart]\nViewCount1=3\n");
    // The stored 7 is out of range and reads as 2. Reading does not repair the file: the 7 is
    // still there after the refused 6 below.
    EXPECT_EQ(h()->GetKLineViewCount(2), 2);
    h()->SetKLineViewCount(2, 6);
    EXPECT_EQ(Ini("UserData/880011/setting.ini", u"klineChart", u"ViewCount2"), u"7") << "6 is out of range: nothing written";
    h()->SetKLineViewCount(2, 3);
    EXPECT_EQ(Ini("UserData/880011/setting.ini", u"klineChart", u"ViewCount2"), u"3");
    EXPECT_EQ(h()->GetTickViewCount(1), 3);
    EXPECT_EQ(h()->GetFenShiViewCount(0), 1);
    EXPECT_TRUE(h()->HasViewCount(2, 1));
    EXPECT_FALSE(h()->HasViewCount(1, 1));
    EXPECT_FALSE(h()->HasViewCount(5, 1));
}

// A pane count chosen after a change of account goes into that account's file, also when it is
// the count the account before had chosen.
TEST_F(Habits, AViewCountIsWrittenForTheAccountLoggedIn) {
    LoginAs(u"880011");
    h()->SetTickViewCount(1, 1);
    h()->SetKLineViewCount(3, 4);
    EXPECT_EQ(Ini("UserData/880011/setting.ini", u"tickChart", u"ViewCount1"), u"1");
    LoginAs(u"880022");
    // The values equal those of the first account on purpose. A setter that skipped the write
    // because its remembered value had not changed would leave this account's file without them.
    h()->SetTickViewCount(1, 1);
    h()->SetKLineViewCount(3, 4);
    EXPECT_EQ(Ini("UserData/880022/setting.ini", u"tickChart", u"ViewCount1"), u"1");
    EXPECT_EQ(Ini("UserData/880022/setting.ini", u"klineChart", u"ViewCount3"), u"4");
    EXPECT_EQ(h()->GetTickViewCount(1), 1);
    LoginAs(u"880011");
    EXPECT_EQ(h()->GetKLineViewCount(3), 4);
}

TEST_F(Habits, FloatSizeIsClampedAndWrittenWhenChanged) {
    LoginAs(u"880011");
    // Both sizes are below the minimum and are raised to 1130 by 320, which the members already
    // hold.
    h()->SetFloatSize(800, 200);
    EXPECT_EQ(h()->m_nFloatWidth, 1130);
    EXPECT_EQ(h()->m_nFloatHeight, 320);
    EXPECT_FALSE(Exists("UserData/880011/setting.ini")) << "equal to the members: nothing written";
    h()->SetFloatSize(1500, 200);
    EXPECT_EQ(Ini("UserData/880011/setting.ini", u"IndentInfo", u"FloatWidth"), u"1500");
    // The height is raised to 320 again and so has not changed; only the width is written.
    EXPECT_EQ(Ini("UserData/880011/setting.ini", u"IndentInfo", u"FloatHeight"), u"");
}

TEST_F(Habits, IndicatorsAndChartSettings) {
    LoginAs(u"880011");
    EXPECT_FALSE(h()->HasSubIndicator(0, 1, 2));
    EXPECT_TRUE(h()->GetSubIndicator(0, 1, 2).IsEmpty());
    h()->SetSubIndicator(0, 1, 2, u"MACD");
    EXPECT_TRUE(h()->HasSubIndicator(0, 1, 2));
    EXPECT_EQ(h()->GetSubIndicator(0, 1, 2), u"MACD");
    EXPECT_EQ(Ini("UserData/880011/setting.ini", u"klineChart", u"FuTuZhiBiao1_2"), u"MACD");
    // 5 is out of range for the second index, so nothing is stored.
    h()->SetSubIndicator(0, 5, 2, u"KDJ");
    EXPECT_FALSE(h()->HasSubIndicator(0, 5, 2));
    EXPECT_FALSE(h()->HasMainIndicator(1));
    // For the unknown chart 5 the given default comes back as it is, but for chart 1 it is reduced
    // to 0 or 1, so 7 becomes 1.
    EXPECT_EQ(h()->GetChartBool(5, u"Linkage", 7), 7);
    EXPECT_EQ(h()->GetChartBool(1, u"Linkage", 7), 1);
    h()->SetChartInt(2, u"MinuteType", -1);
    EXPECT_EQ(h()->GetChartInt(2, u"MinuteType", 0), -1);
    h()->SetChartBool(3, u"JYX", 5);
    EXPECT_EQ(Ini("UserData/880011/setting.ini", u"Chart3", u"JYX"), u"1");
}

TEST_F(Habits, TimeZoneFallsBackToTheClientFile) {
    Write("config/zpclt.ini", "[CONFIGVALUE]\ngmt-timezone=8\n");
    LoginAs(u"880011");
    EXPECT_EQ(h()->GetGmtTimeZone(), 8);
    // Once the account has its own value it wins over the client file, and a negative offset must
    // survive the round trip.
    h()->SetGmtTimeZone(-5);
    EXPECT_EQ(h()->GetGmtTimeZone(), -5);
}

}  // namespace
