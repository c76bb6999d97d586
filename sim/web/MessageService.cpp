/*
 * Answers the demo broker's web requests for messages, sign-on tickets, report pages, the swap
 * report, the live room and the QR picture. Handle picks the answer by path and returns false for
 * a path it does not serve. The messages live in memory: the constructor fills the list,
 * AddMessage and RemoveAll change it, and Handle reads it under the same mutex. The swap report
 * uses no stored state; it is worked out from the query and the product table at each request.
 * While malformed_ is set, several paths send broken answers on purpose.
 */
#include "sim/web/MessageService.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "sim/common/ProductTable.h"
#include "sim/gateway/GatewayServer.h"

namespace sim {

// Declared outside the unnamed namespace below; inside it they would name other functions, local
// to this file.
std::string UrlDecode(const std::string& text);
std::string QueryValue(const std::string& query, const std::string& key);

namespace {

// Quotes a text for JSON: quotes and backslashes get a backslash, a line feed becomes \n, other
// control characters are dropped. The cast to unsigned keeps UTF-8 bytes, which a signed char
// would hold as negative numbers and so lose here.
std::string J(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        if (static_cast<unsigned char>(c) < 0x20) continue;
        out += c;
    }
    return out + "\"";
}

std::int64_t WallClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The number after "key": in a JSON filter text such as {"dataid":101}; -1 when absent.
std::int64_t FilterNumber(const std::string& filter, const std::string& key) {
    // The 3 counts the two quotes and the colon: in {"dataid":101} the key is found at 1, and 1 +
    // 6 + 3 = 10 is where 101 begins. A space before the colon gives -1; a quoted number gives 0,
    // as strtoll finds no digit.
    const std::size_t k = filter.find("\"" + key + "\":");
    if (k == std::string::npos) return -1;
    return std::strtoll(filter.c_str() + k + key.size() + 3, nullptr, 10);
}

// rfind from position 0 can match only at the start, so this is a test for the prefix.
bool ValidSid(const std::string& query) { return UrlDecode(QueryValue(query, "_sid")).rfind("sid-", 0) == 0; }

WebReply Html(const std::string& body) { return {200, "text/html; charset=utf-8", body}; }

// Days since 1970-01-01 of a "YYYY-MM-DD" text; false when it is not one.
bool ParseDay(const std::string& text, long& day) {
    int y = 0, m = 0, d = 0;
    char tail = 0;
    // The %c catches text after the day: "2026-01-05x" converts four items instead of three and is
    // refused.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3 || m < 1 || m > 12 || d < 1 || d > 31 || y < 1970)
        return false;
    // Days from civil (proleptic Gregorian).
    y -= m <= 2;
    // The year is counted from March, so that the leap day falls at its end; an era is 400 years
    // or 146097 days. For 2026-01-05 the year is 2025, era 5, yoe 25, doy 306 + 4 = 310 and doe
    // 9125 + 6 + 310 = 9441, which gives day 730485 + 9441 - 719468 = 20458.
    const long era = y / 400;
    const long yoe = y - era * 400;
    const long doy = (153L * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    day = era * 146097 + doe - 719468;
    return true;
}

// The way back from ParseDay. Day 20458 becomes 739926: era 5, doe 9441, yoe 9435 / 365 = 25, doy
// 310, mp 10, so the 5th of month 1, and the year goes up by one to 2026. The divisions cut
// towards zero, so it needs days that are not negative, as ParseDay gives.
std::string DayText(long day) {
    day += 719468;
    const long era = day / 146097;
    const long doe = day - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const long d = doy - (153 * mp + 2) / 5 + 1;
    const long m = mp + (mp < 10 ? 3 : -9);
    const long y = yoe + era * 400 + (m <= 2);
    char buf[64];  // room for any long, so the date can never be cut
    std::snprintf(buf, sizeof buf, "%04ld-%02ld-%02ld", y, m, d);
    return buf;
}

// The swap report: one row per product held overnight on every weekday of the range, newest
// first when asked, a page of page_count rows of page_no.
std::string SwapReport(const std::string& query) {
    const std::string login = UrlDecode(QueryValue(query, "Login"));
    long begin = 0, end = 0;
    if (login.empty()) return "<?xml version=\"1.0\" encoding=\"utf-8\"?><Result Code=\"GT_RET_NOLOGIN\" TotalCount=\"0\"/>";
    // Both ends belong to the range, so the longest one accepted covers 367 days.
    if (!ParseDay(UrlDecode(QueryValue(query, "BeginTime")), begin) || !ParseDay(UrlDecode(QueryValue(query, "EndTime")), end) ||
        end < begin || end - begin > 366)
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?><Result Code=\"GT_RET_PARAM\" TotalCount=\"0\"/>";
    // atol gives 0 for text that is no number, which becomes page 1 here and a single row per page
    // below.
    const long pageNo = std::max(1L, std::atol(QueryValue(query, "page_no").c_str()));
    const long pageCount = std::clamp(std::atol(QueryValue(query, "page_count").c_str()), 1L, 100L);
    const bool desc = QueryValue(query, "by") != "asc";
    // The products the demo account rolls over: the first three of the table.
    const auto& products = Products();
    // With an empty table this is 0, and so is the total; the loop that divides by it then never
    // runs.
    const std::size_t held = std::min<std::size_t>(3, products.size());
    std::vector<long> days;
    // The remainder is the weekday, 0 for Sunday and 6 for Saturday: day 20458 gives 20462 % 7 =
    // 1, a Monday.
    for (long d = begin; d <= end; ++d)
        if ((d + 4) % 7 != 0 && (d + 4) % 7 != 6) days.push_back(d);  // 1970-01-01 was a Thursday
    // Days are turned round and not rows, so within a day the products keep the table's order.
    if (desc) std::reverse(days.begin(), days.end());
    // Counts the rows of the whole range, not of the page, so the client can work out how many
    // pages there are.
    const long total = static_cast<long>(days.size() * held);
    std::string s = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Result Code=\"GT_RET_OK\" TotalCount=\"" +
                    std::to_string(total) + "\">\n";
    // Rows run through the products of one day before the next day. With three products, page 2 of
    // 4 rows holds rows 4 to 7, and row 4 is the second day's second product. A page past the end
    // has no rows, but keeps the total.
    for (long i = (pageNo - 1) * pageCount; i < std::min(total, pageNo * pageCount); ++i) {
        const long day = days[static_cast<std::size_t>(i / static_cast<long>(held))];
        const SimProduct& p = products[static_cast<std::size_t>(i % static_cast<long>(held))];
        // Rates in points: long pays, short earns, a little more on Wednesdays (three days).
        const int weekday = static_cast<int>((day + 4) % 7);
        const double factor = weekday == 3 ? 3.0 : 1.0;
        char rates[64];
        // A base price of 2000 gives -0.80 long and 0.20 short, on a Wednesday -2.40 and 0.60.
        std::snprintf(rates, sizeof rates, "swap_long=\"%.2f\" swap_short=\"%.2f\"", -p.basePrice * 0.0004 * factor,
                      p.basePrice * 0.0001 * factor);
        s += "  <Swap time=\"" + DayText(day) + " 23:59:00\" code=\"" + p.code + "\" " + rates + " interest_mode=\"" +
             (weekday == 3 ? "3" : "1") + "\"/>\n";
    }
    return s + "</Result>\n";
}

}  // namespace

MessageService::MessageService() {
    const std::int64_t now = WallClockMs();
    // Ages are minutes before one common `now`, so the messages' times differ by exactly the ages
    // given.
    auto add = [&](std::int64_t id, int column, int sub, const std::string& title, const std::string& content, bool isPublic,
                   bool notice, bool deleted, std::int64_t ageMin) {
        SimMessage m;
        m.dataid = id;
        m.column = column;
        m.subcolumn = sub;
        m.title = title;
        m.content = content;
        m.isPublic = isPublic;
        m.isNotice = notice;
        m.deleted = deleted;
        m.updateMs = now - ageMin * 60000;
        messages_.push_back(m);
    };
    add(101, 99, 99, "Welcome to the demo broker",
        "<h3>Welcome</h3><p>Your demo account is ready. Quotes and trading run around the clock.</p>", false, false, false, 5);
    // back() is the message just added, so this line has to follow its add directly; another add
    // in between would take the mark instead.
    messages_.back().notFor = GatewayServer::kRealLogin;
    // The real account's own: each account's message centre lists its own private messages.
    add(104, 99, 99, "Welcome to your live account", "<h3>Welcome</h3><p>Your live account is open for trading.</p>", false,
        false, false, 6);
    messages_.back().onlyFor = GatewayServer::kRealLogin;
    add(102, 9, 9, "Live room opens at 20:00", "<p>Gold outlook with the research desk.</p>", false, false, false, 30);
    // Deleted but still listed: the private list sends it with "deleted":true, which tells a
    // client of the withdrawal.
    add(103, 99, 99, "Withdrawn message", "<p>gone</p>", false, false, true, 60);
    add(201, 1, 1, "Platform maintenance on Saturday", "<p>Trading pauses from 02:00 to 04:00 (server time).</p>", true, false,
        false, 120);
    add(202, 3, 3, "Server upgrade completed", "<p>All services are back.</p>", true, false, false, 240);
    // Neither public nor private: only the notice flag is set, so it appears just in the list
    // filtered for column 4.
    add(301, 4, 4, "Holiday trading hours", "<p>Markets close early on Friday.</p>", false, true, false, 10);
}

void MessageService::AddMessage(const SimMessage& m) {
    std::lock_guard lock(mutex_);
    SimMessage copy = m;
    // A time of 0 means now; any other time is kept as given.
    if (!copy.updateMs) copy.updateMs = WallClockMs();
    // Put in front, so it comes first in the lists and is not cut off by the private list's limit
    // of 20.
    messages_.insert(messages_.begin(), copy);
}

void MessageService::RemoveAll() {
    std::lock_guard lock(mutex_);
    messages_.clear();
}

// The same time goes out twice: updatetimestamp as a number of milliseconds, updatetime as a
// quoted text of whole seconds, so 1767571200000 comes with "1767571200". withDeleted has an
// effect only together with withListFields.
std::string MessageService::MessageJson(const SimMessage& m, bool withListFields, bool withDeleted) const {
    std::string s = "{\"dataid\":" + std::to_string(m.dataid) + ",\"title\":" + J(m.title) + ",\"content\":" + J(m.content) +
                    ",\"url\":" + J(m.url) + ",\"updatetimestamp\":" + std::to_string(m.updateMs) +
                    ",\"updatetime\":" + J(std::to_string(m.updateMs / 1000));
    if (withListFields) {
        s += ",\"isvalid\":true,\"type\":{\"column\":\"" + std::to_string(m.column) + "\",\"subcolumn\":\"" +
             std::to_string(m.subcolumn) + "\"}";
        if (withDeleted) s += std::string(",\"deleted\":") + (m.deleted ? "true" : "false");
    }
    return s + "}";
}

std::string MessageService::ListJson(const std::vector<SimMessage>& list, bool withDeleted) const {
    std::string s = "{\"code\":\"success\",\"data\":[";
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i) s += ',';
        s += MessageJson(list[i], true, withDeleted);
    }
    return s + "]}";
}

