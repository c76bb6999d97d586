// The order, close and stop windows opened from the trade panel against the demo broker, as a
// person meets them: the modification of a standing order, the ways out of a timed-out order, and
// what the windows say in every language.
#include <gtest/gtest.h>

#include "EventWait.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "DemoBrokerFixture.h"
#include "ZPStatusBar.h"
#include "Gold/GoldTrader/DlgIndent.h"
#include "controls/BaseSkinDialog.h"
#include "core/ColorManager.h"
#include "core/LangPublic.h"
#include "dlg/DlgMessage.h"
#include "platform/WinApp.h"
#include "data/PriceHelpers.h"
#include "platform/Cursor.h"
#include "platform/RenderWindow.h"
#include "platform/TestInput.h"
#include "platform/TextWatch.h"

namespace {

using platform::testinput::Button;
using platform::testinput::Mouse;

// The recording host, or the program's own message dialogs as a person meets them.
class BoxHost : public RecordingWindowHost {
public:
    bool programBoxes = false;
    int ShowMessage(const CString& text, const CString& caption, UINT type, bool systemBox) override {
        const int answer = RecordingWindowHost::ShowMessage(text, caption, type, systemBox);
        return programBoxes ? CTradeWindowHost::ShowMessage(text, caption, type, systemBox) : answer;
    }
};

class OrderWindowPanelE2E : public DemoWindowsFixture<BoxHost> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartBrokerForWindows(31));
        CDlgIndent::s_message = [this](const CString& text, const CString& caption, UINT type) {
            return host.ShowMessage(text, caption, type, false);
        };
        panel = host.EnsurePanel(nullptr);
        ASSERT_TRUE(panel);
        panel->ClearPanel();
        panel->MoveWindow(0, 0, 1130, 320);
        panel->ShowWindow(SW_SHOW);
        login->Hooks().SetWindowHost(&host);
        ASSERT_NO_FATAL_FAILURE(LogInToWindows());
        ASSERT_TRUE(platform::PumpUntil([&] { return dlg->PositionsLoaded() && dlg->OrdersLoaded(); }, kEventWaitMs));
        CTradeData::GetInstance()->m_TradeSetting.CloseMode = 0;
        panel->ApplyTradeMode();
    }
    void TearDown() override {
        CDlgMessage::SetShowHook(nullptr);
        CDlgIndent::s_message = nullptr;
        CTextRes::GetInstance()->SetLangType(2);
        CColorManager::GetInstance()->m_nSkin = 0;
        DemoWindowsFixture::TearDown();
    }
    void SwitchLanguage(int lang) {
        CTextRes::GetInstance()->SetLangType(lang);
        CLangPublic::GetInstance()->Notify(DU_LANGUAGE, 0);
        platform::PumpPending();
    }
    static void Click(CWnd& w) {
        CRect rc;
        w.GetClientRect(&rc);
        platform::testinput::SendMouse(w.GetSafeHwnd(), Mouse::Move, Button::None, rc.CenterPoint());
        platform::testinput::SendClick(w.GetSafeHwnd(), rc.CenterPoint());
        platform::PumpPending();
    }
    // Clicks a tab of the panel.
    void ClickTab(int tab) {
        const CRect rc = panel->GetTabRect(tab);
        platform::testinput::SendMouse(panel->GetSafeHwnd(), Mouse::Move, Button::None, rc.CenterPoint());
        platform::testinput::SendClick(panel->GetSafeHwnd(), rc.CenterPoint());
        platform::PumpPending();
    }
    int OrderRow(std::uint32_t id) const { return panel->FindRow(CDlgIndent::ID_GUADAN, 9, CString(std::to_string(id).c_str())); }
    int PositionRow(std::uint32_t id) const { return panel->FindRow(CDlgIndent::ID_CHICANG, 11, CString(std::to_string(id).c_str())); }
    // A one-click buy of the lots; the position it opened, once the panel lists it.
    _st_Data2_Pos Buy(double lots) {
        CTradeData* store = CTradeData::GetInstance();
        const std::size_t before = store->GetPositionCount();
        // A deal of the login's first server second counts as one the lists brought: the order
        // goes once that second has passed, as the session's other one-click orders here do.
        EXPECT_TRUE(WaitForGoldSymbol() && WaitPastFirstServerTime());
        EXPECT_TRUE(CGoldTrade::GetInstance()->AddTrade(gold, 0, 10, lots));
        CDlgFlashTradeShow* flash = host.FlashDlg();
        EXPECT_TRUE(platform::PumpUntil([&] { return flash && !flash->IsSending() && store->GetPositionCount() > before; }, kEventWaitMs));
        if (flash) flash->ShowWindow(SW_HIDE);
        const _st_Data2_Pos pos = NewestPosition();
        EXPECT_TRUE(platform::PumpUntil([&] { return PositionRow(pos.id) > 0; }, kEventWaitMs));
        return pos;
    }
    // The order window's text pixels in a box: the colour furthest from the box's face.
    static int Contrast(const platform::WindowImage& img, const CRect& r) {
        const COLORREF face = img.Pixel(r.left + 2, r.top + 2);
        int best = 0;
        for (int y = r.top + 3; y < r.bottom - 3; ++y)
            for (int x = r.left + 3; x < r.left + r.Width() / 2; ++x) {
                const COLORREF p = img.Pixel(x, y);
                best = std::max(best, std::abs(GetRValue(p) - GetRValue(face)) + std::abs(GetGValue(p) - GetGValue(face)) +
                                          std::abs(GetBValue(p) - GetBValue(face)));
            }
        return best;
    }
    static CRect ChildRect(CWnd& parent, CWnd& child) {
        CRect rc;
        child.GetWindowRect(&rc);
        parent.ScreenToClient(&rc);
        return rc;
    }
    static std::string Caption(CWnd& w) {
        CString t;
        w.GetWindowText(t);
        return U8(t);
    }

    CDlgIndent* panel = nullptr;
};

