// The session window's status panel, rendered offscreen: caption, items and their hot and pressed
// looks, the status line by channel state, and the mouse in the caption band.
#include <cstdlib>
#include <filesystem>

#include "GoldTestUtil.h"
#include "core/ColorManager.h"
#include "platform/Bitmap.h"
#include "platform/Dc.h"
#include "platform/RenderWindow.h"

namespace {

// Gives the PNG path for a test image: with the variable unset, "panel_plain" becomes
// artefacts/gold/panel_plain.png under the working directory. The folder is created on each call,
// which does no harm when it already exists.
std::string Artefact(const std::string& name) {
    const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
    const std::string folder = std::string(dir ? dir : "artefacts") + "/gold";
    std::filesystem::create_directories(folder);
    return folder + "/" + name + ".png";
}

// COLORREF keeps blue in the high byte, so 0x4050E0 is red E0, green 50, blue 40. The other colour
// constants in these tests read the same way.
constexpr COLORREF kRed = 0x4050E0;  // the hot close box's face

// Each test starts with a hidden 501 x 164 panel laid out for trade language 2. The text language
// is global state, so the fixture saves it and puts it back.
class PanelTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        // Read before the ASSERT below: GoogleTest still runs TearDown when SetUp fails, and
        // TearDown writes this value back.
        lang = CTextRes::GetInstance()->GetLangType();
        ASSERT_TRUE(dlg->CreateHidden(nullptr));
        platform::PumpPending();
        // The item rectangles depend on the trade language, so it is set before the layout.
        dlg->SetTradeLanguage(2);
        dlg->LayoutPanel(501, 164);
    }
    void TearDown() override {
        CTextRes::GetInstance()->SetLangType(lang);
        SessionTest::TearDown();
    }
    // Renders twice: into memory for the pixel checks, and to a PNG for a person to look at. Only
    // the first result is checked.
    platform::WindowImage Render(const std::string& name) {
        platform::WindowImage img;
        EXPECT_TRUE(platform::RenderWindow(dlg->GetSafeHwnd(), img));
        platform::RenderWindowToPng(dlg->GetSafeHwnd(), Artefact(name));
        return img;
    }
    // OnNcHitTest takes screen coordinates, while the mouse move and button handlers take client
    // ones. Only hit-test points go through here.
    CPoint Screen(int x, int y) {
        CPoint p(x, y);
        dlg->ClientToScreen(&p);
        return p;
    }
    int lang = 0;
};

TEST_F(PanelTest, ItemsSitWhereTheTradeLanguageWantsThem) {
    struct Case {
        int item;
        CRect english, other;
    };
    // All items but PANEL_MINI hang off the right edge: with w = 501 the close box spans x 482 to
    // 497. PANEL_MINI has a fixed left offset, 136 for language 1 and 91 for the others.
    const int w = 501;
    const Case cases[] = {
        {CGoldTraderDlg::PANEL_CLOSE, CRect(w - 19, 4, w - 4, 19), CRect(w - 19, 4, w - 4, 19)},
        {CGoldTraderDlg::PANEL_WINDOW_MODE, CRect(w - 35, 4, w - 20, 19), CRect(w - 35, 4, w - 20, 19)},
        {CGoldTraderDlg::PANEL_NEWS, CRect(w - 80, 5, w - 40, 20), CRect(w - 80, 5, w - 40, 20)},
        {CGoldTraderDlg::PANEL_REPORTS, CRect(w - 123, 5, w - 80, 20), CRect(w - 125, 5, w - 85, 20)},
        {CGoldTraderDlg::PANEL_ACCOUNT, CRect(w - 184, 5, w - 124, 20), CRect(w - 170, 5, w - 130, 20)},
        {CGoldTraderDlg::PANEL_POSITIONS, CRect(w - 239, 5, w - 179, 20), CRect(w - 235, 5, w - 175, 20)},
        {CGoldTraderDlg::PANEL_MINI, CRect(136, 5, 186, 20), CRect(91, 5, 141, 20)},
    };
    for (int code : {1, 2, 3}) {
        dlg->SetTradeLanguage(code);
        dlg->LayoutPanel(w, 164);
        for (const Case& c : cases) EXPECT_EQ(dlg->GetItemRect(c.item), code == 1 ? c.english : c.other) << c.item << "/" << code;
    }
    // The trade window and the reconnect button follow the size and the window mode.
    dlg->SetWindowMode(true);
    dlg->LayoutPanel(w, 164);
    // The right edge is the width less 4 and the bottom the height less 6. With the mode off, the
    // top moves to 20 and the bottom margin grows to 14.
    EXPECT_EQ(dlg->GetTradeWndRect(), CRect(1, 22, 497, 158));
    // The button is 69 x 23 and centred across: (501 - 69) / 2 = 216. Its top is half the height
    // less 2: 82 - 2 = 80.
    EXPECT_EQ(dlg->GetReconnectButtonRect(), CRect(216, 80, 285, 103));
    dlg->SetWindowMode(false);
    dlg->LayoutPanel(301, 100);
    EXPECT_EQ(dlg->GetTradeWndRect(), CRect(1, 20, 297, 86));
    EXPECT_EQ(dlg->GetReconnectButtonRect(), CRect(116, 48, 185, 71));
}

