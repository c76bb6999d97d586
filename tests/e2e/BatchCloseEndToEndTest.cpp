// The batch close against the demo broker, driven with real mouse and key input: the lots a row
// shows when the edit ends (by Enter, Tab, a click on another row or a click straight on OK) are
// the lots summed in Amount, sent, and closed in the broker's book; lots outside what a position
// can close are refused in the cell with the reason; the result names every close sent.
#include <gtest/gtest.h>

#include "EventWait.h"

#include <functional>
#include <string>

#include "DemoBrokerFixture.h"
#include "Gold/GoldTrader/DlgPingCang.h"
#include "Gold/GoldTrader/RetCodeText.h"
#include "core/ColorManager.h"
#include "grid/GridCellBase.h"
#include "grid/InPlaceEdit.h"
#include "platform/LayeredWindow.h"
#include "platform/RenderWindow.h"
#include "platform/TestInput.h"

namespace {

using namespace platform::testinput;

class BatchCloseE2E : public DemoWindowsFixture<> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartBrokerForWindows(17));
        login->Hooks().SetWindowHost(&host);  // the session's end reaches these windows, as in the program
        ASSERT_NO_FATAL_FAILURE(LogInToWindows());
    }
    void TearDown() override {
        DemoWindowsFixture::TearDown();
        CColorManager::GetInstance()->m_nSkin = 0;
    }

    // The batch close of gold's buy positions with only the given positions ticked.
    CDlgPingCang* OpenBatchWith(std::initializer_list<std::uint32_t> ids) {
        dlg->OpenBatchClose("XAUUSD", true);
        CDlgPingCang* close = host.CloseDlg();
        if (!close || !close->IsWindowVisible() || !close->IsBatch()) return nullptr;
        for (int r = 1; r <= close->BatchRowCount(); ++r) {
            bool wanted = false;
            for (std::uint32_t id : ids) wanted = wanted || close->BatchRowPosition(r) == id;
            if (close->IsBatchRowTicked(r) != wanted) ClickCell(close, r, CDlgPingCang::BATCH_TICK);
        }
        return close;
    }
    static _st_Data2_Pos Stored(std::uint32_t id) {
        _st_Data2_Pos p;
        CTradeData::GetInstance()->GetPositionById(id, p);
        return p;
    }
    static int RowOf(CDlgPingCang* close, std::uint32_t id) {
        for (int r = 1; r <= close->BatchRowCount(); ++r)
            if (close->BatchRowPosition(r) == id) return r;
        return -1;
    }
    static void ClickCell(CDlgPingCang* close, int row, int col) {
        CRect cell;
        ASSERT_TRUE(close->m_gridBatch.GetCellRect(row, col, &cell));
        SendClick(close->m_gridBatch.GetSafeHwnd(), cell.CenterPoint());
        platform::PumpPending();
    }
    // Opens the lots cell of a row by a double click and types the lots over what it holds, as a
    // person does (the double click leaves the caret after the old lots, Ctrl+A selects them);
    // the editor is left open.
    static CInPlaceEdit* TypeLots(CDlgPingCang* close, int row, const char16_t* lots) {
        CGridCtrl& grid = close->m_gridBatch;
        CRect cell;
        if (!grid.GetCellRect(row, CDlgPingCang::BATCH_LOTS, &cell)) return nullptr;
        SendDoubleClick(grid.GetSafeHwnd(), cell.CenterPoint());
        platform::PumpPending();
        auto* edit = dynamic_cast<CInPlaceEdit*>(grid.GetCell(row, CDlgPingCang::BATCH_LOTS)->GetEditWnd());
        if (!edit) return nullptr;
        TypeKey(edit->GetSafeHwnd(), 'A', u"\x01", kCtrl);
        TypeText(edit->GetSafeHwnd(), lots);
        return edit;
    }
    static void ClickOk(CDlgPingCang* close) {
        CRect ok;
        close->m_btnOk.GetClientRect(&ok);
        SendClick(close->m_btnOk.GetSafeHwnd(), ok.CenterPoint());
        platform::PumpPending();
    }
    static std::string Amount(CDlgPingCang* close) {
        CString t;
        close->m_editLots.GetWindowText(t);
        return U8(t);
    }
    // The close orders the broker received for a position, lots each.
    std::vector<double> ClosesReceived(std::uint32_t position) const {
        std::vector<double> lots;
        for (const KVZ3_DATA_ORDER& o : gateway->ReceivedOrders())
            if (o.Type == 8 && o.PositionID == position) lots.push_back(o.Lots);
        return lots;
    }
    double BookLots(std::uint32_t position) const {
        _st_Data2_Pos p;
        return gateway->Book().FindPosition(position, p) ? p.Lots : 0;
    }
    // The broker's closing deal of a position: its lots and price.
    bool BookClosingDeal(std::uint32_t position, KVZ3_DATA_DEAL& out) const {
        for (const KVZ3_DATA_DEAL& d : gateway->Book().DealsSince(AccountId(), 0))
            if (d.PositionID == position && (d.Action == 8 || d.Action == 0x80)) out = d;  // whole or part
        return out.PositionID == position;
    }
};