// A standing order modified from the panel: the window says what it does, shows one tab, no
// product list, and an expiry list that reads as fixed and does not open; the changed price goes
// to the broker.
TEST_F(OrderWindowPanelE2E, AStandingOrderModifiedFromThePanel) {
    const std::uint32_t id = PlaceLimitOrder(0.2, 0.5);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(platform::PumpUntil([&] { return OrderRow(id) > 0; }, kEventWaitMs));
    ClickTab(CDlgIndent::TAB_ORDERS);
    ASSERT_EQ(panel->GetCurTab(), CDlgIndent::TAB_ORDERS);
    CtrlDll::CGridCtrl2* orders = panel->GetGrid(CDlgIndent::ID_GUADAN);
    CRect cell;
    orders->GetCellRect(OrderRow(id), 0, &cell);
    platform::testinput::SendClick(orders->GetSafeHwnd(), cell.CenterPoint());
    ASSERT_TRUE(panel->ModifyButton() && panel->ModifyButton()->IsWindowVisible());
    Click(*panel->ModifyButton());
    CDlgOdd* w = host.OrderDlg();
    ASSERT_TRUE(w && w->IsWindowVisible()) << ::testing::PrintToString(host.messages);
    ASSERT_TRUE(w->IsModifying());
    EXPECT_EQ(Caption(*w), "Modify Order #" + std::to_string(id));
    EXPECT_FALSE(w->m_btnMarketTab.IsWindowVisible()) << "a modification is a pending order only";
    EXPECT_TRUE(w->m_btnPendTab.IsWindowVisible());
    EXPECT_FALSE(w->m_comboProduct.IsWindowVisible());
    // The expiry is the order's and stays: the list is disabled, does not open and looks it.
    ASSERT_TRUE(w->m_comboExpiry.IsWindowVisible());
    EXPECT_FALSE(w->m_comboExpiry.IsWindowEnabled());
    CRect box;
    w->m_comboExpiry.GetClientRect(&box);
    platform::testinput::SendClick(w->m_comboExpiry.GetSafeHwnd(), box.CenterPoint());
    platform::PumpPending();
    EXPECT_FALSE(w->m_comboExpiry.GetDroppedState());
    // So are its lots: the lot presets beside the locked box change nothing.
    CString lots;
    w->m_editVolume.GetWindowText(lots);
    EXPECT_EQ(U8(lots), "0.20");
    for (CPngButtonEx& preset : w->m_btnPresets) {
        if (!preset.IsWindowVisible()) continue;
        EXPECT_FALSE(preset.IsWindowEnabled());
        Click(preset);
        CString now;
        w->m_editVolume.GetWindowText(now);
        EXPECT_EQ(U8(now), "0.20");
    }
    platform::WindowImage fixed;
    ASSERT_TRUE(platform::RenderWindow(w->GetSafeHwnd(), fixed));
    const int fixedContrast = Contrast(fixed, ChildRect(*w, w->m_comboExpiry));
    const std::string folder = ArtefactFolder("orderdlg");
    platform::RenderWindowToPng(w->GetSafeHwnd(), folder + "/modify_en_black.png");

    // Every language names the job and the order.
    for (int lang : {0, 1, 3, 2}) {
        SwitchLanguage(lang);
        EXPECT_EQ(Caption(*w), U8(LANG_TEXT(26892)) + " #" + std::to_string(id)) << lang;
        EXPECT_FALSE(w->m_comboExpiry.IsWindowEnabled()) << lang;
    }

    // A new price, sent with Enter: the broker's book holds it.
    TradeQuote q;
    ASSERT_TRUE(GoldQuote(gold, q));
    CString price;
    price.Format(u"%.2f", std::round(q.sell * 0.5) + 1);
    w->m_editPrice.SetFocus();
    w->m_editPrice.SendMessage(EM_SETSEL, 0, -1);
    platform::testinput::TypeText(w->m_editPrice.GetSafeHwnd(), price.GetString());
    platform::testinput::TypeKey(w->m_editPrice.GetSafeHwnd(), VK_RETURN, u"\r");
    ASSERT_TRUE(platform::PumpUntil([&] { return w->GetSendState() == CDlgOdd::SEND_RESULT; }, kEventWaitMs))
        << ::testing::PrintToString(host.messages);
    EXPECT_EQ(w->GetResultCode(), 0);
    double booked = 0;
    ASSERT_TRUE(platform::PumpUntil(
        [&] {
            for (const KVZ3_DATA_ORDER& o : gateway->Book().Orders(AccountId()))
                if (o.id == id) booked = o.Price;
            return std::fabs(booked - CDlgOdd::ParseNumber(price)) < 0.001;
        }, kEventWaitMs)) << booked;
    for (const KVZ3_DATA_ORDER& o : gateway->Book().Orders(AccountId()))
        if (o.id == id) {
            EXPECT_NEAR(o.Lots, 0.2, 1e-6) << "the order keeps its lots";
        }
    w->OnCancelButton();

    // A new order: "New Order" whichever tab is chosen, and its expiry list reads as live.
    CGoldTrade::GetInstance()->OpenOrderWindow(gold, 0, 0);
    ASSERT_TRUE(w->IsWindowVisible());
    EXPECT_EQ(Caption(*w), "New Order");
    EXPECT_TRUE(w->m_comboProduct.IsWindowVisible());
    Click(w->m_btnPendTab);
    ASSERT_EQ(w->m_nOrderKind, 1);
    EXPECT_EQ(Caption(*w), "New Order") << "the title does not keep the market tab's name";
    ASSERT_TRUE(w->m_comboExpiry.IsWindowEnabled());
    platform::WindowImage live;
    ASSERT_TRUE(platform::RenderWindow(w->GetSafeHwnd(), live));
    const int liveContrast = Contrast(live, ChildRect(*w, w->m_comboExpiry));
    EXPECT_GT(liveContrast, fixedContrast + 60) << "the fixed list's text is greyed: " << fixedContrast << " vs " << liveContrast;
    platform::RenderWindowToPng(w->GetSafeHwnd(), folder + "/new_pending_en_black.png");
    w->OnCancelButton();
}