TEST_F(PanelTest, PaintShowsCaptionFrameAndHotAndPressedItems) {
    CTextRes::GetInstance()->SetLangType(0);
    platform::WindowImage img = Render("panel_plain");
    ASSERT_EQ(img.width, 501);
    ASSERT_EQ(img.height, 164);
    EXPECT_EQ(img.Pixel(0, 0), 0u);            // black frame
    EXPECT_EQ(img.Pixel(2, 2), 0xC7D0D4u);     // caption frame
    EXPECT_EQ(img.Pixel(200, 17), 0xA54932u);  // caption bar
    EXPECT_EQ(img.Pixel(10, 150), 0xC7D0D4u);  // panel
    const CRect news = dlg->GetItemRect(CGoldTraderDlg::PANEL_NEWS);
    const CRect close = dlg->GetItemRect(CGoldTraderDlg::PANEL_CLOSE);
    // Label colours tell the states apart: white when plain, 0x00FFFF when hot, 0x80FF00 when
    // pressed. The checks ask for some pixels of a colour, not an exact number.
    EXPECT_GT(img.CountColour(news, 0xFFFFFF), 0);
    EXPECT_EQ(img.CountColour(news, 0x00FFFF), 0);
    EXPECT_EQ(img.CountColour(close, kRed), 0);
    EXPECT_GT(img.CountColour(CRect(5, 4, 125, 21), 0xFFFFFF), 0);  // the title

    dlg->OnMouseMove(0, news.CenterPoint());
    EXPECT_EQ(dlg->GetHotItem(), CGoldTraderDlg::PANEL_NEWS);
    img = Render("panel_news_hot");
    EXPECT_GT(img.CountColour(news, 0x00FFFF), 0);
    dlg->OnLButtonDown(MK_LBUTTON, news.CenterPoint());
    EXPECT_TRUE(dlg->IsItemPressed());
    img = Render("panel_news_pressed");
    EXPECT_GT(img.CountColour(news, 0x80FF00), 0);
    EXPECT_EQ(img.CountColour(news, 0x00FFFF), 0);

    // The button is still down on the news item here. Moving away must pass the hot look to the
    // close box and turn the news label white again.
    dlg->OnMouseMove(0, close.CenterPoint());
    EXPECT_EQ(dlg->GetHotItem(), CGoldTraderDlg::PANEL_CLOSE);
    img = Render("panel_close_hot");
    EXPECT_GT(img.CountColour(close, kRed), 0);
    EXPECT_GT(img.CountColour(news, 0xFFFFFF), 0);
}

