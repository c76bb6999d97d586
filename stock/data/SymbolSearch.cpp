/*
 * Finds products whose code, name or pinyin initials contain a typed text, and turns Chinese text
 * into initials. SearchSymbolsIn converts the text to GBK, has ClassifySearchText sort it by its
 * characters, and runs the searches that fit, which add ids to one shared set until it holds
 * kSearchLimit. Pinyin matching rests on ClassAt, which gives a character a set of bits; two
 * characters match when their sets overlap.
 */
#include "data/SymbolSearch.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <iconv.h>

#include "data/DataServices.h"

namespace {

// Class sets beyond the letters: bits 26-35 the digits, 36 the asterisk, 37 the space.
using ClassSet = std::uint64_t;
constexpr ClassSet kDigit0 = 1ull << 26;
constexpr ClassSet kAsterisk = 1ull << 36;
constexpr ClassSet kSpace = 1ull << 37;

bool Convert(const char* to, const char* from, const char* in, std::size_t inLen, std::string& out) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    // Room enough both ways: an ASCII byte becomes two bytes of UTF-16, and a two-byte UTF-16 unit
    // at most two bytes of GBK.
    out.assign(inLen * 2 + 8, '\0');
    char* src = const_cast<char*>(in);
    char* dst = out.data();
    std::size_t left = inLen, room = out.size();
    const std::size_t r = iconv(cd, &src, &left, &dst, &room);
    iconv_close(cd);
    // A character the target lacks fails the whole conversion. out then still holds the untrimmed
    // buffer, so callers must test the result first.
    if (r == static_cast<std::size_t>(-1)) return false;
    out.resize(out.size() - room);
    return true;
}

bool IsGb2312Chinese(unsigned char a, unsigned char b) {
    if (a < 0xB0 || a > 0xF7 || b < 0xA1 || b > 0xFE) return false;
    return !(a == 0xD7 && b > 0xF9);
}

int Gb2312Index(unsigned char a, unsigned char b) {
    int i = (a - 0xB0) * 94 + (b - 0xA1);
    // Row 0xD7 has five empty places at its end, which later rows close up: 0xD7F9 gives 39 * 94 +
    // 88 = 3754, and 0xD8A1 gives 40 * 94 - 5 = 3755.
    if (a > 0xD7) i -= 5;
    return i;
}

// Class of the character at s[i]; len gets its byte count. 0 when it has none.
ClassSet ClassAt(const std::string& s, std::size_t i, std::size_t& len) {
    const auto a = static_cast<unsigned char>(s[i]);
    if (a < 0x80) {
        len = 1;
        if (a >= 'a' && a <= 'z') return 1ull << (a - 'a');
        if (a >= 'A' && a <= 'Z') return 1ull << (a - 'A');
        if (a >= '0' && a <= '9') return kDigit0 << (a - '0');
        if (a == '*') return kAsterisk;
        if (a == ' ') return kSpace;
        return 0;
    }
    if (i + 1 >= s.size()) {
        len = 1;
        return 0;
    }
    len = 2;
    const auto b = static_cast<unsigned char>(s[i + 1]);
    // Full-width letters, digits, asterisk and space get the same bits as their ASCII forms, so
    // either form matches the other.
    if (a == 0xA3 && b >= 0xC1 && b <= 0xDA) return 1ull << (b - 0xC1);
    if (a == 0xA3 && b >= 0xE1 && b <= 0xFA) return 1ull << (b - 0xE1);
    if (a == 0xA3 && b >= 0xB0 && b <= 0xB9) return kDigit0 << (b - 0xB0);
    if (a == 0xA3 && b == 0xAA) return kAsterisk;
    if (a == 0xA1 && b == 0xA1) return kSpace;
    if (IsGb2312Chinese(a, b)) return kGb2312InitialSets[Gb2312Index(a, b)];
    return 0;
}

