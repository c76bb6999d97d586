// The swap history: the report address, the answer read into the list (and refused when damaged
// or not a success), the page strip's links and typed page, the refused date range, a transport
// failure and a time-out, language changes, and the session window's outside requests.
#include "EventWait.h"
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "GoldTestUtil.h"
#include "Gold/GoldTrader/DlgIntrest.h"
#include "Gold/GoldTrader/DlgQueryPage.h"
#include "Gold/NoTradeWindows.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "platform/AppDir.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/RenderWindow.h"
#include "platform/SysColor.h"
#include "platform/WndTestUtil.h"

namespace {

std::string U8(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

SYSTEMTIME Day(int y, int m, int d) {
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(y);
    t.wMonth = static_cast<WORD>(m);
    t.wDay = static_cast<WORD>(d);
    return t;
}

TEST(SwapHistoryRules, ReportAddressAndPageCount) {
    EXPECT_EQ(U8(CDlgIntrest::BuildQueryUrl(u"http://h:1/report", u"81234567", 3, Day(2026, 1, 5), Day(2026, 2, 9))),
              "http://h:1/report/rpt_swap.qvs?Login=81234567&page_no=3&page_count=10&BeginTime=2026-01-05"
              "&EndTime=2026-02-09&by=desc");
    // A login cannot add parameters of its own.
    EXPECT_EQ(U8(CDlgIntrest::BuildQueryUrl(u"", u"a b&page_no=9", 1, Day(2026, 1, 5), Day(2026, 1, 5))),
              "/rpt_swap.qvs?Login=a+b%26page%5Fno%3D9&page_no=1&page_count=10&BeginTime=2026-01-05&EndTime=2026-01-05&by=desc");
    const struct {
        long long total;
        int pages;
    } cases[] = {{10, 1}, {11, 2}, {1, 1}, {20, 2}, {101, 11}, {0, 0}, {-4, 0}};
    for (const auto& c : cases) EXPECT_EQ(CDlgIntrest::PageCount(c.total), c.pages) << c.total;
}

class SwapHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetAppDirOverride(CString(dir.path().string() + "/"));
        std::filesystem::create_directories(dir.path() / "config/demo");
        CTextRes::GetInstance()->SetLangType(0);
        CConfig::GetInstance()->m_bDemo = true;
        IBaseSkinDialog::LoadSharedResources();
        ASSERT_TRUE(dlg.Create(0u, nullptr));
        dlg.SetLogin(u"81234567");
    }
    void TearDown() override {
        dlg.DestroyWindow();
        platform::PumpPending();
        CTextRes::GetInstance()->SetLangType(0);
        platform::SetAppDirOverride(CString());
    }
    CString Reply(const std::string& text) {
        const std::string path = dir.Utf8("reply.xml");
        std::ofstream(path, std::ios::trunc) << text;
        return CString(path);
    }
    TempDir dir;
    CDlgIntrest dlg;
};

constexpr const char* kThreeRows =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Result Code=\"GT_RET_OK\" TotalCount=\"25\" Extra=\"x\">\n"
    "  <Swap time=\"2026-01-07 23:59:00\" code=\"XAUUSD\" swap_long=\"-0.78\" swap_short=\"0.20\" interest_mode=\"1\"/>\n"
    "  <Note>ignored</Note>\n"
    "  <Swap time=\"2026-01-07 23:59:00\" code=\"XAGUSD\" swap_long=\"-0.01\" swap_short=\"0.00\" interest_mode=\"3\"/>\n"
    "  <Swap time=\"2026-01-06 23:59:00\" code=\"现货\" swap_long=\"-0.78\" swap_short=\"0.20\" interest_mode=\"1\"/>\n"
    "</Result>\n";