// Each way of ending the edit of a lots cell: the grid, Amount, the request and the broker's
// book all carry the 0.5 lots typed for the 1-lot position, and the 0.1-lot one closes whole.
TEST_F(BatchCloseE2E, TheLotsTheGridShowsAreSentWhateverEndsTheEdit) {
    struct Way {
        const char* name;
        std::function<void(CDlgPingCang*, CInPlaceEdit*, int otherRow)> end;
    };
    const Way ways[] = {
        {"Enter", [](CDlgPingCang*, CInPlaceEdit* e, int) { TypeKey(e->GetSafeHwnd(), VK_RETURN, u"\r"); }},
        {"Tab", [](CDlgPingCang*, CInPlaceEdit* e, int) { TypeKey(e->GetSafeHwnd(), VK_TAB, u"\t"); }},
        {"a click on another row",
         [](CDlgPingCang* c, CInPlaceEdit*, int other) { ClickCell(c, other, CDlgPingCang::BATCH_PRICE); }},
        {"a click straight on OK", [](CDlgPingCang*, CInPlaceEdit*, int) {}},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const _st_Data2_Pos big = OpenByOneClick(1.00);
        const _st_Data2_Pos small = OpenByOneClick(0.10);
        ASSERT_TRUE(big.id && small.id && big.id != small.id);
        CDlgPingCang* close = OpenBatchWith({big.id, small.id});
        ASSERT_NE(close, nullptr) << ::testing::PrintToString(host.messages);
        ASSERT_EQ(close->BatchSelectedCount(), 2);
        EXPECT_EQ(Amount(close), "1.10");
        const int row = RowOf(close, big.id);
        CInPlaceEdit* edit = TypeLots(close, row, u"0.5");
        ASSERT_NE(edit, nullptr);
        const bool byOk = std::string(way.name) == "a click straight on OK";
        way.end(close, edit, RowOf(close, small.id));
        if (!byOk) {
            platform::PumpPending();
            EXPECT_FALSE(close->m_gridBatch.IsEditingCell());
            EXPECT_EQ(U8(close->m_gridBatch.GetItemText(row, CDlgPingCang::BATCH_LOTS)), "0.50")
                << "the typed lots show as the other rows' do";
            EXPECT_EQ(Amount(close), "0.60") << "Amount sums the lots the rows show";
            EXPECT_EQ(close->GetState(), CDlgPingCang::STATE_INPUT);
        }
        host.messages.clear();
        ClickOk(close);
        ASSERT_TRUE(platform::PumpUntil([&] { return close->GetState() == CDlgPingCang::STATE_RESULT; }, kEventWaitMs))
            << ::testing::PrintToString(host.messages);
        EXPECT_TRUE(host.messages.empty()) << ::testing::PrintToString(host.messages);
        EXPECT_EQ(Amount(close), "0.60");
        ASSERT_EQ(ClosesReceived(big.id), std::vector<double>{0.5});
        ASSERT_EQ(ClosesReceived(small.id), std::vector<double>{0.1});
        EXPECT_NEAR(BookLots(big.id), 0.5, 1e-9) << "half the position stays in the book";
        EXPECT_EQ(BookLots(small.id), 0.0) << "the small one closed whole";
        // The result names each close: position, side, lots and the broker's price.
        EXPECT_TRUE(close->IsSuccess());
        const std::vector<CString> lines = close->ViewLines();
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(U8(lines[0]), U8(LANG_TEXT(7619)));
        for (const auto& [pos, text] : {std::pair{big, "0.50"}, std::pair{small, "0.10"}}) {
            KVZ3_DATA_DEAL deal;
            ASSERT_TRUE(BookClosingDeal(pos.id, deal));
            CString want;
            want.Format(u"#%u  Sell %s Lot(s)  @%.2f", pos.id, CString(platform::Utf8ToUtf16(text).c_str()).GetString(),
                        deal.Price);
            const std::string all = U8(lines[1]) + "|" + U8(lines[2]);
            EXPECT_NE(all.find(U8(want)), std::string::npos) << all << " wants " << U8(want);
        }
        // The store follows the book.
        EXPECT_TRUE(platform::PumpUntil([&] { return Stored(big.id).Lots > 0.49 && Stored(big.id).Lots < 0.51; }, kEventWaitMs));
        EXPECT_TRUE(platform::PumpUntil([&] { return Stored(small.id).id == 0; }, kEventWaitMs));
        if (std::string(way.name) == "Enter")
            platform::RenderWindowToPng(close->GetSafeHwnd(), ArtefactFolder("batchclose") + "/result_en_black.png");
        close->OnCancelButton();
        ASSERT_FALSE(close->IsWindowVisible());
    }
}

