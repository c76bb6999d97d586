// The browser view's link rules, without a page: a plain view follows no link; with open-links
// only http addresses of eight characters or more go to the desktop's browser. Without the web
// engine's module the view stays, saying its page cannot be opened.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/TextConvert.h"
#include "lang/TextRes.h"
#include "platform/MessageQueue.h"
#include "platform/OpenLink.h"
#include "platform/RenderWindow.h"
#include "platform/Wnd.h"
#include "platform/web/BrowserView.h"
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

// Only the drivers that draw on the processor make pages compose in software; hardware drivers
// that name the LLVM they were built with keep the graphics card.
TEST(BrowserEngineRenderer, OnlyTheProcessorsDriversComposePagesInSoftware) {
    struct Case {
        const char* renderer;
        bool processor;
    } cases[] = {{"llvmpipe (LLVM 15.0.6, 256 bits)", true},
                 {"softpipe", true},
                 {"Software Rasterizer", true},
                 {"SWR (LLVM 12.0.0, 256 bits)", true},
                 {"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
                 {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
                 {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
                 {"virgl (Virtio-GPU)", false},
                 {"SVGA3D; build: RELEASE;  LLVM;", false},
                 {"", false}};
    for (const Case& c : cases) EXPECT_EQ(platform::web::IsProcessorRenderer(c.renderer), c.processor) << c.renderer;
}

TEST(BrowserWithoutEngine, TheViewStaysAndSaysItsPageCannotBeOpened) {
    platform::web::SetEngineModulePath(u"/nonexistent/libplatform_webengine.so");
    CTextRes::GetInstance()->SetLangType(2);
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, u"KvzTest", u"pages", WS_POPUP | WS_VISIBLE, CRect(10, 10, 410, 310), nullptr, 0));
    CZPHtmlView view;
    ASSERT_TRUE(view.CreateView(CRect(0, 0, 400, 300), &parent, 100)) << "the window is made without an engine";
    EXPECT_TRUE(view.ShowsLoadFailure());
    EXPECT_FALSE(view.Navigate(u"https://broker.example/news")) << "nothing to load with";
    EXPECT_TRUE(view.GetUrl().IsEmpty());
    CString result;
    EXPECT_FALSE(view.EvaluateScript(u"1+1", &result, 100));
    EXPECT_FALSE(view.PrintToPdf(u"/tmp/never.pdf", 100));
    view.RunScript(u"document.title='x'");
    view.Reload();
    view.Stop();
    platform::PumpPending();
    EXPECT_TRUE(view.ShowsLoadFailure()) << "the note stays";

    // The note covers the view: its light background with the text drawn on it.
    platform::WindowImage image;
    ASSERT_TRUE(platform::RenderWindow(view.GetSafeHwnd(), image));
    const int background = image.CountColour(CRect(0, 0, 400, 300), RGB(0xf4, 0xf4, 0xf4));
    EXPECT_GT(background, 400 * 300 * 8 / 10);
    EXPECT_LT(background, 400 * 300) << "the note's text is drawn";
    const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
    const std::string folder = std::string(dir ? dir : "artefacts") + "/web";
    std::filesystem::create_directories(folder);
    platform::RenderWindowToPng(parent.GetSafeHwnd(), folder + "/no-engine-en.png");

    view.DestroyWindow();
    parent.DestroyWindow();
    CTextRes::GetInstance()->SetLangType(0);
    platform::web::SetEngineModulePath(CString());
    EXPECT_NE(platform::web::EngineModulePath().Find(u"libplatform_webengine.so"), -1);
}

}  // namespace
