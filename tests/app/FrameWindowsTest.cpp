// The main window's own smaller windows: the title strip's buttons, account switch and banner,
// the full-screen bar, the status bar's trade notice and lamp tooltip, and the frame commands that
// open the speed test and the chart page of the system settings.
#include <gtest/gtest.h>

#include "EventWait.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "FrameFixture.h"
#include "MainFrm.h"
#include "VelmoraApp.h"
#include "platform/PrintJob.h"
#include "platform/Printer.h"
#include "TempDir.h"
#include "controls/SkinImages.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "dlg/DlgMessage.h"
#include "dlg/DlgSysSetting.h"
#include "dlg/DlgTestServerSpeed.h"
#include "dlg/FullScreenTishi.h"
#include "Gold/GoldTrader/TradeEventText.h"
#include "views/ToolsView.h"
#include "lang/TextRes.h"
#include "outside/dorvane/Dorvane.h"
#include "platform/Menu.h"
#include "platform/MessageQueue.h"
#include "platform/OpenLink.h"
#include "platform/RenderWindow.h"
#include "platform/Bitmap.h"
#include "platform/TestInput.h"
#include "platform/Utf.h"
#include "web/AdPictureMgr.h"

namespace {

std::string FrameWindowsArtefact(const std::string& name) {
    const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
    const std::string folder = std::string(dir ? dir : "artefacts") + "/frame";
    std::filesystem::create_directories(folder);
    return folder + "/" + name + ".png";
}

std::string FrameWindowsU8(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

// A 1 x 1 PNG.
const unsigned char kPng[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
                              0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4,
                              0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0,
                              0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45,
                              0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

class FrameWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvz3test::OpenFrameStore(dir_.path().string(), u"framewindows");
        CLangPublic::GetInstance()->SetLang(LANG_CHS);
        frame_ = kvz3test::ShowMainFrame();
        ASSERT_TRUE(frame_);
    }
    void TearDown() override {
        CDlgMessage::SetShowHook(nullptr);
        platform::SetPopupMenuHook(nullptr);
        platform::SetOpenWebLinkHook(nullptr);
        if (frame_ && frame_->GetSafeHwnd()) frame_->DestroyWindow();
        frame_.reset();
        CLangPublic::GetInstance()->SetLang(LANG_CHS);
        CColorManager::GetInstance()->m_nSkin = 0;
        CDorvane::GetInstance()->CloseDb();
        platform::PumpPending();
    }
    CTopLogoWnd& Top() { return frame_->m_wndTitleBar.m_wndTopLogo; }
    std::string File(const std::string& name, const std::string& bytes) {
        const std::string path = (dir_.path() / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    TempDir dir_;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(FrameWindowsTest, TitleStripButtonsAccountSwitchAndBanner) {
    CRect rc;
    Top().GetClientRect(&rc);
    const int w = rc.Width();
    ASSERT_GT(w, 465);
    struct Place {
        int button, left, right;
    };
    const Place places[] = {{CTopLogoWnd::BTN_CLOSE, w - 26, w - 1}, {CTopLogoWnd::BTN_MAX, w - 51, w - 26},
                            {CTopLogoWnd::BTN_MIN, w - 76, w - 51},   {CTopLogoWnd::BTN_MINI, w - 101, w - 76},
                            {CTopLogoWnd::BTN_ACCOUNT, w - 221, w - 106}, {CTopLogoWnd::BTN_TRADE, w - 132, w - 106}};
    for (const Place& p : places) {
        CRect b;
        Top().m_buttons[p.button].GetWindowRect(&b);
        Top().ScreenToClient(&b);
        EXPECT_EQ(b.left, p.left) << p.button;
        EXPECT_EQ(b.right, p.right) << p.button;
        EXPECT_TRUE(Top().m_buttons[p.button].IsWindowVisible()) << p.button;
    }
    // The account button names the environment; its menu offers the other one.
    CString text;
    Top().m_buttons[CTopLogoWnd::BTN_ACCOUNT].GetWindowText(text);
    EXPECT_EQ(FrameWindowsU8(text), "模拟");
    std::vector<std::string> offered;
    platform::SetPopupMenuHook([&](HMENU menu) -> UINT {
        char16_t buf[64] = {};
        GetMenuStringW(menu, 0, buf, 64, MF_BYPOSITION);
        offered.push_back(platform::Utf16ToUtf8(buf));
        return GetMenuItemID(menu, 0);
    });
    Top().SendMessage(CTopLogoWnd::kMessages[CTopLogoWnd::BTN_ACCOUNT], 0, 0);
    EXPECT_EQ(offered, std::vector<std::string>{"真实"});
    CConfig::GetInstance()->m_bDemo = false;
    CLangPublic::GetInstance()->SetLang(LANG_ENG);
    platform::PumpPending();
    Top().m_buttons[CTopLogoWnd::BTN_ACCOUNT].GetWindowText(text);
    EXPECT_EQ(text, CTextRes::GetInstance()->LoadStringW(7222, 1)) << "follows the language and the environment";
    CConfig::GetInstance()->m_bDemo = true;

    // The banner: a picture with a web link opens it when clicked; a file that is no picture and a
    // link that is not http(s) are refused.
    std::vector<CString> opened;
    platform::SetOpenWebLinkHook([&](const CString& u) { opened.push_back(u); });
    const std::string png = File("banner.png", std::string(reinterpret_cast<const char*>(kPng), sizeof kPng));
    Top().ShowAdPicture(CString(png.c_str()), u"ftp://ads.example/x");
    EXPECT_EQ(Top().m_nBannerKind, 1);
    EXPECT_TRUE(Top().m_strBannerLink.IsEmpty());
    Top().ShowAdPicture(CString(png.c_str()), u"https://ads.example/x");
    platform::testinput::SendClick(Top().GetSafeHwnd(), {Top().m_rcBanner.left + 5, 10});
    platform::PumpPending();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], CString(u"https://ads.example/x"));
    const std::string junk = File("banner2.png", "<html>not a picture</html>");
    Top().ShowAdPicture(CString(junk.c_str()), u"https://ads.example/y");
    EXPECT_EQ(Top().m_nBannerKind, 0);
    for (int skin : {0, 1}) {
        frame_->SendMessage(WM_COMMAND, ID_SKIN_FIRST + static_cast<UINT>(skin), 0);
        platform::PumpPending();
        EXPECT_TRUE(platform::RenderWindowToPng(frame_->m_wndTitleBar.GetSafeHwnd(), FrameWindowsArtefact(skin ? "title-white" : "title-black")));
    }
}

TEST_F(FrameWindowsTest, BannerDownloadsAreCheckedBeforeTheyAreKept) {
    const std::string png(reinterpret_cast<const char*>(kPng), sizeof kPng);
    EXPECT_TRUE(CAdPictureMgr::IsAcceptablePicture(png));
    EXPECT_TRUE(CAdPictureMgr::IsAcceptablePicture("GIF89a......"));
    EXPECT_TRUE(CAdPictureMgr::IsAcceptablePicture("\xFF\xD8\xFF\xE0 jpeg"));
    EXPECT_FALSE(CAdPictureMgr::IsAcceptablePicture(""));
    EXPECT_FALSE(CAdPictureMgr::IsAcceptablePicture("<html><body>error</body></html>"));
    EXPECT_FALSE(CAdPictureMgr::IsAcceptablePicture(png + std::string(CAdPictureMgr::kMaxPictureBytes, 'x')));
}

TEST_F(FrameWindowsTest, FullScreenBarSlidesInAndOut) {
    CDlgMessage::SetShowHook([](CDlgMessage& dlg) {
        if (auto* tip = dynamic_cast<CFullScreenTishi*>(&dlg)) tip->SetAlwaysRemind(false);
        dlg.EndDialog(IDOK);
    });
    CFloatingToolbar& bar = frame_->m_wndFloatingToolbar;
    ASSERT_TRUE(bar.GetSafeHwnd());
    EXPECT_FALSE(bar.IsWindowVisible());
    // Cells: five texts in the upper row, icons below, from x 90.
    const int textWidth = (CFloatingToolbar::kWidth - 91) / 5 - 8;
    EXPECT_EQ(bar.CellRect(0), CRect(90, 5, 90 + textWidth, 25));
    EXPECT_EQ(bar.CellRect(1).left, 90 + textWidth + 8);
    EXPECT_EQ(bar.CellRect(5), CRect(90, 26, 114, 48));
    EXPECT_EQ(bar.CellRect(7), CRect(154, 26, 178, 48));

    // Entering full screen, the bar shows and slides out of sight, so it covers no toolbar of the
    // page, leaving a five-pixel strip.
    frame_->SendMessage(WM_COMMAND, ID_VIEW_FULLSCREEN, 0);
    platform::PumpPending();
    ASSERT_TRUE(frame_->m_bFullScreen);
    EXPECT_TRUE(bar.IsWindowVisible());
    ASSERT_TRUE(platform::PumpUntil([&] { return bar.GetSpeed() == 0; }, kEventWaitMs));
    CRect rc;
    bar.GetWindowRect(&rc);
    EXPECT_EQ(rc.bottom, 5) << "a five-pixel strip stays";
    // The mouse touching the strip brings it down into view.
    platform::testinput::SendMouse(bar.GetSafeHwnd(), platform::testinput::Mouse::Move, platform::testinput::Button::None,
                                   {300, 2});
    ASSERT_TRUE(platform::PumpUntil([&] { return bar.GetSpeed() == 0; }, kEventWaitMs));
    bar.GetWindowRect(&rc);
    EXPECT_EQ(rc.top, 0) << "slid down into view";
    EXPECT_TRUE(platform::RenderWindowToPng(bar.GetSafeHwnd(), FrameWindowsArtefact("floating-toolbar")));
    // 33228 and 33236 send it out of sight again.
    for (UINT command : {33228u, 33236u}) {
        bar.MoveWindow(rc.left, 0, rc.Width(), rc.Height());
        frame_->m_wndView.SendMessage(WM_COMMAND, command, 0);
        ASSERT_TRUE(platform::PumpUntil([&] { return bar.GetSpeed() == 0; }, kEventWaitMs));
        CRect now;
        bar.GetWindowRect(&now);
        EXPECT_EQ(now.bottom, 5) << command;
    }
    // Printing (Ctrl+P, here cancelled in the print dialog) and the print preview send it out of
    // sight before the page is taken for the printer.
    int dialogs = 0;
    platform::SetPrintDialogHook([&](platform::PrintChoice&) {
        ++dialogs;
        return false;
    });
    platform::SetPrintPreviewHook([](const CString&, const platform::PrintPageFn&, bool) { return false; });
    const struct {
        const char* what;
        std::function<void()> print;
    } prints[] = {
        {"Ctrl+P", [&] { platform::testinput::TypeKey(frame_->m_wndView.GetSafeHwnd(), 'P', nullptr, platform::testinput::kCtrl); }},
        {"print preview", [&] { frame_->SendMessage(WM_COMMAND, 57609, 0); }},
    };
    for (const auto& p : prints) {
        bar.MoveWindow(rc.left, 0, rc.Width(), rc.Height());  // in view, as the pointer brought it
        p.print();
        platform::PumpPending();
        ASSERT_TRUE(platform::PumpUntil([&] { return bar.GetSpeed() == 0; }, kEventWaitMs));
        CRect now;
        bar.GetWindowRect(&now);
        EXPECT_EQ(now.bottom, 5) << p.what;
    }
    EXPECT_EQ(dialogs, 1) << "Ctrl+P reached the print dialog";
    platform::SetPrintDialogHook(nullptr);
    platform::SetPrintPreviewHook(nullptr);
    // The leave-full-screen icon ends full screen.
    bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(bar.CellRect(5).left + 3, bar.CellRect(5).top + 3));
    platform::PumpPending();
    EXPECT_FALSE(frame_->m_bFullScreen);
    EXPECT_FALSE(bar.IsWindowVisible());
}

// The chart tool strip comes out when the pointer nears it on the page, or nears the top edge of
// a maximised K-line chart (where it then comes down), and goes away when the pointer moves off.
TEST_F(FrameWindowsTest, ChartToolStripComesOutUnderThePointer) {
    CMainView& view = frame_->m_wndView;
    view.InitDefaultPage();
    platform::PumpPending();
    CWnd* strip = CWnd::FromHandle(view.GetToolStripWindow());
    auto* chart = view.FindFirstPane(BUSINESS_KLINE_VIEW);
    IBusinessWnd* board = view.FindFirstPane(BUSINESS_QUOTE_BOARD);
    ASSERT_TRUE(strip);
    ASSERT_TRUE(chart);
    ASSERT_TRUE(board);
    // The pointer moved to a screen point, over whatever window is there.
    const auto moveTo = [&](POINT screen) {
        const HWND under = ::WindowFromPoint(screen);
        ASSERT_TRUE(under);
        POINT client = screen;
        ::ScreenToClient(under, &client);
        platform::testinput::SendMouse(under, platform::testinput::Mouse::Move, platform::testinput::Button::None, client);
        platform::PumpPending();
    };
    const auto rectOf = [](CWnd* w) {
        CRect rc;
        w->GetWindowRect(&rc);
        return rc;
    };
    const auto text = [](const CRect& rc) {
        return std::to_string(rc.left) + "," + std::to_string(rc.top) + "," + std::to_string(rc.right) + "," + std::to_string(rc.bottom);
    };
    const auto middle = [](const CRect& rc) { return POINT{rc.CenterPoint().x, rc.CenterPoint().y}; };
    const CRect home = rectOf(strip);
    ASSERT_EQ(home.Height(), CToolsWnd::kHeight);

    moveTo(middle(rectOf(board)));
    EXPECT_FALSE(strip->IsWindowVisible());
    // Its place reaches down over the chart's title bar: a pointer that comes there from below,
    // without crossing the band, finds the title bar's buttons, not the strip.
    moveTo(POINT{home.CenterPoint().x, home.bottom + 40});
    moveTo(POINT{home.CenterPoint().x, home.bottom - 4});
    platform::PumpPending();
    EXPECT_FALSE(strip->IsWindowVisible()) << "the strip covered the chart's title bar";
    // Just above the strip's place, inside its hot band.
    moveTo(POINT{home.CenterPoint().x, home.top - 3});
    ASSERT_TRUE(platform::PumpUntil([&] { return strip->IsWindowVisible() != FALSE; }, kEventWaitMs));
    EXPECT_EQ(text(rectOf(strip)), text(home));
    moveTo(middle(home));
    EXPECT_TRUE(strip->IsWindowVisible());
    moveTo(middle(rectOf(board)));
    ASSERT_TRUE(platform::PumpUntil([&] { return !strip->IsWindowVisible(); }, kEventWaitMs));

    // A maximised K-line chart: the strip comes down over its top edge and stays while the
    // pointer is on it.
    platform::testinput::SendClick(chart->m_btnMax.GetSafeHwnd(), POINT{4, 4});
    platform::PumpPending();
    ASSERT_EQ(view.GetMaximised(), chart);
    const CRect full = rectOf(chart);
    moveTo(POINT{full.CenterPoint().x, full.top + 40});
    EXPECT_FALSE(strip->IsWindowVisible());
    moveTo(POINT{full.CenterPoint().x, full.top + 1});
    ASSERT_TRUE(platform::PumpUntil([&] { return strip->IsWindowVisible() != FALSE; }, kEventWaitMs));
    EXPECT_EQ(text(rectOf(strip)), text(CRect(full.left, full.top, full.right, full.top + CToolsWnd::kHeight)));
    moveTo(POINT{full.CenterPoint().x, full.top + CToolsWnd::kHeight - 4});
    EXPECT_TRUE(strip->IsWindowVisible()) << "the buttons below the band are reachable";
    moveTo(POINT{full.CenterPoint().x, full.top + 60});
    ASSERT_TRUE(platform::PumpUntil([&] { return !strip->IsWindowVisible(); }, kEventWaitMs));

    // Restored, the strip goes back to its place on the page.
    platform::testinput::SendClick(chart->m_btnMax.GetSafeHwnd(), POINT{4, 4});
    platform::PumpPending();
    ASSERT_EQ(view.GetMaximised(), nullptr);
    EXPECT_EQ(text(rectOf(strip)), text(home));
    // A maximised quote board has no strip.
    view.SendMessage(WM_BUSINESSWND_CMD, 1, reinterpret_cast<LPARAM>(board->GetSafeHwnd()));
    platform::PumpPending();
    ASSERT_EQ(view.GetMaximised(), board);
    moveTo(middle(rectOf(board)));
    ASSERT_TRUE(platform::PumpUntil([&] { return !strip->IsWindowVisible(); }, kEventWaitMs));
    const CRect boardRect = rectOf(board);
    moveTo(POINT{boardRect.CenterPoint().x, boardRect.top + 1});
    EXPECT_FALSE(strip->IsWindowVisible());
}

// A restored chart asks for the strip through the queue; a window maximised before the queue is
// run hides the page, and the strip must not come out over it.
TEST_F(FrameWindowsTest, AStripAskedForByARestoreStaysInWhenAnotherWindowIsMaximisedFirst) {
    CMainView& view = frame_->m_wndView;
    view.InitDefaultPage();
    platform::PumpPending();
    CWnd* strip = CWnd::FromHandle(view.GetToolStripWindow());
    IBusinessWnd* chart = view.FindFirstPane(BUSINESS_KLINE_VIEW);
    IBusinessWnd* board = view.FindFirstPane(BUSINESS_QUOTE_BOARD);
    ASSERT_TRUE(strip && chart && board);
    for (IBusinessWnd* second : {board, chart}) {
        view.SendMessage(WM_BUSINESSWND_CMD, BWC_MAXIMISE, reinterpret_cast<LPARAM>(chart->GetSafeHwnd()));
        platform::PumpPending();
        strip->ShowWindow(SW_HIDE);
        // The restore and the next maximise both before the queue runs.
        view.SendMessage(WM_BUSINESSWND_CMD, BWC_RESTORE, reinterpret_cast<LPARAM>(chart->GetSafeHwnd()));
        view.SendMessage(WM_BUSINESSWND_CMD, BWC_MAXIMISE, reinterpret_cast<LPARAM>(second->GetSafeHwnd()));
        platform::PumpPending();
        ASSERT_EQ(view.GetMaximised(), second);
        EXPECT_FALSE(strip->IsWindowVisible()) << "the strip came out over the maximised window";
        view.SendMessage(WM_BUSINESSWND_CMD, BWC_RESTORE, reinterpret_cast<LPARAM>(second->GetSafeHwnd()));
        platform::PumpPending();
        ASSERT_EQ(view.GetMaximised(), nullptr);
        EXPECT_TRUE(strip->IsWindowVisible()) << "a restore brings the strip back on the page";
    }
}

TEST_F(FrameWindowsTest, StatusBarTakesTradeEventLinesAndLampTooltip) {
    CTradeEventItem item;
    item.m_nTime = 1700000000;
    item.m_strLine = u"买入 1.00手 XAUUSD";
    item.m_strLineCht = u"買入 1.00手 XAUUSD";
    frame_->m_wndStatusBar.SendMessage(WM_TRADE_EVENT_LINE, reinterpret_cast<WPARAM>(&item), 0);
    EXPECT_EQ(FrameWindowsU8(frame_->m_wndStatusBar.GetNoticeText()), "买入 1.00手 XAUUSD");
    EXPECT_FALSE(frame_->m_wndStatusBar.GetNoticeTime().IsEmpty());
    ASSERT_TRUE(frame_->m_wndStatusBar.ConnectionTooltip().GetSafeHwnd());
    EXPECT_EQ(FrameWindowsU8(frame_->m_wndStatusBar.GetConnectionTip()), "网络已断开");
}

TEST_F(FrameWindowsTest, CommandsOpenTheSpeedTestAndTheChartPageOfTheSettings) {
    int speed = 0;
    CDlgTestServerSpeed::SetShowHook([&](CDlgTestServerSpeed& dlg) {
        ++speed;
        dlg.SendMessage(CDlgTestServerSpeed::kCloseMsg, 0, 0);
    });
    frame_->SendMessage(WM_COMMAND, 33738, 0);
    platform::PumpPending();
    EXPECT_EQ(speed, 1);
    // The status bar's lamp opens the same dialog.
    frame_->m_wndStatusBar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON,
                                       MAKELPARAM(frame_->m_wndStatusBar.m_rcConn.left + 2, frame_->m_wndStatusBar.m_rcConn.top + 5));
    platform::PumpPending();
    EXPECT_EQ(speed, 2);
    CDlgTestServerSpeed::SetShowHook(nullptr);