// Lots over the position's or under the least lots are refused in the cell with the reason,
// whatever ends the edit; a refusal at a click on OK sends nothing, and the next OK sends what the
// grid shows.
TEST_F(BatchCloseE2E, LotsOutsideWhatThePositionHoldsAreRefusedInTheCell) {
    const _st_Data2_Pos big = OpenByOneClick(1.00);
    const _st_Data2_Pos small = OpenByOneClick(0.10);
    CDlgPingCang* close = OpenBatchWith({big.id, small.id});
    ASSERT_NE(close, nullptr);
    const int row = RowOf(close, big.id);
    const int orders = gateway->RequestsSeen(kvz3::CMD_ORDER_ADD);
    struct Case {
        const char16_t* typed;
        UINT reason;
    };
    for (const Case& c : {Case{u"1.5", 10543}, Case{u"0", 10417}, Case{u"0.00", 10417}}) {
        SCOPED_TRACE(U8(CString(c.typed)));
        host.messages.clear();
        CInPlaceEdit* edit = TypeLots(close, row, c.typed);
        ASSERT_NE(edit, nullptr);
        TypeKey(edit->GetSafeHwnd(), VK_RETURN, u"\r");
        ASSERT_TRUE(platform::PumpUntil([&] { return !host.messages.empty(); }, kEventWaitMs));
        EXPECT_EQ(host.messages, std::vector<std::string>{U8(LANG_TEXT(c.reason))});
        EXPECT_EQ(U8(close->m_gridBatch.GetItemText(row, CDlgPingCang::BATCH_LOTS)), "1.00") << "the old lots stay";
        EXPECT_EQ(Amount(close), "1.10");
    }
    // Refused by the click on OK: nothing goes out.
    host.messages.clear();
    ASSERT_NE(TypeLots(close, row, u"2"), nullptr);
    ClickOk(close);
    ASSERT_TRUE(platform::PumpUntil([&] { return !host.messages.empty(); }, kEventWaitMs));
    EXPECT_EQ(host.messages, std::vector<std::string>{U8(LANG_TEXT(10543))});
    EXPECT_EQ(close->GetState(), CDlgPingCang::STATE_INPUT);
    EXPECT_EQ(gateway->RequestsSeen(kvz3::CMD_ORDER_ADD), orders);
    EXPECT_EQ(U8(close->m_gridBatch.GetItemText(row, CDlgPingCang::BATCH_LOTS)), "1.00");
    // The next OK closes what the grid shows.
    host.messages.clear();
    ClickOk(close);
    ASSERT_TRUE(platform::PumpUntil([&] { return close->GetState() == CDlgPingCang::STATE_RESULT; }, kEventWaitMs));
    EXPECT_EQ(ClosesReceived(big.id), std::vector<double>{1.0});
    EXPECT_EQ(ClosesReceived(small.id), std::vector<double>{0.1});
    EXPECT_TRUE(platform::PumpUntil([&] { return BookLots(big.id) == 0 && BookLots(small.id) == 0; }, kEventWaitMs));
}

// One close of the batch refused by the broker: the result names the closed one with its price
// and the refused one with the broker's reason.
TEST_F(BatchCloseE2E, TheResultNamesTheRefusedCloseWithItsReason) {
    const _st_Data2_Pos big = OpenByOneClick(1.00);
    const _st_Data2_Pos small = OpenByOneClick(0.10);
    CDlgPingCang* close = OpenBatchWith({big.id, small.id});
    ASSERT_NE(close, nullptr);
    // The small position leaves the book behind the window's back.
    ASSERT_TRUE(gateway->Book().RemovePosition(small.id));
    ClickOk(close);
    ASSERT_TRUE(platform::PumpUntil([&] { return close->GetState() == CDlgPingCang::STATE_RESULT; }, kEventWaitMs));
    EXPECT_FALSE(close->IsSuccess());
    const std::vector<CString> lines = close->ViewLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(U8(lines[0]), U8(LANG_TEXT(7635)));
    const std::string all = U8(lines[1]) + "|" + U8(lines[2]);
    EXPECT_NE(all.find("#" + std::to_string(big.id) + "  Sell 1.00 Lot(s)  @"), std::string::npos) << all;
    EXPECT_NE(all.find("#" + std::to_string(small.id) + "  0.10 Lot(s)  " +
                       U8(GetRetCodeText(static_cast<int>(sim::GatewayServer::kNoPosition)))),
              std::string::npos)
        << all;
    platform::RenderWindowToPng(close->GetSafeHwnd(), ArtefactFolder("batchclose") + "/result_refused_en_black.png");
}

