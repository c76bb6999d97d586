// Every box that takes lots or a price, typed into as a person does with each way of writing a
// decimal ("0.10", "0,10", ",10" ...), against the demo broker: the broker receives the amount
// typed, never the digits joined ("0,10" once went out as 10 lots). The table runs in a started
// copy of this program under the C locale and under a comma locale (LC_ALL set before the program
// and its toolkit start), as a user's environment sets it.
#include <gtest/gtest.h>

#include "EventWait.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include <locale.h>

#include "ChildProcess.h"
#include "DemoBrokerFixture.h"
#include "TradeStripHooks.h"
#include "chart/DrawLineMgr.h"
#include "chart/TradeWndEx.h"
#include "core/UserUsageHabit.h"
#include "Gold/GoldTrader/TradeServices.h"
#include "grid/InPlaceEdit.h"
#include "lang/TextRes.h"
#include "platform/Profile.h"
#include "platform/DecimalText.h"
#include "platform/TestInput.h"
#include "platform/Utf.h"
#include "views/DeepReportWnd.h"
#include "views/FenbiView.h"
#include "views/TradeCell.h"

namespace {

using namespace platform::testinput;

constexpr const char* kLocaleEnv = "KVZ3_NUMBERS_LOCALE";

std::string ReadAllText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
constexpr const char* kCommaLocale = "de_DE.UTF-8";

class NumberEntryInChild : public DemoWindowsFixture<> {
protected:
    void SetUp() override {
        const char* locale = std::getenv(kLocaleEnv);
        if (!locale) GTEST_SKIP() << "run by NumberEntryLocales in a started copy of the program, LC_ALL set";
        // The toolkit took the environment's locale; the program keeps its numbers in the C one.
        ASSERT_STREQ(std::setlocale(LC_CTYPE, nullptr), locale);
        ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
        ASSERT_NO_FATAL_FAILURE(StartBrokerForWindows(23));
        ASSERT_NO_FATAL_FAILURE(LogInToWindows());
        ASSERT_TRUE(WaitPastFirstServerTime());
        savedMode = CTradeData::GetInstance()->m_TradeSetting.TradeMode;
        savedNoShow = CUserUsageHabit::GetInstance()->m_bFxsmNoShowAgain;
        CUserUsageHabit::GetInstance()->m_bFxsmNoShowAgain = 1;  // the risk notice accepted before
    }
    void TearDown() override {
        view.reset();
        depth.reset();
        if (page.GetSafeHwnd()) page.DestroyWindow();
        CTradeWndEx::Actions() = TradeStripActions{};
        CTradeCell::GetHooks() = CTradeCell::Hooks{};
        CTradeData::GetInstance()->m_TradeSetting.TradeMode = savedMode;
        CUserUsageHabit::GetInstance()->m_bFxsmNoShowAgain = savedNoShow;
        DemoWindowsFixture::TearDown();
    }

