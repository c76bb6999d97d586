// MFC-style strings. CString is UTF-16 (like the Windows wide build), CStringA is narrow text in
// the "ANSI" code page, which is UTF-8 here. Format follows the Windows rules: in a wide format
// %s is a wide string and %S a narrow one; in a narrow format the other way round.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/Utf.h"
#include "platform/WinTypes.h"

namespace platform {

// One argument of Format, captured by type so a CString can be passed directly.
struct FormatArg {
    // Tells which field below was filled. The others keep their zero or null, so code that reads a
    // field of another kind gets 0 and not garbage.
    enum class Kind { Int, UInt, Double, Wide, Narrow, Pointer } kind;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    double d = 0;
    // The text pointers are borrowed, not copied, so the argument must outlive the formatting
    // call.
    const char16_t* w = nullptr;
    const char* n = nullptr;
    const void* p = nullptr;
};

// Declared ahead because MakeFormatArg compares its argument's type with both string widths.
template <class CharT>
class CStringT;

// Picks the kind at compile time from the decayed type, so a format call carries its argument
// types along and does not depend on the format's length modifiers to find the value.
template <class T>
FormatArg MakeFormatArg(const T& v) {
    FormatArg a{};
    using D = std::decay_t<T>;
    if constexpr (std::is_same_v<D, CStringT<char16_t>>) {
        a.kind = FormatArg::Kind::Wide;
        a.w = v.GetString();
    } else if constexpr (std::is_same_v<D, CStringT<char>>) {
        a.kind = FormatArg::Kind::Narrow;
        a.n = v.GetString();
    } else if constexpr (std::is_same_v<D, std::u16string>) {
        a.kind = FormatArg::Kind::Wide;
        a.w = v.c_str();
    } else if constexpr (std::is_same_v<D, std::string>) {
        a.kind = FormatArg::Kind::Narrow;
        a.n = v.c_str();
    } else if constexpr (std::is_same_v<D, const char16_t*> || std::is_same_v<D, char16_t*>) {
        // Both pointer forms are tested because a literal deduces T as an array without const,
        // which decays to char16_t*.
        a.kind = FormatArg::Kind::Wide;
        a.w = v;
    } else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
        a.kind = FormatArg::Kind::Narrow;
        a.n = v;
    } else if constexpr (std::is_floating_point_v<D>) {
        a.kind = FormatArg::Kind::Double;
        a.d = static_cast<double>(v);
    } else if constexpr (std::is_same_v<D, char16_t> || std::is_same_v<D, char32_t>) {
        // Stored as a number, so "%c" prints the character and "%d" its code.
        a.kind = FormatArg::Kind::UInt;
        a.u = static_cast<std::uint64_t>(v);
    } else if constexpr (std::is_enum_v<D>) {
        a.kind = FormatArg::Kind::Int;
        a.i = static_cast<std::int64_t>(v);
    } else if constexpr (std::is_integral_v<D> && std::is_signed_v<D>) {
        // The cast extends the sign, so an int of -1 is still -1 in 64 bits.
        a.kind = FormatArg::Kind::Int;
        a.i = static_cast<std::int64_t>(v);
    } else if constexpr (std::is_integral_v<D>) {
        a.kind = FormatArg::Kind::UInt;
        a.u = static_cast<std::uint64_t>(v);
    } else if constexpr (std::is_pointer_v<D> || std::is_null_pointer_v<D>) {
        // Other pointers keep just their address, which "%p" prints.
        a.kind = FormatArg::Kind::Pointer;
        a.p = v;
    } else {
        // The condition depends on T, so it fails only when this branch is instantiated for a type
        // none of the tests above accept.
        static_assert(sizeof(T) == 0, "unsupported Format argument");
    }
    return a;
}

// Core formatter; unknown or missing arguments format as empty rather than crash.
std::u16string FormatWide(std::u16string_view fmt, const FormatArg* args, std::size_t count);
std::string FormatNarrow(std::string_view fmt, const FormatArg* args, std::size_t count);

