/*
 * Builds the message service's request addresses, reads its replies back from files and turns them
 * into items and HTML for the windows that show them. The login reply yields the sid that the
 * private list and the detail addresses carry. List replies become items, are compared with the
 * read marks stored for the account, and are written out as numbered lines in item order. The
 * functions keep no state between calls: what lasts lies in the reply files and in the ini file of
 * the read marks.
 */
#include "web/WebMsgService.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/RsaCipher.h"
#include "core/TextConvert.h"
#include "core/TraceLog.h"
#include "core/WebJson.h"
#include "platform/AppDir.h"
#include "platform/Profile.h"

namespace webmsg {

// The message centre's login has a reply file of its own: the report dialog's sign-on, which
// runs after every login, reads and empties config/redirect.txt.
const char16_t* const kLoginFile = u"config/redirect_webmsg.txt";
const char16_t* const kNoticeListFile = u"config/webmsg_notice.txt";
const char16_t* const kNoticeDetailFile = u"config/webmsgD_notice.txt";
const char16_t* const kDetailFile = u"config/webmsgD.txt";
const char16_t* const kListFile = u"config/webmsg.txt";

// Addresses under a reserved name that can never resolve: a page that links to them asks its
// window for an action, and nothing ever leaves the computer.
const char16_t* const kUrlMarker = u"https://kvz3-marker.invalid/url";
const char16_t* const kCloseMarker = u"https://kvz3-marker.invalid/close";
const char16_t* const kTypeMarker = u"https://kvz3-marker.invalid/type";
const char16_t* const kShareMarker = u"https://kvz3-marker.invalid/share";

namespace {

CString FromUtf8(const std::string& s) { return Utf8ToCString(s.c_str()); }
// A std::string is taken as UTF-8 and widened first, because UrlEncode works on a CString; the
// CString overload below skips that step.
CString WebMsgServiceEnc(const std::string& s) { return FromUtf8(UrlEncode(FromUtf8(s))); }
CString WebMsgServiceEnc(const CString& s) { return FromUtf8(UrlEncode(s)); }
CString Num(long long v) { return CString(std::to_string(v).c_str()); }
// Keeps the low 32 bits and reads them as signed: 4294967297 becomes 1. The detail addresses and
// the read marks both use this form of an id, so they have to change together.
int Low32(std::int64_t v) { return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) & 0xFFFFFFFFu)); }

std::string Utf8(const CString& s) { return CStringToUtf8(s); }

// Going through text accepts both 4 and "4"; a missing member gives 0.
int DecimalOf(const Json::Value& v, const char* key) {
    const std::string text = webjson::Text(v, key);
    return text.empty() ? 0 : std::atoi(text.c_str());
}

// A line longer than lineLimit simply arrives in several pieces, so the limit cuts nothing off.
// Each piece is appended as a C string and so ends at a NUL byte. Passing the total discards
// everything read, as half a JSON reply is of no use.
std::string ReadLines(std::FILE* f, std::size_t lineLimit, std::size_t total) {
    std::string out;
    std::vector<char> line(lineLimit + 1);
    while (std::fgets(line.data(), static_cast<int>(line.size()), f)) {
        out += line.data();
        if (out.size() > total) return std::string();
    }
    return out;
}

// Binary mode hands the bytes over unchanged on any platform. The caller tests for null and closes
// the file.
std::FILE* OpenRead(const CString& path) {
    return std::fopen(CStringToUtf8(platform::NativePath(path)).c_str(), "rb");
}

// The fields a list element and a detail share.
void FillCommon(const Json::Value& e, WebMsgItem& item, int tz) {
    std::int64_t ms = 0;
    // The time is set only when the timestamp is a whole number; otherwise the item keeps the text
    // it came with.
    if (webjson::Int64(e, "updatetimestamp", &ms)) item.timeText = FormatMsgTime(ms, tz);
    webjson::Int64(e, "dataid", &item.dataid);
    item.content = webjson::String(e, "content");
    item.url = webjson::String(e, "url");
    item.title = webjson::String(e, "title");
}

}  // namespace