    // What a box showed as it was typed into: its text and the balloon under it.
    struct Shown {
        std::string text;
        bool balloon;
        CString title, why;
    };
    // The edit a person types into: a combo box's edit part, else the box itself.
    static HWND EditOf(CWnd& box) {
        COMBOBOXINFO info{};
        info.cbSize = sizeof info;
        return ::GetComboBoxInfo(box.GetSafeHwnd(), &info) && info.hwndItem ? info.hwndItem : box.GetSafeHwnd();
    }
    void Note(HWND edit) {
        Shown now;
        CWnd* w = CWnd::FromHandle(edit);
        now.text = w ? Text(*w) : std::string();
        now.balloon = platform::GetBalloonTip(edit, &now.title, &now.why);
        if (now.balloon && !refusal) refusal = now;
    }
    // Typed key by key into the edit, "\b" as the Backspace key; the box is noted as it shows
    // the typing before the first Backspace.
    void TypeInto(HWND edit, const char16_t* text) {
        const std::u16string all(text);
        const std::size_t back = all.find(u'\b');
        TypeText(edit, all.substr(0, back).c_str());
        platform::PumpPending();
        Note(edit);
        if (back == std::u16string::npos) return;
        TypeKey(edit, VK_BACK, u"\b");
        TypeInto(edit, all.substr(back + 1).c_str());
        Note(edit);
    }
    // The box's text selected and typed over, key by key, as a person does.
    void TypeOver(CWnd& box, const char16_t* text) {
        box.SetFocus();
        box.SetWindowText(u"");
        platform::PumpPending();
        TypeInto(EditOf(box), text);
    }
    static void ClickMiddle(CWnd& w) {
        CRect rc;
        w.GetClientRect(&rc);
        SendClick(w.GetSafeHwnd(), rc.CenterPoint());
        platform::PumpPending();
    }
    static std::string Text(CWnd& w) {
        CString t;
        w.GetWindowText(t);
        return U8(t);
    }
    double LastReceived(int type, double KVZ3_DATA_ORDER::*field) const {
        double v = -1;
        for (const KVZ3_DATA_ORDER& o : gateway->ReceivedOrders())
            if (o.Type == type) v = o.*field;
        return v;
    }
    std::size_t Received() const { return gateway->ReceivedOrders().size(); }
    // A position to close from, its flash window out of the way.
    _st_Data2_Pos Hold(double lots) {
        const _st_Data2_Pos p = OpenByOneClick(lots);
        if (CDlgFlashTradeShow* flash = host.FlashDlg()) flash->ShowWindow(SW_HIDE);
        return p;
    }
    // A one-click order the flash window reports on; the lots the broker received, -1 for none.
    double WaitForOneClick(std::size_t before) {
        EXPECT_TRUE(platform::PumpUntil([&] { return Received() > before; }, kEventWaitMs));
        CDlgFlashTradeShow* flash = host.FlashDlg();
        EXPECT_TRUE(platform::PumpUntil([&] { return flash && !flash->IsSending(); }, kEventWaitMs));
        if (flash) flash->ShowWindow(SW_HIDE);
        return Received() > before ? LastReceived(1, &KVZ3_DATA_ORDER::Lots) : -1;
    }

    // ---- the boxes: each types the text and sends, and answers what the broker received ------