TEST_F(SwapHistoryTest, AnAnswerFillsTheListAndSetsThePages) {
    dlg.Pager().m_nCurPage = 7;
    ASSERT_TRUE(dlg.LoadReply(Reply(kThreeRows)));
    ASSERT_EQ(dlg.GetDataRowCount(), 3);
    // The mode in words: 1 a day's swap, 3 the triple one.
    const std::string daily = U8(LANG_TEXT(41960)), triple = U8(LANG_TEXT(41964));
    const std::string want[3][5] = {{"2026-01-07 23:59:00", "XAUUSD", daily, "-0.78", "0.20"},
                                    {"2026-01-07 23:59:00", "XAGUSD", triple, "-0.01", "0.00"},
                                    {"2026-01-06 23:59:00", "现货", daily, "-0.78", "0.20"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c) EXPECT_EQ(U8(dlg.GetCellText(r + 1, c)), want[r][c]) << r << "," << c;
    EXPECT_EQ(dlg.Grid().GetItemBkColour(2, 3), 0x1A1A1Au);
    EXPECT_EQ(dlg.Grid().GetItemFgColour(2, 3), 0xC7CCD0u);
    // 25 rows are three pages; the current page comes down to the last one.
    EXPECT_EQ(dlg.TotalPages(), 3);
    EXPECT_EQ(dlg.Pager().m_nPageCount, 3);
    EXPECT_EQ(dlg.Pager().m_nCurPage, 3);
}

TEST_F(SwapHistoryTest, RefusedOrDamagedAnswersLeaveAnEmptyListAndThePageCount) {
    ASSERT_TRUE(dlg.LoadReply(Reply(kThreeRows)));
    const struct {
        const char* text;  // null: no file
        bool ok;
        const char* why;
    } cases[] = {
        {"<Result Code=\"GT_RET_NOLOGIN\" TotalCount=\"40\"><Swap time=\"t\" code=\"c\"/></Result>", false, "not a success"},
        {"<Answer Code=\"GT_RET_OK\"><Swap time=\"t\"/></Answer>", false, "no Result"},
        {"<Result Code=\"GT_RET_OK\" TotalCount=\"40\"><Swap time=\"2026-01-0", false, "cut short"},
        {nullptr, false, "no reply file"},
        {"<Result Code=\"GT_RET_OK\"><Swap time=\"t\" code=\"c\"/></Result>", true, "no TotalCount"},
        {"<Result Code=\"GT_RET_OK\" TotalCount=\"0\"></Result>", true, "nothing in the range"},
    };
    for (const auto& c : cases) {
        const CString path = c.text ? Reply(c.text) : dir.File("missing.xml");
        EXPECT_EQ(dlg.LoadReply(path), c.ok) << c.why;
        EXPECT_EQ(dlg.GetDataRowCount(), c.ok && std::string(c.why) == "no TotalCount" ? 1 : 0) << c.why;
        EXPECT_EQ(dlg.TotalPages(), 3) << c.why;
    }
}

TEST_F(SwapHistoryTest, StartAfterEndIsRefusedWithoutARequest) {
    std::vector<CString> shown;
    dlg.SetMessageFn([&](const CString& text, const CString& caption, UINT type) {
        shown.push_back(text);
        EXPECT_EQ(caption, CTextRes::GetInstance()->LoadStringW(10441, 1));
        EXPECT_EQ(type, 48u);
        return IDOK;
    });
    dlg.SetDates(Day(2026, 3, 2), Day(2026, 3, 1));
    dlg.Pager().m_nCurPage = 2;
    dlg.SendMessage(CDlgIntrest::kMsgQuery, 0, 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], CTextRes::GetInstance()->LoadStringW(10451, 1));
    EXPECT_FALSE(dlg.IsQuerying());
    EXPECT_EQ(dlg.Pager().m_bBusy, 0);
    EXPECT_TRUE(dlg.LastUrl().IsEmpty());
    EXPECT_EQ(dlg.Pager().m_nCurPage, 1);
}

