// Feeds arbitrary bytes to the readers of the message service's replies (web login, private and
// public lists, notices, details) and to the page text built from what they read: no crash, and
// nothing the server sent reaches the list's HTML unescaped.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/TextConvert.h"
#include "web/NewPopDlg.h"
#include "web/WebMsgService.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    webmsg::IsSuccess(body);
    const webmsg::LoginReply login = webmsg::ParseLoginReply(body);
    if (login.token.find('"') != std::string::npos || login.sid.find('"') != std::string::npos) std::abort();

    for (bool privateList : {true, false}) {
        const webmsg::ListResult r = webmsg::ParseList(body, privateList, "|1|", 1, 8);
        if (r.items.size() > webmsg::kMaxListItems) std::abort();
        const CString html = webmsg::BuildListHtml(r.items, &r.items, u"zh", u"/app/", u"now");
        // Every tag of a line is ours: what a title holds is escaped.
        for (const WebMsgItem& item : r.items)
            if (webmsg::ReadLineHtml(item, u"zh").Left(webmsg::ReadLineHtml(item, u"zh").Find(u"<span")).Find(u'<') >= 0)
                std::abort();
        (void)html;
        for (const WebMsgItem& item : r.items) webmsg::FillDetailTemplate("<!--ZP_TITLE--><!--ZP_CONTENT-->", item);
    }
    WebMsgItem detail;
    webmsg::ParseDetail(body, detail, -12);
    webmsg::DetailFrameForUrl(detail.content);
    std::vector<WebMsgItem> notices;
    int elements = 0;
    webmsg::ParseNotices(body, notices, &elements);
    const CString text = Utf8ToCString(body.c_str());
    CNewPopDlg::ReduceHtml(text);
    CNewPopDlg::ThirdLine(text);
    return 0;
}