    double OrderWindowLots(const char16_t* typed) {
        CGoldTrade::GetInstance()->OpenOrderWindow(gold, 0, 0);
        CDlgOdd* w = host.OrderDlg();
        if (!w || !w->IsWindowVisible()) return -1;
        // The opening hands the keyboard to the deviation first; a person types after that.
        if (!platform::PumpUntil([&] { return !w->IsOpening(); }, kEventWaitMs)) return -1;
        TypeOver(w->m_editVolume, typed);
        const std::size_t before = Received();
        ClickMiddle(w->m_btnOk);
        const bool sent = platform::PumpUntil([&] { return w->GetSendState() == CDlgOdd::SEND_RESULT; }, kEventWaitMs);
        w->OnCancelButton();
        return sent && Received() > before ? LastReceived(1, &KVZ3_DATA_ORDER::Lots) : -1;
    }
    // A buy limit at the price typed: the window's own default price less 5.37, with the mark given.
    double PendingPrice(const std::function<std::u16string(double)>& write, double& meant) {
        CGoldTrade::GetInstance()->OpenOrderWindow(gold, 0, 0);
        CDlgOdd* w = host.OrderDlg();
        if (!w || !w->IsWindowVisible()) return -1;
        if (!platform::PumpUntil([&] { return !w->IsOpening(); }, kEventWaitMs)) return -1;
        ClickMiddle(w->m_btnPendTab);
        ClickMiddle(w->m_radioLimitBuy);
        meant = std::round((CDlgOdd::ParseNumber([&] {
                               CString t;
                               w->m_editPrice.GetWindowText(t);
                               return t;
                           }()) - 5.37) * 100) / 100;
        TypeOver(w->m_editVolume, u"0.10");
        TypeOver(w->m_editPrice, write(meant).c_str());
        const std::size_t before = Received();
        ClickMiddle(w->m_btnOk);
        const bool sent = platform::PumpUntil([&] { return w->GetSendState() == CDlgOdd::SEND_RESULT; }, kEventWaitMs);
        w->OnCancelButton();
        return sent && Received() > before ? LastReceived(2, &KVZ3_DATA_ORDER::Price) : -1;
    }
    // The stop loss of a held position, set in its stop-loss window; the book's stop loss.
    double StopLoss(std::uint32_t positionId, const std::function<std::u16string(double)>& write, double& meant) {
        CDlgSettingStopLoseWin* stop = OpenStopWindow(positionId);
        if (!stop) return -1;
        if (!stop->m_checkStopLoss.GetCheck()) {
            stop->m_checkStopLoss.SetCheck(1);
            stop->OnStopLossBox();
        }
        CString t;
        stop->m_editStopLoss.GetWindowText(t);
        meant = std::round((CDlgOdd::ParseNumber(t) - 7.41) * 100) / 100;
        TypeOver(stop->m_editStopLoss, write(meant).c_str());
        const int updates = gateway->RequestsSeen(kvz3::CMD_POSITION_UPDATE);
        stop->OnSend();
        const bool done = platform::PumpUntil([&] { return stop->GetState() == CDlgSettingStopLoseWin::STATE_RESULT; }, kEventWaitMs);
        stop->OnCloseButton();
        _st_Data2_Pos p;
        if (!done || gateway->RequestsSeen(kvz3::CMD_POSITION_UPDATE) != updates + 1) return -1;
        return gateway->Book().FindPosition(positionId, p) ? p.StopLoss : -1;
    }
    // A part of a held position closed from its close window; the lots of the close received.
    double CloseLots(std::uint32_t positionId, const char16_t* typed) {
        dlg->CancelOrderOrClose(gold, positionId, 0);
        CDlgPingCang* close = host.CloseDlg();
        if (!close || !close->IsWindowVisible()) return -1;
        TypeOver(close->m_editLots, typed);
        const std::size_t before = Received();
        ClickMiddle(close->m_btnOk);
        const bool done = platform::PumpUntil([&] { return close->GetState() == CDlgPingCang::STATE_RESULT; }, kEventWaitMs);
        close->DestroyWindow();
        return done && Received() > before ? LastReceived(8, &KVZ3_DATA_ORDER::Lots) : -1;
    }
    // A lots cell of the batch close typed into (the double click opens its editor) and ended by
    // Enter, the batch then sent by OK.
    double BatchCloseLots(std::uint32_t positionId, const char16_t* typed) {
        dlg->OpenBatchClose("XAUUSD", true);
        CDlgPingCang* close = host.CloseDlg();
        if (!close || !close->IsWindowVisible() || !close->IsBatch()) return -1;
        int row = -1;
        for (int r = 1; r <= close->BatchRowCount(); ++r) {
            const bool wanted = close->BatchRowPosition(r) == positionId;
            if (wanted) row = r;
            if (close->IsBatchRowTicked(r) != wanted) {
                CRect cell;
                close->m_gridBatch.GetCellRect(r, CDlgPingCang::BATCH_TICK, &cell);
                SendClick(close->m_gridBatch.GetSafeHwnd(), cell.CenterPoint());
                platform::PumpPending();
            }
        }
        if (row < 0) return -1;
        CRect cell;
        close->m_gridBatch.GetCellRect(row, CDlgPingCang::BATCH_LOTS, &cell);
        SendDoubleClick(close->m_gridBatch.GetSafeHwnd(), cell.CenterPoint());
        platform::PumpPending();
        auto* edit = dynamic_cast<CInPlaceEdit*>(close->m_gridBatch.GetCell(row, CDlgPingCang::BATCH_LOTS)->GetEditWnd());
        if (!edit) return -1;
        TypeKey(edit->GetSafeHwnd(), 'A', nullptr, kCtrl);  // the double click leaves the caret after the old lots
        TypeInto(edit->GetSafeHwnd(), typed);
        TypeKey(edit->GetSafeHwnd(), VK_RETURN, u"\r");
        platform::PumpPending();
        const std::size_t before = Received();
        ClickMiddle(close->m_btnOk);
        const bool done = platform::PumpUntil([&] { return close->GetState() == CDlgPingCang::STATE_RESULT; }, kEventWaitMs);
        close->DestroyWindow();
        return done && Received() > before ? LastReceived(8, &KVZ3_DATA_ORDER::Lots) : -1;
    }
    // The tick view's trade strip in its one-click mode (the mode button clicked from confirmation
    // to double click to single click).
    CTradeWndEx& Strip() {
        if (!view) {
            InstallTradeStripActions();
            CTradeData::GetInstance()->m_TradeSetting.TradeMode = TRADE_MODE_CONFIRM;
            page.CreateEx(0, u"KvzNumbersPage", u"page", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 600), nullptr, 0);
            view = std::make_unique<CFenbiView>();
            EXPECT_TRUE(view->CreatePane(&page, 102, u"KvzFenbiView"));
            view->MoveWindow(CRect(0, 0, 300, 600));
            view->SetProduct(gold);
            CTradeWndEx& s = view->GetTradeStrip();
            EXPECT_TRUE(platform::PumpUntil([&] { return !s.BuyButton().m_strText.IsEmpty(); }, kEventWaitMs));
            for (int i = 0; i < 2; ++i) Press(s.ModeToggle());
            EXPECT_EQ(CTradeData::GetInstance()->m_TradeSetting.TradeMode, TRADE_MODE_SINGLE);
        }
        return view->GetTradeStrip();
    }
    static void Press(CPriceButtonEx& b) {
        b.OnMouseEnter();
        b.OnLButtonDown(5, 5);
        b.OnLButtonUp(5, 5);
        b.OnMouseLeave();
    }
    double StripLots(const char16_t* typed) {
        CTradeWndEx& s = Strip();
        TypeOver(s.LotsEdit(), typed);
        const std::size_t before = Received();
        Press(s.BuyButton());
        return WaitForOneClick(before);
    }
    // A quick-lot button pressed: the lots edit reads its caption, and a buy sends that.
    double QuickLots(int index, std::string& caption) {
        CTradeWndEx& s = Strip();
        if (index >= s.GetPresetCount()) return -1;
        caption = U8(s.Preset(index).m_strText);
        Press(s.Preset(index));
        const std::size_t before = Received();
        Press(s.BuyButton());
        return WaitForOneClick(before);
    }
    // A market depth tile of gold, one click.
    CTradeCell* Tile() {
        if (!depth) {
            QuoteRecord rec;
            EXPECT_TRUE(CData::GetInstance()->GetMarketData().GetOneMarket(gold, &rec, nullptr, false));
            depthParent.CreateEx(0, u"KvzNumbersDepth", u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 640, 300), nullptr, 0);
            depth = std::make_unique<CDeepReportWnd>();
            EXPECT_TRUE(depth->Create(CRect(0, 0, 640, 300), &depthParent, &depthParent));
            const DepthBlock block{u"", static_cast<std::int32_t>(rec.Key())};
            depth->SetBlock(4, &block);
            depth->UpdateRptMarketData(block, true);
            CTradeCell::GetHooks().addTrade = [](std::int32_t id, int direction, int range, double lots) {
                return CGoldTrade::GetInstance()->AddTrade(id, direction, range, lots);
            };
            CTradeData::GetInstance()->m_TradeSetting.TradeMode = 1;
        }
        for (CTradeCell* t : depth->ActiveTiles())
            if (t->Current().productId == gold) {
                t->ApplyTradeSettings();
                return t;
            }
        return nullptr;
    }
    double TileLots(const char16_t* typed) {
        CTradeCell* tile = Tile();
        if (!tile || !tile->LotsBox()) return -1;
        TypeOver(*tile->LotsBox(), typed);
        const std::size_t before = Received();
        const CPoint buy(tile->m_rect.left + tile->Rects().buyArea.right - 10, tile->m_rect.top + tile->Rects().buyArea.top + 10);
        SendMouse(depth->TileHostWnd()->GetSafeHwnd(), Mouse::Move, Button::None, buy, 0);
        SendClick(depth->TileHostWnd()->GetSafeHwnd(), buy);
        return WaitForOneClick(before);
    }

    std::optional<Shown> refusal;  // the first refusal a box showed, as it showed it
    CWnd page, depthParent;
    std::unique_ptr<CFenbiView> view;
    std::unique_ptr<CDeepReportWnd> depth;
    int savedMode = 0;
    int savedNoShow = 0;
};