bool IsSpaceAt(const std::string& s, std::size_t i) {
    const auto a = static_cast<unsigned char>(s[i]);
    if (a == ' ') return true;
    return a == 0xA1 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xA1;
}

bool Full(const std::set<std::int32_t>& r) { return r.size() >= kSearchLimit; }

std::size_t CountChars(const std::string& s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++n) i += static_cast<unsigned char>(s[i]) < 0x80 || i + 1 >= s.size() ? 1 : 2;
    return n;
}

}  // namespace

bool ToGbk(const CString& text, std::string& out) {
    const char16_t* p = text.GetString();
    return Convert("GBK", "UTF-16LE", reinterpret_cast<const char*>(p), static_cast<std::size_t>(text.GetLength()) * 2, out);
}

CString FromGbk(const std::string& text) {
    std::string utf16;
    if (!Convert("UTF-16LE", "GBK", text.data(), text.size(), utf16)) return CString();
    std::u16string w(utf16.size() / 2, u'\0');
    std::memcpy(w.data(), utf16.data(), w.size() * 2);
    return CString(w.c_str());
}

// The kind is the highest met: 1 for digits, 2 for letters, asterisk or space, 3 for Chinese
// characters and the full-width asterisk or space. Punctuation or another double-byte character
// makes it 0 whatever else is there: "600" gives 1, "a6" gives 2, "a-6" gives 0. skipSpaces is
// only cleared here, so the caller must set it beforehand.
int ClassifySearchText(const std::string& gbk, std::string& normalised, bool& skipSpaces) {
    normalised.clear();
    int kind = 0;
    bool zero = false;
    for (std::size_t i = 0; i < gbk.size();) {
        const auto a = static_cast<unsigned char>(gbk[i]);
        if (a >= 0x80 && i + 1 < gbk.size()) {
            const auto b = static_cast<unsigned char>(gbk[i + 1]);
            normalised.append(gbk, i, 2);
            const bool fullSpace = a == 0xA1 && b == 0xA1;
            if ((a >= 0xB0 && a <= 0xF7) || (a == 0xA3 && b == 0xAA) || fullSpace) kind = std::max(kind, 3);
            else zero = true;
            if (fullSpace) skipSpaces = false;
            i += 2;
            continue;
        }
        char c = static_cast<char>(a);
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        normalised.push_back(c);
        if ((c >= 'a' && c <= 'z') || c == '*' || c == ' ') kind = std::max(kind, 2);
        else if (std::ispunct(static_cast<unsigned char>(c)) || a >= 0x80) zero = true;
        else kind = std::max(kind, 1);
        if (c == ' ') skipSpaces = false;
        ++i;
    }
    return zero ? 0 : kind;
}

void SearchSymbolsByCode(const SymbolMap& dict, const CString& text, std::set<std::int32_t>& result) {
    if (Full(result)) return;
    for (const auto& [id, e] : dict) {
        CString code = e->strCode;
        code.MakeLower();
        // Only the code is lowered here, so the text must come in lower case, as
        // ClassifySearchText leaves it.
        if (code.Find(text.GetString()) >= 0) {
            result.insert(id);
            if (Full(result)) return;
        }
    }
}

void SearchSymbolsByName(const SymbolMap& dict, const CString& text, std::set<std::int32_t>& result) {
    if (Full(result)) return;
    // Names are written as words ("Spot Platinum"): "pla" must find them whatever the case.
    CString want = text;
    want.MakeLower();
    for (const auto& [id, e] : dict) {
        CString name = e->strName;
        name.MakeLower();
        if (name.Find(want.GetString()) >= 0) {
            result.insert(id);
            if (Full(result)) return;
        }
    }
}