// However the time-out view is left - its OK, Enter, Esc or the caption's close box - the window
// hides and the session loads the lists again; a second Enter sends nothing.
TEST_F(OrderWindowPanelE2E, EveryWayOutOfATimeOutReloadsAndNoneSendsAgain) {
    enum Way { OK_BUTTON, ENTER, ESCAPE, CLOSE_BOX };
    for (Way way : {OK_BUTTON, ENTER, ESCAPE, CLOSE_BOX}) {
        SCOPED_TRACE(way);
        CGoldTrade::GetInstance()->OpenOrderWindow(gold, 0, 0);
        CDlgOdd* w = host.OrderDlg();
        ASSERT_TRUE(w && w->IsWindowVisible());
        // The hand over the mode tabs of a new order.
        CRect tab;
        w->m_btnPendTab.GetClientRect(&tab);
        platform::testinput::SendMouse(w->m_btnPendTab.GetSafeHwnd(), Mouse::Move, Button::None, tab.CenterPoint());
        EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_HAND));
        w->SetTimeoutMs(300);
        // The broker's order delay holds the order until the user has left the time-out (an
        // answer that came first would tell the window the outcome, and there would be nothing
        // to reload), while the link's keep-alive and everything else are answered.
        const std::size_t positions = BookPositionIds(AccountId()).size();
        gateway->SetOrderDelay(600000);
        const int sent = gateway->RequestsSeen(kvz3::CMD_ORDER_ADD);
        w->OnSend();
        ASSERT_TRUE(platform::PumpUntil([&] { return w->GetSendState() == CDlgOdd::SEND_RESULT; }, kEventWaitMs));
        ASSERT_EQ(w->GetResultCode(), CDlgOdd::kTimeoutResult);
        ASSERT_TRUE(platform::PumpUntil([&] { return gateway->RequestsSeen(kvz3::CMD_ORDER_ADD) == sent + 1; }, kEventWaitMs));
        // The link is up: the broker's time asked now is answered though the order waits.
        CTradeData::GetInstance()->m_nLastServerTime = 0;
        dlg->GetSession()->GetServerTime(0);
        ASSERT_TRUE(platform::PumpUntil([&] { return CTradeData::GetInstance()->m_nLastServerTime != 0; }, kEventWaitMs));
        EXPECT_EQ(dlg->GetChannelState(0), CS_LOGGEDIN);
        EXPECT_EQ(BookPositionIds(AccountId()).size(), positions) << "not carried out yet";
        const int logins = gateway->LoginsSeen();
        switch (way) {
        case OK_BUTTON: Click(w->m_btnSending); break;
        case ENTER: platform::testinput::TypeKey(w->GetSafeHwnd(), VK_RETURN, u"\r"); break;
        case ESCAPE: platform::testinput::TypeKey(w->GetSafeHwnd(), VK_ESCAPE); break;
        case CLOSE_BOX: {
            CRect rc;
            w->GetClientRect(&rc);
            const CPoint box(rc.right - 12, 10);
            platform::testinput::SendMouse(w->GetSafeHwnd(), Mouse::Move, Button::None, box);
            platform::testinput::SendClick(w->GetSafeHwnd(), box);
            break;
        }
        }
        platform::PumpPending();
        EXPECT_FALSE(w->IsWindowVisible());
        // The broker fills it now; the terminal learns of it from the lists it loads again.
        gateway->SetOrderDelay(0);
        ASSERT_TRUE(platform::PumpUntil([&] { return gateway->LoginsSeen() > logins && SessionReady(); }, kEventWaitMs))
            << "the lists were not loaded again";
        ASSERT_TRUE(platform::PumpUntil(
            [&] { return BookPositionIds(AccountId()).size() == positions + 1 && StorePositionIds() == BookPositionIds(AccountId()); },
            kEventWaitMs))
            << "book " << BookPositionIds(AccountId()).size() << " store " << StorePositionIds().size() << " before " << positions
            << " received " << gateway->ReceivedOrders().size();
        // Enter again: the hidden window sends nothing.
        platform::testinput::TypeKey(w->GetSafeHwnd(), VK_RETURN, u"\r");
        platform::PumpPending();
        EXPECT_EQ(gateway->RequestsSeen(kvz3::CMD_ORDER_ADD), sent + 1);
        EXPECT_FALSE(w->IsWindowVisible());
    }
}

