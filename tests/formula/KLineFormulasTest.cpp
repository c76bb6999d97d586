// The K-line store's formula lists and the computation of one formula into a result set.
#include <gtest/gtest.h>

#include "FormulaTestUtil.h"
#include "data/CKLineFormulas.h"
#include "formula/FormularFile.h"

namespace {

CFormularContent* Record(const char16_t* name, const char16_t* source) {
    auto* r = new CFormularContent();
    r->name = name;
    r->source = source;
    return r;
}

TEST(KLineFormulas, ListsOwnTheirRecordsByName) {
    CKLineFormulas store;
    EXPECT_EQ(GetFormularWorkingList(), &store.GetFormularList());  // registered with the files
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
    const auto bars = formula_test::MakeBars({10, 11, 12, 11, 13, 14, 12, 15, 16, 14});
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
