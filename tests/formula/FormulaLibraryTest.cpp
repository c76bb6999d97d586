// The built-in indicator library as the build ships it: every formula loads and computes, and
// the common indicators equal plain loops of the same definitions.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "FormulaTestUtil.h"
#include "ShippedConfig.h"
#include "TempDir.h"
#include "IndicatorLoops.h"
#include "formula/CFormularCompute.h"
#include "formula/CFormularList.h"
#include "formula/FormulaHost.h"
#include "formula/FormularFile.h"
#include "platform/AppDir.h"

namespace {

// The library is the one the build ships in its program folder.
class LibraryHost : public CNoUserFormulaHost {
public:
    LibraryHost() { SetFormulaHost(this); }
    ~LibraryHost() override { SetFormulaHost(nullptr); }
    CString GetUserName() override { return u"nobody-has-this-name"; }
    void ShowMessage(const CString& text) override { shown.push_back(text); }
    std::vector<CString> shown;
};

struct Computed {
    int status = 0;
    std::unique_ptr<CFormularCompute> c;
    std::vector<double> Line(int k) const {
        const ARRAY_BE& a = c->GetOutput(k);
        std::vector<double> v(static_cast<std::size_t>(c->GetBarCount()), std::nan(""));
        for (int i = a.first; i <= a.last; ++i) v[static_cast<std::size_t>(i)] = a.line[i];
        return v;
    }
};

Computed Compute(CFormularContent* f, const std::vector<KLineBar>& bars) {
    FormulaComputeRequest req;
    req.lastIndex = static_cast<int>(bars.size()) - 1;
    req.bars = bars.data();
    req.formula = f;
    req.name = f->name;
    req.period = 5;
    CFormularCompute* c = nullptr;
    Computed r;
    r.status = CreateFormularCompute(&c, &req);
    r.c.reset(c);
    return r;
}

void ExpectSame(const char* what, const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (std::isnan(want[i])) {
            EXPECT_TRUE(std::isnan(got[i])) << what << " bar " << i;
        } else {
            EXPECT_NEAR(got[i], want[i], 1e-9 * std::max(1.0, std::fabs(want[i]))) << what << " bar " << i;
        }
    }
}

class FormulaLibrary : public ::testing::Test {
protected:
    // A program folder of the test's own with the build's library: a user's saved copy left in
    // the build folder by another run would be read in its place.
    void SetUp() override {
        kvz3test::UseProgramFolder(programDir.path());
        ASSERT_TRUE(SerializeFormularFile(true, list, nullptr));
    }
    void TearDown() override { platform::SetAppDirOverride(CString()); }
    TempDir programDir;
    LibraryHost host;
    CFormularList list;
};

TEST_F(FormulaLibrary, HoldsTheDefaultIndicatorsAndOverlays) {
    for (const char16_t* name : {u"VOL", u"MACD", u"KD", u"KDJ", u"OBV", u"RSI", u"W&R", u"LW&R", u"PSY", u"ASI", u"ROC", u"B3612",
                                 u"BIAS", u"MA", u"EXPMA", u"BOLL", u"SAR", u"MIKE", u"BBI", u"ENV", u"CCI", u"DMI", u"TRIX"}) {
        CFormularContent* f = list.Find(name);
        ASSERT_TRUE(f) << platform::Utf16ToUtf8(name);
        EXPECT_EQ(f->data.isSystem, 1);
        EXPECT_FALSE(f->group.IsEmpty());
        EXPECT_FALSE(f->descriptionByLang[2].IsEmpty());
    }
    EXPECT_EQ(list.Find(u"MA")->data.onMainChart, 1);
    EXPECT_EQ(list.Find(u"MACD")->data.onMainChart, 0);
    EXPECT_EQ(list.GetFirstShown(), list.Find(u"VOL"));
    EXPECT_TRUE(host.shown.empty());
}

// Each formula has the reference lines its source names and no more: the other slots are empty.
// A slot left at zero drew a line and a label at 0 on every pane of the indicator (seven times
// over for MACD, and in place of the volume pane's scale labels).
TEST_F(FormulaLibrary, ReferenceLinesAreTheSourcesOwnAndTheOtherSlotsEmpty) {
    const struct {
        const char16_t* name;
        std::vector<float> lines;
    } cases[] = {{u"MACD", {0}},  {u"KDJ", {20, 80}}, {u"CCI", {-100, 100}}, {u"PSY", {25, 75}},
                 {u"ARBR", {100}}, {u"VOL", {}},       {u"OBV", {}},           {u"MA", {}}};
    for (const auto& c : cases) {
        const CFormularContent* f = list.Find(c.name);
        ASSERT_TRUE(f) << platform::Utf16ToUtf8(c.name);
        for (std::size_t k = 0; k < 7; ++k)
            EXPECT_EQ(f->data.referenceLines[k], k < c.lines.size() ? c.lines[k] : CFormularContent::kNoReferenceLine)
                << platform::Utf16ToUtf8(c.name) << " slot " << k;
    }
    // A record made anew has none either.
    const CFormularContent fresh;
    for (float v : fresh.data.referenceLines) EXPECT_EQ(v, CFormularContent::kNoReferenceLine);
}

