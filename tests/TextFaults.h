// What a person would see wrong among the lines of text drawn for one picture (the platform's
// text watch collects them): a word cut, or two lines of words running into each other.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/TextWatch.h"
#include "platform/Utf.h"

namespace kvz3test {

inline std::string U8(const std::u16string& s) { return platform::Utf16ToUtf8(s); }

// Words, not figures: prices, times and signs are laid out by the charts themselves.
inline bool HasLetter(const std::u16string& s) {
    return std::any_of(s.begin(), s.end(), [](char16_t c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c >= 0xC0;
    });
}

// What a person would see wrong among the lines drawn for one picture: a label's "&&" shown as it
// is, a word cut short or past its box, or two lines of words side by side less than two pixels
// apart or over each other. A word cut only where the visible area ends belongs to a list scrolled
// sideways.
// `tipped`: texts a tooltip shows whole where they are cut (a window whose room cannot grow).
inline std::vector<std::string> TextFaults(const std::vector<platform::DrawnLine>& lines,
                                           const std::vector<std::u16string>& tipped = {}) {
    std::vector<std::string> out;
    // The catalogue writes an ampersand for mnemonic labels as "&&": drawn as it is, it shows doubled.
    for (const platform::DrawnLine& l : lines)
        if (HasLetter(l.text) && l.text.find(u"&&") != std::u16string::npos) out.push_back("label escape shown: \"" + U8(l.text) + "\"");
    for (const platform::DrawnLine& l : lines)
        if (l.cut && !l.edgeOnly && HasLetter(l.text) && std::find(tipped.begin(), tipped.end(), l.text) == tipped.end())
            out.push_back("cut: \"" + U8(l.text) + "\" needs " + std::to_string(l.needed) + " of " + std::to_string(l.room));
    for (std::size_t i = 0; i < lines.size(); ++i)
        for (std::size_t j = i + 1; j < lines.size(); ++j) {
            const platform::DrawnLine &a = lines[i], &b = lines[j];
            if (a.target != b.target || !(HasLetter(a.text) || HasLetter(b.text))) continue;
            if (a.text == b.text && EqualRect(&a.shown, &b.shown)) continue;  // drawn again in place
            const int overlapY = std::min(a.shown.bottom, b.shown.bottom) - std::max(a.shown.top, b.shown.top);
            if (overlapY * 2 < std::min(a.shown.Height(), b.shown.Height())) continue;
            const platform::DrawnLine& left = a.shown.left <= b.shown.left ? a : b;
            // A full-width mark (Chinese colon, comma) ends in half a square of its own blank, and
            // a line ending in a space keeps that space from the next.
            const char16_t last = left.text.empty() ? 0 : left.text.back();
            const bool blankEnd = last == u' ' || (last >= 0x3000 && last <= 0x303F) || (last >= 0xFF01 && last <= 0xFF20);
            const int blank = blankEnd ? left.shown.Height() / 4 : 0;
            const int gap = std::max(a.shown.left, b.shown.left) - std::min(a.shown.right, b.shown.right) + blank;
            if (gap < 2)
                out.push_back("run together: \"" + U8(a.text) + "\" and \"" + U8(b.text) + "\" (gap " + std::to_string(gap) + ")");
        }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace kvz3test
