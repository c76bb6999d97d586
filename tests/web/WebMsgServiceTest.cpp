// The message service as the notice window and the message centre use it: reply classes, the web
// login reply and the sid's life, the lists with their read marks, the request addresses, the
// page text (escaped where it comes from the server) and the navigation rules of the two windows.
#include <gtest/gtest.h>

#include "core/TextConvert.h"
#include "lang/TextRes.h"
#include "platform/Utf.h"
#include "platform/web/UrlPolicy.h"
#include "web/VersionReply.h"
#include "web/WebMsgService.h"
#include "web/WebPageDlg.h"
#include "web/WebFixture.h"

namespace {

std::string WebMsgServiceU8(const CString& s) { return CStringToUtf8(s); }

// One message as JSON text, by default valid and not deleted. The title is "T" plus the id, so
// Element(42) is titled "T42", and the time is in milliseconds. Nothing is escaped, so values
// added here must not contain quotes.
std::string Element(std::int64_t id, bool deleted = false, bool valid = true) {
    return "{\"dataid\":" + std::to_string(id) + ",\"isvalid\":" + (valid ? "true" : "false") +
           ",\"deleted\":" + (deleted ? "true" : "false") + ",\"updatetimestamp\":1700000000000," +
           "\"title\":\"T" + std::to_string(id) + "\",\"content\":\"<p>c</p>\",\"url\":\"\",\"type\":{\"column\":\"99\"," +
           "\"subcolumn\":\"1\"}}";
}

// Wraps elements in a successful reply. It is written without white space because IsSuccess
// compares the opening characters exactly.
std::string Reply(const std::vector<std::string>& elements) {
    std::string s = "{\"code\":\"success\",\"data\":[";
    for (std::size_t i = 0; i < elements.size(); ++i) s += (i ? "," : "") + elements[i];
    return s + "]}";
}

// Three groups of cookies are told apart: 0, 100 and 200 mean a login, 1, 101 and 150 a detail, 2
// and 3 a list. The values outside them, -1, 4 and 50, must be ignored and not fall into a
// neighbouring group.
TEST(WebMsgReplies, CookiesChooseTheReplyFile) {
    struct Case {
        LPARAM cookie;
        webmsg::ReplyKind kind;
    } cases[] = {{0, webmsg::ReplyKind::Login},   {200, webmsg::ReplyKind::Login},  {100, webmsg::ReplyKind::Login},
                 {1, webmsg::ReplyKind::Detail},  {150, webmsg::ReplyKind::Detail}, {101, webmsg::ReplyKind::Detail},
                 {2, webmsg::ReplyKind::List},    {3, webmsg::ReplyKind::List},     {50, webmsg::ReplyKind::Ignore},
                 {-1, webmsg::ReplyKind::Ignore}, {4, webmsg::ReplyKind::Ignore}};
    for (const Case& c : cases) EXPECT_EQ(webmsg::ClassifyCookie(c.cookie), c.kind) << c.cookie;
}

// The reply is compared as text, not parsed. A space after the colon is enough to make it fail,
// although the JSON would mean the same.
TEST(WebMsgReplies, SuccessMeansTheExactOpening) {
    EXPECT_TRUE(webmsg::IsSuccess("{\"code\":\"success\",\"data\":[]}"));
    EXPECT_FALSE(webmsg::IsSuccess(" {\"code\":\"success\",\"data\":[]}")) << "leading white space";
    EXPECT_FALSE(webmsg::IsSuccess("{\"code\": \"success\"}"));
    EXPECT_FALSE(webmsg::IsSuccess(""));
}

TEST(WebMsgReplies, LoginReplyGivesTokenSidAndExpiry) {
    const webmsg::LoginReply r = webmsg::ParseLoginReply(
        R"({"code":"success","sid":"sid-1","token":"tok","expireTime":1700000000000,"kvz3CustomerId":5})");
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.sid, "sid-1");
    EXPECT_EQ(r.token, "tok");
    ASSERT_TRUE(r.hasExpiry);
    EXPECT_EQ(r.expiry, 1700000000000LL);