// What the close and stop windows say, in every language: the close window marks the closing
// side alone, its result names the position closed, the stop window's result reads as words, the
// panel shows the stops whole and its deviation button keeps its name.
TEST_F(OrderWindowPanelE2E, TheWindowsSayWhatTheyMeanInEveryLanguage) {
    const std::string folder = ArtefactFolder("orderdlg");
    const char* const names[] = {"zh", "tw", "en", "vi"};
    for (int lang : {2, 3, 0, 1}) {
        SCOPED_TRACE(names[lang]);
        SwitchLanguage(lang);
        const _st_Data2_Pos pos = Buy(0.10);
        ASSERT_NE(pos.id, 0u);

        // A stop loss and a take profit set in the stop window.
        CDlgSettingStopLoseWin* stop = OpenStopWindow(pos.id);
        ASSERT_TRUE(stop);
        stop->m_checkStopLoss.SetCheck(1);
        stop->OnStopLossBox();
        stop->m_checkTakeProfit.SetCheck(1);
        stop->OnTakeProfitBox();
        stop->OnSend();
        ASSERT_TRUE(platform::PumpUntil([&] { return stop->GetState() == CDlgSettingStopLoseWin::STATE_RESULT; }, kEventWaitMs))
            << ::testing::PrintToString(host.messages);
        ASSERT_EQ(stop->GetResultCode(), 0);
        const std::string spaced = lang == 2 || lang == 3 ? " " : "";
        EXPECT_EQ(U8(stop->ResultLines()[0]), U8(LANG_TEXT(12894)) + spaced + U8(LANG_TEXT(26924)));
        platform::RenderWindowToPng(stop->GetSafeHwnd(), folder + "/stop_result_" + names[lang] + ".png");
        stop->OnCloseButton();

        // The panel shows both stops whole.
        ASSERT_TRUE(platform::PumpUntil([&] { return !panel->GetCellText(CDlgIndent::ID_CHICANG, PositionRow(pos.id), 6).IsEmpty(); },
                                        kEventWaitMs));
        ClickTab(CDlgIndent::TAB_POSITIONS);
        const CString sl = panel->GetCellText(CDlgIndent::ID_CHICANG, PositionRow(pos.id), 5);
        const CString tp = panel->GetCellText(CDlgIndent::ID_CHICANG, PositionRow(pos.id), 6);
        {
            CtrlDll::CGridCtrl2* positions = panel->GetGrid(CDlgIndent::ID_CHICANG);
            // Beside an open summary the list is narrow: it is scrolled to the stops.
            positions->EnsureVisible(PositionRow(pos.id), 6);
            platform::TextWatch watch;
            positions->Invalidate(FALSE);
            positions->UpdateWindow();
            platform::RenderWindowToPng(panel->GetSafeHwnd(), folder + "/panel_stops_" + names[lang] + ".png");
            int shown = 0;
            for (const platform::DrawnLine& l : watch.Take()) {
                if (l.text != sl.view() && l.text != tp.view()) continue;
                ++shown;
                EXPECT_FALSE(l.cut) << U8(CString(l.text.c_str())) << " needs " << l.needed << " of " << l.room;
            }
            EXPECT_GE(shown, 2) << U8(sl) << " " << U8(tp);
        }
        // The deviation button of the single-click close keeps its name in the new language.
        panel->ApplyTradeMode();
        ASSERT_TRUE(panel->DeviationButton());
        EXPECT_EQ(Caption(*panel->DeviationButton()), U8(LANG_TEXT(7547)));

        // The close window: the buy position closes by a sell, and only Sell is marked.
        dlg->CancelOrderOrClose(gold, pos.id, 0);
        CDlgPingCang* close = host.CloseDlg();
        ASSERT_TRUE(close && close->IsWindowVisible());
        EXPECT_TRUE(close->m_radioSell.GetCheck());
        EXPECT_FALSE(close->m_radioBuy.GetCheck());
        platform::WindowImage img;
        ASSERT_TRUE(platform::RenderWindow(close->GetSafeHwnd(), img));
        const COLORREF mark = close->m_radioSell.m_crHighlight;
        EXPECT_GT(img.CountColour(ChildRect(*close, close->m_radioSell), mark), 0) << "the closing side is marked";
        EXPECT_EQ(img.CountColour(ChildRect(*close, close->m_radioBuy), mark), 0) << "the other side is not";
        platform::RenderWindowToPng(close->GetSafeHwnd(), folder + "/close_input_" + names[lang] + ".png");
        close->OnSendClose();
        ASSERT_TRUE(platform::PumpUntil([&] { return close->GetState() == CDlgPingCang::STATE_RESULT; }, kEventWaitMs));
        ASSERT_EQ(close->GetResultCode(), 0) << ::testing::PrintToString(host.messages);
        const std::vector<CString> lines = close->ViewLines();
        ASSERT_GE(lines.size(), 3u);
        EXPECT_NE(U8(lines[2]).find(" #" + std::to_string(pos.id)), std::string::npos) << U8(lines[2]) << ": the position's number";
        platform::RenderWindowToPng(close->GetSafeHwnd(), folder + "/close_result_" + names[lang] + ".png");
        close->OnCancelButton();
        ASSERT_TRUE(platform::PumpUntil([&] { return PositionRow(pos.id) < 0; }, kEventWaitMs));
    }
}