// A batch's result names every close sent, however many: the window grows to show them within the
// screen (ten, one of them a partial close, all at once), and rows the screen cannot hold scroll
// into view by the wheel and by the bar beside them.
TEST_F(BatchCloseE2E, TheResultShowsEveryCloseSentWithinTheScreen) {
    RECT area{};
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0));
    const int manyForTheScreen = std::max(30, static_cast<int>(area.bottom - area.top) / CDlgPingCang::kBatchResultStep + 3);
    struct Case {
        int positions;
        bool scrolls;
    };
    for (const Case& c : {Case{10, false}, Case{manyForTheScreen, true}}) {
        SCOPED_TRACE(c.positions);
        // The first batch closes 0.20 of a 0.30 position; the 0.10 left is in the next batch,
        // with every other gold position held.
        const bool first = c.positions == 10;
        std::uint32_t partial = 0;
        std::vector<std::uint32_t> opened;
        if (first) partial = OpenByOneClick(0.30).id;
        while (static_cast<int>(opened.size()) + (first ? 1 : 0) < c.positions) opened.push_back(OpenByOneClick(0.10).id);
        // Every row comes ticked.
        dlg->OpenBatchClose("XAUUSD", true);
        CDlgPingCang* close = host.CloseDlg();
        ASSERT_TRUE(close && close->IsWindowVisible() && close->IsBatch());
        ASSERT_GE(close->BatchRowCount(), c.positions);
        std::vector<std::uint32_t> ids;
        for (int r = 1; r <= close->BatchRowCount(); ++r) {
            ids.push_back(close->BatchRowPosition(r));
            if (!close->IsBatchRowTicked(r)) ClickCell(close, r, CDlgPingCang::BATCH_TICK);
        }
        ASSERT_EQ(close->BatchSelectedCount(), close->BatchRowCount());
        if (first) {
            CInPlaceEdit* edit = TypeLots(close, RowOf(close, partial), u"0.2");
            ASSERT_NE(edit, nullptr);
            TypeKey(edit->GetSafeHwnd(), VK_RETURN, u"\r");
            platform::PumpPending();
        }
        ClickOk(close);
        ASSERT_TRUE(platform::PumpUntil([&] { return close->GetState() == CDlgPingCang::STATE_RESULT; }, kEventWaitMs));
        platform::PumpPending();
        EXPECT_TRUE(close->IsSuccess());
        std::vector<CString> rows = close->ViewLines();
        ASSERT_EQ(rows.size(), ids.size() + 1);
        rows.erase(rows.begin());
        for (std::uint32_t id : ids) {
            std::string head = "#" + std::to_string(id) + "  Sell ";
            if (id == partial) head += "0.20 Lot(s)  @";
            else if (std::find(opened.begin(), opened.end(), id) != opened.end()) head += "0.10 Lot(s)  @";
            EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [&](const CString& r) { return U8(r).rfind(head, 0) == 0; }), 1)
                << head;
        }
        CRect window;
        close->GetWindowRect(&window);
        EXPECT_GE(window.top, area.top);
        EXPECT_LE(window.bottom, area.bottom) << "the buttons stay on the screen";
        CScrollBar& bar = close->BatchResultScroll();
        EXPECT_EQ(bar.IsWindowVisible() != FALSE, c.scrolls);
        if (!c.scrolls) {
            EXPECT_EQ(close->ShownBatchResultRows(), rows);
        } else {
            // The wheel over the rows walks down to the last row and shows each on the way.
            std::vector<CString> seen = close->ShownBatchResultRows();
            ASSERT_LT(seen.size(), rows.size());
            for (std::size_t turn = 0; turn < rows.size() && !(close->ShownBatchResultRows().back() == rows.back()); ++turn) {
                SendWheel(close->GetSafeHwnd(), -WHEEL_DELTA, CPoint(300, CDlgPingCang::kBatchResultTop + 20));
                platform::PumpPending();
                for (const CString& r : close->ShownBatchResultRows())
                    if (std::find(seen.begin(), seen.end(), r) == seen.end()) seen.push_back(r);
            }
            EXPECT_EQ(seen, rows) << "every row came into view, in order";
            EXPECT_EQ(bar.GetScrollPos(), static_cast<int>(rows.size() - close->ShownBatchResultRows().size()));
            // Back at the top, a click on the bar's lower end brings the next rows in.
            for (std::size_t turn = 0; turn < rows.size() && close->ShownBatchResultRows().front() != rows.front(); ++turn) {
                SendWheel(close->GetSafeHwnd(), WHEEL_DELTA, CPoint(300, CDlgPingCang::kBatchResultTop + 20));
                platform::PumpPending();
            }
            ASSERT_EQ(close->ShownBatchResultRows().front(), rows.front());
            CRect track;
            bar.GetClientRect(&track);
            SendClick(bar.GetSafeHwnd(), CPoint(track.CenterPoint().x, track.bottom - 4));
            platform::PumpPending();
            EXPECT_NE(close->ShownBatchResultRows().front(), rows.front());
        }
        platform::RenderWindowToPng(close->GetSafeHwnd(), ArtefactFolder("batchclose") + "/result_rows_" +
                                                              std::to_string(c.positions) + ".png");
        close->OnCancelButton();
        ASSERT_FALSE(close->IsWindowVisible());
        EXPECT_FALSE(bar.IsWindowVisible());
    }
}

