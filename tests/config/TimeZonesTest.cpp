/*
 * Checks how CConfig reads trading sessions from XML and picks one for a product, weekday and
 * season. The helpers build a document in which the hour differs by group and season, so one hour
 * in an answer tells which list it came from. ParseTimeZones, or LoadTimeZones for the file of the
 * current language, fills the winter and summer lists, the code strings and the history time; the
 * Find and Get calls then answer from these. A query therefore needs a parse before it, and a new
 * parse replaces the lists of the last one.
 */
#include "ConfigFixture.h"
#include "data/DataServices.h"

namespace {

class TimeZones : public ConfigFixture {
protected:
    // Writes days 1 to 5, all with the same times. The first rise is at half past the hour and the
    // second at 45 minutes past the next, so hour 7 is found as 7, 30, 8, 45.
    static std::string Group(const char* name, const char* code, int hour) {
        std::string g = std::string("<") + name + " code=\"" + code + "\">";
        for (int wd = 1; wd <= 5; ++wd) {
            char day[200];
            std::snprintf(day, sizeof day, "<day UPTREND=\"%02d 30:00\" week=\"%d\" open=\"%02d 00:00\" close=\"05 55:00\" UPTREND2=\"%02d 45:00\"/>",
                          hour, wd, hour, hour + 1);
            g += day;
        }
        return g + "</" + name + ">";
    }
    // Spreads the groups over different hours: winter 7 gives FX 7, Gold 8, USOIL 9, UKOIL 10 and
    // HSI 11. Summer holds FX and UKOIL only, which leaves the other groups to test a missing
    // list. The NAMES element in front must be passed over.
    static std::string File(int winterHour, int summerHour) {
        std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<NAMES><a/></NAMES><TIMEZONE><WINTER>";
        s += Group("FX", "EURUSD,GBPUSD", winterHour) + Group("Gold", "XAUUSD", winterHour + 1) + Group("USOIL", "", winterHour + 2) +
             Group("UKOIL", "", winterHour + 3) + Group("HK50x", "", 0) + Group("HSI", "", winterHour + 4);
        s += "</WINTER><SUMMER>";
        s += Group("FX", "EURUSD,GBPUSD", summerHour) + Group("UKOIL", "", summerHour + 3);
        s += "</SUMMER><HISTORY time=\"1514764800\"/></TIMEZONE>";
        return s;
    }
    void SetUp() override {
        ConfigFixture::SetUp();
        c = CConfig::GetInstance();
    }
    CConfig* c = nullptr;
    BYTE a = 0, b = 0, cc = 0, d = 0;
};

TEST_F(TimeZones, FileOfTheLanguageIsRead) {
    Write("config/gamename2.xml", File(7, 6));
    // The second file differs in its hours alone, so reading 9 after the switch to language 0
    // proves that the other file was loaded.
    Write("config/gamename.xml", File(9, 8));
    CTextRes::GetInstance()->SetLangType(2);
    c->LoadTimeZones();
    EXPECT_EQ(c->m_llHistoryTime, 1514764800);
    EXPECT_EQ(datasvc::HistoryCutover(), 1514764800) << "the sessions' cut-over is the file's";
    c->FindWinterSession(u"EURUSD", 2, &a, &b, &cc, &d);
    EXPECT_EQ((std::vector<int>{a, b, cc, d}), (std::vector<int>{7, 30, 8, 45}));
    c->FindSummerSession(u"EURUSD", 2, &a, &b, &cc, &d);
    EXPECT_EQ((std::vector<int>{a, b, cc, d}), (std::vector<int>{6, 30, 7, 45}));
    CTextRes::GetInstance()->SetLangType(0);
    c->LoadTimeZones();
    c->FindWinterSession(u"EURUSD", 2, &a, &b, &cc, &d);
    EXPECT_EQ(a, 9);
}

TEST_F(TimeZones, GroupOfAProduct) {
    ASSERT_TRUE(c->ParseTimeZones(File(7, 6)));
    struct Case {
        const char16_t* code;
        int winterHour;  // 0: no group
    };
    // Codes outside the code lists are matched by rule: CL1805 gets the hour of USOIL, B1805 that
    // of UKOIL. HK50 gives 11, the hour of HSI, not the 0 of HK50x. USD and EUR are mere parts of
    // listed codes and CLWTI only begins like CL1805, so none of them may match.
    const Case cases[] = {
        {u"EURUSD", 7}, {u"XAUUSD", 8}, {u"CL1805", 9},  {u"USOil", 9}, {u"BRENT", 10},  {u"B1805", 10},
        {u"UKOil", 10}, {u"HK50", 11},  {u"CLWTI", 0},   {u"BTCUSD", 0}, {u"USD", 0},    {u"EUR", 0},
    };
    for (const auto& k : cases) {
        std::list<DaySession> l;
        c->GetDaySessions(k.code, l, false);
        if (k.winterHour == 0) {
            EXPECT_TRUE(l.empty()) << CStringA(CString(k.code)).GetString();
        } else {
            ASSERT_FALSE(l.empty()) << CStringA(CString(k.code)).GetString();
            EXPECT_EQ(l.front().uptrend[0], k.winterHour) << CStringA(CString(k.code)).GetString();
        }
    }
}

TEST_F(TimeZones, MissingDaysAndGroupsGiveTheFixedSessions) {
    ASSERT_TRUE(c->ParseTimeZones(File(7, 6)));
    // The file has days 1 to 5 only, so day 6 falls back to the fixed summer session of 3:00; an
    // unknown product in winter gets 4:00.
    c->FindSummerSession(u"EURUSD", 6, &a, &b, &cc, &d);
    EXPECT_EQ((std::vector<int>{a, b, cc, d}), (std::vector<int>{3, 0, 3, 0}));
    c->FindWinterSession(u"NOPE", 1, &a, &b, &cc, &d);
    EXPECT_EQ((std::vector<int>{a, b, cc, d}), (std::vector<int>{4, 0, 4, 0}));
    c->FindSummerSession(u"XAUUSD", 1, &a, &b, &cc, &d);
    EXPECT_EQ(a, 3) << "Gold has no summer list in this file";
}

TEST_F(TimeZones, OrderRulesOfTheFile) {
    const std::string summerFirst =
        "<TIMEZONE><SUMMER>" + std::string("<FX code=\"EURUSD\"><day UPTREND=\"01 00:00\" week=\"1\"/></FX>") +
        "</SUMMER><WINTER><FX code=\"EURUSD\"><day UPTREND=\"02 00:00\" week=\"1\"/></FX></WINTER></TIMEZONE>";
    c->ParseTimeZones(summerFirst);
    // A SUMMER element in front of WINTER is not picked up, although its content is well formed.
    EXPECT_TRUE(c->m_listSummer[TZ_FX].empty());
    ASSERT_EQ(c->m_listWinter[TZ_FX].size(), 1u);
    // Groups out of order: only those after the last one found are read.
    const std::string outOfOrder = "<TIMEZONE><WINTER><Gold code=\"XAUUSD\"><day week=\"1\"/></Gold>"
                                   "<FX code=\"EURUSD\"><day week=\"1\"/></FX><CNH code=\"CNH\"><day week=\"1\"/></CNH></WINTER></TIMEZONE>";
    c->ParseTimeZones(outOfOrder);
    // FX is found behind Gold, so Gold is skipped and CNH, which follows, is read. A size of 1
    // also shows that the FX day of the parse before was dropped.
    EXPECT_EQ(c->m_listWinter[TZ_FX].size(), 1u);
    EXPECT_TRUE(c->m_listWinter[TZ_GOLD].empty());
    EXPECT_EQ(c->m_listWinter[TZ_CNH].size(), 1u);
}

TEST_F(TimeZones, TimeTexts) {
    struct Case {
        const char* text;
        std::vector<int> nums;
    };
    // A one-digit hour shifts the text and makes all three numbers 0. With a second colon the last
    // number comes from behind it, so 56 is passed over and 78 taken.
    const Case cases[] = {{"07 06:00", {7, 6, 0}}, {"7 06:00", {0, 0, 0}}, {"", {0, 0, 0}}, {"23 59:45", {23, 59, 45}},
                          {"ab cd:ef", {0, 0, 0}}, {"12 34:56:78", {12, 34, 78}}};
    for (const auto& k : cases) {
        c->ParseTimeZones(std::string("<TIMEZONE><WINTER><FX code=\"X\"><day open=\"") + k.text + "\" week=\"300\"/></FX></WINTER></TIMEZONE>");
        ASSERT_EQ(c->m_listWinter[TZ_FX].size(), 1u) << k.text;
        const DaySession& s = c->m_listWinter[TZ_FX].front();
        EXPECT_EQ((std::vector<int>{s.open[0], s.open[1], s.open[2]}), k.nums) << k.text;
        // The weekday is kept in one byte, so 300 becomes 44.
        EXPECT_EQ(s.week, 300 & 0xFF);
    }
}

TEST_F(TimeZones, DamagedFilesLeaveWhatWasReadAndNeverCrash) {
    EXPECT_FALSE(c->ParseTimeZones(""));
    // The text ends inside the second day: the parse reports failure, yet the finished first day
    // stays.
    EXPECT_FALSE(c->ParseTimeZones("<TIMEZONE><WINTER><FX code=\"EURUSD\"><day UPTREND=\"05 00:00\" week=\"1\"/><day week=\"2"));
    EXPECT_EQ(c->m_listWinter[TZ_FX].size(), 1u);
    // Cut inside the third day of HSI: the whole groups before it and HSI's first two days stay.
    std::string cut = File(7, 6);
    std::size_t at = cut.find("<HSI");
    // The search starts at the winter HSI group, so three steps reach its third day; 12 characters
    // further the text ends right after the attribute name.
    for (int i = 0; i < 3; ++i) at = cut.find("<day", at + 1);
    cut.resize(at + 12);
    EXPECT_FALSE(c->ParseTimeZones(cut));
    EXPECT_EQ(c->m_listWinter[TZ_UKOIL].size(), 5u);
    ASSERT_EQ(c->m_listWinter[TZ_HSI].size(), 2u);
    // 11 is the winter hour 7 plus the 4 that File adds for HSI.
    EXPECT_EQ(c->m_listWinter[TZ_HSI].back().uptrend[0], 11);
    EXPECT_TRUE(c->m_listSummer[TZ_FX].empty());
    EXPECT_EQ(c->m_strWinterCodes[TZ_FX], CString(u"EURUSD,GBPUSD"));
    EXPECT_FALSE(c->ParseTimeZones("<NOTIME/>"));
    EXPECT_EQ(c->m_llHistoryTime, 0);
    std::string deep;
    // Elements nested 5000 deep and never closed must end in a plain failure, not in an exhausted
    // stack.
    for (int i = 0; i < 5000; ++i) deep += "<a>";
    EXPECT_FALSE(c->ParseTimeZones(deep));
    // Both character references are decoded before the number is read: decimal 49 is the digit 1
    // and hexadecimal 35 the digit 5, giving 15.
    c->ParseTimeZones("<TIMEZONE><HISTORY time=\"&#49;&#x35;\"/></TIMEZONE>");
    EXPECT_EQ(c->m_llHistoryTime, 15);
}

TEST_F(TimeZones, SeasonFollowsTheDaylightSavingDates) {
    // 2024: summer from Sunday 10 March to Sunday 3 November.
    struct Case {
        std::int64_t t;
        bool summer;
    };
    // The samples stand at noon on the days next to each change, so they pin the day of the switch
    // but not its hour.
    const Case cases[] = {
        {1709985600, false},  // Sat 2024-03-09 12:00
        {1710072000, true},   // Sun 2024-03-10 12:00
        {1730548800, true},   // Sat 2024-11-02 12:00
        {1730635200, false},  // Sun 2024-11-03 12:00
        {1719835200, true},   // 2024-07-01
        {1704110400, false},  // 2024-01-01
    };
    for (const auto& k : cases) EXPECT_EQ(CConfig::IsSummerTime(k.t), k.summer) << k.t;

    ASSERT_TRUE(c->ParseTimeZones(File(7, 6)));
    // Friday 2024-03-08 (winter) and Friday 2024-03-15 (summer): the same weekday, the two seasons.
    c->FindSessionAt(u"EURUSD", 1709899200, &a, &b, &cc, &d);
    // With File(7, 6) the hour names the season: 7 comes from the winter list, 6 from the summer
    // list.
    EXPECT_EQ(a, 7);
    c->FindSessionAt(u"EURUSD", 1710504000, &a, &b, &cc, &d);
    EXPECT_EQ(a, 6);
    // Across the autumn change.
    c->FindSessionAt(u"EURUSD", 1730462400, &a, &b, &cc, &d);  // Fri 2024-11-01
    EXPECT_EQ(a, 6);
    c->FindSessionAt(u"EURUSD", 1731067200, &a, &b, &cc, &d);  // Fri 2024-11-08
    EXPECT_EQ(a, 7);
}

TEST_F(TimeZones, ShippedFilesAreWhole) {
    for (const char* f : {"gamename.xml", "gamename1.xml", "gamename2.xml", "gamename3.xml"}) {
        // These are the real configuration files from the source tree, not files written into the
        // test folder. Each must hold five days for each group in both seasons.
        const std::string text = kvz3test::ReadFile(std::filesystem::path(KVZ3_SOURCE_DIR) / "config" / f);
        ASSERT_TRUE(c->ParseTimeZones(text)) << f;
        EXPECT_GT(c->m_llHistoryTime, 0);
        for (int g = 0; g < TZ_GROUP_COUNT; ++g) {
            EXPECT_EQ(c->m_listWinter[static_cast<std::size_t>(g)].size(), 5u) << f << " " << g;
            EXPECT_EQ(c->m_listSummer[static_cast<std::size_t>(g)].size(), 5u) << f << " " << g;
        }
    }
    std::list<DaySession> l;
    // The singleton still holds the last file of the loop, so this query runs against
    // gamename3.xml.
    c->GetDaySessions(u"XAUUSD", l, true);
    EXPECT_FALSE(l.empty());
}

}  // namespace
