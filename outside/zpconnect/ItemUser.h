// The gateway's login-user item: fourteen fixed-size narrow texts and a few numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "outside/zpconnect/ItemBase.h"

class CItemUser : public CItemBase {
public:
    static constexpr int kTextCount = 14;
    // Capacity in bytes of each text, terminator included.
    static constexpr std::size_t kTextSize[kTextCount] = {16, 64, 32, 32, 32, 64, 128, 64, 64, 64, 64, 32, 256, 16};

    // Text i (0..13), empty for an index out of range.
    const char* GetText(int i) const;
    // Stores text i, cut at a character boundary to fit its field.
    void SetText(int i, std::string_view text);

    std::uint32_t m_uValue40 = 0;
    std::uint32_t m_uUserID = 0;   // the user id used by orders and the keep-alive
    std::uint32_t m_uValue964 = 0;
    std::uint32_t m_uValue968 = 0;
    std::uint32_t m_uValue975 = 0;
    std::uint32_t m_uValue979 = 0;
    std::uint8_t m_uByte44 = 0;
    std::uint8_t m_uByte141 = 0;
    std::uint8_t m_uByte174 = 0;
    std::uint8_t m_uByte207 = 0;
    std::uint8_t m_uFlags[3] = {0, 0, 0};

private:
    char m_szText0[16] = {};
    char m_szText1[64] = {};
    char m_szText2[32] = {};
    char m_szText3[32] = {};
    char m_szText4[32] = {};
    char m_szText5[64] = {};
    char m_szText6[128] = {};
    char m_szText7[64] = {};
    char m_szText8[64] = {};
    char m_szText9[64] = {};
    char m_szText10[64] = {};
    char m_szText11[32] = {};
    char m_szText12[256] = {};
    char m_szText13[16] = {};

    char* Slot(int i);
};