    // This text is not valid JSON: the sid lacks its closing quote and the token runs to the end.
    // The parser must still return, with the token empty and no expiry.
    const webmsg::LoginReply cut = webmsg::ParseLoginReply(R"({"code":"success","sid":"sid-1,"token":"unclosed)");
    EXPECT_TRUE(cut.token.empty()) << "no closing quote";
    EXPECT_FALSE(cut.hasExpiry);
    // The sid and token are present here, so success has to come from the code and not from the
    // fields being filled.
    EXPECT_FALSE(webmsg::ParseLoginReply(R"({"code":"fail","sid":"s","token":"t"})").success);
}

// The expiry is in milliseconds and the current time in seconds. An expiry of 1700000000000 is
// second 1700000000, so 1699999998 is the last second at which the sid may be used.
TEST(WebMsgReplies, SidLivesUntilTwoSecondsBeforeExpiry) {
    EXPECT_TRUE(webmsg::IsSidValid(1700000000000LL, 1699999998));
    EXPECT_FALSE(webmsg::IsSidValid(1700000000000LL, 1699999999));
    EXPECT_FALSE(webmsg::IsSidValid(0, 1)) << "no expiry yet: every click logs in";
}

// The second argument is the zone in hours: 8 moves 22:13:20 to 06:13:20 on the next day. The 999
// milliseconds are dropped, not rounded up. The last value is 08:00 on 1 January 3001 in UTC and
// gives an empty text.
TEST(WebMsgReplies, TimeTextUsesTheDisplayZone) {
    EXPECT_EQ(WebMsgServiceU8(webmsg::FormatMsgTime(1700000000000LL, 0)), "2023-11-14 22:13:20");
    EXPECT_EQ(WebMsgServiceU8(webmsg::FormatMsgTime(1700000000999LL, 8)), "2023-11-15 06:13:20");
    EXPECT_EQ(WebMsgServiceU8(webmsg::FormatMsgTime(32535244800LL * 1000, 0)), "") << "from the year 3001 on";
}

// Ids 3, 9 and 17 are deleted, which leaves 17 items, yet elements still says 20. Counting only
// the kept items would come out three short.
TEST(WebMsgLists, PrivateListSkipsDeletedAndCountsEveryElement) {
    std::vector<std::string> e;
    for (int i = 1; i <= 20; ++i) e.push_back(Element(i, i == 3 || i == 9 || i == 17));
    const webmsg::ListResult r = webmsg::ParseList(Reply(e), true, "", 0, 0);
    ASSERT_TRUE(r.parsed);
    EXPECT_EQ(r.elements, 20) << "the skip count of the public list";
    EXPECT_EQ(r.items.size(), 17u);
    const webmsg::ListResult pub = webmsg::ParseList(Reply(e), false, "", 0, 0);
    EXPECT_EQ(pub.items.size(), 20u) << "the public list has no deleted flag";
}

// A mark holds only the low 32 bits of an id: 4294967297 is 2^32 + 1, so its entry is "|1|". The
// bars on both sides keep "|5|" from matching inside "|15|". Element 6 is not valid and is
// dropped, which leaves two items.
TEST(WebMsgLists, ReadMarksMakeItemsOld) {
    const std::string text = Reply({Element(4294967297LL), Element(5), Element(6, false, false)});
    const webmsg::ListResult first = webmsg::ParseList(text, true, "|5|", 0, 0);
    ASSERT_EQ(first.items.size(), 2u);
    EXPECT_EQ(first.items[0].isNew, 1) << "entry |1| is missing";
    EXPECT_EQ(first.items[1].isNew, 0);
    EXPECT_EQ(first.newEntries, "|1|");
    EXPECT_EQ(webmsg::ReadMarkEntry(4294967297LL), "|1|");
    EXPECT_EQ(webmsg::ReadMarkEntry(-1), "|-1|");
    // Listed once is old the next time, opened or not.
    const webmsg::ListResult second = webmsg::ParseList(text, true, "|5|" + first.newEntries, 0, 0);
    EXPECT_EQ(second.items[0].isNew, 0);
    EXPECT_TRUE(second.newEntries.empty());
}

// openIndex counts from 1, so id 11 in second place gives 2, and 0 means not found. Unlike the
// read marks, the search compares the whole 64-bit id.
TEST(WebMsgLists, AskedForIdIsFoundByPosition) {
    const std::string text = Reply({Element(10), Element(11), Element(4294967307LL)});
    EXPECT_EQ(webmsg::ParseList(text, true, "", 11, 0).openIndex, 2);
    EXPECT_EQ(webmsg::ParseList(text, true, "", 99, 0).openIndex, 0);
    // Same low 32 bits, but a high part: not the asked one.
    EXPECT_EQ(webmsg::ParseList(Reply({Element(4294967307LL)}), true, "", 11, 0).openIndex, 0);
}

