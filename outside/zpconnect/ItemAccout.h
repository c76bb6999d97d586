// The gateway's account item: balance, credit, bonus, equity, margin, free margin, margin level.
#pragma once

#include <cstdint>

#include "outside/zpconnect/ItemBase.h"

// Holds one account's figures as plain values on top of the item identity. The getters hand back
// the public fields unchanged, and a writer assigns those fields directly, since the class has no
// setters of its own. A new item is all zero and not close-only.
class CItemAccout : public CItemBase {
public:
    std::uint32_t GetUserID() const { return m_uUserID; }
    std::uint32_t GetGroupID() const { return m_uGroupID; }
    std::uint8_t GetEnable() const { return m_uEnable; }
    bool IsCloseOnly() const { return m_bCloseOnly; }
    double GetBalance() const { return m_dBalance; }
    double GetCredit() const { return m_dCredit; }
    double GetBonus() const { return m_dBonus; }
    double GetEquity() const { return m_dEquity; }
    double GetMargin() const { return m_dMargin; }
    double GetFreeMargin() const { return m_dFreeMargin; }
    // Returned as stored: nothing here recomputes it from equity and margin, so a writer has to
    // update the three together.
    double GetMarginLevel() const { return m_dMarginLevel; }
    std::uint8_t GetStatus() const { return m_uStatus; }
    std::uint32_t GetLastDealID() const { return m_uLastDealID; }

    std::uint32_t m_uUserID = 0;
    std::uint32_t m_uGroupID = 0;
    std::uint8_t m_uEnable = 0;
    bool m_bCloseOnly = false;
    double m_dBalance = 0;
    double m_dCredit = 0;
    double m_dBonus = 0;
    double m_dEquity = 0;
    double m_dMargin = 0;
    double m_dFreeMargin = 0;
    double m_dMarginLevel = 0;
    std::uint8_t m_uStatus = 0;
    std::uint32_t m_uLastDealID = 0;
    std::uint32_t m_uReserved[2] = {0, 0};
};