// A new display time zone: the order window's result shows the order's time in it at once.
TEST_F(OrderWindowPanelE2E, ANewDisplayTimeZoneRedrawsTheTimesShown) {
    CGoldTrade::GetInstance()->OpenOrderWindow(gold, 0, 0);
    CDlgOdd* w = host.OrderDlg();
    ASSERT_TRUE(w && w->IsWindowVisible());
    w->OnSend();
    ASSERT_TRUE(platform::PumpUntil([&] { return w->GetSendState() == CDlgOdd::SEND_RESULT; }, kEventWaitMs));
    ASSERT_EQ(w->GetResultCode(), 0);
    w->UpdateWindow();
    const std::string before = U8(w->ViewLines().at(2));
    const int zone = CurrentUserTimeZone();
    platform::TextWatch watch;
    SetUserTimeZone(zone == 12 ? 9 : zone + 3);
    const std::string after = U8(w->ViewLines().at(2));
    EXPECT_NE(after, before);
    std::vector<std::string> drawn;
    EXPECT_TRUE(platform::PumpUntil(
        [&] {
            for (const platform::DrawnLine& l : watch.Take()) drawn.push_back(U8(CString(l.text.c_str())));
            return std::find(drawn.begin(), drawn.end(), after) != drawn.end();
        }, kEventWaitMs)) << "the window was not drawn again: " << ::testing::PrintToString(drawn);
    SetUserTimeZone(zone);
    w->OnCancelButton();
}

// With neither the main window nor the mini window up (the tray, or before the frame shows), the
// order window's message stands over the order window, where the user can answer it.
TEST_F(OrderWindowPanelE2E, WithoutTheMainWindowTheMessageStandsOverTheOrderWindow) {
    ASSERT_FALSE(AfxGetMainWnd() && AfxGetMainWnd()->IsWindowVisible());
    host.programBoxes = true;
    std::vector<std::string> shown;
    HWND owner = nullptr;
    CDlgMessage::SetShowHook([&](CDlgMessage& box) {
        shown.push_back(U8(box.m_strText));
        owner = box.GetParent() ? box.GetParent()->GetSafeHwnd() : nullptr;
        box.EndDialog(IDOK);
    });
    CGoldTrade::GetInstance()->OpenOrderWindow(gold, 0, 0);
    CDlgOdd* w = host.OrderDlg();
    ASSERT_TRUE(w && w->IsWindowVisible());
    w->m_editPrice.SetFocus();
    w->m_editPrice.SendMessage(EM_SETSEL, 0, -1);
    platform::testinput::TypeKey(w->m_editPrice.GetSafeHwnd(), VK_DELETE);
    platform::testinput::TypeKey(w->m_editPrice.GetSafeHwnd(), VK_RETURN, u"\r");
    platform::PumpPending();
    ASSERT_EQ(shown.size(), 1u) << "the empty deviation is refused where the user sees it";
    EXPECT_EQ(shown[0], U8(LANG_TEXT(10313)));
    EXPECT_EQ(owner, w->GetSafeHwnd());
    w->OnCancelButton();
}