void SearchSymbolsByPinyin(const SymbolMap& dict, bool skipSpaces, const std::string& gbkText,
                           std::set<std::int32_t>& result) {
    const std::size_t m = gbkText.size();
    if (m == 0 || Full(result)) return;
    for (const auto& [id, e] : dict) {
        std::string name;
        if (!ToGbk(e->strNameChs, name)) continue;
        std::size_t left = CountChars(name);
        std::size_t i = 0, t = 0, k = 0;
        bool rejected = false;
        // left counts characters but m - t counts bytes. The two agree for the texts
        // SearchSymbolsIn passes, since kind 2 rules out double-byte characters.
        while (t < m && i < name.size() && left >= m - t) {
            std::size_t len = 1;
            const ClassSet c = ClassAt(name, i, len);
            // A text typed without spaces also matches across a space in the name: "ab" finds "a
            // b".
            if (skipSpaces && IsSpaceAt(name, i)) {
                i += len;
                --left;
                continue;
            }
            // A double-byte character without a class drops the product, unless the whole text was
            // matched before it.
            if (len == 2 && c == 0) {
                rejected = true;
                break;
            }
            std::size_t tl = 1;
            const ClassSet want = ClassAt(gbkText, t, tl);
            if (want != 0 && (c & want) != 0) {
                ++k;
                t += tl;
                i += len;
                --left;
            } else if (k == 0) {
                i += len;
                --left;
            } else {
                // i stays where it is, so the character that broke the run is tried again as the
                // first of a new one; if it fails there too, k is 0 and the branch above moves
                // past it.
                t = 0;
                k = 0;
            }
        }
        if (!rejected && k > 0 && t == m) {
            result.insert(id);
            if (Full(result)) return;
        }
    }
}

void SearchSymbolsIn(const SymbolMap& dict, const CString& text, std::set<std::int32_t>& result) {
    result.clear();
    if (text.IsEmpty()) return;
    std::string gbk;
    // A text with no GBK form (a Vietnamese name) can still be part of a product's name.
    if (!ToGbk(text, gbk)) {
        SearchSymbolsByName(dict, text, result);
        return;
    }
    bool skipSpaces = true;
    std::string normalised;
    const int kind = ClassifySearchText(gbk, normalised, skipSpaces);
    const CString wide = FromGbk(normalised);
    if (kind == 1) {
        SearchSymbolsByCode(dict, wide, result);
    } else if (kind == 2) {
        SearchSymbolsByCode(dict, wide, result);
        const int lang = datasvc::LangType();
        // The pinyin and name searches start only with at most 48 ids found, and may then fill the
        // set up to 50.
        if ((lang == 0 || lang == 1) && result.size() <= 48) SearchSymbolsByPinyin(dict, skipSpaces, normalised, result);
    }
    // Kinds 0 and 3 get this search alone. It takes the text as typed, not the normalised one.
    if (result.size() <= 48) SearchSymbolsByName(dict, text, result);
}

void GetPinYinInitials(const CString& text, CString* out) {
    if (!out) return;
    out->Empty();
    std::string gbk;
    if (!ToGbk(text, gbk)) return;
    for (std::size_t i = 0; i < gbk.size();) {
        std::size_t len = 1;
        const ClassSet c = ClassAt(gbk, i, len);
        // A character with several possible initials has several bits, and the lowest letter is
        // taken: bits 2 and 25 give C.
        if (c & ((1ull << 26) - 1)) {
            int letter = 0;
            while (!(c & (1ull << letter))) ++letter;
            *out += static_cast<char16_t>(u'A' + letter);
        } else if (len == 1 && c != 0) {
            *out += static_cast<char16_t>(gbk[i]);
        } else if (len == 2 && c >= kDigit0 && c < kAsterisk) {
            // A full-width digit comes out as a plain one. A full-width asterisk or space fits
            // none of the branches and is left out.
            int d = 0;
            while (!(c & (kDigit0 << d))) ++d;
            *out += static_cast<char16_t>(u'0' + d);
        }
        i += len;
    }
}

void MakePinYinCode(const CString& text, CString* out) { GetPinYinInitials(text, out); }
