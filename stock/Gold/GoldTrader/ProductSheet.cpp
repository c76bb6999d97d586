// Content of the product sheet: one JSON document of a product's contract terms.
#include <json/json.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

#include "Gold/GoldTrader/TradeData.h"
#include "platform/Utf.h"

namespace {

std::string U8(const CString& s) { return platform::Utf16ToUtf8(s.view()); }
std::string Text(int id) { return U8(tradesvc::LoadText(id)); }

template <class... Args>
std::string Fmt(const char16_t* f, const Args&... args) {
    CString s;
    s.Format(f, args...);
    return U8(s);
}

// How many times the value can be divided by 10 while above 9.
int CountDecimalDigits(int value) {
    // For a power of ten this is its number of zeros: 100 gives 2, and 1 gives 0.
    int n = 0;
    while (value > 9) {
        value /= 10;
        ++n;
    }
    return n;
}

// A UTC time shifted to the user's display zone, "%Y-%m-%d %H:%M:%S"; empty from the year 3000 on.
std::string FormatUserTime(std::int64_t t, int zoneHours) {
    // The zone is added to the time itself, so gmtime_r then yields the user's clock: 0 in zone 8
    // becomes 1970-01-01 08:00:00.
    const std::int64_t shifted = t + static_cast<std::int64_t>(zoneHours) * 3600;
    // Both limits apply to the shifted value, so time 0 in zone -1 gives an empty text.
    if (shifted >= 32503680000LL || shifted < 0) return std::string();
    const std::time_t tt = static_cast<std::time_t>(shifted);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char buf[32];
    std::strftime(buf, sizeof(buf), "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// Maps the result code of CanOpenPosition to a text id; an unlisted code gets 13784.
int TradeStatusText(int code) {
    switch (code) {
        case 0: return 13788;
        case 1: return 13792;
        case 2: return 13796;
        case 3: return 13800;
        case TRADE_CHECK_NO_SYMBOL: return 13816;
        case TRADE_CHECK_OUT_OF_PERIOD: return 13804;
        case TRADE_CHECK_TRADE_BREAK: return 13808;
        case TRADE_CHECK_HOLIDAY: return 13812;
        default: return 13784;
    }
}

}  // namespace

// 1440 comes out as "24:00", which FormatTradeTimes uses for a span that reaches the end of a day.
CString FormatMinuteOfDay(int minutes) {
    CString s;
    s.Format(u"%02u:%02u", static_cast<unsigned>(minutes / 60), static_cast<unsigned>(minutes % 60));
    return s;
}

void FormatTradeTimes(const std::list<KVZ3_TRADETIME_INFO*>& times, CString (&days)[7], std::uint32_t symbolId,
                      int zoneHours) {
    // The records are the symbol's breaks (the rule that refuses orders reads them so): the
    // trading time is every minute of the trade-server week no break covers, shown in the
    // user's zone and merged into whole spans per day.
    constexpr int kDay = 1440, kWeek = 7 * kDay;
    // One flag per minute of the week, all trading at first; breaks are then cut out, so
    // overlapping or repeated records do no harm.
    std::vector<bool> trading(kWeek, true);
    for (const auto* t : times) {
        if (!t || !CTradeData::CountsAsTradeBreak(*t, symbolId)) continue;
        // Day 7 is taken as day 0, and higher numbers are skipped as they would fall outside the
        // week.
        const int d = t->DayOfWeek == 7 ? 0 : t->DayOfWeek;
        if (d > 6) continue;
        // EndTime belongs to the break and is held to 1439, the day's last minute. A break from 0
        // to 59 leaves trading from 01:00.
        for (int m = t->StartTime; m <= std::min<int>(t->EndTime, kDay - 1); ++m) trading[static_cast<std::size_t>(d * kDay + m)] = false;
    }
    // The remainder of a negative number is negative in C++, so a week is added and the remainder
    // taken again: zone -5 gives -300, then 9780.
    const int shift = ((zoneHours * 60) % kWeek + kWeek) % kWeek;
    std::vector<bool> shown(kWeek);
    // Minutes pushed past the week's end wrap to its start. In zone 8, day 6 at 22:00 is minute
    // 9960; adding 480 gives 10440, which wraps to 360, day 0 at 06:00.
    for (int m = 0; m < kWeek; ++m) shown[static_cast<std::size_t>((m + shift) % kWeek)] = trading[static_cast<std::size_t>(m)];
    for (int d = 0; d < 7; ++d) {
        CString text;
        // The loop steps over one closed minute or one whole span at a time. Spans end at
        // midnight, so a session running past it is shown on both days. A day without breaks gives
        // "00:00-24:00. " and a fully closed day an empty text.
        for (int m = 0; m < kDay;) {
            if (!shown[static_cast<std::size_t>(d * kDay + m)]) {
                ++m;
                continue;
            }
            const int from = m;
            while (m < kDay && shown[static_cast<std::size_t>(d * kDay + m)]) ++m;
            text.AppendFormat(u"%s-%s. ", FormatMinuteOfDay(from).GetString(), FormatMinuteOfDay(m).GetString());
        }
        days[d] = text;
    }
}

// On success the caller owns buffer and must release it with delete[]. If the dictionary entry,
// the product or its symbol is not found, buffer and length are left untouched, so the caller has
// to set them beforehand.
void CTradeData::BuildProductSheet(std::int32_t productId, char*& buffer, int& length) const {
    TradeDictEntry dict;
    if (!tradesvc::FindDictById(productId, dict)) return;
    const TradeProductEntry* e = FindByKey(productId);
    if (!e || !e->symbol) return;
    const KVZ3_DATA_SYMBOL& s = *e->symbol;

    Json::Value v(Json::objectValue);
    v["symbolID"] = Json::UInt(s.id);
    v["showName"] = U8(dict.displayName);
    // The spread counts as fixed if the setting is 0 or the symbol has a non-zero first spread
    // value.
    const bool fixedSpread = tradesvc::ClientIni(u"FUNCCTL", u"uspread-float", 1) == 0 || s.Spread[0] != 0;
    v["pointDiff"] = Text(fixedSpread ? 13262 : 13178);
    v["digits"] = Json::Int(s.Digits);
    // A symbol without a point ratio counts as ratio 1 rather than dividing by zero.
    const int ratio = GetPointRatio(s) != 0 ? GetPointRatio(s) : 1;
    CString slFormat;
    // Builds the format for the next line, with as many decimals as the ratio has zeros. A ratio
    // of 100 gives "%.2f%s", so a StopLevel of 50 is shown as 0.50 followed by text 7973.
    slFormat.Format(u"%%.%df%%s", CountDecimalDigits(ratio));
    v["minSLRange"] = Fmt(slFormat.GetString(), static_cast<double>(s.StopLevel) / ratio, tradesvc::LoadText(7973));
    v["contractSize"] = Fmt(u"%.2f", static_cast<double>(s.ContractSize));
    // Only the lowest byte of the market key counts here. For 4 and 5 the base and profit
    // currencies are present but empty; the margin currency is always filled.
    const unsigned marketByte = dict.marketKey & 0xFF;
    const bool noCurrencies = marketByte == 4 || marketByte == 5;
    v["baseCurrency"] = noCurrencies ? std::string() : U8(s.BaseCurrency);
    v["profitCurrency"] = noCurrencies ? std::string() : U8(s.ProfitCurrency);
    v["marginCurrency"] = U8(s.MarginCurrency);
    v["marginInitial"] = Json::UInt(s.MarginInitial);
    v["marginHedged"] = Json::Int(s.MarginHedged);
    v["marginMaintenance"] = Json::UInt(s.MarginMaintenance);
    v["marginStopout"] = Json::UInt(s.MarginStopout);
    v["holidayMarginInitial"] = Json::UInt(s.HolidayMarginInitial);
    v["holidayMarginHedged"] = Json::Int(s.HolidayMarginHedged);
    v["holidayMarginMaintenance"] = Json::UInt(s.HolidayMarginMaintenance);
    v["holidayMarginStopout"] = Json::UInt(s.HolidayMarginStopout);
    v["specialMarginInitial"] = Json::UInt(s.SpecialMarginInitial);
    v["specialMarginHedged"] = Json::Int(s.SpecialMarginHedged);
    v["specialMarginMaintenance"] = Json::UInt(s.SpecialMarginMaintenance);
    v["specialMarginStopout"] = Json::UInt(s.SpecialMarginStopout);
    v["useLevelMargin"] = true;
    v["tradeLicense"] = Text(13158);
    v["tradeMode"] = Text(13174);
    v["orderValidRange"] = Text(13170);
    v["deal"] = Fmt(u"%s", tradesvc::LoadText(13776));
    v["orderType"] = Fmt(u"%s", tradesvc::LoadText(13780));
    v["minVolume"] = Fmt(u"%.2f", s.MinVolume);
    v["maxVolume"] = Fmt(u"%.2f", s.MaxVolume);
    v["volumeStep"] = Fmt(u"%.2f", s.VolumeStep);
    v["symbolType"] = Json::Int(s.SymbolType);
    v["interestType"] = Text(s.SymbolType != 2 && s.InterestType != 0 ? 13142 : 13162);
    v["buyRate"] = Fmt(u"%.2f%%", s.SwapBuy);
    v["saleRate"] = Fmt(u"%.2f%%", s.SwapSell);
    // The text ids lie four apart, so day 3 gives 26804 + 12 = 26816. Values from 7 up give an
    // empty text.
    v["threeDayInterest"] = s.TripleSwapDay < 7 ? Text(26804 + 4 * s.TripleSwapDay) : std::string();
    int result = 0;
    // Only the code left in result is used, not the return value.
    CanOpenPosition(result, U8(e->tradeCode));
    v["tradeStatus"] = Text(TradeStatusText(result));
    v["showEndTime"] = tradesvc::ClientIni(u"FUNCCTL", u"endtime-show", 1) != 0 ? 1 : 0;
    const int zone = tradesvc::UserTimeZone();
    // The key is missing unless both times are set, whatever showEndTime says.
    if (s.StartTime != 0 && s.EndTime != 0) v["endTime"] = FormatUserTime(s.EndTime, zone);
    CString days[7];
    // The list is passed whole; the symbol id picks out the breaks that count.
    FormatTradeTimes(m_tradeTimeList, days, s.id, zone);
    Json::Value arr(Json::arrayValue);
    for (const auto& d : days) arr.append(U8(d));
    v["tradeTime"] = arr;

    const std::string text = v.toStyledString();
    // No terminating zero is added, so the reader must go by length.
    buffer = new char[text.size()];
    std::memcpy(buffer, text.data(), text.size());
    length = static_cast<int>(text.size());
}