// Wraps one std::basic_string in s_. Lengths and positions are int counts of code units, so a
// two-byte UTF-8 letter such as é has length 2 in CStringA and 1 in CString. Null text pointers
// mostly count as empty text, and the index and substring methods clamp or ignore values out of
// range instead of throwing.
template <class CharT>
class CStringT {
public:
    using XCHAR = CharT;
    using Str = std::basic_string<CharT>;
    using View = std::basic_string_view<CharT>;
    using Other = std::conditional_t<std::is_same_v<CharT, char16_t>, char, char16_t>;

    CStringT() = default;
    CStringT(const CharT* s) : s_(s ? s : EmptyLit()) {}
    // Takes exactly len units, including embedded NULs, so the caller must have that many
    // readable. A negative len gives an empty string.
    CStringT(const CharT* s, int len) : s_(s ? Str(s, static_cast<std::size_t>(len < 0 ? 0 : len)) : Str()) {}
    CStringT(CharT ch, int repeat = 1) : s_(static_cast<std::size_t>(repeat < 0 ? 0 : repeat), ch) {}
    CStringT(const Str& s) : s_(s) {}
    CStringT(Str&& s) : s_(std::move(s)) {}
    CStringT(View s) : s_(s) {}
    // Conversion from the other width (UTF-8 <-> UTF-16).
    CStringT(const Other* s) : s_(s ? Convert(std::basic_string_view<Other>(s)) : Str()) {}
    // Converts the whole view, so embedded NULs survive, while the pointer constructor above stops
    // at the first one.
    CStringT(const CStringT<Other>& s) : s_(Convert(s.view())) {}
    CStringT(const std::basic_string<Other>& s) : s_(Convert(s)) {}

    int GetLength() const { return static_cast<int>(s_.size()); }
    bool IsEmpty() const { return s_.empty(); }
    void Empty() { s_.clear(); }
    // The pointer belongs to this string and holds only until the string is changed or destroyed.
    const CharT* GetString() const { return s_.c_str(); }
    operator const CharT*() const { return s_.c_str(); }
    const Str& str() const { return s_; }
    Str& str() { return s_; }
    View view() const { return s_; }

    // The terminator's position counts as out of range too, and reads as 0.
    CharT GetAt(int i) const { return InRange(i) ? s_[static_cast<std::size_t>(i)] : CharT(0); }
    void SetAt(int i, CharT c) {
        if (InRange(i)) s_[static_cast<std::size_t>(i)] = c;
    }
    CharT operator[](int i) const { return GetAt(i); }

    // GetBuffer/ReleaseBuffer: the caller writes into the buffer, ReleaseBuffer(-1) cuts at the NUL.
    CharT* GetBuffer(int minLen = 0) {
        // Only ever grows the string; the old text stays and the new units are zero. "ab" with
        // minLen 10 has length 10 until ReleaseBuffer cuts it back to the NUL.
        if (minLen > GetLength()) s_.resize(static_cast<std::size_t>(minLen));
        return s_.data();
    }
    // Sets the length exactly, cutting or zero-filling, so the length is already right when the
    // caller has written all of it.
    CharT* GetBufferSetLength(int len) {
        s_.resize(static_cast<std::size_t>(len < 0 ? 0 : len));
        return s_.data();
    }
    void ReleaseBuffer(int newLen = -1) {
        if (newLen < 0) {
            // If the writer filled the whole buffer there is no NUL inside it, and the full length
            // is kept.
            const auto pos = s_.find(CharT(0));
            if (pos != Str::npos) s_.resize(pos);
        } else if (static_cast<std::size_t>(newLen) <= s_.size()) {
            // Reached only for lengths within the buffer; a larger one changes nothing.
            s_.resize(static_cast<std::size_t>(newLen));
        }
    }

