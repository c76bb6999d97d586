// The chart-state string on its own: records as written, read back, and damaged strings refused.
#include <gtest/gtest.h>

#include <cstring>

#include "chart/KLineChartState.h"
#include "platform/Utf.h"

namespace {

// One record of each of four kinds, back to back: settings at byte 0, pane at 64, main indicator
// at 100, sub-indicator at 122, ending at 144. The damage cases below patch fixed offsets, so a
// change of order or size here moves their targets.
std::vector<std::uint8_t> Sample() {
    std::vector<std::uint8_t> out;
    KLineChartSettings s;
    s.period = 35;
    s.barWidth = 9;
    s.cross = 1;
    s.timeAxisSync = 1;
    AppendChartStateRecord(out, KCS_SETTINGS, &s, nullptr);
    KLineChartPaneValue p;
    AppendChartStateRecord(out, KCS_PANE, &p, nullptr);
    const CString ma = u"MA";
    // Two characters and the terminating 0, at two bytes each.
    const std::int32_t bytes = 6;
    AppendChartStateRecord(out, KCS_MAIN_INDICATOR, &bytes, &ma);
    const CString empty;
    KLineChartSubIndicatorValue v;
    v.subPane = 0;
    v.textBytes = 2;
    AppendChartStateRecord(out, KCS_SUB_INDICATOR, &v, &empty);
    return out;
}

TEST(KLineChartState, RecordsReadBackAsWritten) {
    const std::vector<std::uint8_t> blob = Sample();
    // 64 + 36 + (12 + 4 + 6) + 22: an empty sub-pane name is its terminating 0 alone.
    EXPECT_EQ(blob.size(), 64u + 36u + 22u + 22u);
    std::vector<ChartStateRecord> recs;
    CString why;
    ASSERT_TRUE(ParseChartState(blob.data(), static_cast<int>(blob.size()), recs, &why)) << platform::Utf16ToUtf8(why.GetString());
    ASSERT_EQ(recs.size(), 4u);
    KLineChartSettings s;
    // Copies a whole struct, so the parsed value must hold at least sizeof s bytes.
    std::memcpy(&s, recs[0].value.data(), sizeof s);
    EXPECT_EQ(s.period, 35);
    EXPECT_EQ(s.barWidth, 9);
    EXPECT_EQ(s.cross, 1);
    EXPECT_EQ(s.timeAxisSync, 1);
    EXPECT_EQ(recs[2].text, CString(u"MA"));
    EXPECT_TRUE(recs[3].text.IsEmpty());
}

TEST(KLineChartState, ShorterValueKeepsTheDefaultsOfTheRest) {
    // A settings record written by an older program: 48 value bytes, no synchronisation flag.
    std::vector<std::uint8_t> blob(12 + 48, 0);
    // Record length, value length, type: 60 is the 12-byte header plus 48.
    const std::int32_t head[3] = {60, 48, KCS_SETTINGS};
    std::memcpy(blob.data(), head, 12);
    KLineChartSettings s;
    s.period = 1;
    // Lies beyond the 48 bytes copied below, so this 1 never reaches the record and the 0 expected
    // at the end comes from the parser's fill.
    s.timeAxisSync = 1;
    std::memcpy(blob.data() + 12, &s, 48);
    std::vector<ChartStateRecord> recs;
    ASSERT_TRUE(ParseChartState(blob.data(), static_cast<int>(blob.size()), recs, nullptr));
    KLineChartSettings got;
    std::memcpy(&got, recs[0].value.data(), sizeof got);
    EXPECT_EQ(got.period, 1);
    EXPECT_EQ(got.timeAxisSync, 0);
}

TEST(KLineChartState, DamagedStringsAreRefusedWhole) {
    const std::vector<std::uint8_t> good = Sample();
    struct Case {
        const char* what;
        std::vector<std::uint8_t> blob;
    };
    std::vector<Case> cases;
    cases.push_back({"truncated inside a record", {good.begin(), good.end() - 5}});
    // The second record keeps only 7 of its 12 header bytes.
    cases.push_back({"truncated header", {good.begin(), good.begin() + 64 + 7}});
    // Overwrites four bytes in a fresh copy, so each case carries a single fault.
    auto withInt = [&](std::size_t at, std::int32_t v) {
        std::vector<std::uint8_t> b = good;
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    cases.push_back({"record length below the header", withInt(0, 8)});
    cases.push_back({"record length past the end", withInt(0, 100000)});
    cases.push_back({"unknown type", withInt(8, 9)});
    cases.push_back({"negative type", withInt(8, -1)});
    // The value would end at 12 + 70 = 82: past its 64-byte record, yet still inside the string.
    cases.push_back({"value length past the record", withInt(4, 70)});
    cases.push_back({"pane record of another size", withInt(64, 40)});
    {
        std::vector<std::uint8_t> b = good;
        // This is one half of the two-byte terminator; changing it alone makes the character
        // non-zero.
        b[b.size() - 1] = 'x';  // the last text loses its terminating 0
        cases.push_back({"text not ended", b});
    }
    for (const Case& c : cases) {
        std::vector<ChartStateRecord> recs;
        CString why;
        EXPECT_FALSE(ParseChartState(c.blob.data(), static_cast<int>(c.blob.size()), recs, &why)) << c.what;
        // Holds even where intact records come before the damage, as with the cut in the last one.
        EXPECT_TRUE(recs.empty()) << c.what;
        EXPECT_FALSE(why.IsEmpty()) << c.what;
    }
}

}  // namespace