TEST_F(PanelTest, StatusLineFollowsTheTradingChannel) {
    CTextRes::GetInstance()->SetLangType(2);
    // Idle, no reconnect, not kicked out: the trade-login form's status text.
    form->SetStatusText(u"form says hello", 0);
    EXPECT_EQ(dlg->GetStatusLineText(), CString(u"form says hello"));
    dlg->OnStartConnect(0, 0);
    EXPECT_EQ(dlg->GetStatusLineText(), LANG_TEXT(8248));
    dlg->OnConnect(0, 0);
    EXPECT_EQ(dlg->GetStatusLineText(), LANG_TEXT(8252));
    auto rec = std::make_unique<TradeLoginUserRecord>();
    rec->userId = 7;
    // release() gives up ownership, so the record belongs to the handler from here on and the test
    // must not touch it again.
    dlg->OnLogin(0, reinterpret_cast<LPARAM>(rec.release()));
    EXPECT_EQ(dlg->GetStatusLineText(), LANG_TEXT(7925));
    // Lost after a login: the countdown.
    dlg->SetReconnectFlag(1);
    // Set before the disconnect so that the countdown is repeatable: with 2 here, the line is
    // expected to show 7.
    random = 2;
    dlg->OnDisconnect(0, 0);
    CString countdown;
    countdown.Format(LANG_TEXT(8791).GetString(), 7);
    EXPECT_EQ(dlg->GetStatusLineText(), countdown);
    // Kicked out: the other-system text for a nonzero code, nothing for code 0.
    dlg->OnKickOut(0, 5);
    EXPECT_EQ(dlg->GetStatusLineText(), LANG_TEXT(8244));
    // A second kick-out replaces the text of the first, so the line goes empty instead of keeping
    // 8244.
    dlg->OnKickOut(0, 0);
    EXPECT_EQ(dlg->GetStatusLineText(), CString());
    Render("panel_status_kicked");
}

TEST_F(PanelTest, CaptionBandDragsAndCoolsTheHotItemOnce) {
    const CRect news = dlg->GetItemRect(CGoldTraderDlg::PANEL_NEWS);
    dlg->OnMouseMove(0, news.CenterPoint());
    dlg->OnLButtonDown(MK_LBUTTON, news.CenterPoint());
    ASSERT_TRUE(dlg->IsItemPressed());
    // This point is at caption height, but an item must answer HTCLIENT: over HTCAPTION the system
    // would start a window drag and the item would get no client button messages.
    EXPECT_EQ(dlg->OnNcHitTest(Screen(news.left + 5, 10)), HTCLIENT);  // still on the item
    // The move and press above may have repainted already, so the count is compared with this
    // starting value.
    const int before = dlg->GetPanelRepaints();
    // The hit test itself changes state. Over HTCAPTION no client mouse moves arrive, so this is
    // where the hot and pressed item has to be cleared.
    EXPECT_EQ(dlg->OnNcHitTest(Screen(200, 10)), HTCAPTION);
    EXPECT_EQ(dlg->GetHotItem(), CGoldTraderDlg::PANEL_NONE);
    EXPECT_FALSE(dlg->IsItemPressed());
    EXPECT_EQ(dlg->GetPanelRepaints(), before + 1);
    EXPECT_EQ(dlg->OnNcHitTest(Screen(210, 12)), HTCAPTION);
    EXPECT_EQ(dlg->GetPanelRepaints(), before + 1);  // staying in the band repaints nothing more
    EXPECT_EQ(dlg->OnNcHitTest(Screen(200, 60)), HTCLIENT);
    EXPECT_EQ(dlg->OnNcHitTest(Screen(0, 10)), HTCLIENT);  // the frame column is not the band

    // A press outside every item and outside the band presses nothing.
    dlg->OnMouseMove(0, CPoint(200, 60));
    dlg->OnLButtonDown(MK_LBUTTON, CPoint(200, 60));
    EXPECT_FALSE(dlg->IsItemPressed());
    // A release with nothing pressed must be harmless too.
    dlg->OnLButtonUp(0, CPoint(200, 60));
}