    CStringT Left(int n) const { return n <= 0 ? CStringT() : CStringT(s_.substr(0, static_cast<std::size_t>(n))); }
    CStringT Right(int n) const {
        if (n <= 0) return CStringT();
        // Also keeps the subtraction below from wrapping when n exceeds the length.
        if (n >= GetLength()) return *this;
        return CStringT(s_.substr(s_.size() - static_cast<std::size_t>(n)));
    }
    CStringT Mid(int first) const { return Mid(first, GetLength()); }
    CStringT Mid(int first, int count) const {
        // A negative start moves to 0 without shortening count: Mid(-2, 3) returns the first three
        // units.
        if (first < 0) first = 0;
        if (count < 0) count = 0;
        // Must come before substr, which throws when the start lies past the end. A count that is
        // too large is cut by substr itself: Mid(4, 10) of "abcdef" is "ef".
        if (first >= GetLength()) return CStringT();
        return CStringT(s_.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(count)));
    }

    int Find(CharT c, int start = 0) const { return Pos(start < 0 ? Str::npos : s_.find(c, static_cast<std::size_t>(start))); }
    int Find(const CharT* sub, int start = 0) const {
        // A start equal to the length is allowed, so empty search text is found at the very end.
        if (!sub || start < 0 || start > GetLength()) return -1;
        return Pos(s_.find(sub, static_cast<std::size_t>(start)));
    }
    int ReverseFind(CharT c) const { return Pos(s_.rfind(c)); }
    int FindOneOf(const CharT* set) const { return set ? Pos(s_.find_first_of(set)) : -1; }

    int Replace(CharT from, CharT to) {
        int n = 0;
        for (auto& c : s_)
            if (c == from) {
                c = to;
                ++n;
            }
        return n;
    }
    int Replace(const CharT* from, const CharT* to) {
        // Empty search text would match at every position and the loop below would not end.
        if (!from || !*from) return 0;
        // Copies, because either pointer may point into this string's own buffer, which replace
        // rewrites.
        const Str f(from), t(to ? to : EmptyLit());
        int n = 0;
        std::size_t pos = 0;
        while ((pos = s_.find(f, pos)) != Str::npos) {
            s_.replace(pos, f.size(), t);
            // Continues after the inserted text, so it is not searched again: "a" to "aa" turns
            // "aba" into "aabaa" and returns 2, the number of replacements.
            pos += t.size();
            ++n;
        }
        return n;
    }
    int Remove(CharT c) {
        const auto old = s_.size();
        std::erase(s_, c);
        return static_cast<int>(old - s_.size());
    }
    // The temporary lives until the call returns, so its pointer holds long enough.
    int Insert(int i, CharT c) { return Insert(i, CStringT(c).GetString()); }
    int Insert(int i, const CharT* s) {
        if (i < 0) i = 0;
        // Positions past the end append. The result is the new length, also when s is null and
        // nothing was inserted.
        if (i > GetLength()) i = GetLength();
        if (s) s_.insert(static_cast<std::size_t>(i), s);
        return GetLength();
    }
    int Delete(int i, int count = 1) {
        // A count past the end erases up to the end; a position out of range leaves the text
        // alone.
        if (i >= 0 && i < GetLength() && count > 0) s_.erase(static_cast<std::size_t>(i), static_cast<std::size_t>(count));
        return GetLength();
    }

    CStringT& TrimLeft() {
        std::size_t i = 0;
        while (i < s_.size() && IsSpace(s_[i])) ++i;
        s_.erase(0, i);
        return *this;
    }
    CStringT& TrimRight() {
        while (!s_.empty() && IsSpace(s_.back())) s_.pop_back();
        return *this;
    }
    // Trimming the end first leaves fewer characters for TrimLeft to move.
    CStringT& Trim() { return TrimRight().TrimLeft(); }
    CStringT& TrimLeft(CharT c) {
        std::size_t i = 0;
        while (i < s_.size() && s_[i] == c) ++i;
        s_.erase(0, i);
        return *this;
    }
    CStringT& TrimRight(CharT c) {
        while (!s_.empty() && s_.back() == c) s_.pop_back();
        return *this;
    }
    CStringT& Trim(CharT c) { return TrimRight(c).TrimLeft(c); }
    CStringT& TrimLeft(const CharT* set) {
        const auto p = s_.find_first_not_of(set);
        // npos means that each character is in the set, so the whole text goes.
        s_.erase(0, p == Str::npos ? s_.size() : p);
        return *this;
    }
    CStringT& TrimRight(const CharT* set) {
        const auto p = s_.find_last_not_of(set);
        // Keeps the last character outside the set: "xx--" with "-" finds 1 and erases from 2.
        s_.erase(p == Str::npos ? 0 : p + 1);
        return *this;
    }
    CStringT& Trim(const CharT* set) { return TrimRight(set).TrimLeft(set); }

    // ASCII case mapping, as the program only folds Latin letters (codes, keys, hex).
    CStringT& MakeUpper() {
        for (auto& c : s_)
            if (c >= 'a' && c <= 'z') c = static_cast<CharT>(c - 'a' + 'A');
        return *this;
    }
    CStringT& MakeLower() {
        for (auto& c : s_)
            if (c >= 'A' && c <= 'Z') c = static_cast<CharT>(c - 'A' + 'a');
        return *this;
    }
    CStringT& MakeReverse() {
        s_.assign(s_.rbegin(), s_.rend());
        return *this;
    }

    // Orders by code unit values without any locale, and reduces the result to -1, 0 or 1.
    int Compare(const CharT* o) const { return Sign(s_.compare(o ? o : EmptyLit())); }
    int CompareNoCase(const CharT* o) const {
        // Folds copies, so neither text changes. Only A to Z are folded; other letters must match
        // exactly.
        CStringT a(*this), b(o);
        a.MakeLower();
        b.MakeLower();
        return a.Compare(b.GetString());
    }

    CStringT SpanIncluding(const CharT* set) const {
        // p is the first character outside the set, so it equals the length of the leading run:
        // "123ab" with the ten digits gives "123".
        const auto p = s_.find_first_not_of(set);
        return Left(p == Str::npos ? GetLength() : static_cast<int>(p));
    }
    CStringT SpanExcluding(const CharT* set) const {
        // The reverse case: "key=val" with "=" gives "key", and a text without any character of
        // the set is returned whole.
        const auto p = s_.find_first_of(set);
        return Left(p == Str::npos ? GetLength() : static_cast<int>(p));
    }
    // MFC Tokenize: skips leading delimiters; returns empty and sets pos to -1 at the end.
    CStringT Tokenize(const CharT* delims, int& pos) const {
        // Callers start pos at 0 and pass the same variable on until it comes back as -1.
        if (pos < 0 || pos >= GetLength()) {
            pos = -1;
            return CStringT();
        }
        auto start = s_.find_first_not_of(delims, static_cast<std::size_t>(pos));
        if (start == Str::npos) {
            pos = -1;
            return CStringT();
        }
        auto end = s_.find_first_of(delims, start);
        if (end == Str::npos) end = s_.size();
        // Steps past the delimiter, so pos may end up one beyond the length, which ends the next
        // call. "a,,b" with "," gives "a" (pos 2), "b" (pos 5), then -1; empty fields are not
        // returned.
        pos = static_cast<int>(end) + 1;
        return CStringT(s_.substr(start, end - start));
    }

    template <class... Args>
    void Format(const CharT* fmt, const Args&... args) {
        // The result is complete before s_ is replaced, so a string may be an argument of its own
        // Format.
        s_ = FormatImpl(fmt, args...);
    }
    template <class... Args>
    void AppendFormat(const CharT* fmt, const Args&... args) {
        s_ += FormatImpl(fmt, args...);
    }
    void Append(const CharT* s) {
        if (s) s_ += s;
    }
    void Append(const CharT* s, int n) {
        if (s && n > 0) s_.append(s, static_cast<std::size_t>(n));
    }
    void AppendChar(CharT c) { s_.push_back(c); }

    CStringT& operator=(const CharT* s) {
        s_ = s ? s : EmptyLit();
        return *this;
    }
    CStringT& operator=(CharT c) {
        s_.assign(1, c);
        return *this;
    }
    CStringT& operator=(const Other* s) { return *this = CStringT(s); }
    CStringT& operator+=(const CStringT& o) {
        s_ += o.s_;
        return *this;
    }
    CStringT& operator+=(const CharT* s) {
        if (s) s_ += s;
        return *this;
    }
    CStringT& operator+=(CharT c) {
        s_.push_back(c);
        return *this;
    }

    friend CStringT operator+(const CStringT& a, const CStringT& b) { return CStringT(a.s_ + b.s_); }
    friend CStringT operator+(const CStringT& a, const CharT* b) { return CStringT(a.s_ + (b ? b : EmptyLit())); }
    friend CStringT operator+(const CharT* a, const CStringT& b) { return CStringT(Str(a ? a : EmptyLit()) + b.s_); }
    friend CStringT operator+(const CStringT& a, CharT b) { return CStringT(a.s_ + b); }
    friend CStringT operator+(CharT a, const CStringT& b) { return CStringT(Str(1, a) + b.s_); }
    friend bool operator==(const CStringT& a, const CStringT& b) { return a.s_ == b.s_; }
    // A null pointer equals an empty string.
    friend bool operator==(const CStringT& a, const CharT* b) { return a.s_ == (b ? b : EmptyLit()); }
    friend bool operator!=(const CStringT& a, const CStringT& b) { return a.s_ != b.s_; }
    friend bool operator!=(const CStringT& a, const CharT* b) { return !(a == b); }
    // Code unit order, consistent with ==, so the type can key ordered containers.
    friend bool operator<(const CStringT& a, const CStringT& b) { return a.s_ < b.s_; }
    friend bool operator>(const CStringT& a, const CStringT& b) { return a.s_ > b.s_; }

