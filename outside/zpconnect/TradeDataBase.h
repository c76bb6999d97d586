// The store interface the gateway session client knows: it queues decoded commands here and
// hands over a few session values. The program's trade store implements it.
#pragma once

#include <cstdint>

#include "outside/zpconnect/AckCmd.h"
#include "platform/CString.h"

class CTradeDataBase {
public:
    virtual void PushCmd(kvz3::CAckCmd* cmd) = 0;
    // The oldest queued command, or null when none waits; the caller owns it.
    virtual kvz3::CAckCmd* PopCmd() = 0;
    virtual void SetInfo1(const CString& s) = 0;
    virtual void SetPassword(const CString& s) = 0;
    virtual void SetInfo4(const CString& s) = 0;
    virtual void SetInfo5(const CString& s) = 0;
    virtual void Reserved6() = 0;
    virtual void SetInfoValue(std::int32_t v) = 0;
    // A time of 0 is ignored.
    virtual void SetServerTime(std::int64_t seconds) = 0;
    virtual ~CTradeDataBase() = default;
    virtual bool ResetCounters() = 0;
    virtual void ClearAll() = 0;
    virtual void SetInfo6(const CString& s) = 0;
    virtual void SetFlag1(std::uint8_t v) = 0;
    virtual void SetFlag2(std::uint8_t v) = 0;
};