    bool pageShown = false;
    CDlgSysSetting::SetShowHook([&](CDlgSysSetting& dlg) {
        ASSERT_NE(dlg.m_page, nullptr);
        pageShown = (dlg.m_page->GetStyle() & WS_VISIBLE) != 0 && (dlg.m_page->GetStyle() & WS_CHILD) != 0;
        EXPECT_EQ(dlg.m_pPage, dlg.m_page.get());
        // Its layout is there: the template's tab control and idle-lock field, all hidden.
        for (int id : {933, 1001, 1002, 1003}) {
            CWnd* w = dlg.GetDlgItem(id);
            ASSERT_NE(w, nullptr) << id;
            EXPECT_EQ(w->GetStyle() & WS_VISIBLE, 0u) << id;
        }
        for (int skin : {0, 1}) {
            CColorManager::GetInstance()->m_nSkin = skin;
            dlg.Invalidate();
            EXPECT_TRUE(platform::RenderWindowToPng(dlg.GetSafeHwnd(), FrameWindowsArtefact(skin ? "syssetting-white" : "syssetting-black")));
        }
        CColorManager::GetInstance()->m_nSkin = 0;
        dlg.EndDialog(IDCANCEL);
    });
    frame_->SendMessage(WM_COMMAND, 32933, 0);
    platform::PumpPending();
    CDlgSysSetting::SetShowHook(nullptr);
    EXPECT_TRUE(pageShown);
}