// A user's copy saved by an earlier version, with 0 in the empty slots, is mended when it is
// read: the untouched system formulas get their empty slots back; lines the user changed stay.
TEST_F(FormulaLibrary, AnOldSavedCopysZeroSlotsBecomeEmptyAndTheUsersOwnLinesStay) {
    list.ForEach([](CFormularContent& f) {
        for (float& v : f.data.referenceLines)
            if (v < -1e20f) v = 0;
    });
    float* kdj = list.Find(u"KDJ")->data.referenceLines;
    kdj[0] = 30;  // the user's own levels: 30, 70 (and five zeros)
    kdj[1] = 70;
    std::vector<const CFormularContent*> records;
    list.ForEach([&](CFormularContent& f) { records.push_back(&f); });
    const std::filesystem::path user = platform::Utf16ToUtf8(GetFormularUserPath().view());
    std::filesystem::create_directories(user.parent_path());
    const std::vector<std::uint8_t> bytes = WriteFormularLibrary(records, 2);
    std::ofstream(user, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    CFormularList read;
    ASSERT_TRUE(SerializeFormularFile(true, read, nullptr));
    const auto lines = [&](const char16_t* name) {
        const float* v = read.Find(name)->data.referenceLines;
        return std::vector<float>(v, v + 7);
    };
    const float none = CFormularContent::kNoReferenceLine;
    EXPECT_EQ(lines(u"MACD"), (std::vector<float>{0, none, none, none, none, none, none}));
    EXPECT_EQ(lines(u"VOL"), std::vector<float>(7, none));
    EXPECT_EQ(lines(u"KDJ"), (std::vector<float>{30, 70, 0, 0, 0, 0, 0}));
}

TEST_F(FormulaLibrary, EveryFormulaComputes) {
    const auto bars = formula_test::WalkBars(300);
    list.ForEach([&](CFormularContent& f) {
        auto r = Compute(&f, bars);
        EXPECT_EQ(r.status, 0) << platform::Utf16ToUtf8(f.name.view());
        if (r.status != 0) return;
        EXPECT_GT(r.c->GetOutputCount(), 0);
        for (int k = 0; k < r.c->GetOutputCount(); ++k) {
            const ARRAY_BE& a = r.c->GetOutput(k);
            EXPECT_LE(a.first, a.last) << platform::Utf16ToUtf8(f.name.view()) << " line " << k;
        }
    });
}

TEST_F(FormulaLibrary, CommonIndicatorsEqualPlainLoops) {
    const auto bars = formula_test::WalkBars(300);
    auto macd = Compute(list.Find(u"MACD"), bars);
    ASSERT_EQ(macd.status, 0);
    const auto m = indicator_loops::ComputeMacd(bars);
    ExpectSame("DIF", macd.Line(0), m.dif);
    ExpectSame("DEA", macd.Line(1), m.dea);
    ExpectSame("MACD", macd.Line(2), m.macd);
    EXPECT_EQ(macd.c->GetDrawStyle(2), 6);  // colorstick

    auto kdj = Compute(list.Find(u"KDJ"), bars);
    ASSERT_EQ(kdj.status, 0);
    const auto k = indicator_loops::ComputeKdj(bars);
    ExpectSame("K", kdj.Line(0), k.k);
    ExpectSame("D", kdj.Line(1), k.d);
    ExpectSame("J", kdj.Line(2), k.j);

    auto rsi = Compute(list.Find(u"RSI"), bars);
    ASSERT_EQ(rsi.status, 0);
    ExpectSame("RSI6", rsi.Line(0), indicator_loops::ComputeRsi(bars, 6));
    ExpectSame("RSI24", rsi.Line(2), indicator_loops::ComputeRsi(bars, 24));

    auto boll = Compute(list.Find(u"BOLL"), bars);
    ASSERT_EQ(boll.status, 0);
    const auto b = indicator_loops::ComputeBoll(bars);
    ExpectSame("BOLL", boll.Line(0), b.mid);
    ExpectSame("UB", boll.Line(1), b.ub);
    ExpectSame("LB", boll.Line(2), b.lb);
}

}  // namespace
