// The intraday series store: per product and trading day, one point per session minute with
// price, average price and volume.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/MyCriticalSection.h"
#include "data/DataBase.h"
#include "outside/tessfeed/TessFeed.h"
#include "platform/CString.h"

struct QuoteRequestBlock;

struct MinutePoint {
    std::uint32_t time = 0;  // end of the minute; slot 0 holds the session start
    float price = 0;
    float average = 0;
    float volume = 0;
    std::int32_t marker = 0;  // integer volume, or a marker for filled minutes
};
static_assert(sizeof(MinutePoint) == 20);

struct UptrendDay {
    static constexpr int kPoints = 1540;
    MinutePoint points[kPoints];
    float prevClose = 0;
    float high = 0, low = 0, highVolume = 0;
    std::int32_t count = 0;
    std::uint32_t dayStart = 0;
    std::uint8_t values[3][4] = {};
    void Reset();
};

struct UptrendDays {
    static constexpr int kDays = 10;
    UptrendDay days[kDays];
    CString name;
    CString code;
    std::uint8_t marketKey[4] = {};
    int dayCount = 0;
    float prevClose = 0;
    float high = 0, low = 0, highVolume = 0;
};

class CUptrendData : public CDataBase {
public:
    static constexpr std::size_t kMaxProducts = 100;

    CUptrendData() = default;
    ~CUptrendData() override = default;

    bool SaveUptrend(std::int32_t id, std::uint32_t day, const PushedUptrend* rec);
    void UpdateFromQuote(std::int32_t id, PushedQuote& q);
    // The same for a run of quotes (ids from the quotes), under one lock.
    void UpdateFromQuotes(PushedQuote* const* quotes, std::size_t n);
    bool GetUptrend(std::int32_t id, std::uint32_t day, int num, UptrendDays* out, QuoteRequestBlock* req, bool bRequest,
                    bool bSameDay);
    bool GetDayUptrend(std::int32_t id, std::uint32_t day, UptrendDay& buffer, CString* name = nullptr,
                       CString* code = nullptr);
    void ClearData(std::int32_t id);
    void ClearData() override;
    bool HasDay(std::int32_t id, std::uint32_t day) const;

private:
    struct Product {
        std::map<std::uint32_t, std::unique_ptr<UptrendDay>> days;
        std::uint32_t useStamp = 0;
    };
    void EvictOldestProduct();
    void UpdateLocked(std::int32_t id, PushedQuote& q, std::uint32_t now);

    mutable CMyCriticalSection m_lock;
    std::map<std::uint32_t, Product> m_products;
};