// Each way a person writes a tenth of a lot, in each box that takes lots.
TEST_F(NumberEntryInChild, EveryWayOfWritingATenthOfALotSendsATenth) {
    const char16_t* const writings[] = {u"0.10", u"0,10", u"0.1", u"0,1", u",1", u".10"};
    const _st_Data2_Pos held = Hold(5.00);
    ASSERT_NE(held.id, 0u);
    const std::vector<std::pair<const char*, std::function<double(const char16_t*)>>> boxes = {
        {"order window lots", [&](const char16_t* t) { return OrderWindowLots(t); }},
        {"close window lots", [&](const char16_t* t) { return CloseLots(held.id, t); }},
        {"batch close lots cell", [&](const char16_t* t) { return BatchCloseLots(held.id, t); }},
        {"trade strip lots", [&](const char16_t* t) { return StripLots(t); }},
        {"depth tile lots", [&](const char16_t* t) { return TileLots(t); }},
    };
    for (const auto& [box, enter] : boxes)
        for (const char16_t* typed : writings) {
            SCOPED_TRACE(std::string(box) + " typed \"" + U8(CString(typed)) + "\"");
            EXPECT_NEAR(enter(typed), 0.10, 1e-9);
        }
}

// Prices typed with a point or a comma reach the broker to the cent.
TEST_F(NumberEntryInChild, PricesTypedWithAPointOrACommaReachTheBrokerToTheCent) {
    const _st_Data2_Pos held = Hold(0.50);
    ASSERT_NE(held.id, 0u);
    for (const char16_t mark : {u'.', u','}) {
        const auto write = [mark](double v) {
            std::u16string s = platform::Utf8ToUtf16(platform::FormatDecimal(v, 2));
            for (char16_t& c : s)
                if (c == u'.') c = mark;
            return s;
        };
        SCOPED_TRACE(std::string("decimal mark ") + static_cast<char>(mark));
        double meant = 0;
        const double pending = PendingPrice(write, meant);
        EXPECT_NEAR(pending, meant, 1e-6) << "pending order price";
        const double sl = StopLoss(held.id, write, meant);
        EXPECT_NEAR(sl, meant, 1e-6) << "stop loss";
    }
}