// The General page's check boxes wear the skin's check pictures (53107 on the white theme, 491 on
// the black one): the box shows the picture of its state, and a click ticks or clears it.
TEST_F(FrameWindowsTest, SettingsCheckBoxesWearTheSkinsCheckPictures) {
    const int theme = CUserUsageHabit::GetInstance()->m_nTheme;
    for (int white : {0, 1}) {
        SCOPED_TRACE(white);
        CUserUsageHabit::GetInstance()->m_nTheme = white;
        CBitmap pictures;
        ASSERT_TRUE(pictures.LoadBitmap(white ? 53107 : 491));
        BITMAP bm{};
        ASSERT_TRUE(pictures.GetBitmap(&bm));
        ASSERT_EQ(bm.bmWidth, 28);
        std::vector<std::uint32_t> bits(static_cast<std::size_t>(bm.bmWidth) * static_cast<std::size_t>(bm.bmHeight));
        pictures.GetBitmapBits(static_cast<DWORD>(bits.size() * 4), bits.data());
        // Pixels of the box drawn where its picture is not see-through, against the picture.
        auto matches = [&](CWnd& box, int state) {
            platform::WindowImage img;
            if (!platform::RenderWindow(box.GetSafeHwnd(), img)) return -1;
            const int top = (img.height - 18) / 2 + 2;
            int same = 0, opaque = 0;
            for (int y = 0; y < 14; ++y)
                for (int x = 0; x < 14; ++x) {
                    const std::uint32_t p = bits[static_cast<std::size_t>(y * 28 + state * 14 + x)] & 0xFFFFFF;
                    if (p == 0xFF00FF) continue;
                    ++opaque;
                    const COLORREF c = img.Pixel(2 + x, top + y);
                    same += RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF) == c;
                }
            return opaque > 0 && same == opaque ? 1 : 0;
        };
        int shown = 0;
        CDlgSysSetting::SetShowHook([&](CDlgSysSetting& dlg) {
            dlg.SelectTab(1);
            platform::PumpPending();
            for (CMySkinCheckBox* box : {&dlg.m_chkAutoRun, &dlg.m_chkTray}) {
                const int state = box->GetCheck() ? 1 : 0;
                EXPECT_EQ(matches(*box, state), 1) << "the picture of its state";
                CRect rc;
                box->GetClientRect(&rc);
                const POINT at{8, rc.Height() / 2};
                platform::testinput::SendMouse(box->GetSafeHwnd(), platform::testinput::Mouse::Move,
                                               platform::testinput::Button::None, at);
                platform::testinput::SendClick(box->GetSafeHwnd(), at);
                platform::PumpPending();
                EXPECT_NE(box->GetCheck() ? 1 : 0, state) << "a click changes it";
                EXPECT_EQ(matches(*box, 1 - state), 1);
                ++shown;
            }
            dlg.EndDialog(IDCANCEL);
        });
        frame_->SendMessage(WM_COMMAND, 32933, 0);
        platform::PumpPending();
        CDlgSysSetting::SetShowHook(nullptr);
        EXPECT_EQ(shown, 2);
    }
    CUserUsageHabit::GetInstance()->m_nTheme = theme;
}

