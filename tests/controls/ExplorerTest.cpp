// The disclaimer dialogs' page view: it shows a local page and the right mouse button never
// reaches it (no context menu), while the left one does.
#include <fstream>

#include "../TempDir.h"
#include "ControlsTestUtil.h"
#include "controls/Explorer.h"
#include "platform/TestInput.h"

using namespace platform::testinput;

namespace {

// The override notes the message before forwarding it, so buttons holds whatever reached
// WindowProc, and a message filtered out earlier leaves no trace.
class RecordingExplorer : public CExplorer {
public:
    std::vector<UINT> buttons;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The range runs from 0x201 to 0x209: press, release and double click of the left, right
        // and middle buttons. Mouse moves (0x200) and the wheel (0x20A) fall outside, so they
        // cannot spoil the exact comparison below.
        if (message >= WM_LBUTTONDOWN && message <= WM_MBUTTONDBLCLK) buttons.push_back(message);
        return CExplorer::WindowProc(message, wParam, lParam);
    }
};

TEST(ExplorerTest, ShowsALocalPageAndRefusesTheRightButton) {
    TempDir dir;
    // The unnamed stream dies at the end of this statement, which flushes and closes the page
    // before Navigate reads it.
    std::ofstream(dir.Utf8("page.html")) << "<html><body><p>Risk notice</p></body></html>";
    HostWnd host(400, 300);
    RecordingExplorer page;
    ASSERT_TRUE(page.Create(u"Shell.Explorer", u"notice", WS_CHILD | WS_VISIBLE, CRect(10, 10, 390, 290), &host, 2031));
    EXPECT_EQ(page.GetDlgCtrlID(), 2031);
    ASSERT_TRUE(page.Navigate(dir.File("page.html")));
    EXPECT_NE(page.GetPlainText().Find(u"Risk notice"), -1);
    EXPECT_FALSE(page.Navigate(u"http://example.com/")) << "nothing from the network";

    const HWND h = page.GetSafeHwnd();
    SendMouse(h, Mouse::Press, Button::Right, POINT{50, 50}, MK_RBUTTON);
    SendMouse(h, Mouse::Release, Button::Right, POINT{50, 50}, 0);
    // Drains posted messages first; otherwise an empty list could just mean they had not arrived.
    platform::PumpPending();
    EXPECT_TRUE(page.buttons.empty()) << "the right button is swallowed before the page";
    SendClick(h, POINT{50, 50});
    platform::PumpPending();
    EXPECT_EQ(page.buttons, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

}  // namespace