TEST(WebMsgLists, BadRepliesAreRefused) {
    EXPECT_FALSE(webmsg::ParseList("{\"code\":\"success\",\"data\":[{", true, "", 0, 0).parsed);
    // One element more than the limit refuses the entire list; it is not shortened to fit.
    std::vector<std::string> many(webmsg::kMaxListItems + 1, Element(1));
    EXPECT_FALSE(webmsg::ParseList(Reply(many), false, "", 0, 0).parsed) << "a huge list";
    // Wrong types count as absent.
    const webmsg::ListResult r = webmsg::ParseList(
        R"({"code":"success","data":[null,7,{"dataid":"x","isvalid":true,"title":5,"type":"y"}]})", true, "", 0, 0);
    ASSERT_TRUE(r.parsed);
    // null and 7 are not objects and are skipped. The third element stays because its isvalid is a
    // real true, with its text id and numeric title replaced by 0 and an empty string.
    ASSERT_EQ(r.items.size(), 1u);
    EXPECT_EQ(r.items[0].dataid, 0);
    EXPECT_EQ(r.items[0].title, "");
}

// A detail reply has the same form as a list reply, and its element fills the item.
TEST(WebMsgLists, DetailAndNotices) {
    WebMsgItem item;
    ASSERT_TRUE(webmsg::ParseDetail(Reply({Element(42)}), item, 0));
    EXPECT_EQ(item.dataid, 42);
    EXPECT_EQ(item.title, "T42");
    // The item still holds message 42 here, so the 0 shows that empty data resets it and does not
    // leave the old message in place.
    ASSERT_TRUE(webmsg::ParseDetail("{\"code\":\"success\",\"data\":[]}", item, 0));
    EXPECT_EQ(item.dataid, 0) << "empty data: the no-news page";

    std::vector<WebMsgItem> notices;
    int elements = 0;
    // No "code" field is needed for notices. Both elements are counted, but only the valid one is
    // kept, and its updatetime text is taken over as it stands.
    ASSERT_TRUE(webmsg::ParseNotices(R"({"data":[{"dataid":3,"isvalid":false},{"dataid":4,"isvalid":true,"updatetime":"2026-01-01"}]})",
                                     notices, &elements));
    EXPECT_EQ(elements, 2);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].dataid, 4);
    EXPECT_EQ(WebMsgServiceU8(notices[0].timeText), "2026-01-01");
    // "data" may also be a single object. That gives one notice and an element count of 0, and the
    // notice from the call before is replaced, not added to.
    ASSERT_TRUE(webmsg::ParseNotices(R"({"data":{"dataid":9,"isvalid":true}})", notices, &elements));
    EXPECT_EQ(elements, 0);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].dataid, 9);
}

// Decoded, the _doc filter is {"companyId":7,"type.column":"4","lang":"en_US","channel.WMRV":"1"},
// with the company id as a bare number. Dots, underscores and minus signs inside the values are
// percent-encoded too, while the parameter names keep their underscore.
TEST(WebMsgRequests, AddressesCarryTheEncodedFilters) {
    EXPECT_EQ(WebMsgServiceU8(webmsg::NoticeListUrl(u"https://h", u"7", 2)),
              "https://h/queryMsg/query?_limit=10&_skip=0&_doc=%7B%22companyId%22%3A7%2C%22type%2Ecolumn%22%3A%224%22%2C%22"
              "lang%22%3A%22en%5FUS%22%2C%22channel%2EWMRV%22%3A%221%22%7D&_sort=%7B%22createtime%22%3A%2D1%7D");
    // The last argument chooses the service: 9 asks for a private message, 1 for a public one. The
    // id is cut to its low 32 bits, so 4294967297 is sent as 1, and the space in the sid becomes a
    // plus sign.
    EXPECT_EQ(WebMsgServiceU8(webmsg::ItemDetailUrl(u"https://h", u"s 1", 4294967297LL, 9)), "https://h/queryPrivateMsg/queryById?_sid=s+1&dataid=1");
    EXPECT_NE(WebMsgServiceU8(webmsg::ItemDetailUrl(u"https://h", u"s", 5, 1)).find("/queryMsg/query?_sid=s&_limit=10&_skip=0&_doc=%7B%22dataid%22%3A5%7D"),
              std::string::npos);
    EXPECT_NE(WebMsgServiceU8(webmsg::PublicListUrl(u"https://h", 20, u"1", 9)).find("_limit=100&_skip=20&"), std::string::npos);
    EXPECT_NE(WebMsgServiceU8(webmsg::PublicListUrl(u"https://h", 20, u"1", 9)).find("zh%5FCN"), std::string::npos) << "unknown language";
    // The time is passed in seconds and sent in milliseconds, 1700000000 becoming 1700000000000.
    // Language 3 gives vi_VN, and true gives the demo user type.
    EXPECT_EQ(webmsg::WebLoginText(u"8001", u"pw", 3, true, u"1", 1700000000),
              "userId=8001&password=pw&lang=vi_VN&userType=demo&companyId=1&platTypeKey=wmrv&timeStamp=1700000000000");
}

