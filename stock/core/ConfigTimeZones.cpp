// Trading sessions of product groups by weekday, for summer and winter, from the TIMEZONE element
// of config/gamename*.xml.
#include <cstdio>
#include <ctime>
#include <string>

#include "core/Config.h"
#include "core/TraceLog.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"

namespace {

bool StartsWith(const CString& s, const char16_t* prefix) { return s.Find(prefix) == 0; }

bool IsCodeChar(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'.' || c == u'_' || c == u'-';
}

// Whether a group's code text lists the code as one whole entry: "USD" is not in "EURUSD,GBPUSD".
bool ListsCode(const CString& codes, const CString& code) {
    int i = 0;
    const int n = codes.GetLength();
    while (i < n) {
        while (i < n && !IsCodeChar(codes[i])) ++i;
        const int start = i;
        while (i < n && IsCodeChar(codes[i])) ++i;
        // An entry needs at least one character: after a trailing separator, as in "EURUSD, ", the
        // last pass stops at the end with i equal to start and must not match.
        if (i > start && codes.Mid(start, i - start) == code) return true;
    }
    return false;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(int y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the year's end, where it shifts no later month.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // March is month 0 and February month 11; adding the converted -3 wraps in unsigned arithmetic
    // and still gives m - 3. For 1970-01-01 the year is 1969, era 4, yoe 369, doy 306 and doe
    // 135080, so the result is 584388 + 135080 - 719468 = 0.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Day 0 was a Thursday, and 11 % 7 = 4. Adding 11 rather than 4 keeps the sum positive for days
// before 1970, where the remainder can be as low as -6: day -1 gives 10 % 7 = 3, a Wednesday.
int WeekdayOfDays(std::int64_t days) { return static_cast<int>(((days % 7) + 11) % 7); }  // 0 = Sunday

// Day number of the n-th Sunday of a month.
std::int64_t NthSunday(int year, unsigned month, int n) {
    const std::int64_t first = DaysFromCivil(year, month, 1);
    const int wd = WeekdayOfDays(first);
    // The outer % 7 keeps a month that begins on a Sunday from skipping a week. March 2024 began
    // on a Friday (5), so its first Sunday is 2 days later, the 3rd, and its second the 10th.
    return first + (7 - wd) % 7 + 7 * (n - 1);
}

}  // namespace

// Summer runs from the second Sunday of March up to, but not including, the first Sunday of
// November, the US calendar. The change is made at 00:00 UTC of those days, not at the local hour:
// in 2024 summer is 10 March to 2 November.
bool CConfig::IsSummerTime(std::int64_t utcSeconds) {
    std::int64_t days = utcSeconds / 86400;
    // Division truncates towards zero, so a time before 1970 is moved down to its own day: second
    // -1 belongs to day -1, not day 0.
    if (utcSeconds % 86400 < 0) --days;
    // Year of that day.
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    // Turns the March-based month back into a calendar one: 0 becomes 3, 10 becomes 1. January and
    // February then get back the year that the March-based count took from them.
    const unsigned m = mp + (mp < 10 ? 3 : -9);
    const int year = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
    const std::int64_t start = NthSunday(year, 3, 2);
    const std::int64_t end = NthSunday(year, 11, 1);
    return days >= start && days < end;
}

// The rules run in order and a later match replaces the whole list, so a name prefix wins over a
// code text, and of two code texts naming the code the later group in the loop wins. A code that
// matches nothing leaves the list empty.
void CConfig::GetDaySessions(const CString& code, std::list<DaySession>& out, bool summer) const {
    const auto& lists = summer ? m_listSummer : m_listWinter;
    const auto& codes = summer ? m_strSummerCodes : m_strWinterCodes;
    out.clear();
    if (code.IsEmpty()) return;
    // The code texts list the group's products; an empty one lists nothing.
    for (int g : {TZ_FX, TZ_GOLD, TZ_CNH, TZ_USDX, TZ_GOLDX})
        if (ListsCode(codes[g], code)) out = lists[g];
    // A code containing "CLWTI" would otherwise match the "CL" prefix and lose the sessions its
    // code text gave it.
    if (code.Find(u"CLWTI") < 0) {
        if (StartsWith(code, u"CL") || StartsWith(code, u"USOil")) out = lists[TZ_USOIL];
        // Brent only ("UKOil", "BRENT…" or a contract such as B1805): a code that merely begins
        // with "B" (BTCUSD…) is not oil.
        const bool brentContract = code.GetLength() > 1 && code[0] == u'B' && code[1] >= u'0' && code[1] <= u'9';
        if (StartsWith(code, u"UKOil") || StartsWith(code, u"BRENT") || brentContract) out = lists[TZ_UKOIL];
    }
    if (StartsWith(code, u"CHINA300")) out = lists[TZ_CIF];
    if (StartsWith(code, u"HK50")) out = lists[TZ_HSI];
    if (StartsWith(code, u"JPN225")) out = lists[TZ_SSI];
    if (StartsWith(code, u"SP500")) out = lists[TZ_ES];
    if (StartsWith(code, u"DJ30")) out = lists[TZ_YM];
    if (StartsWith(code, u"Tech100")) out = lists[TZ_NQ];
}

// The first entry of the weekday wins. Without one, both hours are the default and both minutes 0.
// Each output pointer may be null.
static void FindSession(const std::list<DaySession>& l, BYTE weekday, BYTE def, BYTE* a, BYTE* b, BYTE* c, BYTE* d) {
    BYTE r[4] = {def, 0, def, 0};
    for (const auto& s : l)
        if (s.week == weekday) {
            r[0] = s.uptrend[0];
            r[1] = s.uptrend[1];
            r[2] = s.uptrend2[0];
            r[3] = s.uptrend2[1];
            break;
        }
    if (a) *a = r[0];
    if (b) *b = r[1];
    if (c) *c = r[2];
    if (d) *d = r[3];
}

void CConfig::FindSummerSession(const CString& code, BYTE weekday, BYTE* a, BYTE* b, BYTE* c, BYTE* d) const {
    std::list<DaySession> l;
    GetDaySessions(code, l, true);
    // The fallback hour is 3 in summer and 4 in winter; the two finders differ just in this and in
    // the season's lists.
    FindSession(l, weekday, 3, a, b, c, d);
}

void CConfig::FindWinterSession(const CString& code, BYTE weekday, BYTE* a, BYTE* b, BYTE* c, BYTE* d) const {
    std::list<DaySession> l;
    GetDaySessions(code, l, false);
    FindSession(l, weekday, 4, a, b, c, d);
}

void CConfig::FindSessionAt(const CString& code, std::int64_t utcSeconds, BYTE* a, BYTE* b, BYTE* c, BYTE* d) const {
    std::int64_t days = utcSeconds / 86400;
    if (utcSeconds % 86400 < 0) --days;
    // The weekday is that of the UTC day, 0 for Sunday, and is compared directly with the "week"
    // number of the file's entries.
    const BYTE weekday = static_cast<BYTE>(WeekdayOfDays(days));
    if (IsSummerTime(utcSeconds))
        FindSummerSession(code, weekday, a, b, c, d);
    else
        FindWinterSession(code, weekday, a, b, c, d);
}

void CConfig::LoadTimeZones() {
    for (auto& l : m_listSummer) l.clear();
    for (auto& l : m_listWinter) l.clear();
    for (auto& t : m_strSummerCodes) t.Empty();
    for (auto& t : m_strWinterCodes) t.Empty();
    m_llHistoryTime = 0;
    static const char16_t* const kFiles[4] = {u"config/gamename.xml", u"config/gamename1.xml", u"config/gamename2.xml",
                                              u"config/gamename3.xml"};
    const int lang = CTextRes::GetInstance()->GetLangType();
    // The language is the index into kFiles. By now the tables are empty, so a language outside 0
    // to 3 or a file that does not open leaves no sessions of an earlier language behind.
    if (lang < 0 || lang > 3) return;
    std::string text;
    {
        const CString path = GetAppDir() + kFiles[lang];
        FILE* f = std::fopen(CStringA(path).GetString(), "rb");
        if (!f) return;
        // Reading stops once the text holds 16 MiB; the rest is dropped and the parser gets a
        // cut-off text.
        char buf[65536];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() < (16u << 20)) text.append(buf, n);
        std::fclose(f);
    }
    // False also comes back for a damaged file, whose readable sessions stay loaded.
    if (!ParseTimeZones(text)) WriteLog(2, u"[config] time-zone file of language %d not read", lang);
}
