/*
 * Checks the captions, default column lists and width fitting of the CStockPublic singleton. Each
 * test starts in language 2 after a LoadAll. Expected captions are mostly fetched from CTextRes at
 * the moment of comparison, so they follow whichever language is active.
 */
#include "ConfigFixture.h"

namespace {

class StockPublic : public ConfigFixture {
protected:
    void SetUp() override {
        ConfigFixture::SetUp();
        // The language is set before LoadAll, so texts are loaded in language 2; the literal
        // "Symbol" expected for column 8 depends on it.
        CTextRes::GetInstance()->SetLangType(2);
        sp = CStockPublic::GetInstance();
        sp->LoadAll();
    }
    CStockPublic* sp = nullptr;
};

TEST_F(StockPublic, CaptionsByListKind) {
    CTextRes* tr = CTextRes::GetInstance();
    EXPECT_EQ(sp->GetColumnCaption(2, 0x10000), tr->LoadStringW(14084, 1));
    EXPECT_EQ(sp->GetColumnCaption(2, 0x80301), tr->LoadStringW(14232, 1));
    EXPECT_TRUE(sp->GetColumnCaption(21, 0x20000).IsEmpty());
    EXPECT_EQ(sp->GetColumnCaption(1536, 0x80304), tr->LoadStringW(12053, 1));
    EXPECT_TRUE(sp->GetColumnCaption(1536, 0x80303).IsEmpty());
    EXPECT_EQ(sp->GetColumnCaption(14, 255), tr->LoadStringW(14128, 1));
    EXPECT_EQ(sp->FindColumnId(u"Chg%"), -1);
    EXPECT_EQ(sp->FindColumnId(sp->GetColumnName(14)), 14);
    EXPECT_EQ(sp->GetColumnName(8), u"Symbol");
}

TEST_F(StockPublic, DefaultListsById) {
    ColumnList l;
    sp->GetDefaultColumns(0x30000, l);
    EXPECT_EQ(l.size(), 20u);
    // The list still holds the 20 columns from the call before, so equality also proves that the
    // call replaces its contents instead of appending.
    sp->GetDefaultColumns(0x80302, l);
    EXPECT_EQ(l, sp->m_listL2);
    sp->GetDefaultColumns(255, l);
    EXPECT_EQ(l, sp->m_listL7);
    // The list saved for group 0x80305 is the one it is shown from.
    EXPECT_EQ(&sp->DefaultListFor(0x80305), sp->GetListOfMarket(0x080305));
    for (std::uint32_t m : {0x080301u, 0x080302u, 0x080303u, 0x080304u, 0xFFu})
        EXPECT_EQ(&sp->DefaultListFor(static_cast<int>(m)), sp->GetListOfMarket(m)) << m;
    // 1298 is not a column of this list, so the call must leave all widths alone.
    sp->SetDefaultColumnWidth(1298, 99, 0x80301);
    EXPECT_EQ(sp->m_listL1, (ColumnList{{8, 85}, {3, 65}, {2, 65}, {21, 45}}));
    sp->SetDefaultColumnWidth(3, 99, 0x80301);
    EXPECT_EQ(sp->m_listL1[1].width, 99);
    EXPECT_EQ(sp->m_listL2[1].width, 65) << "the lists start equal but are separate";
}

TEST_F(StockPublic, FitColumnsToWidth) {
    struct Case {
        ColumnList in;
        int width;
        bool ok;
        ColumnList out;
    };
    // Case one: the widths sum to 260, and the spare 40 gives each of four columns 10. Case three
    // matches bases of 85 and 65, not the 200 passed in: 150 leaves 50, so 25 each makes 110 and
    // 90. A refused fit leaves the list unchanged.
    const Case cases[] = {
        {{{8, 85}, {3, 65}, {2, 65}, {21, 45}}, 300, true, {{8, 95}, {3, 75}, {2, 75}, {21, 55}}},
        {{{8, 85}, {3, 65}, {2, 65}, {21, 45}}, 200, false, {{8, 85}, {3, 65}, {2, 65}, {21, 45}}},
        {{{8, 200}, {3, 65}}, 200, true, {{8, 110}, {3, 90}}},
        {{}, 200, false, {}},
        {{{8, 85}}, 0, false, {{8, 85}}},
    };
    for (const auto& c : cases) {
        ColumnList l = c.in;
        EXPECT_EQ(CStockPublic::FitColumnsToWidth(l, c.width), c.ok);
        EXPECT_EQ(l, c.out);
    }
}

TEST_F(StockPublic, LanguageChangeKeepsUserWidths) {
    sp->SetDefaultColumnWidth(8, 123, 0x80301);
    const CString en = sp->GetColumnName(8);
    CTextRes::GetInstance()->SetLangType(0);
    sp->LoadColumnCaptions();
    EXPECT_NE(sp->GetColumnName(8), en);
    EXPECT_EQ(sp->m_listL1[0].width, 123);
}

// The captions change with the language itself, before any window hears of the switch: a board
// that retitles itself first (before the main window reloads anything) shows the new words.
TEST_F(StockPublic, CaptionsFollowTheLanguageAsItChanges) {
    // No LoadColumnCaptions here: SetLang alone must refresh the captions. Language 2 comes twice
    // to cover the way back.
    for (const int lang : {2, 3, 0, 2}) {
        CLangPublic::GetInstance()->SetLang(lang);
        EXPECT_EQ(sp->GetColumnName(8), CTextRes::GetInstance()->LoadStringW(14108, 1)) << lang;
        EXPECT_EQ(sp->GetColumnCaption(2, 0x80301), CTextRes::GetInstance()->LoadStringW(14232, 1)) << lang;
    }
}

}  // namespace