TEST_F(SwapHistoryTest, TransportFailureAndTimeOutEndTheQueryWithTheirStatus) {
    // Nothing listens on the configured report address.
    std::ofstream(dir.Utf8("config/demo/zpsvr.ini")) << "[REPORT]\nURL=http://127.0.0.1:1/report\n";
    dlg.SetDates(Day(2026, 3, 1), Day(2026, 3, 1));
    dlg.SendMessage(CDlgIntrest::kMsgQuery, 0, 0);
    EXPECT_TRUE(dlg.IsQuerying());
    EXPECT_EQ(dlg.Pager().m_bBusy, 1);
    EXPECT_EQ(U8(dlg.LastUrl()).rfind("http://127.0.0.1:1/report/rpt_swap.qvs?Login=81234567&page_no=1&", 0), 0u);
    // While it runs, the button, the links and the typed page ask for nothing more.
    const CString first = dlg.LastUrl();
    dlg.Pager().m_nPageCount = 5;
    EXPECT_FALSE(dlg.Pager().PressLink(CDlgQueryPage::LINK_NEXT));
    dlg.SendMessage(CDlgIntrest::kMsgQuery, 0, 0);
    EXPECT_EQ(dlg.LastUrl(), first);
    ASSERT_TRUE(platform::PumpUntil([&] { return !dlg.IsQuerying(); }, kEventWaitMs));
    EXPECT_EQ(dlg.Pager().m_strStatus, CTextRes::GetInstance()->LoadStringW(8584, 1));
    EXPECT_EQ(dlg.Pager().m_bBusy, 0);

    // No answer within the time: the query ends with 8612. An answer of an earlier query is
    // dropped; the late answer of this one is still taken.
    dlg.SendMessage(CDlgIntrest::kMsgQuery, 0, 0);
    ASSERT_TRUE(dlg.IsQuerying());
    dlg.SendMessage(WM_TIMER, CDlgIntrest::kTimeoutTimer, 0);
    EXPECT_FALSE(dlg.IsQuerying());
    EXPECT_EQ(dlg.Pager().m_bBusy, 0);
    EXPECT_EQ(dlg.Pager().m_strStatus, CTextRes::GetInstance()->LoadStringW(8612, 1));
    std::ofstream(U8(CDlgIntrest::ReplyFile())) << kThreeRows;
    dlg.SendMessage(WM_HTTP_REPLY, 1, 1);  // the first query's cookie
    EXPECT_EQ(dlg.GetDataRowCount(), 0);
    EXPECT_EQ(dlg.Pager().m_strStatus, CTextRes::GetInstance()->LoadStringW(8612, 1));
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg.Pager().m_strStatus == CTextRes::GetInstance()->LoadStringW(8584, 1); }, kEventWaitMs));
}

TEST_F(SwapHistoryTest, PageStripLinksAndTypedPage) {
    RecordingWnd parent;
    ASSERT_TRUE(parent.CreatePopup(700, 100));
    CDlgQueryPage pager;
    ASSERT_TRUE(pager.Create(&parent));
    parent.Watch({CDlgQueryPage::kMsgQuery});
    using L = CDlgQueryPage;
    const struct {
        int page, count, busy, link;
        int after;  // page afterwards; asked when it moved
    } cases[] = {
        {1, 5, 0, L::LINK_PREV, 1},  {1, 5, 0, L::LINK_FIRST, 1}, {1, 5, 0, L::LINK_NEXT, 2}, {1, 5, 0, L::LINK_END, 5},
        {5, 5, 0, L::LINK_NEXT, 5},  {5, 5, 0, L::LINK_END, 5},   {5, 5, 0, L::LINK_PREV, 4}, {4, 5, 0, L::LINK_FIRST, 1},
        {3, 5, 1, L::LINK_NEXT, 3},  {1, 1, 0, L::LINK_NEXT, 1},
    };
    for (const auto& c : cases) {
        pager.m_nCurPage = c.page;
        pager.m_nPageCount = c.count;
        pager.m_bBusy = c.busy;
        parent.seen.clear();
        EXPECT_EQ(pager.PressLink(c.link), c.after != c.page) << c.page << " " << c.link;
        EXPECT_EQ(pager.m_nCurPage, c.after) << c.page << " " << c.link;
        ASSERT_EQ(parent.seen.size(), c.after != c.page ? 1u : 0u) << c.page << " " << c.link;
        if (!parent.seen.empty()) {
            EXPECT_EQ(parent.seen[0].w, 1u);
        }
    }
    const struct {
        const char* typed;
        int busy;
        int after;
    } typed[] = {{"4", 0, 4}, {"0", 0, 2}, {"6", 0, 2}, {"", 0, 2}, {"5", 1, 2}, {"5", 0, 5}};
    for (const auto& t : typed) {
        pager.m_nCurPage = 2;
        pager.m_nPageCount = 5;
        pager.m_bBusy = t.busy;
        pager.GoEdit().SetWindowText(CString(t.typed));
        parent.seen.clear();
        // The go button posts its message to the strip.
        pager.SendMessage(CDlgQueryPage::kMsgQuery, 0, 0);
        EXPECT_EQ(pager.m_nCurPage, t.after) << t.typed;
        EXPECT_EQ(parent.seen.size(), t.after != 2 ? 1u : 0u) << t.typed;
    }
    // A real click on "End" while hovered.
    pager.m_nCurPage = 1;
    pager.m_nPageCount = 4;
    pager.m_bBusy = 0;
    parent.seen.clear();
    const CPoint at = pager.LinkRect(L::LINK_END).CenterPoint();
    pager.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    pager.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    pager.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    EXPECT_EQ(pager.m_nCurPage, 4);
    EXPECT_EQ(parent.seen.size(), 1u);
    pager.DestroyWindow();
    parent.DestroyWindow();
}