// The link drops with the batch's closes waiting at the broker, which carries out all but one (that
// position shrank behind the window's back, so its close is refused): the window stays and names
// every close as of unknown outcome; once the reconnection has loaded the lists, each row says
// closed (its position gone) or not closed (still held). Each position got one close.
TEST_F(BatchCloseE2E, ALinkLostBeforeTheAnswersTellsEachCloseRowByRowOnceTheListsAreReloaded) {
    const _st_Data2_Pos a = OpenByOneClick(0.10);
    const _st_Data2_Pos b = OpenByOneClick(0.20);
    const _st_Data2_Pos c = OpenByOneClick(0.30);
    CDlgPingCang* close = OpenBatchWith({a.id, b.id, c.id});
    ASSERT_NE(close, nullptr);
    gateway->SetOrderDelay(600000);
    const int sent = gateway->RequestsSeen(kvz3::CMD_ORDER_ADD);
    ClickOk(close);
    ASSERT_TRUE(platform::PumpUntil([&] { return gateway->RequestsSeen(kvz3::CMD_ORDER_ADD) == sent + 3; }, kEventWaitMs));
    ASSERT_TRUE(close->IsSending());
    _st_Data2_Pos shrunk = c;
    ASSERT_TRUE(gateway->Book().FindPosition(c.id, shrunk));
    shrunk.Lots = 0.10;
    ASSERT_TRUE(gateway->Book().SavePosition(shrunk));
    const int logins = gateway->LoginsSeen();
    gateway->DropAll();
    ASSERT_TRUE(platform::PumpUntil([&] { return close->GetState() == CDlgPingCang::STATE_RESULT; }, kEventWaitMs))
        << close->GetState() << " visible " << close->IsWindowVisible() << " ended " << close->SessionEnded() << " logins "
        << gateway->LoginsSeen() - logins << " " << ::testing::PrintToString(host.messages);
    EXPECT_TRUE(close->IsWindowVisible());
    auto rowText = [&](std::uint32_t id, const char* lots, UINT what) {
        return "#" + std::to_string(id) + "  " + lots + " Lot(s)  " + U8(LANG_TEXT(what));
    };
    auto shown = [&] {
        std::vector<std::string> lines;
        for (const CString& l : close->ViewLines()) lines.push_back(U8(l));
        return lines;
    };
    EXPECT_EQ(shown(), (std::vector<std::string>{U8(LANG_TEXT(42972)), rowText(a.id, "0.10", 42964), rowText(b.id, "0.20", 42964),
                                                 rowText(c.id, "0.30", 42964)}));
    platform::RenderWindowToPng(close->GetSafeHwnd(), ArtefactFolder("batchclose") + "/link_lost_unknown.png");
    gateway->SetOrderDelay(0);
    ASSERT_TRUE(platform::PumpUntil([&] { return BookLots(a.id) == 0 && BookLots(b.id) == 0; }, kEventWaitMs));
    ASSERT_TRUE(platform::PumpUntil([&] {
        return gateway->LoginsSeen() > logins && SessionReady() && StorePositionIds() == BookPositionIds(AccountId());
    }, kEventWaitMs));
    platform::PumpPending();
    EXPECT_TRUE(close->IsWindowVisible());
    EXPECT_FALSE(close->IsSuccess());
    EXPECT_EQ(shown(), (std::vector<std::string>{U8(LANG_TEXT(7635)), rowText(a.id, "0.10", 9190), rowText(b.id, "0.20", 9190),
                                                 rowText(c.id, "0.30", 42968)}));
    platform::RenderWindowToPng(close->GetSafeHwnd(), ArtefactFolder("batchclose") + "/link_lost_reloaded.png");
    for (const _st_Data2_Pos& p : {a, b, c}) EXPECT_EQ(ClosesReceived(p.id).size(), 1u) << p.id;
    EXPECT_NEAR(BookLots(c.id), 0.10, 1e-9);
    close->OnThirdButton();
    EXPECT_FALSE(close->IsWindowVisible());
}

