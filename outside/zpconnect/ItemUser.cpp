/*
 * Maps a text index to its fixed buffer through Slot, which both the reader and the writer use for
 * the range check.
 */
#include "outside/zpconnect/ItemUser.h"

#include <cstring>

#include "platform/Utf.h"

char* CItemUser::Slot(int i) {
    char* slots[kTextCount] = {m_szText0, m_szText1, m_szText2, m_szText3, m_szText4, m_szText5, m_szText6,
                               m_szText7, m_szText8, m_szText9, m_szText10, m_szText11, m_szText12, m_szText13};
    return (i >= 0 && i < kTextCount) ? slots[i] : nullptr;
}

const char* CItemUser::GetText(int i) const {
    char* p = const_cast<CItemUser*>(this)->Slot(i);
    return p ? p : "";
}

void CItemUser::SetText(int i, std::string_view text) {
    char* p = Slot(i);
    if (!p) return;
    const std::size_t n = platform::Utf8PrefixBytes(text, kTextSize[i] - 1);
    std::memcpy(p, text.data(), n);
    // Zeroes the rest, terminator included: text 0 has 16 bytes, so 15 of text leave one zero.
    std::memset(p + n, 0, kTextSize[i] - n);
}