TEST_F(SwapHistoryTest, LanguageChangeRelabelsAndMovesThePickers) {
    CRect before;
    dlg.GetDlgItem(1350)->GetWindowRect(&before);
    CTextRes::GetInstance()->SetLangType(2);
    dlg.ChangeLanguage();
    const char* headers[] = {"Time", "Product", "Type", "Rate (B)", "Rate (S)"};
    for (int c = 0; c < 5; ++c) EXPECT_EQ(U8(dlg.GetCellText(0, c)), headers[c]);
    CString caption;
    dlg.GetWindowText(caption);
    EXPECT_EQ(U8(caption), "Rate History");
    CRect after;
    dlg.GetDlgItem(1350)->GetWindowRect(&after);
    EXPECT_EQ(before.left - after.left, 20);
    // The page strip's links leave room for the longer texts.
    const CRect end = dlg.Pager().LinkRect(CDlgQueryPage::LINK_END);
    CRect strip;
    dlg.Pager().GetClientRect(&strip);
    EXPECT_EQ(end.left, strip.right - 206 - 80);
}

TEST_F(SwapHistoryTest, PicturesInBothSkinsAndTwoLanguages) {
    // An answer saved where the window reads it.
    std::ofstream(U8(CDlgIntrest::ReplyFile())) << kThreeRows;
    dlg.SendMessage(WM_HTTP_REPLY, 1, 0);
    ASSERT_EQ(dlg.GetDataRowCount(), 3);
    const char* env = std::getenv("KVZ3_TEST_ARTEFACTS");
    const std::string folder = std::string(env ? env : "artefacts") + "/swap-history";
    std::filesystem::create_directories(folder);
    for (int lang : {0, 2}) {
        for (int skin : {0, 1}) {
            CColorManager::GetInstance()->m_nSkin = skin;
            CTextRes::GetInstance()->SetLangType(lang);
            dlg.ChangeLanguage();
            EXPECT_EQ(dlg.Pager().m_strStatus, CTextRes::GetInstance()->LoadStringW(8588, 1));
            dlg.ShowWindow(SW_SHOW);
            platform::PumpPending();
            platform::WindowImage image;
            ASSERT_TRUE(platform::RenderWindow(dlg.GetSafeHwnd(), image));
            EXPECT_EQ(image.width, lang == 2 ? CDlgIntrest::kWideWidth : CDlgIntrest::kWidth);
            // The band behind the dates and a data row's cells follow the skin (black and dark on
            // the black skin, the skin's light ground on the white one); the strip's face.
            CColorManager* cm = CColorManager::GetInstance();
            const COLORREF band = skin ? cm->GetColor(48) : 0u;
            EXPECT_EQ(image.Pixel(30, 48), band);
            EXPECT_EQ(image.Pixel(300, 49 + 30 + 25), skin ? cm->GetColor(97) : 0x1A1A1Au);
            EXPECT_EQ(image.Pixel(12, image.height - 10), 0xC7D0D4u);
            // The date labels and a row's texts read on their ground.
            const auto luma = [](COLORREF c) { return (GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114) / 1000; };
            // Ink: darker than its ground on the white skin, lighter on the black one.
            const auto ink = [&](const RECT& r, COLORREF ground) {
                int n = 0;
                for (int y = r.top; y < r.bottom; ++y)
                    for (int x = r.left; x < r.right; ++x)
                        n += (skin ? luma(ground) - luma(image.Pixel(x, y)) : luma(image.Pixel(x, y)) - luma(ground)) > 90;
                return n;
            };
            // The grid's header and its empty ground follow the skin too.
            EXPECT_EQ(image.Pixel(300, 49 + 3), cm->GetColor(95));
            EXPECT_EQ(image.Pixel(300, image.height - 45), cm->GetColor(94));
            EXPECT_GT(ink(RECT{10, 23, 60, 43}, band), 15) << "the start label reads, skin " << skin;
            EXPECT_GT(ink(RECT{20, 49 + 30 + 2, image.width - 20, 49 + 30 + 18}, image.Pixel(300, 49 + 30 + 25)), 40)
                << "a row's texts read, skin " << skin;
            EXPECT_TRUE(platform::RenderWindowToPng(dlg.GetSafeHwnd(), folder + "/" + (skin ? "white" : "black") +
                                                                           (lang ? "-en" : "-zh") + ".png"));
        }
    }
    CColorManager::GetInstance()->m_nSkin = 0;
}