// The quick-lot buttons show their lots with a point and send what they show; a character that
// cannot be part of a number is refused where it is typed, heard and shown under the box, and
// nothing typed after it joins the text until Backspace takes it back (deleting nothing).
TEST_F(NumberEntryInChild, QuickLotsSendWhatTheyShowAndAForeignCharacterIsHeardAndKept) {
    CTradeWndEx& s = Strip();
    ASSERT_GT(s.GetPresetCount(), 0);
    for (int i = 0; i < s.GetPresetCount(); ++i) {
        std::string caption;
        const double sent = QuickLots(i, caption);
        SCOPED_TRACE("quick lots " + caption);
        EXPECT_EQ(caption.find(','), std::string::npos);
        const std::optional<double> shown = platform::ParseDecimal(std::string_view(caption));
        ASSERT_TRUE(shown.has_value());
        EXPECT_NEAR(sent, *shown, 1e-9);
    }
    CGoldTrade::GetInstance()->OpenOrderWindow(gold, 0, 0);
    CDlgOdd* w = host.OrderDlg();
    ASSERT_TRUE(w && w->IsWindowVisible());
    CTradeCell* tile = Tile();
    ASSERT_TRUE(tile && tile->LotsBox());
    for (CWnd* box : std::initializer_list<CWnd*>{&w->m_editVolume, &s.LotsEdit(), tile->LotsBox()}) {
        SCOPED_TRACE(typeid(*box).name());
        const HWND edit = EditOf(*box);
        for (const char16_t* foreign : {u";", u"x", u" ", u"-"}) {
            SCOPED_TRACE("typed 0" + U8(CString(foreign)) + "10");
            TypeOver(*box, u"0");
            const int beeps = BeepCount();
            TypeText(edit, foreign);
            TypeText(edit, u"10");
            platform::PumpPending();
            EXPECT_EQ(Text(*box), "0") << "the digits after the refused character joined the text";
            EXPECT_EQ(BeepCount(), beeps + 3) << "each key refused is heard";
            CString title, why;
            EXPECT_TRUE(platform::GetBalloonTip(edit, &title, &why)) << "the refusal is shown under the box";
            EXPECT_EQ(U8(title), U8(LANG_TEXT(43200)));
            EXPECT_EQ(U8(why), U8(LANG_TEXT(43204)));
            TypeKey(edit, VK_BACK, u"\b");
            platform::PumpPending();
            EXPECT_EQ(Text(*box), "0") << "Backspace takes the refused character back, nothing else";
            EXPECT_FALSE(platform::GetBalloonTip(edit));
            TypeText(edit, u",25");
            platform::PumpPending();
            EXPECT_EQ(Text(*box), "0.25");
        }
    }
    w->OnCancelButton();
}