// The link drops once the batch's answers are in: the result stays with a line for each close,
// and the reconnection changes none of them.
TEST_F(BatchCloseE2E, ALinkLostAfterTheAnswersKeepsTheResult) {
    const _st_Data2_Pos a = OpenByOneClick(0.10);
    const _st_Data2_Pos b = OpenByOneClick(0.20);
    CDlgPingCang* close = OpenBatchWith({a.id, b.id});
    ASSERT_NE(close, nullptr);
    ClickOk(close);
    ASSERT_TRUE(platform::PumpUntil([&] { return close->GetState() == CDlgPingCang::STATE_RESULT; }, kEventWaitMs));
    const std::vector<CString> result = close->ViewLines();
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(U8(result[0]), U8(LANG_TEXT(7619)));
    const int logins = gateway->LoginsSeen();
    gateway->DropAll();
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->GetChannelState(0) != CS_LOGGEDIN; }, kEventWaitMs));
    platform::PumpPending();
    EXPECT_TRUE(close->IsWindowVisible()) << "the result went with the link";
    EXPECT_EQ(close->ViewLines(), result);
    ASSERT_TRUE(platform::PumpUntil([&] {
        return gateway->LoginsSeen() > logins && SessionReady() && StorePositionIds() == BookPositionIds(AccountId());
    }, kEventWaitMs));
    EXPECT_TRUE(close->IsWindowVisible());
    EXPECT_EQ(close->ViewLines(), result);
    EXPECT_EQ(StorePositionIds().count(a.id) + StorePositionIds().count(b.id), 0u);
    close->OnCancelButton();
    EXPECT_FALSE(close->IsWindowVisible());
}

// A result kept over a lost link goes when the program gives up and shows its login window (the
// main window hides for it): it neither stays as a frame behind that window nor comes back with
// the next login's main window.
TEST_F(BatchCloseE2E, AKeptResultGoesWhenTheLoginWindowComes) {
    const _st_Data2_Pos a = OpenByOneClick(0.10);
    const _st_Data2_Pos b = OpenByOneClick(0.20);
    CDlgPingCang* close = OpenBatchWith({a.id, b.id});
    ASSERT_NE(close, nullptr);
    ClickOk(close);
    ASSERT_TRUE(platform::PumpUntil([&] { return close->GetState() == CDlgPingCang::STATE_RESULT; }, kEventWaitMs));
    const int logins = gateway->LoginsSeen();
    gateway->DropAll();
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->GetChannelState(0) != CS_LOGGEDIN; }, kEventWaitMs));
    platform::PumpPending();
    ASSERT_TRUE(close->IsWindowVisible()) << "kept while the program reconnects";
    // What the main window does as it hides for the login window, to the session's window host.
    host.EndForLogin();
    EXPECT_FALSE(close->IsWindowVisible());
    EXPECT_EQ(close->GetState(), CDlgPingCang::STATE_INPUT);
    ASSERT_TRUE(platform::PumpUntil([&] {
        return gateway->LoginsSeen() > logins && SessionReady() && StorePositionIds() == BookPositionIds(AccountId());
    }, kEventWaitMs));
    platform::PumpPending();
    EXPECT_FALSE(close->IsWindowVisible()) << "the next login shows no result of the session before";
}