// Number 0 and the unlisted 42 give a sentence saying there is nothing to show, where the known
// categories give a label.
TEST(WebMsgPage, CategoryLabelsByLanguageCode) {
    EXPECT_EQ(WebMsgServiceU8(webmsg::GetCategoryName(9, u"zh")), "直播间快讯】");
    EXPECT_EQ(WebMsgServiceU8(webmsg::GetCategoryName(2, u"tw")), "【交易時間安排】");
    EXPECT_EQ(WebMsgServiceU8(webmsg::GetCategoryName(2, u"en")), "【Trading Time Arrangement】");
    EXPECT_EQ(WebMsgServiceU8(webmsg::GetCategoryName(99, u"zh")), "【我的消息】");
    EXPECT_EQ(WebMsgServiceU8(webmsg::GetCategoryName(0, u"en")), "No Data Available");
    EXPECT_EQ(WebMsgServiceU8(webmsg::GetCategoryName(42, u"zh")), "目前沒有公告或消息");
    EXPECT_EQ(WebMsgServiceU8(webmsg::GetCategoryName(9, u"vi")), "【Tin phòng trực tiếp】");
    EXPECT_EQ(WebMsgServiceU8(webmsg::GetCategoryName(99, u"vi")), "【Tin nhắn của tôi】");
    EXPECT_EQ(WebMsgServiceU8(webmsg::GetCategoryName(0, u"vi")), "Không có dữ liệu");
    // The interface languages' codes: simplified, traditional, English, Vietnamese.
    const char* codes[] = {"zh", "tw", "en", "vi"};
    for (int lang = 0; lang < 4; ++lang) EXPECT_EQ(WebMsgServiceU8(webmsg::CategoryLangCode(lang)), codes[lang]) << lang;
}

// Label and title together are 18 + 40 = 58 characters. The cut leaves 36 in all, which is 33 of
// the text and the three dots; a text that fits is returned unchanged.
TEST(WebMsgPage, LongLabelsAreCut) {
    WebMsgItem item;
    item.subcolumn = 1;  // "【Important Notice】": 18 characters
    item.title = std::string(40, 'x');
    const CString label = webmsg::LineLabel(item, u"en");
    EXPECT_EQ(label.GetLength(), 36);
    EXPECT_EQ(WebMsgServiceU8(label.Right(3)), "...");
    EXPECT_EQ(WebMsgServiceU8(webmsg::EllipsizeLabel(u"short")), "short");
}

// The title must stay within the 36 characters of a line, since a cut would remove part of the
// escaped text that is searched for below.
TEST(WebMsgPage, ServerTextIsEscapedInTheList) {
    WebMsgItem hostile;
    hostile.dataid = 1;
    hostile.isNew = 1;
    hostile.subcolumn = 4;  // a short category label: the whole title fits the line
    hostile.title = "<img src=x>";
    hostile.timeText = u"<b>";
    const std::string html = WebMsgServiceU8(webmsg::BuildListHtml({hostile}, nullptr, u"en", u"/app/", u"now"));
    EXPECT_EQ(html.find("<img src=x"), std::string::npos);
    EXPECT_NE(html.find("&lt;img src=x&gt;"), std::string::npos) << html;
    EXPECT_NE(html.find("id=ButtonList1 "), std::string::npos);
    EXPECT_NE(html.find("new.png"), std::string::npos) << "a new line has the badge";
    // Both lists numbered on; the no-data line only when both are empty.
    WebMsgItem old = hostile;
    old.isNew = 0;
    const std::vector<WebMsgItem> list2 = {old};
    // The second list continues the numbering of the first: one item there takes ButtonList1, so
    // the item here gets ButtonList2.
    const std::string two = WebMsgServiceU8(webmsg::BuildListHtml({old}, &list2, u"en", u"/app/", u"now"));
    EXPECT_NE(two.find("ButtonList2"), std::string::npos);
    EXPECT_NE(WebMsgServiceU8(webmsg::BuildListHtml({}, nullptr, u"en", u"/app/", u"now")).find("No Data Available"), std::string::npos);
}