// A character that cannot be part of the number, typed between digits into each box that takes
// lots or a price: the box shows the refusal and the digits after it stay out ("0;10" reads "0",
// never "010", ten lots); Backspace takes the refusal back and the typing goes on. The broker
// receives the amount finally shown, and never the digits joined.
TEST_F(NumberEntryInChild, ARefusedCharacterIsShownAndTheDigitsAroundItNeverJoin) {
    const _st_Data2_Pos held = Hold(5.00);
    ASSERT_NE(held.id, 0u);
    // "2345;67" then Backspace and ",67": the price with a refused character in place of the mark.
    const auto refusedMark = [](double v) {
        const std::u16string s = platform::Utf8ToUtf16(platform::FormatDecimal(v, 2));
        const std::size_t dot = s.find(u'.');
        return s.substr(0, dot) + u";" + s.substr(dot + 1) + u"\b," + s.substr(dot + 1);
    };
    const char16_t* const lots = u"0;10\b,20";
    struct Box {
        const char* name;
        std::function<double(double& meant, double& joined)> enter;  // what the broker received
    };
    const auto lotsBox = [&](const char* name, std::function<double(const char16_t*)> enter) {
        return Box{name, [enter, lots](double& meant, double& joined) {
                       meant = 0.20;
                       joined = 10;
                       return enter(lots);
                   }};
    };
    const auto priceBox = [&](const char* name, std::function<double(double&)> enter) {
        return Box{name, [enter](double& meant, double& joined) {
                       const double sent = enter(meant);
                       joined = std::round(meant * 100);
                       return sent;
                   }};
    };
    const std::vector<Box> boxes = {
        lotsBox("order window lots", [&](const char16_t* t) { return OrderWindowLots(t); }),
        lotsBox("close window lots", [&](const char16_t* t) { return CloseLots(held.id, t); }),
        lotsBox("batch close lots cell", [&](const char16_t* t) { return BatchCloseLots(held.id, t); }),
        lotsBox("trade strip lots", [&](const char16_t* t) { return StripLots(t); }),
        lotsBox("depth tile lots", [&](const char16_t* t) { return TileLots(t); }),
        priceBox("pending order price", [&](double& meant) { return PendingPrice(refusedMark, meant); }),
        priceBox("stop loss", [&](double& meant) { return StopLoss(held.id, refusedMark, meant); }),
    };
    for (const Box& box : boxes) {
        SCOPED_TRACE(box.name);
        refusal.reset();
        double meant = 0, joined = 0;
        const std::size_t before = Received();
        const double sent = box.enter(meant, joined);
        ASSERT_TRUE(refusal.has_value()) << "the box was never typed into";
        EXPECT_TRUE(refusal->balloon) << "the refusal was not shown";
        EXPECT_EQ(U8(refusal->title), U8(LANG_TEXT(43200)));
        EXPECT_EQ(U8(refusal->why), U8(LANG_TEXT(43204)));
        EXPECT_EQ(refusal->text.find(';'), std::string::npos);
        EXPECT_NEAR(sent, meant, 1e-6) << "the box read \"" << refusal->text << "\" at the refusal";
        const auto orders = gateway->ReceivedOrders();
        for (std::size_t i = before; i < orders.size(); ++i) {
            EXPECT_GT(std::fabs(orders[i].Lots - joined), 1e-6) << "the digits joined: " << orders[i].Lots << " lots";
            EXPECT_GT(std::fabs(orders[i].Price - joined), 1e-6) << "the digits joined: price " << orders[i].Price;
        }
    }
}

// The table above in a started copy of this program under a locale, LC_ALL set before it starts.
void RunTheTableUnder(const char* locale) {
    locale_t wanted = newlocale(LC_ALL_MASK, locale, static_cast<locale_t>(nullptr));
    ASSERT_NE(wanted, static_cast<locale_t>(nullptr))
        << "the locale " << locale << " is not installed: scripts/install-deps.sh generates it";
    freelocale(wanted);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    ChildProcess child({self, "--gtest_filter=NumberEntryInChild.*", "--gtest_brief=1"},
                       {{"LC_ALL", locale}, {"LANG", locale}, {kLocaleEnv, locale}});
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.Wait(kEventWaitMs * 4));
    EXPECT_EQ(child.ExitCode(), 0) << "the boxes' table failed under " << locale << " (its output is above)";
}