// The list's rows in both skins: every cell's text stands out from its face, the selected row's
// too (it was black on the dark skin's grey). The two product boxes (the one that follows the
// choice, greyed, and the chooser) take the skin's face, dark or light, and their product reads
// on it.
TEST_F(BatchCloseE2E, TheListsRowsAndTheProductBoxesAreReadableInBothSkins) {
    const _st_Data2_Pos first = OpenByOneClick(0.10);
    const _st_Data2_Pos second = OpenByOneClick(0.20);
    CDlgPingCang* close = OpenBatchWith({first.id, second.id});
    ASSERT_NE(close, nullptr);
    // How far apart two colours are: the largest difference of a channel (red text on grey is
    // far from it, though of the same brightness).
    auto apart = [](COLORREF a, COLORREF b) {
        int d = 0;
        for (int shift : {0, 8, 16}) d = std::max(d, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
        return d;
    };
    for (int skin : {0, 1}) {
        SCOPED_TRACE(skin ? "white" : "black");
        CColorManager::GetInstance()->m_nSkin = skin;
        host.ChangeSkin();
        // A click on the second row's price selects it.
        ClickCell(close, 2, CDlgPingCang::BATCH_PRICE);
        platform::WindowImage image;
        ASSERT_TRUE(platform::RenderWindow(close->m_gridBatch.GetSafeHwnd(), image));
        platform::RenderWindowToPng(close->GetSafeHwnd(), ArtefactFolder("batchclose") + (skin ? "/input_white.png" : "/input_black.png"));
        for (int row : {1, 2})
            for (int col : {CDlgPingCang::BATCH_ID, CDlgPingCang::BATCH_LOTS, CDlgPingCang::BATCH_PRICE, CDlgPingCang::BATCH_PROFIT}) {
                CRect cell;
                ASSERT_TRUE(close->m_gridBatch.GetCellRect(row, col, &cell));
                const COLORREF face = image.Pixel(cell.left + 2, cell.top + 2);
                int ink = 0;
                for (int y = cell.top + 1; y < cell.bottom - 1; ++y)
                    for (int x = cell.left + 1; x < cell.right - 1; ++x) ink += apart(image.Pixel(x, y), face) > 110;
                EXPECT_GT(ink, 8) << "row " << row << " column " << col << " has no readable text";
            }
        platform::WindowImage dialog;
        ASSERT_TRUE(platform::RenderWindow(close->GetSafeHwnd(), dialog));
        auto luma = [](COLORREF c) { return (GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114) / 1000; };
        for (int id : {2101, 2102}) {
            SCOPED_TRACE(id);
            CWnd* box = close->GetDlgItem(id);
            ASSERT_NE(box, nullptr);
            ASSERT_TRUE(box->IsWindowVisible());
            EXPECT_EQ(box->IsWindowEnabled() != FALSE, id == 2102) << "only the chooser takes input";
            CRect rc;
            box->GetWindowRect(&rc);
            close->ScreenToClient(&rc);
            // The face left of the text, and the text itself.
            const COLORREF face = dialog.Pixel(rc.left + 2, rc.CenterPoint().y);
            if (skin == 1) {
                EXPECT_GT(luma(face), 170) << std::hex << face;
            } else {
                EXPECT_LT(luma(face), 80) << std::hex << face;
            }
            // The greyed box's text is fainter, as a disabled control's is, but still reads.
            const int contrast = id == 2102 ? 110 : 50;
            int ink = 0;
            for (int y = rc.top + 2; y < rc.bottom - 2; ++y)
                for (int x = rc.left + 2; x < rc.right - 20; ++x) ink += apart(dialog.Pixel(x, y), face) > contrast;
            EXPECT_GT(ink, 8) << "the product does not read on its face";
        }
    }
}

// The list's headings are the catalogue's in every language (column 1, the ids, headed
// "Close"); at the list's widths of 40, 50, 50, 70 and 70 pixels every id and every heading reads
// whole in its column.
TEST_F(BatchCloseE2E, TheHeadingsAndTheIdsReadWholeAtTheListsWidthsInEveryLanguage) {
    const _st_Data2_Pos first = OpenByOneClick(0.10);
    CDlgPingCang* close = OpenBatchWith({first.id});
    ASSERT_NE(close, nullptr);
    ASSERT_EQ(close->BatchRowPosition(1), first.id);
    EXPECT_EQ(U8(close->m_gridBatch.GetItemText(1, CDlgPingCang::BATCH_ID)), std::to_string(first.id));
    const int widths[] = {40, 50, 50, 70, 70};
    for (int c = 0; c < 5; ++c) EXPECT_EQ(close->m_gridBatch.GetColumnWidth(c), widths[c]) << c;
    const char* const heading[] = {"平仓", "平倉", "Close", "Đóng"};
    const int lang = CTextRes::GetInstance()->GetLangType();
    for (int l = 0; l < 4; ++l) {
        CTextRes::GetInstance()->SetLangType(l);
        close->ChangeLanguage();
        EXPECT_EQ(U8(close->m_gridBatch.GetItemText(0, CDlgPingCang::BATCH_ID)), heading[l]) << l;
        EXPECT_EQ(U8(close->m_gridBatch.GetItemText(0, CDlgPingCang::BATCH_TICK)), "") << "column 0 shows its box only";
        for (int r = 0; r < 2; ++r)
            for (int c = 1; c < 5; ++c) {
                CGridCellBase* cell = close->m_gridBatch.GetCell(r, c);
                ASSERT_TRUE(cell);
                EXPECT_LE(cell->GetTextExtent(cell->GetText()).cx, close->m_gridBatch.GetColumnWidth(c))
                    << l << " row " << r << " column " << c << " " << U8(CString(cell->GetText()));
            }
        if (l >= 2) platform::RenderWindowToPng(close->GetSafeHwnd(), ArtefactFolder("batchclose") + (l == 2 ? "/heading_en.png" : "/heading_vi.png"));
    }
    CTextRes::GetInstance()->SetLangType(lang);
    close->ChangeLanguage();
}

// Column 0 draws each row's tick box from the list's pictures, in both skins: the ticked box with
// its blue tick on the rows to close, the empty box on the others, the colour key never showing;
// a click on a row's box ticks or unticks it, and the header's box is ticked only while every
// row is.
TEST_F(BatchCloseE2E, TheTickBoxesShowEachRowsTickAndFollowAClickInBothSkins) {
    const _st_Data2_Pos first = OpenByOneClick(0.10);
    const _st_Data2_Pos second = OpenByOneClick(0.20);
    CDlgPingCang* close = OpenBatchWith({first.id});
    ASSERT_NE(close, nullptr);
    const int ticked = RowOf(close, first.id), unticked = RowOf(close, second.id);
    ASSERT_GT(ticked, 0);
    ASSERT_GT(unticked, 0);
    // Pixels of a cell near a colour (each channel within 40), and magenta ones.
    auto count = [](const platform::WindowImage& image, const CRect& cell, COLORREF want) {
        int n = 0;
        for (int y = cell.top; y < cell.bottom; ++y)
            for (int x = cell.left; x < cell.right; ++x) {
                const COLORREF p = image.Pixel(x, y);
                bool near = true;
                for (int shift : {0, 8, 16})
                    near = near && std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) <= 40;
                n += near;
            }
        return n;
    };
    const COLORREF tick = RGB(0x35, 0x99, 0xE3), boxFace = RGB(0xFF, 0xFF, 0xFF), magenta = RGB(0xFF, 0x00, 0xFF);
    auto look = [&](const char* what, int row, bool wantTick) {
        SCOPED_TRACE(what);
        platform::WindowImage image;
        ASSERT_TRUE(platform::RenderWindow(close->m_gridBatch.GetSafeHwnd(), image));
        CRect cell;
        ASSERT_TRUE(close->m_gridBatch.GetCellRect(row, CDlgPingCang::BATCH_TICK, &cell));
        if (wantTick) {
            EXPECT_GT(count(image, cell, tick), 8) << "row " << row << " shows no tick";
        } else {
            EXPECT_EQ(count(image, cell, tick), 0) << "row " << row << " shows a tick";
        }
        EXPECT_GT(count(image, cell, boxFace), 20) << "row " << row << " shows no box";
        EXPECT_EQ(count(image, cell, magenta), 0) << "the colour key shows in row " << row;
    };
    for (int skin : {0, 1}) {
        SCOPED_TRACE(skin ? "white" : "black");
        CColorManager::GetInstance()->m_nSkin = skin;
        host.ChangeSkin();
        ASSERT_TRUE(close->IsBatchRowTicked(ticked));
        ASSERT_FALSE(close->IsBatchRowTicked(unticked));
        look("as opened", ticked, true);
        look("as opened", unticked, false);
        look("header, a row unticked", 0, false);
        platform::RenderWindowToPng(close->GetSafeHwnd(), ArtefactFolder("batchclose") + (skin ? "/ticks_white.png" : "/ticks_black.png"));
        // The unticked row's box ticks it: every row ticked, the header's box too.
        ClickCell(close, unticked, CDlgPingCang::BATCH_TICK);
        EXPECT_TRUE(close->IsBatchRowTicked(unticked));
        look("after a click", unticked, true);
        look("header, all ticked", 0, true);
        EXPECT_EQ(Amount(close), "0.30");
        // And again: back as it was.
        ClickCell(close, unticked, CDlgPingCang::BATCH_TICK);
        EXPECT_FALSE(close->IsBatchRowTicked(unticked));
        look("after a second click", unticked, false);
        look("header, a row unticked again", 0, false);
        EXPECT_EQ(Amount(close), "0.10");
    }
}

}  // namespace