// The title placeholder occurs twice and is filled, escaped, in both places. The content goes in
// as HTML, so its tags survive.
TEST(WebMsgPage, DetailTemplateEscapesTitleAndFramesKeepToTheirAddress) {
    WebMsgItem item;
    item.title = "<script>x</script>";
    item.timeText = u"2026";
    item.content = "<p>body</p>";
    const std::string page =
        webmsg::FillDetailTemplate("<h2><!--ZP_TITLE--></h2><i><!--ZP_DATETIME--></i><!--ZP_CONTENT--><!--ZP_TITLE-->", item);
    EXPECT_EQ(page, "<h2>&lt;script&gt;x&lt;/script&gt;</h2><i>2026</i><p>body</p>&lt;script&gt;x&lt;/script&gt;");
    // The quotes in the address become &quot;, so they cannot end the src attribute and add an
    // onload handler to the frame.
    const std::string frame = WebMsgServiceU8(webmsg::DetailFrameForUrl("http://h/a\" onload=\"x"));
    EXPECT_NE(frame.find("src=\"http://h/a&quot; onload=&quot;x\""), std::string::npos);
    EXPECT_NE(WebMsgServiceU8(webmsg::DetailFrameForFile(u"/app/webdlg/right.html")).find("sandbox=\"allow-popups\""), std::string::npos)
        << "the message's own HTML runs no scripts";
}

// The two windows differ only for two markers: the URL marker also hides the notice window and the
// type marker opens outside from it, while the message centre just cancels both. A web address
// that the user clicked leaves for the browser, and one loaded without a click stays in the view.
TEST(WebMsgPage, NavigationOfTheTwoWindows) {
    using webmsg::NavAction;
    struct Case {
        const char16_t* url;
        bool userLink;
        NavAction notice, centre;
    } cases[] = {
        {webmsg::kCloseMarker, true, NavAction::CancelAndHide, NavAction::CancelAndHide},
        {webmsg::kUrlMarker, true, NavAction::CancelAndHide, NavAction::Cancel},
        {webmsg::kTypeMarker, true, NavAction::OpenOutside, NavAction::Cancel},
        {u"https://broker.example/n/1", true, NavAction::OpenOutside, NavAction::OpenOutside},
        {u"http://broker.example/n/1", false, NavAction::Allow, NavAction::Allow},
        {u"file:///app/webdlg/right.html", false, NavAction::Allow, NavAction::Allow},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(webmsg::NoticeWindowNavigation(c.url, c.userLink), c.notice) << WebMsgServiceU8(c.url);
        EXPECT_EQ(webmsg::MessageCentreNavigation(c.url, c.userLink), c.centre) << WebMsgServiceU8(c.url);
    }
}

// One root ends with a slash and one does not, and both must match whole folder names:
// "/app/htmlpagex" begins with "/app/htmlpage" but is another folder. Dot segments are resolved
// first, also when written as %2e%2e, so "/app/htmlpage/../config/zpclt.ini" counts as
// "/app/config/zpclt.ini". The scheme is compared without regard to case, and a file address that
// names a host is refused.
TEST(WebUrlPolicy, OnlyWebAddressesAndTheProgramsPages) {
    using platform::web::UrlClass;
    const std::vector<CString> roots = {u"/app/htmlpage", u"/app/webdlg/"};
    struct Case {
        const char16_t* url;
        UrlClass want;
    } cases[] = {
        {u"https://broker.example/x?y=1", UrlClass::Remote},
        {u"HTTP://broker.example/", UrlClass::Remote},
        {u"about:blank", UrlClass::Blank},
        {u"file:///app/htmlpage/busy.html", UrlClass::Local},
        {u"/app/webdlg/right.html", UrlClass::Local},
        {u"file:///app/htmlpage/../config/zpclt.ini", UrlClass::Refused},
        {u"file:///app/htmlpage/%2e%2e/config/x", UrlClass::Refused},
        {u"file:///app/htmlpagex/a.html", UrlClass::Refused},
        {u"file:///etc/passwd", UrlClass::Refused},
        {u"file://host/app/htmlpage/a.html", UrlClass::Refused},
        {u"javascript:alert(1)", UrlClass::Refused},
        {u"data:text/html,<b>x</b>", UrlClass::Refused},
        {u"ftp://broker.example/", UrlClass::Refused},
        {u"http:///nohost", UrlClass::Refused},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::web::ClassifyUrl(c.url, roots), c.want) << WebMsgServiceU8(c.url);
}