TEST(NumberEntryLocales, TheBoxesSendTheAmountTypedUnderTheCLocale) { RunTheTableUnder("C.UTF-8"); }

// A comma locale (its decimal mark a comma), as a German or Vietnamese desktop sets it.
TEST(NumberEntryLocales, TheBoxesSendTheAmountTypedUnderACommaLocale) { RunTheTableUnder(kCommaLocale); }


// ---- numbers kept in files --------------------------------------------------------------------

constexpr const char* kKeptDirEnv = "KVZ3_KEPT_NUMBERS_DIR";
constexpr const char* kKeptStepEnv = "KVZ3_KEPT_NUMBERS_STEP";

// The account's trade files in a folder of their own, as the trade module finds them.
class KeptNumbers : public ::testing::Test {
protected:
    void SetUp() override {
        saved = GetTradeServices();
        savedSetting = CTradeData::GetInstance()->m_TradeSetting;
    }
    void TearDown() override {
        SetTradeServices(saved);
        CTradeData::GetInstance()->m_TradeSetting = savedSetting;
    }
    static void UseFolder(const std::string& folder) {
        TradeServices s = GetTradeServices();
        s.account = [] { return CString(u"81234567"); };
        s.appDir = [folder] { return CString(platform::Utf8ToUtf16(folder + "/").c_str()); };
        SetTradeServices(s);
    }
    static std::filesystem::path UserFile(const std::string& folder, const char* name) {
        return std::filesystem::path(folder) / "UserData/81234567" / name;
    }
    static DrawLineRecord Line() {
        DrawLineRecord r;
        r.type = 1;
        r.fileColour = RGB(255, 0, 0);
        r.begin = DrawLineAnchor{100, 0.25, 2001.5f};
        r.end = DrawLineAnchor{200, 1.5, 2002.75f};
        return r;
    }
    TradeServices saved;
    TradeSettingBlock savedSetting;
};

// The files a user keeps, written in one process and read in another (steps of the test below,
// run in started copies of this program).
TEST_F(KeptNumbers, WrittenInOneProcessReadInAnother) {
    const char* dir = std::getenv(kKeptDirEnv);
    const char* step = std::getenv(kKeptStepEnv);
    if (!dir || !step) GTEST_SKIP() << "a step of KeptNumbersAcrossLocales, run in a started copy of the program";
    UseFolder(dir);
    CTradeData* store = CTradeData::GetInstance();
    const std::filesystem::path lines = std::filesystem::path(dir) / "lines.xml";
    if (std::string(step) == "write") {
        store->m_TradeSetting.IsConstVol = true;
        store->m_TradeSetting.ConstVol = 0.1;
        store->m_TradeSetting.LastVol = 2.5;
        store->SaveTradeSetting();
        SaveOrderLots(0.1, u"XAUUSD");
        std::ofstream(lines, std::ios::binary) << platform::Utf16ToUtf8(CDrawLineMgr::FormatLineFile({Line()}).view());
        return;
    }
    ASSERT_TRUE(store->LoadTradeSetting());
    EXPECT_DOUBLE_EQ(store->m_TradeSetting.ConstVol, 0.1);
    EXPECT_DOUBLE_EQ(store->m_TradeSetting.LastVol, 2.5);
    EXPECT_EQ(platform::ParseKeptDecimal(CDlgOdd::ReadOrderInfo("XAUUSD").hands.view()), std::optional<double>(0.1));
    std::vector<DrawLineRecord> read;
    std::vector<CString> refused;
    CDrawLineMgr::ParseLineFile(CString(platform::Utf8ToUtf16(ReadAllText(lines)).c_str()), DCK_KLINE, 0, read, &refused);
    ASSERT_EQ(read.size(), 1u) << refused.size();
    EXPECT_FLOAT_EQ(read[0].begin.price, 2001.5f);
    EXPECT_DOUBLE_EQ(read[0].begin.offset, 0.25);
    EXPECT_FLOAT_EQ(read[0].end.price, 2002.75f);
    EXPECT_DOUBLE_EQ(read[0].end.offset, 1.5);
}