// An order with the broker when the trade link drops: the window stays and says that the order's
// outcome is unknown (the time-out's view), the reconnection loads the lists with the order the
// broker carried out meanwhile, and leaving the view loads nothing more.
TEST_F(OrderWindowPanelE2E, AnOrderWhoseLinkDropsSaysItsOutcomeIsUnknown) {
    CGoldTrade::GetInstance()->OpenOrderWindow(gold, 0, 0);
    CDlgOdd* w = host.OrderDlg();
    ASSERT_TRUE(w && w->IsWindowVisible());
    const std::size_t positions = BookPositionIds(AccountId()).size();
    gateway->SetOrderDelay(600000);
    const int sent = gateway->RequestsSeen(kvz3::CMD_ORDER_ADD);
    Click(w->m_btnOk);
    ASSERT_TRUE(platform::PumpUntil([&] { return gateway->RequestsSeen(kvz3::CMD_ORDER_ADD) == sent + 1; }, kEventWaitMs));
    ASSERT_EQ(w->GetSendState(), CDlgOdd::SEND_SENDING);
    const int logins = gateway->LoginsSeen();
    gateway->DropAll();
    ASSERT_TRUE(platform::PumpUntil([&] { return w->GetSendState() == CDlgOdd::SEND_RESULT; }, kEventWaitMs));
    EXPECT_EQ(w->GetResultCode(), CDlgOdd::kTimeoutResult);
    EXPECT_TRUE(w->IsWindowVisible());
    EXPECT_TRUE(w->SessionEnded());
    // In every language: the message, then the advice (the order may have gone through, what
    // OK does, what to check, whom to ask), in red above the OK button and nowhere cut off.
    for (int lang : {2, 0, 1, 3}) {
        SwitchLanguage(lang);
        const std::vector<CString> want = {LANG_TEXT(7639),  LANG_TEXT(7631),  LANG_TEXT(12934),
                                           LANG_TEXT(12938) + LANG_TEXT(12942), LANG_TEXT(12946), LANG_TEXT(12950),
                                           LANG_TEXT(12962) + LANG_TEXT(12966)};
        EXPECT_EQ(w->ViewLines(), want) << "language " << lang;
        platform::WindowImage image;
        ASSERT_TRUE(platform::RenderWindow(w->GetSafeHwnd(), image));
        int firstRed = -1, lastRed = -1;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const std::uint32_t p = image.pixels[static_cast<std::size_t>(y * image.width + x)];
                if (((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) < 40 && (p & 0xFF) < 40) {
                    if (firstRed < 0) firstRed = y;
                    lastRed = y;
                }
            }
        CRect ok;
        w->m_btnSending.GetWindowRect(&ok);
        w->ScreenToClient(&ok);
        EXPECT_GT(lastRed - firstRed, 60) << "language " << lang << ": the advice's lines";
        EXPECT_LT(lastRed, ok.top) << "language " << lang << ": the advice runs under the OK button";
        platform::RenderWindowToPng(w->GetSafeHwnd(), ArtefactFolder("orderdlg") + "/link_lost_" + std::to_string(lang) + ".png");
    }
    SwitchLanguage(2);
    // The broker carries out the order it received; the reconnection's lists show it.
    gateway->SetOrderDelay(0);
    ASSERT_TRUE(platform::PumpUntil([&] {
        return gateway->LoginsSeen() > logins && SessionReady() && BookPositionIds(AccountId()).size() == positions + 1 &&
               StorePositionIds() == BookPositionIds(AccountId());
    }, kEventWaitMs)) << "the lists were not loaded again";
    EXPECT_TRUE(w->IsWindowVisible()) << "the window still tells the user";
    const int after = gateway->LoginsSeen();
    Click(w->m_btnSending);
    EXPECT_FALSE(w->IsWindowVisible());
    platform::PumpPending();
    EXPECT_EQ(dlg->GetChannelState(0), CS_LOGGEDIN);
    EXPECT_EQ(gateway->LoginsSeen(), after) << "the reconnection has loaded them: nothing is loaded again";
    // The window opens again for the next order.
    CGoldTrade::GetInstance()->OpenOrderWindow(gold, 0, 0);
    EXPECT_TRUE(w->IsWindowVisible());
    EXPECT_EQ(w->GetSendState(), CDlgOdd::SEND_INPUT);
}