private:
    static Str Convert(std::basic_string_view<Other> s) {
        if constexpr (std::is_same_v<CharT, char16_t>)
            return Utf8ToUtf16(s);
        else
            return Utf16ToUtf8(s);
    }
    static const CharT* EmptyLit() {
        // Static, so the returned pointer stays valid. One zero unit serves both widths, where a
        // literal would need a different prefix for each.
        static const CharT z = 0;
        return &z;
    }
    static bool IsSpace(CharT c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
    static int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }
    // Turns the library's npos into the -1 that callers test for.
    static int Pos(std::size_t p) { return p == Str::npos ? -1 : static_cast<int>(p); }
    bool InRange(int i) const { return i >= 0 && i < GetLength(); }

    template <class... Args>
    static Str FormatImpl(const CharT* fmt, const Args&... args) {
        if (!fmt) return Str();
        // The extra empty element keeps the array from having zero length when there are no
        // arguments; the count passed on leaves it out.
        const FormatArg list[] = {MakeFormatArg(args)..., FormatArg{}};
        if constexpr (std::is_same_v<CharT, char16_t>)
            return FormatWide(fmt, list, sizeof...(Args));
        else
            return FormatNarrow(fmt, list, sizeof...(Args));
    }

    Str s_;
};


}  // namespace platform

using CString = platform::CStringT<char16_t>;
using CStringW = platform::CStringT<char16_t>;
using CStringA = platform::CStringT<char>;

// std::hash support so CString can key unordered containers.
template <class CharT>
struct std::hash<platform::CStringT<CharT>> {
    // Hashes the same units that == compares, so equal strings get equal hashes.
    std::size_t operator()(const platform::CStringT<CharT>& s) const noexcept {
        return std::hash<std::basic_string<CharT>>{}(s.str());
    }
};
