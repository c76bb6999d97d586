// The browser view's link rules, without a page: a plain view follows no link; with open-links
// only http addresses of eight characters or more go to the desktop's browser.
#include <gtest/gtest.h>

#include "core/TextConvert.h"
#include "platform/OpenLink.h"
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

}  // namespace
