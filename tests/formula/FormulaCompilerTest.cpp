#include <gtest/gtest.h>

#include "FormulaTestUtil.h"
#include "formula/CFormularComputeParent.h"
#include "formula/FormulaKeywords.h"

namespace {

struct Checked {
    std::unique_ptr<CFormularComputeParent> c;
    CString text;
};

// Compiles in syntax-check mode, as the formula editors do.
Checked Check(const std::u16string& source, const std::vector<std::pair<std::u16string, float>>& params = {}) {
    Checked r;
    r.text = CString(source);
    r.text.MakeLower();
    static KLineBar bar{};
    r.c = std::make_unique<CFormularComputeParent>(0, 0, &bar, r.text);
    for (const auto& p : params) r.c->AddPara(CString(p.first), p.second);
    r.c->ParseFormular();
    return r;
}

TEST(FormulaCompiler, GoldenCodeArrays) {
    struct Case {
        std::u16string text;
        std::vector<int> code;
    } cases[] = {
        {u"ma5:ma(c,5);ma10:ma(c,10)", {13000, 9522, 8040, 11000, 1001, 13001, 9522, 8040, 11001, 1001}},
        {u"a:=c*2; b:a+1", {13000, 9522, 6001, 10000, 1002, 13001, 10000, 5001, 11000, 1001}},
        {u"-c", {9522, 9009, 5002, 11000, 1001}},
        {u"x:c*-2", {13000, 9522, 6003, 11000, 1001}},
        // Precedence: * over +, + over comparison, and over or; equal classes group from the left.
        {u"x:c+o*2", {13000, 9521, 6001, 9522, 5001, 11000, 1001}},
        {u"x:c-o-h", {9523, 9521, 9522, 5002, 5002, 11000, 1001}},
        {u"x:c>o and h<l or v", {9533, 9524, 9523, 4002, 9521, 9522, 4001, 3001, 2001, 11000, 1001}},
        {u"x:(c+o)*2", {13000, 9521, 9522, 5001, 6001, 11000, 1001}},
        {u"x:if(c>o,1,2)", {13001, 13000, 9521, 9522, 4001, 8007, 11000, 1001}},
    };
    for (const auto& tc : cases) {
        auto r = Check(tc.text);
        EXPECT_EQ(r.c->GetErrorPosition(), -1) << std::string(tc.text.begin(), tc.text.end());
        EXPECT_EQ(r.c->GetCode(), tc.code) << std::string(tc.text.begin(), tc.text.end());
    }
}

TEST(FormulaCompiler, ErrorsWithPositions) {
    struct Case {
        std::u16string text;
        int id;
        int pos;
    } cases[] = {
        {u"c+-2", 20292, 3},
        {u"c<>-2", 20292, 4},
        {u"c!=-2", 20292, 4},
        {u"x\t:c", 20260, 0},
        {u"close:c", 20276, 5},
        {u"day:c", 20276, 3},
        {u"week:c", 20328, 0},
        {u"{a{b}c}c", 20232, 6},
        {u"max(c)", 20324, 0},
        {u"partline(c,c)", 20324, 0},
        {u"a:c;a:c", 20264, 4},
        {u"c;;", 20232, 2},
        {u"c o", 20296, 2},
        {u"(c+o", 20308, 3},
        {u"c+o)", 20304, 3},
        {u"ma c", 20320, 0},
        {u"x:\"abc\"", 20312, 2},
        {u"x:'abc", 20288, 2},
        {u"x:\"abc", 20284, 2},
        {u"x:c==o", 20272, 3},
        {u"x:c>", 20268, 3},
        {u"x:c!o", 20268, 3},
        {u"foo:", 20248, 3},
        {u"abcdefghijabcdefghijabcdefghijabcdefg:c", 20244, 0},
        {u"x:c*(o+)", 20300, 7},
        {u"if(c,,o)", 20232, 5},
        // A comma outside a call would leave a value on the stack or take one from nowhere.
        {u"x:c,o", 20232, 3},
        {u"a:=c,colorred", 20232, 4},
        {u"x:(c,o)", 20232, 4},
        {u"x:12345678901234567890", 20232, 21},
        {u"unknownword", 20260, 0},
    };
    for (const auto& tc : cases) {
        auto r = Check(tc.text);
        EXPECT_EQ(r.c->GetMessageId(), tc.id) << std::string(tc.text.begin(), tc.text.end());
        EXPECT_EQ(r.c->GetErrorPosition(), tc.pos) << std::string(tc.text.begin(), tc.text.end());
    }
}

TEST(FormulaCompiler, ShortStatementsAndLineEndingsCompile) {
    for (const std::u16string text : {u"c", u"c;\n", u"ma5:ma(c,5);\n", u"ma5:ma(c,5);\r\n", u"c;\n\n", u"x:c;o",
                                     u"ma5:ma(c,5);\n\nma10:ma(c,10);\n"}) {
        auto r = Check(text);
        EXPECT_EQ(r.c->GetErrorPosition(), -1) << std::string(text.begin(), text.end());
    }
    auto r = Check(u"x:c;o");
    EXPECT_EQ(r.c->GetOutputCount(), 2);
    EXPECT_EQ(r.c->GetOutputName(1), u"l1");
}

TEST(FormulaCompiler, AttributesAndUnnamedLines) {
    auto a = Check(u"c,colorred,linethick2");
    auto b = Check(u"c colorred linethick2");
    for (auto* r : {&a, &b}) {
        ASSERT_EQ(r->c->GetErrorPosition(), -1);
        EXPECT_EQ(r->c->GetOutputName(0), u"l0");
        EXPECT_EQ(r->c->GetColor(0), 0x0000FF);
        EXPECT_EQ(r->c->GetLineWidth(0), 2);
    }
    auto s = Check(u"x:c,pointdot,color0000ff,linethick3,linedot;y:o,circledot,colormagenta,colorstick");
    ASSERT_EQ(s.c->GetErrorPosition(), -1);
    EXPECT_EQ(s.c->GetDrawStyle(0), 3);
    EXPECT_EQ(s.c->GetColor(0), 0x0000FF);
    EXPECT_EQ(s.c->GetLineWidth(0), 103);
    EXPECT_EQ(s.c->GetDrawStyle(1), 6);  // a later style replaces an earlier one
    EXPECT_EQ(s.c->GetColor(1), 0xFF00FF);
    EXPECT_EQ(s.c->GetLineWidth(1), 1);
    EXPECT_EQ(s.c->GetColor(2 - 1), 0xFF00FF);
    auto lit = Check(u"x:c,colorff0000");
    EXPECT_EQ(lit.c->GetColor(0), 0xFF0000);
    // Characters outside the hex digits convert by the same rule, without an error.
    auto odd = Check(u"x:c,color0\u00c6ff00;y:c,colorzzzzzz");
    EXPECT_EQ(odd.c->GetErrorPosition(), -1);
    EXPECT_EQ(odd.c->GetColor(0) & 0xFFFF, 0xFF00);
    auto upper = Check(u"X:CLOSE+Close");
    EXPECT_EQ(upper.c->GetErrorPosition(), -1);
    EXPECT_EQ(upper.c->GetCode(), (std::vector<int>{9522, 9522, 5001, 11000, 1001}));
}

TEST(FormulaCompiler, ParametersAndConstants) {
    auto r = Check(u"x:c*n+1.2.3+12345678901", {{u"n", 3.0f}});
    ASSERT_EQ(r.c->GetErrorPosition(), -1);
    EXPECT_FLOAT_EQ(r.c->GetRealConstant(0), 3.0f);  // the parameter takes the first slot
    EXPECT_FLOAT_EQ(r.c->GetRealConstant(1), 1.2f);
    EXPECT_EQ(r.c->GetIntConstant(0), INT_MIN);
    auto unregistered = Check(u"x:c*n");
    EXPECT_EQ(unregistered.c->GetMessageId(), 20260);
    EXPECT_EQ(unregistered.c->GetErrorPosition(), 4);
    KLineBar bar{};
    CString text(u"c");
    CFormularComputeParent p(0, 0, &bar, text);
    EXPECT_EQ(p.AddPara(u"close", 1), 2);
    EXPECT_EQ(p.AddPara(u"a", 1), 0);
    EXPECT_EQ(p.AddPara(u"a", 1), 2);
    // Names built by append here and below: GCC 12 warns falsely of overlap on literal + string.
    for (int i = 1; i < 8; ++i) EXPECT_EQ(p.AddPara(CString(std::u16string(u"p").append(1, char16_t(u'0' + i))), 1), 0);
    EXPECT_EQ(p.AddPara(u"z", 1), 1);
}

TEST(FormulaCompiler, LimitsAreCompileErrors) {
    std::u16string reals = u"x:0";
    for (int i = 0; i < 300; ++i) reals += u"+1.5";
    EXPECT_EQ(Check(reals).c->GetMessageId(), 20236);
    std::u16string outs;
    for (int i = 0; i < 65; ++i) outs.append(u"a").append(1, char16_t(u'a' + i % 26)).append(1, char16_t(u'a' + i / 26)).append(u":c;");
    EXPECT_EQ(Check(outs).c->GetMessageId(), 20256);
    std::u16string unnamed;
    for (int i = 0; i < 65; ++i) unnamed += u"c;";
    EXPECT_EQ(Check(unnamed).c->GetMessageId(), 20256);
}

TEST(FormulaCompiler, CommentsAreBlankedInPlace) {
    auto r = Check(u"{a}c");
    EXPECT_EQ(r.c->GetErrorPosition(), -1);
    EXPECT_EQ(r.text, u"   c");
}

TEST(FormulaCompiler, TokenRecordsForColouring) {
    CString text(u"ma5:ma(c,5)");
    KLineBar bar{};
    CFormularComputeParent c(0, 0, &bar, text);
    c.SetTokenRecordSwitch(true);
    c.ParseFormular();
    ASSERT_EQ(c.GetTokenRecordCount(), 8);
    const TokenInfoRecord* t = c.GetTokenRecords();
    EXPECT_EQ(t[0].kind, 2);
    EXPECT_EQ(t[1].kind, 1);
    EXPECT_EQ(t[2].kind, 3);
    EXPECT_EQ(t[6].kind, 0);
    EXPECT_EQ(t[6].position, 9);
}

TEST(FormulaKeywords, WordsAndPeriods) {
    int id = 0;
    ASSERT_TRUE(formula::LookupKeyword(u"pointdot", id));
    EXPECT_EQ(id, 9012);
    ASSERT_TRUE(formula::LookupKeyword(u"winnertype", id));
    EXPECT_EQ(id, 8414);
    EXPECT_FALSE(formula::LookupKeyword(u"setlinewidth", id));
    int count = 0;
    EXPECT_TRUE(formula::LookupArgCount(8464, count));
    EXPECT_EQ(count, 21);
    EXPECT_EQ(GetPeriodOfWord(u"MIN15"), 2);
    EXPECT_EQ(GetPeriodOfWord(u"min1"), 35);
    EXPECT_EQ(GetPeriodOfWord(u"hour"), 0);
    int n = 0;
    formula::FunctionWords(n);
    EXPECT_EQ(n, 13 + 17 + 7 + 66 + 1);  // every word, "winnertype" included
}

}  // namespace
