// The K-line store's formula lists and the computation of one formula into a result set.
#include <gtest/gtest.h>

#include <algorithm>

#include "data/CKLineFormulas.h"
#include "data/Data.h"
#include "formula/FormularFile.h"

namespace {

// Bars with the given closes; open = previous close, high and low one above and below.
std::vector<KLineBar> MakeBars(const std::vector<double>& closes) {
    std::vector<KLineBar> bars(closes.size());
    for (std::size_t i = 0; i < closes.size(); ++i) {
        KLineBar& b = bars[i];
        b.time = 1704067200 + static_cast<std::int32_t>(i) * 86400;
        b.close = static_cast<float>(closes[i]);
        b.open = static_cast<float>(i == 0 ? closes[i] : closes[i - 1]);
        b.high = std::max(b.open, b.close) + 1.0f;
        b.low = std::min(b.open, b.close) - 1.0f;
        b.volume = 100;
    }
    return bars;
}

CFormularContent* Record(const char16_t* name, const char16_t* source) {
    auto* r = new CFormularContent();
    r->name = name;
    r->source = source;
    return r;
}

TEST(KLineFormulas, ListsOwnTheirRecordsByName) {
    CKLineFormulas store;
    // The first store of the process registers its lists with the formula files; in this program
    // other tests may have made the hub's K-line store first.
    const auto* working = GetFormularWorkingList();
    EXPECT_TRUE(working == &store.GetFormularList() ||
                working == &CData::GetInstance()->GetKLineData().GetFormularList());
    store.AddFormular(Record(u"A", u"c"));
    store.AddFormular(Record(u"B", u"c"));
    auto* again = Record(u"A", u"o");
    store.AddFormular(again);
    EXPECT_EQ(store.GetFormularList().GetCount(), 2);
    EXPECT_EQ(store.GetFormularList().At(1), again);
    EXPECT_EQ(store.FindFormular(u"A"), again);
    EXPECT_EQ(store.FindFormular(u"a"), nullptr);  // names compare exactly
    EXPECT_TRUE(store.IsFormularNameUsed(u"B", again));
    EXPECT_TRUE(store.RemoveFormular(again));
    EXPECT_FALSE(store.RemoveFormular(nullptr));
    store.AddFormular2(Record(u"A", u"c"));
    EXPECT_EQ(store.GetFormularList2().GetCount(), 1);
    EXPECT_EQ(store.GetFirstShownFormular(), nullptr);
}

TEST(KLineFormulas, ComputeFillsTheShownPart) {
    CKLineFormulas store;
    store.AddFormular(Record(u"T", u"a:c;b:ma(c,3),colorred,linethick2;t:drawtext(c>o,h,'x');"));
    // Exactly count bars: nothing past them may be read.
    const auto bars = MakeBars({10, 11, 12, 11, 13, 14, 12, 15, 16, 14});
    ZhiBiaoLineSet set;
    ASSERT_TRUE(store.ComputeFormular(u"T", bars.data(), 5, 3, static_cast<int>(bars.size()), 0, &set));
    ASSERT_EQ(set.lineCount, 3);
    const ZhiBiaoLine& a = set.lines[0];
    EXPECT_EQ(a.line.first, 3);  // raised to the first shown bar
    EXPECT_EQ(a.line.last, 9);
    EXPECT_EQ(a.line.text, u"a");  // the output name where the line has no text
    EXPECT_EQ(a.minValue, 11);
    EXPECT_EQ(a.maxValue, 16);
    EXPECT_GE(a.GetAllocated(), 11);
    const ZhiBiaoLine& b = set.lines[1];
    EXPECT_EQ(b.color, 0x0000FF);
    EXPECT_EQ(b.lineWidth, 2);
    EXPECT_DOUBLE_EQ(b.line.line[3], 34.0 / 3);
    const ZhiBiaoLine& t = set.lines[2];
    EXPECT_EQ(t.line.kind, FORMULA_DRAW_TEXT);
    EXPECT_EQ(t.line.text, u"x");
    EXPECT_EQ(t.color, -1);
    EXPECT_EQ(set.valid, 1);
    EXPECT_DOUBLE_EQ(set.minValue, 11);
    EXPECT_DOUBLE_EQ(set.maxValue, 17);  // the drawtext line holds the highs

    // Unknown formula, no bars, or a formula that does not compute: false.
    ZhiBiaoLineSet other;
    EXPECT_FALSE(store.ComputeFormular(u"nope", bars.data(), 5, 0, 10, 0, &other));
    EXPECT_EQ(other.lineCount, 0);
    EXPECT_FALSE(store.ComputeFormular(u"T", nullptr, 5, 0, 10, 0, &other));
    store.AddFormular(Record(u"BAD", u"x:ma(c,0)"));
    EXPECT_FALSE(store.ComputeFormular(u"BAD", bars.data(), 5, 0, 10, 0, &other));
    // The set's buffers are reused by the next computation.
    set.Clear();
    EXPECT_EQ(set.lineCount, -1);
    ASSERT_TRUE(store.ComputeFormular(u"T", bars.data(), 5, 0, 10, 0, &set));
    EXPECT_EQ(set.lines[0].line.first, 0);
    set.Free();
    EXPECT_EQ(set.lines[0].GetAllocated(), 0);
}

TEST(KLineFormulas, SearchStopsAtFifty) {
    CKLineFormulas store;
    for (int i = 0; i < 60; ++i) {
        CString n;
        n.Format(u"IND%d", i);
        store.AddFormular(Record(n, u"c"));
    }
    std::vector<std::pair<CString, CString>> found;
    store.SearchFormulars(u"IND", found);
    EXPECT_EQ(found.size(), 50u);
    EXPECT_EQ(found.back().first, u"IND49");
}

}  // namespace
