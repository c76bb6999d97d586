// The browser view's link rules, without a page: a plain view follows no link; with open-links
// only http addresses of eight characters or more go to the desktop's browser.
#include <gtest/gtest.h>

#include "core/TextConvert.h"
#include "platform/OpenLink.h"
#include "web/CjrlView.h"
#include "web/ZPHtmlView.h"

namespace {

TEST(BrowserViewLinks, OnlyLongEnoughHttpLinksLeaveAndOnlyWhenAllowed) {
    std::vector<std::string> opened;
    platform::SetOpenWebLinkHook([&](const CString& u) { opened.push_back(CStringToUtf8(u)); });
    CZPHtmlView view;
    view.OpenUrl("https://broker.example/a");
    EXPECT_TRUE(opened.empty()) << "a plain view follows no link";
    view.m_bOpenLinks = TRUE;
    struct Case {
        const char* url;
        bool opens;
    } cases[] = {{"https://broker.example/a", true}, {"http://a", true},         {"http://", false},
                 {"javascript:alert(1)", false},     {"page3.html", false},      {"file:///etc/passwd", false},
                 {"httpx://broker", false}};
    for (const Case& c : cases) {
        opened.clear();
        view.OpenUrl(c.url);
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u) << c.url;
    }
    view.OpenUrl(nullptr);
    platform::SetOpenWebLinkHook(nullptr);
    EXPECT_EQ(CStringToUtf8(view.m_strViewName), "ZP_View");
    EXPECT_EQ(view.m_dwHostFlags, 0x00040004u);
}

TEST(BrowserContextMenu, EachModeShowsTheBrowsersMenuOnlyWhereItSays) {
    struct Case {
        int mode;
        bool selection, editable, shows;
    } cases[] = {{0, true, true, false},   {1, false, false, true}, {2, false, false, false}, {2, true, false, true},
                 {2, false, true, true},   {3, false, true, false}, {3, true, false, true}};
    for (const Case& c : cases)
        EXPECT_EQ(CWebBrowser::ContextMenuShows(c.mode, c.selection, c.editable), c.shows)
            << c.mode << " selection " << c.selection << " editable " << c.editable;
    // The calendar view shows none (the report view's is checked on a live page).
    CCjrlView calendar;
    calendar.OnInitialUpdate();
    EXPECT_EQ(calendar.GetContextMenuMode(), 0);
}

}  // namespace