// Files an earlier build wrote under a comma locale are read as meant where a comma can only be
// the point; the remembered lots of an order refuse a value no build writes for an amount ("010",
// what a lost comma left) and the trace log says so, while the trade settings read their volumes
// as the C runtime's conversion does (and keep the file aside).
TEST_F(KeptNumbers, CommasOfAnEarlierBuildAreReadAsMeantAndLostCommasRefused) {
    TempDir dir;
    UseFolder(dir.path().string());
    const std::filesystem::path folder = UserFile(dir.path().string(), "");
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "TradeSetting.ini") << "[VOLSet]\nIsConstVol=1\nConstVol=1,00\nLastVol=010\n";
    std::ofstream(folder / "OrderInfo.ini") << "[XAUUSD]\nHands=0,10\n[XAGUSD]\nHands=010\n";
    CTradeData* store = CTradeData::GetInstance();
    ASSERT_TRUE(store->LoadTradeSetting());
    EXPECT_DOUBLE_EQ(store->m_TradeSetting.ConstVol, 1.0);
    EXPECT_DOUBLE_EQ(store->m_TradeSetting.LastVol, 10.0) << "the trade settings read \"010\" as the C runtime does";
    EXPECT_EQ(platform::ParseKeptDecimal(CDlgOdd::ReadOrderInfo("XAUUSD").hands.view()), std::optional<double>(0.1));
    EXPECT_EQ(platform::ParseKeptDecimal(CDlgOdd::ReadOrderInfo("XAGUSD").hands.view()), std::nullopt);
    std::vector<DrawLineRecord> read;
    CDrawLineMgr::ParseLineFile(
        u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DrawLine type=\"1\" begin_time=\"100\" begin_offset=\"0,250000\" "
        u"begin_price=\"2001,500000\" end_time=\"200\" end_offset=\"1,500000\" end_price=\"2002,750000\"/>\r\n",
        DCK_KLINE, 0, read, nullptr);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_FLOAT_EQ(read[0].begin.price, 2001.5f);
    EXPECT_DOUBLE_EQ(read[0].end.offset, 1.5);
}

void RunStep(const std::string& dir, const char* step, const char* locale) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    ChildProcess child({self, "--gtest_filter=KeptNumbers.WrittenInOneProcessReadInAnother", "--gtest_brief=1"},
                       {{"LC_ALL", locale}, {"LANG", locale}, {kKeptDirEnv, dir}, {kKeptStepEnv, step}});
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.Wait(kEventWaitMs));
    EXPECT_EQ(child.ExitCode(), 0) << step << " under " << locale << " failed (its output is above)";
}

// Every kept number written under a comma locale reads back under the C locale, and the other way
// round; what is written has a point, whichever locale wrote it.
TEST(KeptNumbersAcrossLocales, WrittenUnderOneLocaleReadUnderTheOther) {
    locale_t comma = newlocale(LC_ALL_MASK, kCommaLocale, static_cast<locale_t>(nullptr));
    ASSERT_NE(comma, static_cast<locale_t>(nullptr))
        << "the locale " << kCommaLocale << " is not installed: scripts/install-deps.sh generates it";
    freelocale(comma);
    for (const auto& [writer, reader] : {std::pair{kCommaLocale, "C.UTF-8"}, std::pair{"C.UTF-8", kCommaLocale}}) {
        SCOPED_TRACE(std::string("written under ") + writer + ", read under " + reader);
        TempDir dir;
        RunStep(dir.path().string(), "write", writer);
        const std::string setting = ReadAllText(dir.path() / "UserData/81234567/TradeSetting.ini");
        EXPECT_NE(setting.find("ConstVol=0.10"), std::string::npos) << setting;
        EXPECT_NE(setting.find("LastVol=2.50"), std::string::npos) << setting;
        const std::string order = ReadAllText(dir.path() / "UserData/81234567/OrderInfo.ini");
        EXPECT_NE(order.find("Hands=0.10"), std::string::npos) << order;
        const std::string lines = ReadAllText(dir.path() / "lines.xml");
        EXPECT_NE(lines.find("begin_price=\"2001.500000\""), std::string::npos) << lines;
        RunStep(dir.path().string(), "read", reader);
    }
}

}  // namespace
