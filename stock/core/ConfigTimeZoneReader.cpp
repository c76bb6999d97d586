// Reader of the TIMEZONE element of the time-zone files. The files are our own shipped data, but
// an installation may carry an edited or damaged copy: a damaged file is reported, and what
// stands before the damage is still read.
#include <cstdlib>
#include <string>

#include "core/Config.h"
#include "core/TraceLog.h"
#include "core/XmlDoc.h"

namespace {

// Three numbers of a time text of at least 8 characters: the first two characters, the two after
// the first three, the last two ("07 06:00" gives 7, 6, 0).
void ReadTime(const CString& s, BYTE out[3]) {
    out[0] = out[1] = out[2] = 0;
    if (s.GetLength() < 8) return;
    auto two = [](char16_t a, char16_t b) -> BYTE {
        if (a < u'0' || a > u'9') return 0;
        int v = a - u'0';
        if (b >= u'0' && b <= u'9') v = v * 10 + (b - u'0');
        return static_cast<BYTE>(v);
    };
    const int n = s.GetLength();
    out[0] = two(s[0], s[1]);
    out[1] = two(s[3], s[4]);
    out[2] = two(s[n - 2], s[n - 1]);
}

constexpr const char16_t* kGroupNames[TZ_GROUP_COUNT] = {u"FX",  u"Gold", u"CNH", u"USDX", u"USOIL", u"UKOIL", u"GoldX",
                                                          u"CIF", u"HSI",  u"SSI", u"ES",   u"YM",    u"NQ"};

// Steps into the current element so that FindElement walks what it holds. An element whose end
// tag is missing ends with its start tag and what it held follows it: the search then goes on at
// its level, so a cut-off file still yields what stands before the cut. True when it stepped in.
bool EnterContent(CXmlDoc& doc) { return doc.IsElementEnded(doc.GetElementPos()) && doc.EnterElement(); }

void LeaveContent(CXmlDoc& doc, bool entered) {
    if (entered) doc.LeaveElement();
}

}  // namespace

bool CConfig::ParseTimeZones(const std::string& utf8) {
    for (auto& l : m_listSummer) l.clear();
    for (auto& l : m_listWinter) l.clear();
    for (auto& t : m_strSummerCodes) t.Empty();
    for (auto& t : m_strWinterCodes) t.Empty();
    m_llHistoryTime = 0;
    CXmlDoc doc;
    doc.m_strText = CXmlDoc::DecodeUtf8(utf8);
    doc.Parse();  // false for the several top-level elements the files have; only damage counts
    const bool whole = doc.IsWellFormed();
    if (!whole) WriteLog(2, u"[config] time-zone file damaged; reading what stands before the damage");
    if (!doc.FindElement(u"TIMEZONE")) return false;
    const bool inZone = EnterContent(doc);

    // Each group is looked for after the last one found; a missing group is skipped.
    auto readSeason = [&](std::array<std::list<DaySession>, TZ_GROUP_COUNT>& lists, std::array<CString, TZ_GROUP_COUNT>& codes) {
        const bool inSeason = EnterContent(doc);
        for (int g = 0; g < TZ_GROUP_COUNT; ++g) {
            if (!doc.FindElement(kGroupNames[g])) continue;
            const CString code = doc.GetAttribute(u"code");
            if (g == TZ_FX || g == TZ_GOLD || g == TZ_CNH || g == TZ_USDX || g == TZ_GOLDX) codes[g] = code;
            const bool inGroup = EnterContent(doc);
            while (doc.FindElement(u"day")) {
                DaySession s{};
                ReadTime(doc.GetAttribute(u"UPTREND"), s.uptrend);
                ReadTime(doc.GetAttribute(u"UPTREND2"), s.uptrend2);
                ReadTime(doc.GetAttribute(u"open"), s.open);
                ReadTime(doc.GetAttribute(u"close"), s.close);
                s.week = static_cast<BYTE>(std::atoi(CStringA(doc.GetAttribute(u"week")).GetString()));
                lists[g].push_back(s);
            }
            LeaveContent(doc, inGroup);
        }
        LeaveContent(doc, inSeason);
    };

    if (doc.FindElement(u"WINTER")) readSeason(m_listWinter, m_strWinterCodes);
    if (doc.FindElement(u"SUMMER")) readSeason(m_listSummer, m_strSummerCodes);
    if (doc.FindElement(u"HISTORY")) m_llHistoryTime = std::strtoll(CStringA(doc.GetAttribute(u"time")).GetString(), nullptr, 10);
    LeaveContent(doc, inZone);
    return whole;
}
