// The broker's message web service as the notice window and the message centre use it: the
// request addresses, the reply files and their classes, the web login reply, the lists and
// details of messages, the per-account read marks, and the HTML the two windows show. No window
// and no browser here, so all of it is tested on its own.
//
// Replies come from outside: a reply file over kMaxReplyBytes or a list over kMaxListItems is
// refused with a log line (the windows keep what they showed), and every text of a reply that
// goes into a page is HTML-escaped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/CString.h"
#include "platform/WinTypes.h"

// lParam of WM_HTTP_REPLY for the message service.
enum WebReplyCookie : int {
    WRC_LOGIN = 0,
    WRC_DETAIL = 1,
    WRC_LIST = 2,
    WRC_PUBLIC_LIST = 3,
    WRC_VERSION = 102,
};

struct WebMsgItem {
    std::int64_t dataid = 0;
    int isNew = 0;
    std::string title;    // UTF-8
    std::string content;  // UTF-8: HTML, or an address beginning "http://"
    CString timeText;
    std::string url;      // UTF-8
    int column = 0;
    int subcolumn = 0;
};

namespace webmsg {

constexpr std::size_t kMaxReplyBytes = 4u << 20;
constexpr std::size_t kMaxListItems = 1000;
constexpr int kReadMarkBuffer = 1200;  // characters read back of LastReadId1, its end included
constexpr UINT TIMER_PUBLIC_LIST = 20151021;

// Reply files under the program folder.
extern const char16_t* const kLoginFile;         // config/redirect_webmsg.txt
extern const char16_t* const kDetailFile;        // config/webmsgD.txt
extern const char16_t* const kListFile;          // config/webmsg.txt
// The notice window's own, so its requests after login never meet the message centre's.
extern const char16_t* const kNoticeListFile;    // config/webmsg_notice.txt
extern const char16_t* const kNoticeDetailFile;  // config/webmsgD_notice.txt

// The addresses the pages link to for the windows' own actions.
extern const char16_t* const kUrlMarker;
extern const char16_t* const kCloseMarker;
extern const char16_t* const kTypeMarker;
extern const char16_t* const kShareMarker;

// "zh_CN", "zh_TW", "en_US", "vi_VN" for 0..3; "zh_CN" otherwise.
const char* LangCode(int langType);

// ---- Requests (base: the service's base address) ----
CString NoticeListUrl(const CString& base, const CString& companyId, int langType);
CString NoticeDetailUrl(const CString& base, const CString& sid, std::int64_t dataid);
// The login text "userId=...&timeStamp=<seconds>000".
std::string WebLoginText(const CString& account, const CString& password, int langType, bool demo,
                         const CString& companyId, std::int64_t nowSeconds);
// Encrypts the login text with <program>/public.pem (the built-in key without it); empty when
// encryption fails. The text is wiped.
CString WebLoginUrl(const CString& base, std::string& loginText);
CString PrivateListUrl(const CString& base, const CString& sid, int langType);
CString PublicListUrl(const CString& base, int skip, const CString& companyId, int langType);
CString ItemDetailUrl(const CString& base, const CString& sid, std::int64_t dataid, int column);

// ---- Replies ----
enum class ReplyKind { Ignore, Login, List, Detail };
// Cookie 0 or a positive multiple of 100: login; 2 and 3: list; 1 or above 100: detail.
ReplyKind ClassifyCookie(LPARAM cookie);
// The whole reply file as text; empty when missing or over kMaxReplyBytes (logged).
std::string ReadReplyFile(const CString& path);
// The first line of a file, at most 1023 bytes.
std::string ReadFirstLine(const CString& path);
// The reply begins with exactly {"code":"success" (no white space before it).
bool IsSuccess(const std::string& text);

struct LoginReply {
    bool success = false;
    std::string token, sid;
    bool hasExpiry = false;
    std::int64_t expiry = 0;  // ms since 1970
};
LoginReply ParseLoginReply(const std::string& line);
// The sid may still be used at nowSeconds.
bool IsSidValid(std::int64_t expiryMs, std::int64_t nowSeconds);

// "%Y-%m-%d %H:%M:%S" of ms/1000 plus the display time zone; empty from the year 3001 on.
CString FormatMsgTime(std::int64_t ms, int timeZoneHours);
// "|%d|" of the low 32 bits.
std::string ReadMarkEntry(std::int64_t dataid);

struct ListResult {
    bool parsed = false;
    int elements = 0;               // elements of "data"
    std::vector<WebMsgItem> items;
    std::string newEntries;         // read-mark entries of the new items
    int openIndex = 0;              // 1-based position of the asked-for id in the private list; 0 none
};
// privateList: "deleted" items are skipped and the asked-for id is looked for.
ListResult ParseList(const std::string& text, bool privateList, const std::string& readMarks, int askedId,
                     int timeZoneHours);
// False when the text is not a JSON object; an empty "data" leaves the item zero.
bool ParseDetail(const std::string& text, WebMsgItem& item, int timeZoneHours);
// The notice list: an array of notices or a single one; *elements the size of an array "data".
bool ParseNotices(const std::string& text, std::vector<WebMsgItem>& items, int* elements);

// ---- Read marks (<program>/config/webmsg_account.ini, one section per account) ----
CString ReadMarksFile();
std::string LoadReadMarks(const CString& account);
bool SaveReadMarks(const CString& account, const std::string& marks);
int LoadSkipOldMsg(const CString& account);
bool SaveSkipOldMsg(const CString& account, int skip);

// ---- Page text ----
CString HtmlEscape(const CString& text);
// Category label of a code in the table of a language code ("zh", "tw", "vi", anything else English).
CString GetCategoryName(int code, const CString& langCode);
// The category labels' language code of an interface language (CTextRes's language type).
CString CategoryLangCode(int langType);
// Longer than 33 characters: the first 33 and "...".
CString EllipsizeLabel(const CString& text);
// Category of the subcolumn and the title, shortened (not escaped).
CString LineLabel(const WebMsgItem& item, const CString& langCode);
CString NewIconHtml(const CString& appDir);
// The list container's HTML: list 1 then list 2 (null: private list only); noDataTime is the
// time shown on the no-data line.
CString BuildListHtml(const std::vector<WebMsgItem>& list1, const std::vector<WebMsgItem>* list2,
                      const CString& langCode, const CString& appDir, const CString& noDataTime);
CString PlaceholderListHtml(const CString& langCode, const CString& nowText);
// The inner HTML of a marked-read line.
CString ReadLineHtml(const WebMsgItem& item, const CString& langCode);
// The detail template with its markers replaced: title and time escaped, the content as the
// message's HTML (shown in a frame that runs no scripts).
std::string FillDetailTemplate(const std::string& templ, const WebMsgItem& item);
// The detail pane: a frame on a page file of this computer, or on a web address.
CString DetailFrameForFile(const CString& path);
CString DetailFrameForUrl(const std::string& url);
// What a web window says in place of a page it waits for: the note (zp_note) with a "try again"
// (ButtonRetry, the element click the window answers) under it when retryText is given. Both
// texts are in the interface language and escaped here.
CString OutageNoteHtml(const CString& text, const CString& retryText);

// ---- Navigation decisions of the two HTML windows ----
enum class NavAction { Allow, Cancel, CancelAndHide, OpenOutside };
NavAction NoticeWindowNavigation(const CString& url, bool userLink);
NavAction MessageCentreNavigation(const CString& url, bool userLink);

}  // namespace webmsg