// Type 0 and unknown types both get zh_CN.
const char* LangCode(int langType) {
    switch (langType) {
    case 1: return "zh_TW";
    case 2: return "en_US";
    case 3: return "vi_VN";
    default: return "zh_CN";
    }
}

CString NoticeListUrl(const CString& base, const CString& companyId, int langType) {
    // The company id stands in the JSON without quotes, so it has to be the text of a number. The
    // column 4 asked for here is the one ParseNotices writes into its items.
    const std::string filter = "{\"companyId\":" + Utf8(companyId) + ",\"type.column\":\"4\",\"lang\":\"" +
                               LangCode(langType) + "\",\"channel.WMRV\":\"1\"}";
    // Sorting by createtime with -1 puts the newest first, so the limit of 10 gives the ten latest
    // notices.
    return base + u"/queryMsg/query?_limit=10&_skip=0&_doc=" + WebMsgServiceEnc(filter) + u"&_sort=" + WebMsgServiceEnc(std::string("{\"createtime\":-1}"));
}

CString NoticeDetailUrl(const CString& base, const CString& sid, std::int64_t dataid) {
    const std::string filter = "{\"dataid\":" + std::to_string(Low32(dataid)) + "}";
    return base + u"/queryMsg/query?_sid=" + WebMsgServiceEnc(sid) + u"&_limit=1&_skip=0&_doc=" + WebMsgServiceEnc(filter) + u"&_sort=" +
           WebMsgServiceEnc(std::string("{\"createtime\":-1}"));
}

std::string WebLoginText(const CString& account, const CString& password, int langType, bool demo,
                         const CString& companyId, std::int64_t nowSeconds) {
    // The appended "000" turns seconds into milliseconds: 1700000000 is sent as 1700000000000.
    return "userId=" + CStringToString(account) + "&password=" + CStringToString(password) + "&lang=" + LangCode(langType) +
           "&userType=" + (demo ? "demo" : "real") + "&companyId=" + CStringToString(companyId) +
           "&platTypeKey=wmrv&timeStamp=" + std::to_string(static_cast<long long>(nowSeconds)) + "000";
}

// Encrypts the login text and places it in the address as Base64, form-encoded. The caller's text
// is used up by the call, so a second attempt has to build it anew with WebLoginText. An empty
// result means that no request can be sent.
CString WebLoginUrl(const CString& base, std::string& loginText) {
    const CString keyFile = platform::PathJoin(GetAppDir(), u"public.pem");
    const std::string keyPath = CStringToUtf8(keyFile);
    bool ok = false;
    // A null path is passed when public.pem does not lie in the program folder.
    const std::string cipher = RsaEncryptLong(loginText, PathFileExistsW(keyFile.GetString()) ? keyPath.c_str() : nullptr, &ok);
    // Overwrites the password in the caller's string before the result is tested, so that the
    // failure returns below leave it wiped too. The string keeps its length and holds only NULs.
    std::fill(loginText.begin(), loginText.end(), '\0');
    if (!ok || cipher.empty()) return CString();
    const CString b64 = Base64Encode(cipher);
    // The limit counts Base64 characters before form-encoding, which makes the address longer
    // still.
    if (b64.GetLength() >= 4096) return CString();
    return base + u"/loginApi?param=" + WebMsgServiceEnc(b64);
}

CString PrivateListUrl(const CString& base, const CString& sid, int langType) {
    return base + u"/queryPrivateMsg/queryAll?_sid=" + WebMsgServiceEnc(sid) +
           u"&_trunc=-1&_limit=20&_skip=0&timeField=updatetime&sort=-1&lang=" + CString(LangCode(langType)) +
           u"&orderByWeight=false&channel={\"WMRV\":1}&platform={\"KVZ3\":1}";
}

