/*
 * Pins down how CString, CStringA and the UTF helpers behave on exact strings. Formatting cases
 * build a string through Format and compare its raw contents through str(). Editing cases work
 * through one shared string, so most of their positions depend on the Trim made first. The UTF
 * cases check that text survives a round trip and that malformed input becomes U+FFFD.
 */
#include <gtest/gtest.h>

#include "platform/CString.h"
#include "platform/Utf.h"

namespace {

struct FormatCase {
    const char16_t* fmt;
    std::u16string expected;
};

TEST(CStringFormat, WindowsWideRules) {
    const CString name(u"黄金");
    const CStringA narrow("白银");
    CString s;
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so a detour through floating point
    // would change the last digit.
    s.Format(u"%s|%d|%02d|%.2f|%I64d", name, -7, 5, 3.14159, static_cast<long long>(9007199254740993LL));
    EXPECT_EQ(s.str(), u"黄金|-7|05|3.14|9007199254740993");
    s.Format(u"[%S][%-6s][%6s][%.1s]", narrow, u"ab", u"cd", u"黄金");
    EXPECT_EQ(s.str(), u"[白银][ab    ][    cd][黄]");
    s.Format(u"%x %X %08X %u %c %%", 255, 255u, 0xABCu, 42u, u'中');
    EXPECT_EQ(s.str(), u"ff FF 00000ABC 42 中 %");
    // Each * takes its number from the arguments first: 4 then 7, 3 then 1, 2 then 2.005. The
    // double nearest 2.005 lies just below it, hence 2.00.
    s.Format(u"%*d|%-*d|%.*f", 4, 7, 3, 1, 2, 2.005);
    EXPECT_EQ(s.str(), u"   7|1  |2.00");
    s.Format(u"%x", -1);  // 32-bit as on Windows
    EXPECT_EQ(s.str(), u"ffffffff");
}

TEST(CStringFormat, MissingArgumentsAndDanglingPercentDoNotCrash) {
    CString s;
    s.Format(u"%s and %d", CString(u"x"));
    EXPECT_EQ(s.str(), u"x and 0");
    s.Format(u"100%");
    EXPECT_EQ(s.str(), u"100%");
}

TEST(CStringFormat, NarrowFormatKeepsUtf8) {
    CStringA a;
    a.Format("%s=%d;%S", "价格", 12, CString(u"万"));
    EXPECT_EQ(a.str(), "价格=12;万");
}

TEST(CString, EditingMatchesMfc) {
    CString s(u"  XAUUSD,黄金,0.01  ");
    s.Trim();
    // 6 + 1 + 2 + 1 + 4 characters remain, and the positions below count from the trimmed start.
    EXPECT_EQ(s.GetLength(), 14);
    EXPECT_EQ(s.Find(u','), 6);
    EXPECT_EQ(s.ReverseFind(u','), 9);
    EXPECT_EQ(s.Left(6).str(), u"XAUUSD");
    EXPECT_EQ(s.Mid(7, 2).str(), u"黄金");
    EXPECT_EQ(s.Right(4).str(), u"0.01");
    EXPECT_EQ(s.Mid(100).str(), u"");
    EXPECT_EQ(s.Left(-1).str(), u"");
    EXPECT_EQ(s.GetAt(99), 0);

    int pos = 0;
    std::vector<std::u16string> parts;
    // Tokenize moves pos forward and makes it negative once no token is left, which ends the loop.
    for (CString t = s.Tokenize(u",", pos); pos >= 0; t = s.Tokenize(u",", pos)) parts.push_back(t.str());
    EXPECT_EQ(parts, (std::vector<std::u16string>{u"XAUUSD", u"黄金", u"0.01"}));

    CString r(u"a-b-c");
    EXPECT_EQ(r.Replace(u"-", u"--"), 2);
    EXPECT_EQ(r.str(), u"a--b--c");
    EXPECT_EQ(r.Remove(u'-'), 4);
    EXPECT_EQ(CString(u"Abc").CompareNoCase(u"aBC"), 0);
    CString buf;
    char16_t* p = buf.GetBuffer(10);
    p[0] = u'o';
    p[1] = u'k';
    p[2] = 0;
    buf.ReleaseBuffer();
    EXPECT_EQ(buf.str(), u"ok");
}

TEST(Utf, RoundTripsAndRepairsBadInput) {
    const std::string vi = "Giá vàng tăng 🚀";
    EXPECT_EQ(platform::Utf16ToUtf8(platform::Utf8ToUtf16(vi)), vi);
    // The literal is split because \xFF would otherwise take the b as another hex digit.
    EXPECT_EQ(platform::Utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(platform::Utf8ToUtf16("\xE4\xB8"), u"\uFFFD\uFFFD");   // truncated sequence
    EXPECT_EQ(platform::Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");   // overlong
    EXPECT_EQ(platform::Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    // Cutting at a byte count never splits a character.
    EXPECT_EQ(platform::Utf8PrefixBytes("黄金", 4), 3u);
    EXPECT_EQ(platform::Utf8PrefixBytes("ab", 9), 2u);
}

}  // namespace