// The settings dialog's chosen tab reads in both skins: its caption stands out from the tab's face.
TEST_F(FrameWindowsTest, SettingsDialogsChosenTabReadsInBothSkins) {
    const auto luma = [](COLORREF c) { return (GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114) / 1000; };
    for (int skin : {0, 1}) {
        CColorManager::GetInstance()->m_nSkin = skin;
        int ink = -1;
        CDlgSysSetting::SetShowHook([&](CDlgSysSetting& dlg) {
            platform::WindowImage img;
            ASSERT_TRUE(platform::RenderWindow(dlg.m_tab.GetSafeHwnd(), img));
            ASSERT_FALSE(dlg.m_tab.m_items.empty());
            CRect tab = dlg.m_tab.m_items[static_cast<std::size_t>(dlg.m_tab.GetCurSel())].rect;
            tab.DeflateRect(2, 2);
            const int face = luma(img.Pixel(tab.left + 1, tab.top + 1));
            ink = 0;
            for (int y = tab.top; y < tab.bottom; ++y)
                for (int x = tab.left; x < tab.right; ++x) ink += std::abs(luma(img.Pixel(x, y)) - face) > 90;
            dlg.EndDialog(IDCANCEL);
        });
        frame_->SendMessage(WM_COMMAND, 32933, 0);
        platform::PumpPending();
        CDlgSysSetting::SetShowHook(nullptr);
        EXPECT_GT(ink, 20) << "skin " << skin;
    }
    CColorManager::GetInstance()->m_nSkin = 0;
}

// Commands the frame and the page do not handle reach the application (Help > About, printer
// set-up): without a default printer the set-up says so.
TEST_F(FrameWindowsTest, ApplicationCommandsReachTheApplication) {
    CVelmoraApp app;
    platform::SetDefaultPrinterOverride(false);
    std::vector<std::string> shown;
    CDlgMessage::SetShowHook([&](CDlgMessage& dlg) {
        shown.push_back(FrameWindowsU8(dlg.m_strText));
        dlg.EndDialog(IDOK);
    });
    frame_->SendMessage(WM_COMMAND, ID_FILE_PRINT_SETUP, 0);
    platform::PumpPending();
    platform::SetDefaultPrinterOverride(std::nullopt);
    EXPECT_EQ(shown, std::vector<std::string>{FrameWindowsU8(LoadLangString(18828))});
}

}  // namespace