CString PublicListUrl(const CString& base, int skip, const CString& companyId, int langType) {
    const std::string filter = "{\"companyId\":" + Utf8(companyId) + ",\"lang\":\"" + LangCode(langType) +
                               "\",\"channel.WMRV\":{\"$exists\":true}}";
    // Unlike the private list, this one takes a variable skip, so a caller can fetch in steps of
    // 100: skip 0, then 100, then 200. No sid is sent.
    return base + u"/queryMsg/query?_limit=100&_skip=" + Num(skip) + u"&_doc=" + WebMsgServiceEnc(filter) + u"&_sort=" +
           WebMsgServiceEnc(std::string("{\"updatetime\":-1}"));
}

// Column 9 marks a private message, which is fetched by id from the private query; any other
// column goes to the public query with a filter on the id.
CString ItemDetailUrl(const CString& base, const CString& sid, std::int64_t dataid, int column) {
    if (column == 9) return base + u"/queryPrivateMsg/queryById?_sid=" + WebMsgServiceEnc(sid) + u"&dataid=" + Num(Low32(dataid));
    const std::string filter = "{\"dataid\":" + std::to_string(Low32(dataid)) + "}";
    return base + u"/queryMsg/query?_sid=" + WebMsgServiceEnc(sid) + u"&_limit=10&_skip=0&_doc=" + WebMsgServiceEnc(filter) + u"&_sort=" +
           WebMsgServiceEnc(std::string("{\"updatetime\":-1}"));
}

// Tells from a request's cookie what kind of reply came back. 0, 100 and 200 are logins, 2 and 3
// lists, 1 and numbers such as 101 or 250 details; 4 to 99 and negative values are ignored. The
// login test has to stay first, as 200 would otherwise count as a detail.
ReplyKind ClassifyCookie(LPARAM c) {
    if (c == 0 || (c > 0 && c % 100 == 0)) return ReplyKind::Login;
    if (c == 2 || c == 3) return ReplyKind::List;
    if (c == 1 || c > 100) return ReplyKind::Detail;
    return ReplyKind::Ignore;
}

std::string ReadReplyFile(const CString& path) {
    std::FILE* f = OpenRead(path);
    if (!f) return std::string();
    std::string text = ReadLines(f, 1023, kMaxReplyBytes);
    // ReadLines returns an empty text both for an empty file and for one over the limit; the file
    // position tells them apart, and has to be read before the file is closed.
    const bool over = text.empty() && std::ftell(f) > static_cast<long>(kMaxReplyBytes);
    std::fclose(f);
    if (over) WriteLogLimitedF(LOG_LEVEL_WARNING, "web: message reply size", u"message service: reply %s too large, refused", path.GetString());
    return text;
}

// Returns at most 1023 characters, with the line end still attached if it was reached. An
// unreadable or empty file gives an empty text.
std::string ReadFirstLine(const CString& path) {
    std::FILE* f = OpenRead(path);
    if (!f) return std::string();
    char line[1024] = {};
    const bool got = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    return got ? std::string(line) : std::string();
}

// 17 is the length of the compared literal. A blank after the brace or the colon makes the reply a
// failure.
bool IsSuccess(const std::string& text) { return text.compare(0, 17, "{\"code\":\"success\"") == 0; }

// Searches the line for fixed texts instead of parsing JSON, so a line that ReadFirstLine cut
// short can still give the fields it holds. The searched texts contain no blanks, so the service's
// compact form is required.
LoginReply ParseLoginReply(const std::string& line) {
    LoginReply r;
    if (line.find("\"code\":\"success\"") == std::string::npos) return r;
    r.success = true;
    // Takes what lies between the key and the next quote, without undoing escapes: from
    // "sid":"ab12" it returns ab12. A missing key or closing quote gives an empty text.
    auto quoted = [&](const char* key) {
        const std::size_t k = line.find(key);
        if (k == std::string::npos) return std::string();
        const std::size_t start = k + std::strlen(key);
        const std::size_t end = line.find('"', start);
        return end == std::string::npos ? std::string() : line.substr(start, end - start);
    };
    r.token = quoted("\"token\":\"");
    r.sid = quoted("\"sid\":\"");
    const std::size_t e = line.find("\"expireTime\":");
    if (e != std::string::npos) {
        r.hasExpiry = true;
        // 13 is the length of the key with its quotes and colon, so reading starts at the digits.
        // A value in quotes would read as 0, with hasExpiry still set.
        r.expiry = std::strtoll(line.c_str() + e + 13, nullptr, 10);
    }
    return r;
}

