// Reader of the TIMEZONE element of the time-zone files. The files are our own shipped data, but
// an installation may carry an edited or damaged copy: the reader is lenient (a damaged tag ends
// the reading, what was read stays), bounded, and never reads past the text.
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Config.h"
#include "core/TraceLog.h"

namespace {

struct XmlNode {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attrs;
    std::vector<std::unique_ptr<XmlNode>> children;

    const XmlNode* Find(const char* n, std::size_t from, std::size_t* at) const {
        for (std::size_t i = from; i < children.size(); ++i)
            if (children[i]->name == n) {
                *at = i;
                return children[i].get();
            }
        return nullptr;
    }
    std::string Attr(const char* n) const {
        for (const auto& a : attrs)
            if (a.first == n) return a.second;
        return std::string();
    }
};

constexpr std::size_t kMaxDepth = 64;
constexpr std::size_t kMaxNodes = 200000;

bool IsNameChar(unsigned char c) {
    return c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == ':';
}

void AppendUtf8(std::string& out, unsigned long cp) {
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Unescape(std::string_view v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '&') {
            out += v[i];
            continue;
        }
        const std::size_t semi = v.find(';', i);
        if (semi == std::string_view::npos || semi - i > 10) {
            out += v[i];
            continue;
        }
        const std::string_view ent = v.substr(i + 1, semi - i - 1);
        if (ent == "lt") out += '<';
        else if (ent == "gt") out += '>';
        else if (ent == "amp") out += '&';
        else if (ent == "quot") out += '"';
        else if (ent == "apos") out += '\'';
        else if (ent.size() > 1 && ent[0] == '#') {
            const bool hex = ent[1] == 'x' || ent[1] == 'X';
            const std::string digits(ent.substr(hex ? 2 : 1));
            char* end = nullptr;
            const unsigned long cp = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
            if (!digits.empty() && end && *end == 0) AppendUtf8(out, cp);
        } else {
            out.append(v.substr(i, semi - i + 1));
        }
        i = semi;
    }
    return out;
}

// Builds the element tree. False when the text is damaged; the tree then holds what came before.
bool ParseTree(std::string_view t, XmlNode& root) {
    std::vector<XmlNode*> open{&root};
    std::size_t nodes = 0;
    std::size_t i = 0;
    if (t.size() >= 3 && t.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    while (i < t.size()) {
        const std::size_t lt = t.find('<', i);
        if (lt == std::string_view::npos) break;
        i = lt + 1;
        auto skipTo = [&](std::string_view end) {
            const std::size_t p = t.find(end, i);
            if (p == std::string_view::npos) return false;
            i = p + end.size();
            return true;
        };
        if (t.substr(lt, 4) == "<!--") {
            if (!skipTo("-->")) return false;
        } else if (t.substr(lt, 9) == "<![CDATA[") {
            if (!skipTo("]]>")) return false;
        } else if (t.substr(lt, 2) == "<?") {
            if (!skipTo("?>")) return false;
        } else if (t.substr(lt, 2) == "<!") {
            if (!skipTo(">")) return false;
        } else if (t.substr(lt, 2) == "</") {
            std::size_t p = lt + 2;
            while (p < t.size() && IsNameChar(static_cast<unsigned char>(t[p]))) ++p;
            const std::string name(t.substr(lt + 2, p - lt - 2));
            if (!skipTo(">")) return false;
            // Close up to the matching element; an end tag without a start is ignored.
            for (std::size_t k = open.size(); k-- > 1;)
                if (open[k]->name == name) {
                    open.resize(k);
                    break;
                }
        } else {
            std::size_t p = lt + 1;
            while (p < t.size() && IsNameChar(static_cast<unsigned char>(t[p]))) ++p;
            if (p == lt + 1) return false;  // "<" that starts no name
            if (++nodes > kMaxNodes) return false;
            auto node = std::make_unique<XmlNode>();
            node->name = std::string(t.substr(lt + 1, p - lt - 1));
            bool selfClosed = false, ended = false;
            while (p < t.size()) {
                const char c = t[p];
                if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                    ++p;
                } else if (c == '>') {
                    ++p;
                    ended = true;
                    break;
                } else if (c == '/' && p + 1 < t.size() && t[p + 1] == '>') {
                    p += 2;
                    selfClosed = ended = true;
                    break;
                } else if (IsNameChar(static_cast<unsigned char>(c))) {
                    const std::size_t ns = p;
                    while (p < t.size() && IsNameChar(static_cast<unsigned char>(t[p]))) ++p;
                    std::string an(t.substr(ns, p - ns));
                    while (p < t.size() && (t[p] == ' ' || t[p] == '\t' || t[p] == '\r' || t[p] == '\n')) ++p;
                    if (p >= t.size() || t[p] != '=') return false;
                    ++p;
                    while (p < t.size() && (t[p] == ' ' || t[p] == '\t' || t[p] == '\r' || t[p] == '\n')) ++p;
                    if (p >= t.size() || (t[p] != '"' && t[p] != '\'')) return false;
                    const char q = t[p++];
                    const std::size_t close = t.find(q, p);
                    if (close == std::string_view::npos) return false;
                    node->attrs.emplace_back(std::move(an), Unescape(t.substr(p, close - p)));
                    p = close + 1;
                } else {
                    return false;
                }
            }
            if (!ended) return false;
            i = p;
            XmlNode* raw = node.get();
            open.back()->children.push_back(std::move(node));
            if (!selfClosed) {
                if (open.size() > kMaxDepth) return false;
                open.push_back(raw);
            }
        }
    }
    return open.size() == 1;
}