TEST_F(PanelTest, ReleaseOnAnItemReportsItAndTheCloseBoxHides) {
    struct Hooks : RecordingHooks {
        std::vector<int> clicked;
        void OnPanelItemClicked(int item) override { clicked.push_back(item); }
    } itemHooks;
    dlg->SetHooks(&itemHooks);
    // Shown first, so that the invisible window at the end proves that the close box hid it.
    dlg->ShowWindow(SW_SHOW);
    for (int item : {CGoldTraderDlg::PANEL_ACCOUNT, CGoldTraderDlg::PANEL_MINI}) {
        const CPoint p = dlg->GetItemRect(item).CenterPoint();
        dlg->OnMouseMove(0, p);
        dlg->OnLButtonDown(MK_LBUTTON, p);
        dlg->OnLButtonUp(0, p);
        EXPECT_FALSE(dlg->IsItemPressed());
    }
    // Released elsewhere: no click.
    const CPoint news = dlg->GetItemRect(CGoldTraderDlg::PANEL_NEWS).CenterPoint();
    dlg->OnMouseMove(0, news);
    dlg->OnLButtonDown(MK_LBUTTON, news);
    dlg->OnLButtonUp(0, CPoint(5, 100));
    // Comparing the whole list checks the order, and also that the news item, pressed but released
    // at (5, 100), added nothing.
    EXPECT_EQ(itemHooks.clicked, (std::vector<int>{CGoldTraderDlg::PANEL_ACCOUNT, CGoldTraderDlg::PANEL_MINI}));
    const CPoint close = dlg->GetItemRect(CGoldTraderDlg::PANEL_CLOSE).CenterPoint();
    dlg->OnMouseMove(0, close);
    dlg->OnLButtonDown(MK_LBUTTON, close);
    dlg->OnLButtonUp(0, close);
    EXPECT_FALSE(dlg->IsWindowVisible());
    // The dialog outlives itemHooks, so the fixture's hooks go back before it leaves scope. Keep
    // the checks above as EXPECT: a failing ASSERT would return early and leave a dangling
    // pointer.
    dlg->SetHooks(&hooks);
}

// The trade module's start sets the skinned scroll bars' grey colours and their memory DC; its
// end releases the DC.
TEST_F(PanelTest, TheTradeModulesStartSkinsTheScrollBarsGrey) {
    const ScrollBarSkin& s = GetScrollBarSkin();
    const COLORREF grey[4] = {0xD2D2D2, 0xD2D2D2, 0xD2D2D2, 0x737373};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.colour[i], grey[i]) << i;
    ASSERT_NE(GetScrollBarDC(), nullptr);
    CBitmap* bitmap = CDC::FromHandle(GetScrollBarDC())->GetCurrentBitmap();
    ASSERT_TRUE(bitmap && bitmap->GetSafeHandle());
    BITMAP bm{};
    bitmap->GetBitmap(&bm);
    EXPECT_EQ(bm.bmWidth, 48) << "the program folder's ScrollBar.bmp is in the DC";
    EXPECT_EQ(bm.bmHeight, 16);
    // Destroying the dialog ends the trade module, so nothing after this line may use dlg.
    dlg.reset();
    EXPECT_EQ(GetScrollBarDC(), nullptr);
    // Releasing again when the DC is already gone must do nothing and return 0.
    EXPECT_EQ(ReleaseScrollBarDC(), 0);
}

TEST_F(PanelTest, ReconnectButtonShowsWithItsText) {
    CWnd* button = dlg->GetDlgItem(1521);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->IsWindowVisible());
    // A child window counts as visible only while its parent is, so the dialog is shown before the
    // button is checked.
    dlg->ShowWindow(SW_SHOW);
    dlg->OnKickOut(0, 1);
    EXPECT_TRUE(button->IsWindowVisible());
    CString text;
    button->GetWindowText(text);
    EXPECT_EQ(text, LANG_TEXT(8264));
    CRect rc;
    button->GetWindowRect(&rc);
    // GetWindowRect answers in screen coordinates and GetReconnectButtonRect in client ones, hence
    // the conversion.
    dlg->ScreenToClient(&rc);
    EXPECT_EQ(rc, dlg->GetReconnectButtonRect());
    dlg->OnReconnectNow(0, 0);
    EXPECT_FALSE(button->IsWindowVisible());
    dlg->ShowWindow(SW_HIDE);
}

}  // namespace
