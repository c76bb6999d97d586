/*
 * Checks the text helpers against fixed outputs: URL and Base64 encoding, CRC-32, conversion
 * between byte strings and CString, and cutting at a byte limit. Most cases are tables of input
 * and expected text. Beside the plain values they pin down the edges: who owns a buffer, what null
 * or empty input gives, and how broken characters are replaced.
 */
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "core/TextConvert.h"

namespace {

TEST(UrlEncode, KnownOutputs) {
    const struct {
        const char16_t* in;
        const char* out;
    } cases[] = {
        {u"a b&c", "a+b%26c"},
        {u"\u00e9", "%C3%A9"},
        {u"-_.~", "%2D%5F%2E%7E"},
        {u"中文", "%E4%B8%AD%E6%96%87"},
        {u"Tiếng Việt", "Ti%E1%BA%BFng+Vi%E1%BB%87t"},
        {u"a\tb\r\nc\vd\fe", "a+b++c+d+e"},
        {u"=?/#+%:@", "%3D%3F%2F%23%2B%25%3A%40"},
        {u"", ""},
    };
    for (const auto& c : cases) {
        char* buf = nullptr;
        const int n = UrlEncode(CString(c.in), &buf);
        // The caller gets a new[] buffer and must free it; it is taken over before the checks, so
        // a failed one does not leak it.
        std::unique_ptr<char[]> owned(buf);
        ASSERT_NE(buf, nullptr);
        EXPECT_STREQ(buf, c.out) << CStringA(CString(c.in)).GetString();
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.out)));
        EXPECT_EQ(UrlEncode(CString(c.in)), c.out);
    }
}

TEST(Base64, PaddingAndBufferRules) {
    const struct {
        const char* in;
        const char16_t* out;
    } cases[] = {{"", u""}, {"f", u"Zg=="}, {"fo", u"Zm8="}, {"foo", u"Zm9v"}, {"foob", u"Zm9vYg=="}, {"foobar", u"Zm9vYmFy"}};
    for (const auto& c : cases) {
        const int len = static_cast<int>(std::strlen(c.in));
        char16_t buf[32] = {};
        // The filler shows any write past the returned length, a terminating NUL included.
        std::fill(std::begin(buf), std::end(buf), u'#');
        const int n = Base64Encode(c.in, len, buf);
        // A null buffer asks for the length only, so a caller can size the buffer first.
        EXPECT_EQ(n, Base64Encode(c.in, len, nullptr));
        EXPECT_EQ(std::u16string(buf, static_cast<std::size_t>(n)), c.out);
        EXPECT_EQ(buf[n], u'#') << "writes exactly the returned length";
    }
    EXPECT_EQ(Base64Encode(nullptr, 3, nullptr), -1);
    EXPECT_EQ(Base64Encode("abc", -1, nullptr), -1);
    // The length is given because the text starts with a NUL byte, which would otherwise end it.
    const std::string binary("\x00\xff\xfe\x80\x7f", 5);
    EXPECT_EQ(Base64Encode(binary), CString(u"AP/+gH8="));
}

TEST(Crc32, StandardCheckValues) {
    EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Crc32("The quick brown fox jumps over the lazy dog", 43), 0x414FA339u);
    // A single zero byte must still change the sum, unlike an input of length 0.
    EXPECT_EQ(Crc32("\x00", 1), 0xD202EF8Du);
    EXPECT_EQ(Crc32("abc", 0), 0u);
    EXPECT_EQ(Crc32(nullptr, 4), 0u);
}

TEST(TextConversion, RoundTripsChineseVietnameseAndSupplementaryText) {
    const char* samples[] = {"黄金 现货 XAUUSD", "Tiếng Việt có dấu: ẩ ặ ữ ợ đ", "emoji 😀 and 𠀀", "plain ascii", ""};
    for (const char* s : samples) {
        const CString wide = StringToCString(s);
        EXPECT_EQ(CStringToString(wide), s);
        EXPECT_EQ(CStringToUtf8(Utf8StringToCString(s)), s);
        // Both conversions must agree, which holds only while the general one treats bytes as
        // UTF-8 too.
        EXPECT_EQ(Utf8ToCString(s), wide);
    }
    EXPECT_EQ(StringToCString("黄金").GetLength(), 2);
    EXPECT_EQ(StringToCString("😀").GetLength(), 2) << "a surrogate pair";
}

TEST(TextConversion, InvalidInputIsRepairedNotFatal) {
    // C3 opens a two-byte character but "(" cannot continue it, so only C3 is replaced and "("
    // stays.
    EXPECT_EQ(Utf8StringToCString("a\xC3(b"), CString(u"a\uFFFD(b"));
    EXPECT_EQ(Utf8StringToCString(std::string("ab\0cd", 5)), CString(u"ab")) << "ends at the first NUL";
    EXPECT_EQ(StringToCString(std::string("\0x", 2)), CString());
    // EF BF BD is U+FFFD in UTF-8, the same replacement character as above.
    EXPECT_EQ(CStringToUtf8(CString(std::u16string(1, char16_t(0xDC00)))), "\xEF\xBF\xBD") << "lone surrogate";
    EXPECT_EQ(Utf8ToCString(nullptr), CString());
}

TEST(TextConversion, Utf8ToAnsiReportsEmptyInput) {
    std::string out = "untouched";
    EXPECT_FALSE(Utf8ToAnsi("abc", 0, &out));
    EXPECT_FALSE(Utf8ToAnsi(nullptr, 3, &out));
    // A refused call leaves the output as it was.
    EXPECT_EQ(out, "untouched");
    // Two characters of 3 bytes and one of 1 make the 7.
    EXPECT_TRUE(Utf8ToAnsi("中文x", 7, &out));
    EXPECT_EQ(out, "中文x");
}

// The limit counts bytes, so a cut may fall inside a character.
TEST(TextConversion, TruncateKeepsWholeCharacters) {
    EXPECT_EQ(TruncateTo2572(std::string(2573, 'a')).size(), 2572u);
    EXPECT_EQ(TruncateTo2572(std::string(2572, 'a')), std::string(2572, 'a'));
    // 2571 ASCII bytes then a 3-byte character: the character does not fit and is dropped whole.
    const std::string mixed = std::string(2571, 'a') + "中";
    EXPECT_EQ(TruncateTo2572(mixed), std::string(2571, 'a'));
}

}  // namespace