// Gives the sid up shortly before it runs out: with an expiry of 1700000000000 ms, the last second
// that counts as valid is 1699999998. An expiry of 0 is never valid for a present-day clock.
bool IsSidValid(std::int64_t expiryMs, std::int64_t nowSeconds) { return nowSeconds < expiryMs / 1000 - 1; }

CString FormatMsgTime(std::int64_t ms, int tz) {
    const std::int64_t t = ms / 1000;
    // Later times give an empty text; the test is made before the zone offset is added.
    if (t >= 32535244800LL) return CString();
    // The zone is added by hand and the sum formatted as UTC, so the computer's own zone has no
    // influence: 0 ms with tz 8 gives 1970-01-01 08:00:00.
    const std::time_t shown = static_cast<std::time_t>(t + static_cast<std::int64_t>(tz) * 3600);
    std::tm tm{};
    if (!gmtime_r(&shown, &tm)) return CString();
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return CString(buf);
}

// The bars on both sides keep a search for one id from matching inside another: "|5|" is not found
// in "|57|". Entries are joined without a separator, as in "|5||57|".
std::string ReadMarkEntry(std::int64_t dataid) {
    // Built by appending: GCC 12 warns falsely of overlap on "literal" + temporary string.
    std::string entry(1, '|');
    entry += std::to_string(Low32(dataid));
    entry += '|';
    return entry;
}

// Turns a list reply into the items to show and collects the read marks of those not seen before.
// With parsed false the reply was refused and the caller should keep its present list; a reply
// without "data" is parsed and simply has no messages. The marks are only returned in newEntries,
// and storing them is left to the caller.
ListResult ParseList(const std::string& text, bool privateList, const std::string& readMarks, int askedId, int tz) {
    ListResult r;
    Json::Value root;
    if (!webjson::Parse(text, root)) return r;
    const Json::Value& data = webjson::Member(root, "data");
    if (!root.isObject() || (!data.isNull() && !data.isArray())) {  // of the wrong type: the list shown stays
        WriteLogLimitedF(LOG_LEVEL_WARNING, "web: message list", u"message service: list refused, \"data\" is not a list");
        return r;
    }
    const Json::ArrayIndex n = data.isArray() ? data.size() : 0;
    // Checked before the loop, so an oversized reply is refused as a whole and never shown in
    // part.
    if (n > kMaxListItems) {
        WriteLogLimitedF(LOG_LEVEL_WARNING, "web: message list", u"message service: list of %u messages refused", static_cast<unsigned>(n));
        return r;
    }
    r.parsed = true;
    // Counts the elements as received, including those skipped below, so it can be larger than the
    // number of items.
    r.elements = static_cast<int>(n);
    for (Json::ArrayIndex i = 0; i < n; ++i) {
        const Json::Value& e = data[i];
        if (!e.isObject()) continue;
        if (privateList && webjson::Bool(e, "deleted", false)) continue;
        // An element without "isvalid" counts as invalid and is left out.
        if (!webjson::Bool(e, "isvalid", false)) continue;
        WebMsgItem item;
        FillCommon(e, item, tz);
        const Json::Value& type = webjson::Member(e, "type");
        item.column = DecimalOf(type, "column");
        // A missing subcolumn leaves the item's initial value in place, whereas a missing column
        // becomes 0.
        if (!webjson::Member(type, "subcolumn").isNull()) item.subcolumn = DecimalOf(type, "subcolumn");
        const std::string entry = ReadMarkEntry(item.dataid);
        // Looks only in the marks passed in: an id that occurs twice in one reply is new both
        // times.
        if (readMarks.find(entry) == std::string::npos) {
            item.isNew = 1;
            r.newEntries += entry;
        }
        r.items.push_back(std::move(item));
        const std::int64_t id = r.items.back().dataid;
        // The item was moved into the list, so its id is read back from there. The upper half must
        // be zero, or 4294967297 would pass for an asked id of 1. The index is taken after the
        // push and so counts from 1, like the ButtonList numbers of the page.
        if (privateList && Low32(id) == askedId && (static_cast<std::uint64_t>(id) >> 32) == 0)
            r.openIndex = static_cast<int>(r.items.size());
    }
    return r;
}