// Uses the web fixture so that the marks are written to a temporary program folder, which starts
// without any.
class WebReadMarks : public WebFixture {};

TEST_F(WebReadMarks, StoredPerAccountAndCutWhenReadBack) {
    ASSERT_TRUE(webmsg::SaveReadMarks(u"8001", "|1||2|"));
    EXPECT_EQ(webmsg::LoadReadMarks(u"8001"), "|1||2|");
    EXPECT_EQ(webmsg::LoadReadMarks(u"8002"), "");
    std::string longMarks;
    // Each mark is 8 characters long, 3200 in all, and 1199 come back: 149 whole marks and then
    // "|100149" without its closing bar.
    for (int i = 0; i < 400; ++i) longMarks += "|" + std::to_string(100000 + i) + "|";
    ASSERT_TRUE(webmsg::SaveReadMarks(u"8001", longMarks));
    EXPECT_EQ(webmsg::LoadReadMarks(u"8001"), longMarks.substr(0, 1199));
    EXPECT_TRUE(std::filesystem::exists(dir / "config/webmsg_account.ini"));
}

// The fresh folder has no stored flag, so the box starts at 0 and unchecked.
TEST_F(WebReadMarks, SkipCheckBoxWritesOneThenZero) {
    CWebPageDlg dlg;
    dlg.LoadReadMarks();
    EXPECT_EQ(dlg.GetSkipFlag(), 0);
    EXPECT_NE(WebMsgServiceU8(dlg.GetElementHtml(u"zp_text1")).find("id=\"zp_chk1\" />"), std::string::npos);
    // The flag is stored under the current account's name, so the test reads it back from the same
    // section the dialog writes to.
    const CString section = CConfig::GetInstance()->GetAccount();
    dlg.OnSkipOldMsgClick();
    EXPECT_EQ(webmsg::LoadSkipOldMsg(section), 1);
    // The click stores the flag; the box's HTML is looked at only after this call has brought it
    // into line with the new value.
    dlg.UpdateSkipCheckBox();
    EXPECT_NE(WebMsgServiceU8(dlg.GetElementHtml(u"zp_text1")).find("checked"), std::string::npos);
    dlg.OnSkipOldMsgClick();
    EXPECT_EQ(webmsg::LoadSkipOldMsg(section), 0);
}

}  // namespace

namespace {

// The page's label and the expected text both come from LANG_TEXT, so the test holds in whichever
// language is set. The line break in the notes becomes <p/>, and the rule above them is 49 dashes.
TEST(ReleaseNotesPage, WordExportLayoutWithTheVersionLabel) {
    const std::string page = CVersionReply::MakeNoticePage("3.0.1", "line one\r\nline two");
    EXPECT_EQ(page.rfind("<html xmlns:v=\"urn:schemas-microsoft-com:vml\"\r\n", 0), 0u);
    EXPECT_NE(page.find("<body bgcolor=\"#FFF5D9\" lang=ZH-CN"), std::string::npos);
    EXPECT_NE(page.find("<p>" + CStringToUtf8(LANG_TEXT(26936)) + "<span lang=EN-US>\r\n3.0.1</span></p>\r\n"), std::string::npos);
    EXPECT_NE(page.find("<p><span lang=EN-US>" + std::string(49, '-') + "</span></p>\r\n<p>line one<p/>line two<o:p></o:p>"),
              std::string::npos);
    // The closing text is 18 characters, 7 for each tag and 2 for each line break, so nothing may
    // follow it.
    EXPECT_EQ(page.substr(page.size() - 18), "</body>\r\n</html>\r\n");
}

}  // namespace