// The session window's requests from outside: the swap history, the trade pane and the notice.
class OutsideRequestTest : public SessionTest {};

class RequestWindows : public CNoTradeWindows {
public:
    int swaps = 0, panes = 0;
    std::vector<CString> messages;
    void ShowSwapHistory() override { ++swaps; }
    void ShowTradePane() override { ++panes; }
    int ShowMessage(const CString& text, const CString&, UINT, bool) override {
        messages.push_back(text);
        return IDOK;
    }
};

TEST_F(OutsideRequestTest, CopyDataKindsReachTheirWindows) {
    RequestWindows windows;
    dlg->SetTradeWindows(windows);
    ASSERT_TRUE(dlg->CreateHidden(nullptr));
    // The session window keeps its balloon tip from start-up, a hidden popup of its own.
    ASSERT_TRUE(dlg->InfoTip().GetSafeHwnd());
    EXPECT_FALSE(dlg->InfoTip().IsWindowVisible());
    EXPECT_EQ(dlg->InfoTip().GetParent(), dlg.get());
    auto send = [&](ULONG_PTR kind) {
        COPYDATASTRUCT cds{kind, 0, nullptr};
        dlg->SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
        platform::PumpPending();
    };
    send(5);
    send(4);
    send(3);  // not logged in: the notice
    send(9);
    dlg->SendMessage(WM_COPYDATA, 0, 0);
    // The status panel comes up at the desktop's right edge, 50 pixels down; once up it stays.
    send(1);
    ASSERT_TRUE(dlg->IsWindowVisible());
    CRect at;
    dlg->GetWindowRect(&at);
    EXPECT_EQ(at.right, ::GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(at.top, 50);
    dlg->SetWindowPos(nullptr, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    send(1);
    dlg->GetWindowRect(&at);
    EXPECT_EQ(at.left, 10);
    EXPECT_EQ(windows.swaps, 1);
    EXPECT_EQ(windows.panes, 1);
    ASSERT_EQ(windows.messages.size(), 1u);
    EXPECT_EQ(windows.messages[0], CTextRes::GetInstance()->LoadStringW(10697, 1));
    ConnectAndLogin();
    send(3);
    EXPECT_EQ(windows.messages.size(), 1u);
    dlg->SetTradeWindows(noWindows);
}

class OrderRequestWindows : public RequestWindows {
public:
    std::vector<std::string> opened;
    bool busy = false;
    int activated = 0;
    void ShowNewOrder(const OrderWindowParam& p) override {
        opened.push_back(platform::Utf16ToUtf8(p.code.view()) + " " + std::to_string(p.productId));
    }
    bool IsTradeDlgOpen() const override { return busy; }
    void ActivateTradeDlg() override { ++activated; }
};

// The order window asked for by trade code, a notice pop-up that closes, and the window's own
// close (WM_COPYDATA 0 or WM_CLOSE): the session closes, the lists empty, the window hides.
TEST_F(OutsideRequestTest, OrderRequestsClosingNoticesAndTheWindowsOwnClose) {
    OrderRequestWindows windows;
    dlg->SetTradeWindows(windows);
    ASSERT_TRUE(dlg->CreateHidden(nullptr));
    TradeServices s = GetTradeServices();
    s.quoteState = [] { return 1; };
    SetTradeServices(s);
    const LPARAM gold = reinterpret_cast<LPARAM>("XAUUSD");
    dlg->SendMessage(WM_TRADE_OPEN_ORDER, 0, gold);
    platform::PumpPending();
    ASSERT_EQ(windows.messages.size(), 1u) << "not logged in: the notice instead";
    EXPECT_EQ(windows.messages[0], CTextRes::GetInstance()->LoadStringW(10697, 1));
    ConnectAndLogin();
    dlg->OnListVersion(TradeListVersion{});
    dlg->OnSymbolListPage({TradingSymbol(1, "101", "XAUUSD")}, true, 1, 1, 1);
    dlg->SendMessage(WM_TRADE_OPEN_ORDER, 0, gold);
    EXPECT_EQ(windows.opened, (std::vector<std::string>{"XAUUSD " + std::to_string(0x313031)}));
    dlg->SendMessage(WM_TRADE_OPEN_ORDER, 0, 0);  // no product: nothing
    windows.busy = true;
    dlg->SendMessage(WM_TRADE_OPEN_ORDER, 0, gold);
    EXPECT_EQ(windows.activated, 1) << "the sending window comes to the front";
    EXPECT_EQ(windows.opened.size(), 1u);
    windows.busy = false;

    const HWND popup = reinterpret_cast<HWND>(0x1234);
    dlg->SendMessage(WM_TRADE_PUSH_CLOSE, reinterpret_cast<WPARAM>(popup), 0);
    dlg->SendMessage(WM_TRADE_PUSH_CLOSE, 0, 0);
    EXPECT_EQ(hooks.closedNotices, (std::vector<HWND>{popup}));

    auto closedOnce = [&](const char* how) {
        EXPECT_NE(dlg->GetChannelState(0), CS_LOGGEDIN) << how;
        EXPECT_FALSE(dlg->IsWindowVisible()) << how;
        EXPECT_GE(link->Count("Close"), 1) << how;
        EXPECT_EQ(store->GetProductCount(), 0u) << how << ": the lists are emptied";
    };
    dlg->ShowWindow(SW_SHOW);
    const int ended = hooks.endWindows;
    COPYDATASTRUCT cds{0, 0, nullptr};
    dlg->SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    closedOnce("copy data 0");
    EXPECT_EQ(hooks.endWindows, ended + 1);
    // WM_CLOSE without a pop-up closes the window as well and no pop-up.
    link->calls.clear();
    ConnectAndLogin();
    dlg->ShowWindow(SW_SHOW);
    dlg->SendMessage(WM_CLOSE, 0, 0);
    closedOnce("close");
    EXPECT_EQ(hooks.closedNotices.size(), 1u);
    EXPECT_TRUE(dlg->GetSafeHwnd()) << "the window object lives on for the next login";
    dlg->SetTradeWindows(noWindows);
}

// The session window's trade window: once the lists are in it shows a small window per traded
// product with its prices; a click on one opens that product's order window through the order
// request; the window-mode button gives it one row; ending the trade windows hides and empties it.
TEST_F(OutsideRequestTest, TheTradeWindowOpensTheOrderWindowOfTheProductClicked) {
    OrderRequestWindows windows;
    dlg->SetTradeWindows(windows);
    ASSERT_TRUE(dlg->CreateHidden(nullptr));
    TradeServices s = GetTradeServices();
    s.quoteState = [] { return 1; };
    s.getQuote = [](std::int32_t, TradeQuote& q) {
        q = TradeQuote{2010.80, 2010.50, 2010.65};
        return true;
    };
    SetTradeServices(s);
    dlg->ShowWindow(SW_SHOW);
    CGoldTradeWnd& trade = dlg->TradeWnd();
    ASSERT_TRUE(trade.GetSafeHwnd());
    EXPECT_FALSE(trade.IsWindowVisible()) << "hidden until the lists are in";
    ConnectAndLogin();
    dlg->OnOrderListPage(nullptr, true, 0);
    dlg->OnPositionListPage(nullptr, true, 0);
    dlg->OnListVersion(TradeListVersion{});
    dlg->OnSymbolListPage({TradingSymbol(1, "101", "XAUUSD")}, true, 1, 1, 1);
    ASSERT_TRUE(dlg->MainWindowShown());
    EXPECT_TRUE(trade.IsWindowVisible());
    ASSERT_EQ(trade.GetTradeWndCount(), 1);
    CRect placed;
    trade.GetWindowRect(&placed);
    dlg->ScreenToClient(&placed);
    EXPECT_EQ(placed, dlg->GetTradeWndRect());
    dlg->UpdateTradeQuotes(TradeKeyToProductId("101"));
    const std::vector<CString> texts = trade.GetTradeWndTexts(0);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1], CString(u"2010.50"));
    EXPECT_EQ(texts[2], CString(u"2010.80"));

    if (const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS")) {
        std::filesystem::create_directories(std::string(dir) + "/tradewindows");
        platform::RenderWindowToPng(dlg->GetSafeHwnd(), std::string(dir) + "/tradewindows/session-trade-window.png");
    }
    const CPoint at = trade.GetTradeWndRect(0).CenterPoint();
    trade.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    EXPECT_EQ(windows.opened, (std::vector<std::string>{"XAUUSD " + std::to_string(TradeKeyToProductId("101"))}));

    dlg->ToggleWindowMode();
    EXPECT_EQ(trade.GetWndMode(), 1);
    CRect rc;
    dlg->GetWindowRect(&rc);
    EXPECT_EQ(rc.Height(), 90);
    dlg->ToggleWindowMode();
    EXPECT_EQ(trade.GetWndMode(), 0);
    dlg->GetWindowRect(&rc);
    EXPECT_EQ(rc.Height(), 164);

    dlg->EndTradeWindows();
    EXPECT_FALSE(trade.IsWindowVisible());
    EXPECT_EQ(trade.GetTradeWndCount(), 0);
    dlg->SetTradeWindows(noWindows);
}