// An order whose link dropped before its answer: once the reconnection has loaded the lists, the
// status bar's notice (an older one standing before) says what became of it as its answer would
// have, in the interface language: the position it opened, or that it was not carried out. It is
// said once.
TEST_F(OrderWindowPanelE2E, AnOrderOfUnknownOutcomeIsToldOnTheStatusBarOnceTheListsAreReloaded) {
    RecordingWnd frame;
    ASSERT_TRUE(frame.CreatePopup(900, 60));
    CZPStatusBar bar;
    ASSERT_TRUE(bar.Create(&frame) && bar.Init());
    frame.Watch({WM_TRADE_EVENT_LINE});
    CTradeEventText::GetInstance()->AddWnd(frame.GetSafeHwnd());
    auto eventLines = [&] { return std::count_if(frame.seen.begin(), frame.seen.end(), [](const Seen& m) { return m.msg == WM_TRADE_EVENT_LINE; }); };
    struct Case {
        const char* name;
        bool carriedOut;
        int lang;
    };
    // Not carried out last: its held order is never released.
    for (const Case& c : {Case{"filled", true, 2}, Case{"not carried out", false, 0}}) {
        SCOPED_TRACE(c.name);
        SwitchLanguage(c.lang);
        ASSERT_TRUE(WaitForGoldSymbol() && WaitPastFirstServerTime());
        CGoldTrade::GetInstance()->OpenOrderWindow(gold, 0, 0);
        CDlgOdd* w = host.OrderDlg();
        ASSERT_TRUE(w && w->IsWindowVisible());
        TradeEventNotice older;
        older.time = 1;
        older.text = u"an older notice";
        bar.SetLatestNotice(&older);
        const std::set<std::uint32_t> before = BookPositionIds(AccountId());
        CString volume;
        w->m_editVolume.GetWindowText(volume);
        const double lots = CDlgOdd::ParseNumber(volume);
        ASSERT_GT(lots, 0);
        gateway->HoldOpenConnections();
        const int sent = gateway->RequestsSeen(kvz3::CMD_ORDER_ADD);
        Click(w->m_btnOk);
        ASSERT_TRUE(platform::PumpUntil([&] { return gateway->RequestsSeen(kvz3::CMD_ORDER_ADD) == sent + 1; }, kEventWaitMs));
        const int logins = gateway->LoginsSeen();
        gateway->DropAll();
        ASSERT_TRUE(platform::PumpUntil([&] { return w->GetSendState() == CDlgOdd::SEND_RESULT && w->SessionEnded(); }, kEventWaitMs));
        if (c.carriedOut) {
            gateway->ReleaseHeld();
            ASSERT_TRUE(platform::PumpUntil([&] { return BookPositionIds(AccountId()).size() == before.size() + 1; }, kEventWaitMs));
        }
        EXPECT_EQ(U8(bar.GetNoticeText()), "an older notice") << "nothing is known before the lists";
        const auto lines = eventLines();
        ASSERT_TRUE(platform::PumpUntil([&] {
            return gateway->LoginsSeen() > logins && SessionReady() && StorePositionIds() == BookPositionIds(AccountId());
        }, kEventWaitMs));
        ASSERT_TRUE(platform::PumpUntil([&] { return eventLines() > lines; }, kEventWaitMs)) << "no notice of the order";
        EXPECT_EQ(eventLines(), lines + 1);
        const CTradeEventItem told = CTradeEventText::GetInstance()->GetInfoList().back();
        EXPECT_EQ(U8(bar.GetNoticeText()), U8(told.m_strLine));
        const std::string line = U8(told.m_strLine);
        EXPECT_NE(line.find(U8(CTradeEventText::FormatLots(lots))), std::string::npos) << line;
        if (c.carriedOut) {
            const _st_Data2_Pos opened = NewestPosition();
            ASSERT_EQ(before.count(opened.id), 0u);
            EXPECT_EQ(told.m_byKind, TEK_MARKET_OPEN) << line;
            EXPECT_NE(line.find(std::to_string(opened.id)), std::string::npos) << line;
        } else {
            EXPECT_EQ(BookPositionIds(AccountId()), before);
            EXPECT_EQ(U8(told.m_strTitle), U8(LANG_TEXT(42960)));
            EXPECT_NE(line.find(U8(LANG_TEXT(42960))), std::string::npos) << line;
        }
        Click(w->m_btnSending);
        EXPECT_FALSE(w->IsWindowVisible());
        // One more reconnection tells nothing again.
        const int again = gateway->LoginsSeen();
        gateway->DropAll();
        ASSERT_TRUE(platform::PumpUntil([&] { return gateway->LoginsSeen() > again && SessionReady(); }, kEventWaitMs));
        platform::PumpPending();
        EXPECT_EQ(eventLines(), lines + 1);
    }
    SwitchLanguage(2);
    CTradeEventText::GetInstance()->RemoveWnd(frame.GetSafeHwnd());
    bar.DestroyWindow();
}