// Fills the item from the first element of "data". True only says that the reply was a JSON
// object: with no usable element the item stays blank, so the caller has to look at its fields.
// The item is cleared even when false is returned.
bool ParseDetail(const std::string& text, WebMsgItem& item, int tz) {
    item = WebMsgItem();
    Json::Value root;
    if (!webjson::Parse(text, root) || !root.isObject()) return false;
    const Json::Value& data = webjson::Member(root, "data");
    if (data.isArray() && data.size() > 0 && data[0].isObject()) FillCommon(data[0], item, tz);
    return true;
}

// Accepts "data" as an array or as one single object. The notices are gathered apart and handed
// over at the end, so a refused reply leaves the caller's items as they were. Valid JSON without
// "data" succeeds and empties them. The element count covers arrays only and stays 0 for a single
// object.
bool ParseNotices(const std::string& text, std::vector<WebMsgItem>& items, int* elements) {
    if (elements) *elements = 0;
    Json::Value root;
    if (!webjson::Parse(text, root)) return false;
    const Json::Value& data = webjson::Member(root, "data");
    std::vector<WebMsgItem> out;
    auto take = [&](const Json::Value& e) {
        if (!e.isObject() || !webjson::Bool(e, "isvalid", false)) return;
        WebMsgItem item;
        item.title = webjson::String(e, "title");
        item.content = webjson::String(e, "content");
        // The notice's time is shown as the service wrote it, with no zone shift, unlike the
        // timestamps FillCommon formats.
        item.timeText = FromUtf8(webjson::Text(e, "updatetime"));
        item.url = webjson::String(e, "url");
        webjson::Int64(e, "dataid", &item.dataid);
        item.column = 4;
        out.push_back(std::move(item));
    };
    if (data.isArray()) {
        if (data.size() > kMaxListItems) {
            WriteLog(LOG_LEVEL_WARNING, u"message service: notice list of %u refused", static_cast<unsigned>(data.size()));
            return false;
        }
        if (elements) *elements = static_cast<int>(data.size());
        for (const Json::Value& e : data) take(e);
    } else if (data.isObject()) {
        take(data);
    }
    items = std::move(out);
    return true;
}

// ---- Read marks ----

CString ReadMarksFile() { return platform::PathJoin(GetAppDir(), u"config/webmsg_account.ini"); }

std::string LoadReadMarks(const CString& account) {
    char16_t buffer[kReadMarkBuffer] = {};
    // The account is the section name. A missing entry gives an empty text, so every message then
    // counts as new; an entry longer than the buffer is cut at its end.
    GetPrivateProfileStringW(account.GetString(), u"LastReadId1", u"", buffer, kReadMarkBuffer, ReadMarksFile().GetString());
    return CStringToUtf8(CString(buffer));
}

// Writes the whole entry anew, so the caller has to pass the earlier marks together with the new
// ones or the earlier ones are lost.
bool SaveReadMarks(const CString& account, const std::string& marks) {
    // The profile rewrite goes to a new file that replaces the old one: a crash leaves either.
    return platform::WriteProfileString(ReadMarksFile(), account, u"LastReadId1", FromUtf8(marks));
}

