// A kept computation over bars that grow at the end (a live chart's page): every output equals a
// computation afresh over all the bars, to the bit, whether the new bars were computed alone or
// the formula had to run again in full; the words that carry running values extend, the others
// and changed bars or parameters compute afresh.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "FormulaTestUtil.h"
#include "formula/CFormularCompute.h"
#include "formula/CFormularList.h"
#include "formula/FormulaHost.h"
#include "formula/FormularFile.h"

namespace formula_extend_test {

class ExtendHost : public CNoUserFormulaHost {
public:
    ExtendHost() { SetFormulaHost(this); }
    ~ExtendHost() override { SetFormulaHost(nullptr); }
    CString GetUserName() override { return u"nobody-has-this-name"; }
    void ShowMessage(const CString&) override {}
};

FormulaComputeRequest Request(CFormularContent* f, const std::vector<KLineBar>& bars, int count) {
    FormulaComputeRequest req;
    req.lastIndex = count - 1;
    req.bars = bars.data();
    req.formula = f;
    req.name = f->name;
    req.period = 35;
    return req;
}

// The kept computer's outputs against a computer that ran afresh over the first `count` bars.
void ExpectSameAsAfresh(CFormulaKeptCompute& kept, CFormularContent* f, const std::vector<KLineBar>& bars, int count,
                        const std::string& what) {
    FormulaComputeRequest req = Request(f, bars, count);
    CFormularCompute* raw = nullptr;
    const int status = CreateFormularCompute(&raw, &req);
    std::unique_ptr<CFormularCompute> fresh(raw);
    ASSERT_EQ(status, 0) << what;
    const CFormularCompute* c = kept.Computer();
    ASSERT_TRUE(c) << what;
    ASSERT_EQ(c->GetBarCount(), count) << what;
    ASSERT_EQ(c->GetOutputCount(), fresh->GetOutputCount()) << what;
    for (int k = 0; k < fresh->GetOutputCount(); ++k) {
        const ARRAY_BE& a = c->GetOutput(k);
        const ARRAY_BE& b = fresh->GetOutput(k);
        ASSERT_EQ(a.first, b.first) << what << " line " << k;
        ASSERT_EQ(a.last, b.last) << what << " line " << k;
        EXPECT_EQ(a.kind, b.kind) << what << " line " << k;
        for (int i = std::max(a.first, 0); i <= a.last; ++i)
            ASSERT_EQ(std::bit_cast<std::uint64_t>(a.line[i]), std::bit_cast<std::uint64_t>(b.line[i]))
                << what << " line " << k << " bar " << i << ": " << a.line[i] << " against " << b.line[i];
    }
}

using formula_test::MakeFormula;

// Grows the page from `start` bars by the steps given (cycled) to the end of `bars`, comparing
// after each step; returns how many steps computed the new bars alone.
int GrowAndCompare(CFormularContent* f, const std::vector<KLineBar>& bars, int start, std::vector<int> steps,
                   const std::string& what) {
    CFormulaKeptCompute kept;
    FormulaComputeRequest req = Request(f, bars, start);
    EXPECT_EQ(kept.Compute(&req), 0) << what;
    EXPECT_EQ(kept.ComputedFrom(), 0) << what;
    ExpectSameAsAfresh(kept, f, bars, start, what + " at first");
    int extended = 0;
    std::size_t s = 0;
    for (int count = start; count < static_cast<int>(bars.size());) {
        const int old = count;
        count = std::min(count + steps[s++ % steps.size()], static_cast<int>(bars.size()));
        req = Request(f, bars, count);
        EXPECT_EQ(kept.Compute(&req), 0) << what;
        if (kept.ComputedFrom() == old) {
            ++extended;
        } else {
            EXPECT_EQ(kept.ComputedFrom(), 0) << what;
        }
        ExpectSameAsAfresh(kept, f, bars, count, what + " at " + std::to_string(count) + " bars");
        if (testing::Test::HasFatalFailure()) break;
    }
    return extended;
}

TEST(FormulaExtend, NewBarsAloneGiveTheValuesOfAComputationAfresh) {
    ExtendHost host;
    const auto bars = formula_test::WalkBars(260, 3);
    struct Case {
        const char16_t* source;
        bool extends;
    };
    const Case cases[] = {
        {u"DIF:EMA(CLOSE,12)-EMA(CLOSE,26);DEA:EMA(DIF,9);MACD:(DIF-DEA)*2,COLORSTICK;", true},
        {u"VOL,VOLSTICK;MA1:MA(VOL,5);MA2:MA(VOL,10);", true},
        {u"A:=SUM(VOL,0);B:SUM(C,7);C1:A/B;C2:0-C/(H-L);", true},
        {u"RSV:=(C-LLV(L,9))/(HHV(H,9)-LLV(L,9))*100;K:SMA(RSV,3,1);D:SMA(K,3,1);J:3*K-2*D;", true},
        {u"X:HHV(H,0)-LLV(L,0);Y:REF(C,3);Z:CROSS(MA(C,5),MA(C,10));W:COUNT(C>O,5);CN:COUNT(C>O,0);", true},
        {u"M:IF(C>REF(C,1),MAX(C,O),MIN(C,O));N:ABS(C-O)+NOT(C>O);P:MOD(C*100,7);", true},
        // A window longer than the first page: the run did not compute every line, so afresh.
        {u"A:MA(C,300);B:EMA(C,3);", false},
        // A window of changing length: its largest value over all bars may grow.
        {u"A:MA(C,IF(C>O,3,5));", false},
        // Bar times follow the time zone; turning points move with later bars.
        {u"A:C*(MINUTE>=0);", false},
        {u"A:ZIG(3,5);", false},
        {u"A:STD(C,10);", false},
    };
    for (const Case& c : cases) {
        const std::string what = platform::Utf16ToUtf8(c.source);
        const auto f = MakeFormula(c.source);
        const int extended = GrowAndCompare(f.get(), bars, 120, {1, 1, 3, 1, 17}, what);
        if (c.extends) {
            EXPECT_GT(extended, 0) << what;
        } else {
            EXPECT_EQ(extended, 0) << what;
        }
    }
}

TEST(FormulaExtend, EveryLibraryFormulaEqualsItsComputationAfresh) {
    ExtendHost host;
    CFormularList list;
    ASSERT_TRUE(SerializeFormularFile(true, list, nullptr));
    const auto bars = formula_test::WalkBars(200, 5);
    int extending = 0;
    list.ForEach([&](CFormularContent& f) {
        const std::string what = platform::Utf16ToUtf8(f.name.view());
        FormulaComputeRequest req = Request(&f, bars, 150);
        CFormularCompute* raw = nullptr;
        const int status = CreateFormularCompute(&raw, &req);
        delete raw;
        if (status != 0) return;  // does not compute over these bars at all
        extending += GrowAndCompare(&f, bars, 150, {1, 2, 1, 9}, what) > 0 ? 1 : 0;
    });
    // MACD, VOL, KDJ and their like extend.
    EXPECT_GE(extending, 10);
}

TEST(FormulaExtend, ChangedBarsOrParametersComputeAfresh) {
    ExtendHost host;
    auto bars = formula_test::WalkBars(100, 9);
    const auto formula = MakeFormula(u"A:EMA(C,N);B:MA(V,5);", {{u"N", 12}});
    CFormularContent& f = *formula;
    CFormulaKeptCompute kept;
    FormulaComputeRequest req = Request(&f, bars, 60);
    ASSERT_EQ(kept.Compute(&req), 0);
    req = Request(&f, bars, 61);
    ASSERT_EQ(kept.Compute(&req), 0);
    EXPECT_EQ(kept.ComputedFrom(), 60);
    // A bar the page showed was replaced.
    bars[30].close += 0.5f;
    req = Request(&f, bars, 62);
    ASSERT_EQ(kept.Compute(&req), 0);
    EXPECT_EQ(kept.ComputedFrom(), 0);
    ExpectSameAsAfresh(kept, &f, bars, 62, "replaced bar");
    // Another parameter value.
    f.data.paramDefault[0] = 20;
    req = Request(&f, bars, 63);
    ASSERT_EQ(kept.Compute(&req), 0);
    EXPECT_EQ(kept.ComputedFrom(), 0);
    ExpectSameAsAfresh(kept, &f, bars, 63, "changed parameter");
    // Fewer bars (the page moved on): afresh.
    req = Request(&f, bars, 50);
    ASSERT_EQ(kept.Compute(&req), 0);
    EXPECT_EQ(kept.ComputedFrom(), 0);
    ExpectSameAsAfresh(kept, &f, bars, 50, "fewer bars");
    // Far more bars than the kept buffers hold: afresh. Buffers left by earlier computations of
    // the thread are taken for 50 bars up to 4 * 50 + 1024 long, so only more bars than that
    // outgrow them whatever ran before.
    auto many = formula_test::WalkBars(1300, 9);
    std::copy(bars.begin(), bars.begin() + 50, many.begin());
    req = Request(&f, many, 1300);
    ASSERT_EQ(kept.Compute(&req), 0);
    EXPECT_EQ(kept.ComputedFrom(), 0);
    ExpectSameAsAfresh(kept, &f, many, 1300, "outgrew the buffers");
}

}  // namespace formula_extend_test