// Three numbers of a time text of at least 8 characters: the first two characters, the two after
// the first three, the last two ("07 06:00" gives 7, 6, 0).
void ReadTime(const std::string& utf8, BYTE out[3]) {
    const CString s(utf8.c_str());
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

constexpr const char* kGroupNames[TZ_GROUP_COUNT] = {"FX", "Gold", "CNH", "USDX", "USOIL", "UKOIL", "GoldX",
                                                      "CIF", "HSI", "SSI", "ES", "YM", "NQ"};

}  // namespace

bool CConfig::ParseTimeZones(const std::string& utf8) {
    for (auto& l : m_listSummer) l.clear();
    for (auto& l : m_listWinter) l.clear();
    for (auto& t : m_strSummerCodes) t.Empty();
    for (auto& t : m_strWinterCodes) t.Empty();
    m_llHistoryTime = 0;
    XmlNode root;
    const bool whole = ParseTree(utf8, root);
    if (!whole) WriteLog(2, u"[config] time-zone file damaged; reading what stands before the damage");
    std::size_t at = 0;
    const XmlNode* tz = root.Find("TIMEZONE", 0, &at);
    if (!tz) return false;

    auto readSeason = [&](const XmlNode& season, std::array<std::list<DaySession>, TZ_GROUP_COUNT>& lists,
                          std::array<CString, TZ_GROUP_COUNT>& codes) {
        std::size_t next = 0;
        for (int g = 0; g < TZ_GROUP_COUNT; ++g) {
            std::size_t pos = 0;
            const XmlNode* group = season.Find(kGroupNames[g], next, &pos);
            if (!group) continue;  // the search for the next group starts after the last one found
            next = pos + 1;
            const CString code(group->Attr("code").c_str());
            if (g == TZ_FX || g == TZ_GOLD || g == TZ_CNH || g == TZ_USDX || g == TZ_GOLDX) codes[g] = code;
            for (const auto& day : group->children) {
                if (day->name != "day") continue;
                DaySession s{};
                ReadTime(day->Attr("UPTREND"), s.uptrend);
                ReadTime(day->Attr("UPTREND2"), s.uptrend2);
                ReadTime(day->Attr("open"), s.open);
                ReadTime(day->Attr("close"), s.close);
                s.week = static_cast<BYTE>(std::atoi(day->Attr("week").c_str()));
                lists[g].push_back(s);
            }
        }
    };

    std::size_t after = 0;
    std::size_t pos = 0;
    if (const XmlNode* winter = tz->Find("WINTER", 0, &pos)) {
        readSeason(*winter, m_listWinter, m_strWinterCodes);
        after = pos + 1;
    }
    if (const XmlNode* summer = tz->Find("SUMMER", after, &pos)) {
        readSeason(*summer, m_listSummer, m_strSummerCodes);
        after = pos + 1;
    }
    if (const XmlNode* history = tz->Find("HISTORY", after, &pos))
        m_llHistoryTime = std::strtoll(history->Attr("time").c_str(), nullptr, 10);
    return whole;
}