int LoadSkipOldMsg(const CString& account) {
    // Any number other than 0 in the file is read as 1, the value SaveSkipOldMsg writes.
    return platform::ProfileInt(ReadMarksFile(), account, u"SkipOldMsg", 0) ? 1 : 0;
}

bool SaveSkipOldMsg(const CString& account, int skip) {
    return platform::WriteProfileString(ReadMarksFile(), account, u"SkipOldMsg", skip ? u"1" : u"0");
}

// ---- Page text ----

CString HtmlEscape(const CString& text) {
    // Built in a single pass, so the ampersand of an entity just written is not escaped again.
    // Text that is already escaped would be, so each text may pass through here only once.
    CString out;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char16_t c = text[i];
        switch (c) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'"': out += u"&quot;"; break;
        case u'\'': out += u"&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Takes plain texts and escapes both itself. An empty retry text leaves out the ButtonRetry
// element, so page code must not count on finding it.
CString OutageNoteHtml(const CString& text, const CString& retryText) {
    CString html = u"<div id=\"zp_note\" class=\"biaot\" style=\"margin-top:120px;text-align:center\"><p>" + HtmlEscape(text) + u"</p>";
    if (!retryText.IsEmpty())
        html += u"<p><span id=\"ButtonRetry\" style=\"cursor:pointer;color:#13A9DA;text-decoration:underline\">" +
                HtmlEscape(retryText) + u"</span></p>";
    return html + u"</div>";
}

CString GetCategoryName(int code, const CString& langCode) {
    static const char16_t* const kZh[] = {u"【重要公告】", u"【交易时间安排】", u"【系统维护公告】", u"【最新优惠】",
                                          u"【存取款通知】", u"【新闻早班车】", u"【行情提醒】", u"【服务提示】",
                                          u"直播间快讯】"};
    static const char16_t* const kTw[] = {u"【重要公告】", u"【交易時間安排】", u"【系統維護公告】", u"【最新優惠】",
                                          u"【存取款通知】", u"【新聞早班車】", u"【行情提醒】", u"【服務提示】",
                                          u"【直播間快訊】"};
    static const char16_t* const kEn[] = {u"【Important Notice】", u"【Trading Time Arrangement】",
                                          u"【System Maintenance Announcement】", u"【Latest Promotion】",
                                          u"【Deposit/Withdrawal Notice】", u"【Morning News Update】",
                                          u"【Quote Update Reminder】", u"【Service Notice】", u"【Live Room Update】"};
    static const char16_t* const kVi[] = {u"【Thông báo quan trọng】", u"【Sắp xếp thời gian giao dịch】",
                                          u"【Thông báo bảo trì hệ thống】", u"【Ưu đãi mới nhất】",
                                          u"【Thông báo nạp/rút tiền】", u"【Bản tin buổi sáng】",
                                          u"【Nhắc nhở cập nhật giá】", u"【Thông báo dịch vụ】", u"【Tin phòng trực tiếp】"};
    const bool zh = langCode == u"zh", tw = langCode == u"tw", vi = langCode == u"vi";
    // Codes 1 to 9 index the tables at code - 1: code 6 in "tw" takes entry 5, 【新聞早班車】. Each table
    // therefore needs its nine entries in the same order. A language code other than zh, tw and vi
    // gets English.
    if (code >= 1 && code <= 9) return zh ? kZh[code - 1] : tw ? kTw[code - 1] : vi ? kVi[code - 1] : kEn[code - 1];
    if (code == 99) return (zh || tw) ? u"【我的消息】" : vi ? u"【Tin nhắn của tôi】" : u"【My Message】";
    // Any other code gives the text for an empty list; BuildListHtml asks for it with code 0.
    return (zh || tw) ? u"目前沒有公告或消息" : vi ? u"Không có dữ liệu" : u"No Data Available";
}

// Gives the short codes GetCategoryName compares with. Unknown types fall to English here, while
// LangCode sends them as zh_CN.
CString CategoryLangCode(int langType) {
    switch (langType) {
    case 0: return u"zh";
    case 1: return u"tw";
    case 3: return u"vi";
    default: return u"en";
    }
}

// Counts UTF-16 units: a text of 33 stays whole, one of 34 becomes 33 plus three dots.
CString EllipsizeLabel(const CString& text) { return text.GetLength() > 33 ? text.Left(33) + u"..." : text; }

// The category name counts towards the 33 units, so a longer name leaves less room for the title.
// The label is plain text and is escaped by the callers after shortening; the other way round, the
// cut could fall inside an entity.
CString LineLabel(const WebMsgItem& item, const CString& langCode) {
    return EllipsizeLabel(GetCategoryName(item.subcolumn, langCode) + FromUtf8(item.title));
}

CString NewIconHtml(const CString& appDir) {
    const CString path = platform::PathJoin(appDir, u"webdlg/images/new.png");
    return u"<img src = \"file://" + HtmlEscape(path) + u"\" alt=\"\">";
}

namespace {

// Writes one line per item. The counter belongs to the caller and runs on over several lists,
// which keeps the ButtonList ids of a page unique.
void AppendLines(CString& html, const std::vector<WebMsgItem>& list, int& n, const CString& lang, const CString& appDir) {
    for (const WebMsgItem& item : list) {
        ++n;
        const CString label = HtmlEscape(LineLabel(item, lang));
        CString line;
        if (item.isNew)
            line.Format(u"<li><a href=\"#\" style=\"padding-left:0\" class=\"clearfix\"><div class=\"n-con\"><p><div "
                        u"id=ButtonList%d class=\"biaot\">%s<i>%s</i><span class=\"time\">%s</span></div></p></div></a></li>",
                        n, label.GetString(), NewIconHtml(appDir).GetString(), HtmlEscape(item.timeText).GetString());
        else
            line.Format(u"<li><a href=\"#\" style=\"padding-left:0\"><div class=\"n-con\"><p><div id=ButtonList%d "
                        u"class=\"biaot\">%s<span class=\"time\">%s</span></div></p></div></a></li>",
                        n, label.GetString(), HtmlEscape(item.timeText).GetString());
        html += line;
    }
}

}  // namespace

// Example: with three items in list1 and two in list2, the ids run from ButtonList1 to
// ButtonList5, and ButtonList4 is the first item of list2. A caller that maps a click back to an
// item has to subtract the size of list1 in the same way.
CString BuildListHtml(const std::vector<WebMsgItem>& list1, const std::vector<WebMsgItem>* list2, const CString& lang,
                      const CString& appDir, const CString& noDataTime) {
    CString html = u"<ul>";
    int n = 0;
    AppendLines(html, list1, n, lang, appDir);
    if (list2) AppendLines(html, *list2, n, lang, appDir);
    // The line shown for empty lists also bears the id ButtonList1, although no item stands behind
    // it, so a click on it must be checked against the item count.
    if (n == 0) {
        CString line;
        line.Format(u"<li><a href=\"#\" ><div class=\"n-con\"><p><div id=ButtonList%d class=\"biaot\">%s<span "
                    u"class=\"time\">%s</span></div></p></div></a></li>",
                    1, GetCategoryName(0, lang).GetString(), HtmlEscape(noDataTime).GetString());
        html += line;
    }
    return html + u"</ul>";
}

// Stands in for the list with one line under category 6. It uses ButtonList1 as well, with no item
// behind it.
CString PlaceholderListHtml(const CString& lang, const CString& nowText) {
    CString line;
    line.Format(u"<li><a href=\"#\" ><div class=\"n-con\"><p align=\"left\"><div id=ButtonList%d class=\"biaot\">%s<span "
                u"class=\"time\">%s</span></div></p></div></a></li>",
                1, GetCategoryName(6, lang).GetString(), HtmlEscape(nowText).GetString());
    return u"<ul>" + line + u"</ul>";
}

// Gives only what goes inside a line's ButtonList element, without the new icon, so a message that
// was read can be redrawn without touching the rest of the list.
CString ReadLineHtml(const WebMsgItem& item, const CString& lang) {
    return HtmlEscape(LineLabel(item, lang)) + u"<span class=\"time\">" + HtmlEscape(item.timeText) + u"</span>";
}

std::string FillDetailTemplate(const std::string& templ, const WebMsgItem& item) {
    auto replaceAll = [](std::string& s, const std::string& marker, const std::string& value) {
        // The search goes on behind the inserted value, so a value that contains its own marker
        // cannot make the loop run forever.
        for (std::size_t p = s.find(marker); p != std::string::npos; p = s.find(marker, p + value.size()))
            s.replace(p, marker.size(), value);
    };
    std::string out = templ;
    replaceAll(out, "<!--ZP_TITLE-->", CStringToUtf8(HtmlEscape(FromUtf8(item.title))));
    replaceAll(out, "<!--ZP_DATETIME-->", CStringToUtf8(HtmlEscape(item.timeText)));
    // Goes in last and unescaped, since the content is HTML itself. Done earlier, marker texts
    // inside the message would be replaced by its title and time.
    replaceAll(out, "<!--ZP_CONTENT-->", item.content);
    return out;
}

CString DetailFrameForFile(const CString& path) {
    // The message's own HTML runs no scripts and gets an origin of its own.
    return u"<iframe id=\"mainiframe\" name=\"mainiframe\" sandbox=\"allow-popups\" width=\"100%\" height=\"540\" "
           u"frameborder=\"0\" marginheight=\"0\" marginwidth=\"0\" src=\"file://" +
           HtmlEscape(path) + u"\"></iframe>";
}

// Frames a web page, which unlike a message file may run scripts and keeps its own origin.
// Escaping turns the & between query parameters into &amp;, which the browser reads back as &.
CString DetailFrameForUrl(const std::string& url) {
    return u"<iframe id=\"mainiframe\" name=\"mainiframe\" sandbox=\"allow-scripts allow-same-origin allow-popups "
           u"allow-forms\" width=\"100%\" height=\"540\" frameborder=\"0\" marginheight=\"0\" marginwidth=\"0\" src=\"" +
           HtmlEscape(FromUtf8(url)) + u"\"></iframe>";
}

// Decides what happens when the notice window is about to load an address. Either marker cancels
// and hides; addresses without http or https, such as local files, load in the window; web
// addresses open outside only when the user clicked a link, so that frames in the page can still
// load.
NavAction NoticeWindowNavigation(const CString& url, bool userLink) {
    if (url.Find(kUrlMarker) >= 0 || url.Find(kCloseMarker) >= 0) return NavAction::CancelAndHide;
    if (url.Find(u"http://") < 0 && url.Find(u"https://") < 0) return NavAction::Allow;
    return userLink ? NavAction::OpenOutside : NavAction::Allow;
}

NavAction MessageCentreNavigation(const CString& url, bool userLink) {
    // Here the url marker only cancels and the window stays open, whereas the notice window hides
    // on it; only the close marker hides the message centre.
    if (url.Find(kUrlMarker) >= 0) return NavAction::Cancel;
    if (url.Find(kCloseMarker) >= 0) return NavAction::CancelAndHide;
    if (url.Find(kTypeMarker) >= 0 || url.Find(kShareMarker) >= 0) return NavAction::Cancel;
    if (url.Find(u"http://") >= 0 || url.Find(u"https://") >= 0) return userLink ? NavAction::OpenOutside : NavAction::Allow;
    return NavAction::Allow;
}

}  // namespace webmsg