// Mini mode through the session window: the program's part is asked to swap, the flag follows;
// entering is refused while a message box waits for its answer, leaving never is.
TEST_F(OutsideRequestTest, MiniModeSwitchIsRefusedWhileAMessageBoxWaits) {
    RequestWindows windows;
    dlg->SetTradeWindows(windows);
    ASSERT_TRUE(dlg->CreateHidden(nullptr));
    EXPECT_TRUE(dlg->SwitchMiniMode(true));
    EXPECT_TRUE(dlg->IsMiniMode());
    EXPECT_TRUE(dlg->SwitchMiniMode(false));
    EXPECT_FALSE(dlg->IsMiniMode());
    EXPECT_EQ(hooks.miniSwitches, (std::vector<bool>{true, false}));
    // A box is open while its answer is being given.
    bool enteredDuringBox = true, leftDuringBox = false;
    auto previous = platform::SetMessageBoxHook([&](const platform::MessageBoxRequest&) {
        enteredDuringBox = dlg->SwitchMiniMode(true);
        dlg->SetMiniMode(true);
        leftDuringBox = dlg->SwitchMiniMode(false);
        return IDOK;
    });
    ::MessageBoxW(nullptr, u"?", u"", MB_OK);
    platform::SetMessageBoxHook(previous);
    EXPECT_FALSE(enteredDuringBox);
    EXPECT_TRUE(leftDuringBox);
    ASSERT_EQ(windows.messages.size(), 1u);
    EXPECT_EQ(platform::Utf16ToUtf8(windows.messages[0].view()), "请先关闭提示窗口,再进行切换！");
    EXPECT_EQ(hooks.miniSwitches, (std::vector<bool>{true, false, false}));
    dlg->SetTradeWindows(noWindows);
}

}  // namespace
