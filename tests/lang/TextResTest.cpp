#include "lang/TextRes.h"

#include <gtest/gtest.h>

#include "platform/Utf.h"

namespace {

std::string TextResU8(const CString& s) { return platform::Utf16ToUtf8(std::u16string_view(s, s.GetLength())); }

// Every test starts and ends with no process-wide instance.
class TextResTest : public ::testing::Test {
protected:
    void SetUp() override { CTextRes::DestroyInstance(); }
    void TearDown() override { CTextRes::DestroyInstance(); }
};

TEST_F(TextResTest, InstanceIsCreatedOnceAndRecreatedFreshAfterDestroy) {
    ASSERT_EQ(CTextRes::instance, nullptr);
    CTextRes* first = CTextRes::GetInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CTextRes::GetInstance(), first);
    EXPECT_EQ(first->GetLangType(), 0);
    first->SetLangType(3);

    CTextRes::DestroyInstance();
    EXPECT_EQ(CTextRes::instance, nullptr);
    CTextRes* fresh = CTextRes::GetInstance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetLangType(), 0);
    CTextRes::DestroyInstance();
    CTextRes::DestroyInstance();  // a second destroy is harmless
    EXPECT_EQ(CTextRes::instance, nullptr);
}

TEST_F(TextResTest, CopiesCarryTheLanguage) {
    CTextRes a;
    a.SetLangType(2);
    CTextRes b(a);
    CTextRes c;
    c = a;
    EXPECT_EQ(b.GetLangType(), 2);
    EXPECT_EQ(c.GetLangType(), 2);
}

TEST_F(TextResTest, LastCloseFollowsTheLanguageOnlyWhenAsked) {
    const char* byLang[] = {"昨收", "昨收", "Last Close", "Đóng"};
    CTextRes* res = CTextRes::GetInstance();
    for (int lang = 0; lang < 4; ++lang) {
        SCOPED_TRACE(lang);
        res->SetLangType(lang);
        EXPECT_EQ(TextResU8(res->LoadStringW(7188, 1)), byLang[lang]);
        EXPECT_EQ(TextResU8(res->LoadStringW(7188, 0)), "昨收");
        EXPECT_EQ(TextResU8(res->LoadStringEx(7188 + lang)), byLang[lang]);
    }
}

// The message boxes' caption is in the language shown: an empty title in English and the English
// word under Vietnamese read as a fault on every refusal the order windows give.
TEST_F(TextResTest, NoticeCaptionIsInEveryLanguage) {
    CTextRes* res = CTextRes::GetInstance();
    const char* byLang[] = {"提示", "提示", "Notice", "Nhắc nhở"};
    for (int lang = 0; lang < 4; ++lang) {
        SCOPED_TRACE(lang);
        res->SetLangType(lang);
        EXPECT_EQ(TextResU8(res->LoadStringW(10441, 1)), byLang[lang]);
    }
}

TEST_F(TextResTest, MissingIdsGiveEmptyText) {
    CTextRes* res = CTextRes::GetInstance();
    for (UINT id : {0u, 1u, 6999u, 33485u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(res->LoadStringW(id, 0).IsEmpty());
        EXPECT_TRUE(res->LoadStringEx(id).IsEmpty());
    }
    // An out-of-range language is not rejected; it only shifts the id.
    res->SetLangType(-7188);
    EXPECT_TRUE(res->LoadStringW(7188, 1).IsEmpty());
    res->SetLangType(4);
    EXPECT_EQ(res->GetLangType(), 4);
    EXPECT_EQ(TextResU8(res->LoadStringW(7184, 1)), "昨收");
}

}  // namespace