// Takes no lock itself; Handle calls it with mutex_ held. The first match wins, so a message added
// later under an id already used hides the older one. An unknown id is still a success, with an
// empty data array.
WebReply MessageService::Detail(std::int64_t id) const {
    for (const SimMessage& m : messages_)
        if (m.dataid == id) return {200, "application/json", "{\"code\":\"success\",\"data\":[" + MessageJson(m, false, false) + "]}"};
    return {200, "application/json", "{\"code\":\"success\",\"data\":[]}"};
}

// Writes an uncompressed 24-bit BMP: 14 bytes of file header, 40 of picture header, then the
// pixels from byte 54.
std::string MessageService::MakeBmp(int w, int h) {
    // BMP rows are padded to a multiple of 4 bytes: 10 pixels take 30 bytes and fill 32, 64 pixels
    // take 192 and need no padding.
    const int row = (w * 3 + 3) & ~3;
    const int size = 54 + row * h;
    std::string b(static_cast<std::size_t>(size), '\0');
    // Writes the lowest n bytes of v, low byte first as BMP wants it, whatever the machine's own
    // byte order.
    auto put = [&](int at, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b[static_cast<std::size_t>(at + i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, static_cast<std::uint32_t>(size), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(w), 4);
    put(22, static_cast<std::uint32_t>(h), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, static_cast<std::uint32_t>(row * h), 4);
    // A code-like pattern: black squares of 8 pixels on white, a red corner mark.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A positive height in the header means that rows are stored from the bottom up. With
            // h of 48 the last stored row, y = 47, is the top one, so the red mark shows in the
            // upper left corner.
            const int top = h - 1 - y;
            const bool dark = ((x / 8) + (top / 8)) % 2 == 0;
            const bool corner = x < 8 && top < 8;
            const std::size_t p = static_cast<std::size_t>(54 + y * row + x * 3);
            // Pixels are stored blue, green, red, so 0, 0, 255 is the red of the corner.
            const unsigned char bgr[3] = {static_cast<unsigned char>(corner ? 0 : dark ? 0 : 255),
                                          static_cast<unsigned char>(corner ? 0 : dark ? 0 : 255),
                                          static_cast<unsigned char>(corner ? 255 : dark ? 0 : 255)};
            b[p] = static_cast<char>(bgr[0]);
            b[p + 1] = static_cast<char>(bgr[1]);
            b[p + 2] = static_cast<char>(bgr[2]);
        }
    return b;
}

// True when the path was served and `out` is filled; on false `out` is left as it was. The lock is
// held for the whole call, so a list is never built while AddMessage changes it.
bool MessageService::Handle(const std::string& method, const std::string& path, const std::string& query,
                            const std::string& body, const std::string& httpBase, const std::string& tlsBase,
                            const std::string& user, WebReply& out) {
    const bool bad = malformed_;
    std::lock_guard lock(mutex_);
    if (path == "/queryMsg/query" || path == "/queryPrivateMsg/queryAll" || path == "/queryPrivateMsg/queryById") {
        // The JSON breaks off inside a string. This comes before the session check, so the three
        // message paths send it whatever the query holds.
        if (bad) {
            out = {200, "application/json", "{\"code\":\"success\",\"data\":[{\"dataid\":1,\"title\":\"<scr"};
            return true;
        }
        if (path == "/queryPrivateMsg/queryAll") {
            // A refusal also has HTTP status 200; the client has to read it from the code in the
            // body.
            if (!ValidSid(query)) {
                out = {200, "application/json", "{\"code\":\"fail\",\"msg\":\"sid\"}"};
                return true;
            }
            std::vector<SimMessage> list;
            for (const SimMessage& m : messages_) {
                // A message without either name is for everyone. For the real account this leaves
                // 104 in and 101 out, for any other user the reverse.
                const bool mine = (m.onlyFor.empty() || m.onlyFor == user) && (m.notFor.empty() || m.notFor != user);
                if (!m.isPublic && !m.isNotice && mine && list.size() < 20) list.push_back(m);
            }
            out = {200, "application/json", ListJson(list, true)};
            return true;
        }
        if (path == "/queryPrivateMsg/queryById") {
            out = ValidSid(query) ? Detail(std::atoll(QueryValue(query, "dataid").c_str()))
                                  : WebReply{200, "application/json", "{\"code\":\"fail\",\"msg\":\"sid\"}"};
            return true;
        }
        const std::string filter = UrlDecode(QueryValue(query, "_doc"));
        const std::int64_t id = FilterNumber(filter, "dataid");
        // A filter that names a dataid asks for one message; without one FilterNumber gives -1 and
        // the request is for a list, which needs no session.
        if (id >= 0) {
            out = ValidSid(query) ? Detail(id) : WebReply{200, "application/json", "{\"code\":\"fail\",\"msg\":\"sid\"}"};
            return true;
        }
        // Compared as plain text, so the filter must have exactly this form: a space after the
        // colon or an unquoted 4 gives the public list.
        const bool notices = filter.find("\"type.column\":\"4\"") != std::string::npos;
        const long skip = std::atol(QueryValue(query, "_skip").c_str());
        std::vector<SimMessage> list;
        for (const SimMessage& m : messages_)
            if (notices ? m.isNotice : m.isPublic) list.push_back(m);
        (void)skip;  // the public list follows the private one; both are short here
        out = {200, "application/json", ListJson(list, false)};
        return true;
    }
    // The ticket is the clock's milliseconds modulo a million: 1767571234567 gives ticket-234567.
    // It is not stored here.
    if (path == "/sso/register") {
        out = {200, "application/json",
               ValidSid(query) ? "{\"code\":\"success\",\"data\":\"ticket-" + std::to_string(WallClockMs() % 1000000) + "\"}"
                               : "{\"code\":\"fail\"}"};
        return true;
    }
    if (path == "/report/rgsLogin.rgs" || path == "/report/tradeRecord.do") {
        const bool first = path == "/report/rgsLogin.rgs";
        // Only the first page asks for a token, as the links to page 2 carry none.
        if (first && QueryValue(query, "token").empty()) {
            out = Html("<html><body><p>not signed in</p></body></html>");
            return true;
        }
        // The band's colour tells the pages apart, blue for the first and green for the second.
        // The links differ in kind: absolute, relative, script, and one whose click lands on a
        // span inside it. The relative one leads to /report/page3.html, which Handle does not
        // serve.
        out = Html(std::string("<html><head><meta charset=\"utf-8\"><title>Trade record</title>"
                               "<style>body{margin:0;background:#1a1a1a;color:#d7d7d7;font:13px sans-serif}"
                               "#band{height:60px;background:") +
                   (first ? "#2a6fdb" : "#2fa84f") +
                   "}a{color:#13a9da}</style></head><body><div id=\"band\"></div>"
                   "<h2 id=\"title\">" +
                   (first ? "Trade record" : "Trade record, page 2") +
                   "</h2><p><a id=\"next\" href=\"" + tlsBase +
                   "/report/tradeRecord.do?page=2\">Next page</a> <a id=\"rel\" href=\"page3.html\">Relative</a> "
                   "<a id=\"js\" href=\"javascript:alert('x')\">Script</a> <a id=\"img\" href=\"" + tlsBase +
                   "/report/tradeRecord.do?page=2\"><span id=\"inner\">Inside</span></a></p>"
                   "<button id=\"msg\" onclick=\"window.answer=confirm('Close the report?')\">Message</button>"
                   "<button id=\"more\" onclick=\"window.external.GetMoreNews()\">More</button></body></html>");
        return true;
    }
    if (path == "/report/rpt_swap.qvs") {
        // The broken form stops inside an attribute, so an XML parser fails on it although the
        // result code before it reads as a success.
        out = {200, "text/xml; charset=utf-8",
               Malformed() ? "<?xml version=\"1.0\"?><Result Code=\"GT_RET_OK\" TotalCount=\"12\"><Swap time=\"2026-01-0"
                           : SwapReport(query)};
        return true;
    }
    if (path == "/live/livelist") {
        out = {200, "application/json",
               // Two sessions cover the day (China time): one always runs, so the room is
               // announced only when the next one begins.
               "{\"result\":0,\"data\":[{\"startTime\":\"00:00\",\"endTime\":\"11:59\",\"lecturer\":\"Lee\","
               "\"title\":\"Gold and silver: the morning session\"},{\"startTime\":\"12:00\",\"endTime\":\"23:59\","
               "\"lecturer\":\"Lee\",\"title\":\"Gold outlook for the week\"}]}"};
        return true;
    }
    if (path == "/live/room.html") {
        out = Html("<html><head><meta charset=\"utf-8\"><title>Live room</title></head><body style=\"background:#222;color:#ddd\"><h3 id=\"kvz3-page\">Live room</h3></body></html>");
        return true;
    }
    if (path == "/msg/page.html") {
        out = Html("<html><body style=\"background:#fff\"><h3 id=\"page\">Notice page</h3></body></html>");
        return true;
    }
    if (path == "/wx/qrcode") {
        // The account comes in the POST body, written like a query string, so QueryValue reads it
        // too.
        if (method != "POST" || QueryValue(body, "account").empty()) {
            out = {200, "application/json", "{\"code\":\"fail\"}"};
            return true;
        }
        // The broken form is valid JSON that reports success but has no url, so a client that
        // trusts the code alone finds no picture address.
        out = {200, "application/json", bad ? "{\"code\":\"success\",\"pic\":1}" : "{\"code\":\"success\",\"url\":\"" + tlsBase + "/wx/pic.bmp\"}"};
        return true;
    }
    if (path == "/wx/pic.bmp") {
        out = {200, "image/bmp", MakeBmp(64, 48)};
        return true;
    }
    (void)httpBase;
    return false;
}

}  // namespace sim