// A one-click order with the broker when the trade link drops: its status window stays and says
// that the order's outcome is unknown, the reconnection loads the lists with the position the
// broker opened meanwhile, and closing the window loads nothing more. A window that showed a
// finished order hides with the session. A time-out of a running session loads the lists again
// when the window is closed, as its advice says.
TEST_F(OrderWindowPanelE2E, AOneClickOrderWhoseLinkDropsSaysItsOutcomeIsUnknown) {
    // A finished order's window goes with the session.
    Buy(0.1);
    CDlgFlashTradeShow* flash = host.FlashDlg();
    ASSERT_TRUE(flash);
    flash->ShowWindow(SW_SHOW);
    int logins = gateway->LoginsSeen();
    gateway->DropAll();
    ASSERT_TRUE(platform::PumpUntil([&] { return !flash->IsWindowVisible(); }, kEventWaitMs)) << "the finished order's window stays";
    ASSERT_TRUE(platform::PumpUntil([&] { return gateway->LoginsSeen() > logins && SessionReady(); }, kEventWaitMs));

    // After a login the session takes orders once its products and the server's time are in.
    auto oneClick = [&] {
        return WaitForGoldSymbol() && WaitPastFirstServerTime() && CGoldTrade::GetInstance()->AddTrade(gold, 0, 10, 0.1);
    };

    // An order still with the broker.
    const std::size_t positions = BookPositionIds(AccountId()).size();
    gateway->SetOrderDelay(600000);
    int sent = gateway->RequestsSeen(kvz3::CMD_ORDER_ADD);
    ASSERT_TRUE(oneClick()) << ::testing::PrintToString(host.messages);
    ASSERT_TRUE(platform::PumpUntil([&] { return gateway->RequestsSeen(kvz3::CMD_ORDER_ADD) == sent + 1; }, kEventWaitMs));
    ASSERT_TRUE(flash->IsSending() && flash->IsWindowVisible());
    logins = gateway->LoginsSeen();
    gateway->DropAll();
    ASSERT_TRUE(platform::PumpUntil([&] { return !flash->IsSending(); }, kEventWaitMs));
    EXPECT_EQ(flash->GetResultCode(), CDlgFlashTradeShow::kTimeoutResult);
    EXPECT_TRUE(flash->IsWindowVisible());
    EXPECT_TRUE(flash->SessionEnded());
    std::string lines;
    for (const CString& l : flash->ViewLines()) lines += U8(l) + "|";
    EXPECT_NE(lines.find(U8(LANG_TEXT(12934))), std::string::npos) << lines;
    platform::RenderWindowToPng(flash->GetSafeHwnd(), ArtefactFolder("orderdlg") + "/one_click_link_lost.png");
    gateway->SetOrderDelay(0);
    ASSERT_TRUE(platform::PumpUntil([&] {
        return gateway->LoginsSeen() > logins && SessionReady() && BookPositionIds(AccountId()).size() == positions + 1 &&
               StorePositionIds() == BookPositionIds(AccountId());
    }, kEventWaitMs)) << "the lists were not loaded again";
    EXPECT_TRUE(flash->IsWindowVisible()) << "the window still tells the user";
    int after = gateway->LoginsSeen();
    Click(flash->m_btnClose);
    EXPECT_FALSE(flash->IsWindowVisible());
    platform::PumpPending();
    EXPECT_EQ(gateway->LoginsSeen(), after) << "the reconnection has loaded them: nothing is loaded again";

    // No answer within the time-out on a link that stays: closing the window reconnects.
    host.FlashDlg()->SetTimeoutMs(1500);
    gateway->SetOrderDelay(600000);
    sent = gateway->RequestsSeen(kvz3::CMD_ORDER_ADD);
    ASSERT_TRUE(oneClick());
    ASSERT_TRUE(platform::PumpUntil([&] { return !flash->IsSending(); }, kEventWaitMs));
    ASSERT_EQ(flash->GetResultCode(), CDlgFlashTradeShow::kTimeoutResult);
    EXPECT_FALSE(flash->SessionEnded());
    gateway->SetOrderDelay(0);
    after = gateway->LoginsSeen();
    Click(flash->m_btnClose);
    EXPECT_FALSE(flash->IsWindowVisible());
    EXPECT_TRUE(platform::PumpUntil([&] { return gateway->LoginsSeen() > after && SessionReady(); }, kEventWaitMs))
        << "closing the time-out loads the lists again";
    host.FlashDlg()->SetTimeoutMs(60000);
}

// A close that goes through turns the trade panel to its positions at once, whatever tab it showed
// and before the result's "View Position" is pressed.
TEST_F(OrderWindowPanelE2E, ACloseThatGoesThroughTurnsThePanelToItsPositions) {
    const _st_Data2_Pos pos = Buy(0.10);
    ASSERT_NE(pos.id, 0u);
    ClickTab(CDlgIndent::TAB_EVENTS);
    ASSERT_EQ(panel->GetCurTab(), CDlgIndent::TAB_EVENTS);
    dlg->CancelOrderOrClose(gold, pos.id, 0);
    CDlgPingCang* close = host.CloseDlg();
    ASSERT_TRUE(close && close->IsWindowVisible());
    Click(close->m_btnOk);
    ASSERT_TRUE(platform::PumpUntil([&] { return close->GetState() == CDlgPingCang::STATE_RESULT; }, kEventWaitMs))
        << ::testing::PrintToString(host.messages);
    ASSERT_EQ(close->GetResultCode(), 0);
    EXPECT_EQ(panel->GetCurTab(), CDlgIndent::TAB_POSITIONS) << "turned at once";
    EXPECT_TRUE(panel->IsWindowVisible());
    EXPECT_TRUE(close->IsWindowVisible()) << "the result stays up";
    EXPECT_TRUE(BookPositionIds(AccountId()).empty());
}

}  // namespace
