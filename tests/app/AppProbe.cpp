// The application object as the program runs it, with the program folder given on the command
// line ("--appdir DIR", first), so tests never write beside the binaries.
//
// "--page-report FILE": once the page's primary K-line chart shows its history, the main window
// is written as FILE.png and the page's facts as FILE (key=value lines; the chart's candle
// colours and the main and first indicator pane's plots in the picture's coordinates, the file of
// its drawn lines). With
// "--save-page NAME" as well, the chart's pane is then split, the page saved under NAME through
// the page dialog and made the start page, FILE.saved written, and the program left through its
// Exit command. With "--split-page" instead, the pane is split, FILE.split written once the split
// shows, and the program keeps running. With "--move-board-column" instead, the quote board's
// fourth column header is dragged onto its second with the mouse, FILE.moved written and the
// program left through its Exit command. "--open-latest" first opens the page kept as the latest
// page at the last exit. The facts name the board's columns in their order ("boardcolumns").
//
// "--start-report FILE": once the main window shows, FILE gets the start's facts (the language
// the program started in and the login window showed, how often and in which language the
// first-start settings dialog came, whether the disclaimer showed); the dialog is answered with
// its OK button as a user would and drawn as FILE.first.png. In every mode the login disclaimer,
// when it shows, is agreed to with its button as a user would. With "--language N" the language is
// then switched through the frame's menu command, with "--skin N" the skin (0 black, 1 white);
// the program leaves through its Exit command.
// "--open-pages FILE": once the main window shows, mini mode is entered and left through its back
// button and the message centre opened and closed (FILE gets "mini" and "centre": shown or
// missing); then every client page the menus open is opened in
// turn through its menu command; FILE gets, per page, what shows once it settles: "loaded" when
// the page window (or, for a page handed to the desktop's browser, the address it was given)
// shows one of the broker's pages, else "failed", "stuck" (still waiting after two minutes),
// "no address" or the broker's answer; then the program leaves through its Exit command.
// "--relogin-report FILE": once the page's chart shows its history, the user steps the chart to
// the next period and the board to its next tab (FILE.before: the period caption and the tab;
// with "--relogin-depth KEY" instead, the chart's pane becomes the market depth and its tab of
// block KEY is clicked; "boards" names every board's tab, "|depth" marking the market depth,
// "depthkey" the market depth's block);
// when the broker is gone and the login window is back, FILE.break holds its tip; once FILE.go
// exists the login button is pressed, and FILE gets the same facts once the page is back.
// With "--relogin-unlink" the page becomes four charts and the top-right pane's linkage button is
// clicked before the broker goes; after the login a product is picked on a linked pane (FILE.before
// and FILE get each chart's linkage and product; ProbeLinesAndLinks.inc).
// "--half-drawn FILE": a line drawn and another begun with one click, then the switch to the real
// account and back; FILE gets what the chart and its line file hold at each stop
// (ProbeLinesAndLinks.inc).
// "--open-close-windows FILE [--window-rounds N]": once the main window has settled, every web
// window of the menus (the trade-record report, the four information pages, the message centre,
// the user guide as a desktop without a program for web pages has it in the program) and the
// page's print preview (with a window system only) are opened through their menu commands, N
// rounds (2 when not given); once a window shows its page it is closed as its close box does (the
// preview by Escape). FILE gets a line at the start, per window when open and when closed (its
// page view gone), and at the end: resident memory of the program's own process in KiB, the
// engine's page views alive and the anonymous part of the resident memory (the rest is mapped
// files: code, fonts, the engine's resources). The engine's helper processes are not counted.
// "--soak SECONDS --soak-report FILE": once the main window shows, the page's chart steps to the
// next product (the Page Down key's handler) and the next period (the next-period hot key's
// command) in turn every half second, and FILE gets a line a second: seconds since the start,
// quotes handled so far, resident memory in KiB, the chart steps made, the messages waiting in
// the window queue, spot gold's stored price (0 before its first quote) and 1 when a stored gold
// price is not a number or below zero (else 0). After SECONDS the program leaves through its
// Exit command. A main window that goes away during the run adds the line "lost the main window".
// "--type-into-boxes FILE": once the page's chart shows its history, digits are typed as a
// person does (a click on the box, then keys to whatever has the focus) into the tick view's
// trade strip (lots, range), the K-line view's full tick list (CTRL+2) volume filter, and, with
// the board turned into the market depth (33230), a depth tile's lots box and the strip again;
// finally a digit on the page itself. Before the filter's check box is ticked, a digit is typed
// the same way into its disabled lowest-volume box ("fulldisabled"). FILE gets a line per box:
// name=text|wizard shown|focus on the box (1/0); the program then leaves through its Exit command.
// "--tick-volumes FILE": once the page's chart shows its history, the gold fund (GLD) is chosen
// by its code typed on the chart and its full tick list opened (CTRL+2); once it shows history
// ticks and live ones, FILE gets its market kind, volume column width and ticks ("fund.*"); then
// the volume filter is set as a person does (box ticked, 3 and 6 typed, the filter button
// clicked) and FILE gets the page ("filter.ticks") and every stored tick of its span
// ("filter.stored"); last spot gold is chosen the same way ("gold.*"). Pictures FILE.fund.png,
// FILE.filter.png and FILE.gold.png; the program then leaves through its Exit command.
// "--day-change FILE": once the page's chart shows gold's history, the display zone is set to
// GMT+6 and the chart shows today's intraday chart (its menu command); once it and the tick
// view's list show the quote's day, FILE.ready gets their facts ("before.*") and the probe waits
// for the broker's day to end (the test signals the broker). Once the quote is on the new day and
// the windows have followed it (or after a bound), FILE gets the windows' facts ("after.*": the
// day and previous close of the quote, the intraday chart and its minutes, the trade strip, the
// tick list's newest tick), then the full tick list is opened (CTRL+2) and, once it reaches back over the
// day's start, its ticks ("full.ticks", time:first of a day, oldest first). Pictures
// FILE.intraday.png and FILE.ticks.png; the program then leaves through its Exit command.
// "--switch-feed PORT FILE": once the main window shows and the market feed is logged in, the
// speed test opens through the frame's menu command; once it has measured, the market server
// listed with PORT is ticked with the mouse and the Reconnect button clicked. FILE gets the
// market rows seen ("rows"), whether PORT's row was there and usable ("ticked"), and, once the
// feed has gone down and logged in again, "relogged=1" with the market state; then the program
// leaves through its Exit command.
// "--switch-account FILE": once the demo account's lists show, the person switches to the real
// account and back through the title bar's account menu (the account button clicked, the entry
// read and chosen; a binding dialog, should one come, answered with the password of the demo
// account file and its OK button, and named in FILE as "bind.account"). Per account ("demo", "real", "back") FILE gets the account,
// the environment, the lists of the store and the trade pane, the frame's login-information flag,
// the order window and the account summary, then the order window's products once it is opened
// again and the menu offered; "atswitch" and "atswitchback" hold the same right after each switch
// was handled, "real.whenswitched" and "back.whenswitched" the order window's list right after the
// new account's lists were taken as those of the switch. Each account opens the message centre and
// waits for its list, and the real account buys gold's 0.1 lot until the status bar tells the fill;
// every stop notes the status bar's notice and the centre's list. The program then leaves through its Exit command (FILE.progress as it goes).
// "--account-things STAGE FILE": stage 1: once the demo account's lists and chart show, its user
// puts the chart on a custom period of 10 minutes, makes a formula (a copy of RSI named MYDEMO) and shows it on the chart, draws a line on the
// K-line, saves the page as "PageDemo" and makes the watch-list "ListDemo"; then switches to the real
// account through the title bar's menu, and there makes MYREAL, two lines, "PageReal" and
// "ListReal"; then switches back. Stage 2 reads the account it starts with, switches to the other
// and reads that. What each account shows (pages, the chart's lines and indicators, formulas,
// watch-lists) goes to FILE under "demo", "real", "back", "again", "again.switched".
// "--save-page-twice FILE": Save Page asked for twice (ProbeSavePageTwice.cpp).
// "--full-screen-menus FILE": the floating toolbar's menus in full screen (its section below).
// "--chart-commands FILE": Delete Indicator and Reverse Indicator from the chart's menu in both
// skins (ProbeChartCommands.cpp).
// "--quit-under-way FILE [--quit-by-menu]": a quit while web replies are on their way
// (ProbeQuitUnderWay.cpp).
// "--write-everything FILE": once the account's lists and chart show, its user makes a change kept
// in each of the account's files: a watch-list "DFW" (the settings database; "--watchlist-edit"
// gives another script), the strip's trade
// and close modes (TradeSetting.ini), an order's lots (OrderInfo.ini), the trade panel's
// expansion (setting.ini), a line drawn on the chart (DrawLineData) and a formula MYFULL, or
// MYFULL2 when there is one (formular.dat, written at the exit); FILE gets "closemode", "linefile" and "formula", and the
// program leaves through its Exit command (the page at the exit). The login itself writes User.ini.
// "--lots-offered FILE": once the account's lists and chart show, FILE gets the lots offered
// for the page's product (LotsOfferedProbe.h); then spot silver is chosen by its code typed on
// the chart and, once the tick view follows, the same facts of it ("other.*"); the program then
// leaves through its Exit command.
// "--chart-kept STAGE FILE": stage 1: once the chart shows, System Setup makes two charts; the
// first is put on day bars with RSI, the second through the period drop-down's Customize on 10
// minutes with a user formula (MYIND, a copy of RSI) and Line For Trade from its menu; the page is
// saved as "Kept12" and made the start page, then a line drawn on the second chart ("set.cN.*");
// the start page is opened again ("reopened.cN.*"); the second chart is turned into the market
// depth from the menu and brought back with Back ("back.cN.*"); the language is switched to traditional
// Chinese and then English, and the names the board and the strip show and the charts are noted ("english.*").
// Stage 2 notes the charts as the start shows them ("again.cN.*"). Stage 3: two charts; a line is
// drawn on the first and it is zoomed in with three Up keys ("before.*"), the second becomes the
// market depth from the menu, and System Setup's OK is clicked with nothing changed; once the page
// is laid out again, the first chart ("after.*") and the chart the layout added ("added.*") are
// noted. Stage 4: two charts; Line For Trade is turned on from the second chart's menu, and the
// first becomes the market depth ("set.*", "depth.charts"); stage 2 then reads the page back.
// Stage 5: the chart is put on 5 minutes from its period drop-down, then on day bars with the daily
// period key (6, Enter), and a line is drawn on it ("set.*"); stage 2 then reads the page back.
// Stage 6: the chart is put on 10 minutes from Customize and zoomed out with three Down keys; once
// its bars fill it (or after a minute) its bar width, bars shown, bars wanted and capacity are
// noted ("set.*"); stage 7 notes the same at the next start ("again.*").
// Stage 8: the first chart's full tick list is opened with CTRL+2 and the program left with it open
// ("set.cN.type", "set.cN.unreachable": what of each chart's title bar neither stands on it nor is
// in its overflow menu); stage 9 notes the same at the next start ("again.*").
// Each stage leaves through Exit.
// "--tray-report FILE": once the main window shows after the login, the title bar's close box is
// clicked; with the tray setting on the window hides, and FILE.hidden gets the tray icon's facts
// (its picture's size, whether it can be clicked). Once the window is back (a second start of the
// program brings it), the close box is clicked again and then the tray icon, as the desktop
// delivers its click; FILE gets whether each brought the main window back, and the program leaves
// through its Exit command.
// "--tls-pages FILE": once the trade lists show, F3 is pressed on the main window and, once the
// statement shows, FILE gets its band's text ("band", "failed" when the window shows why it
// could not load, "stuck" after two minutes), its address without the query and its title, the
// band's colour, the page's language, the table's head and whether each picture loaded ("pictures",
// id:loaded or id:broken); with "--language N" the language is picked from the menu first; with
// "--foreign-page URL" that address is then opened in the same window ("foreign": the text of its
// element "foreign", or "failed"); then the first news page opens through its menu command
// ("news": its heading); the program then leaves through its Exit command (FILE.*.png as shown).
//
// "--watchlists FILE": once the main window shows and the login's watch-lists are in (the saved
// copy read, the default block built from the portfolio service), FILE gets them as a person
// reads them ("before.lists" and "before.list.NAME" = product codes in order; the default block
// is "MyBoard", the held products "Holdings"). With "--watchlist-edit SCRIPT" the list manager is
// then opened from the Chart menu's command and SCRIPT done in it with the mouse and keys, steps
// separated by ';': "new:NAME" (New, the name typed, OK), "select:NAME", "add:CODE" (typed into
// the code search, Add), "remove:CODE", "top:CODE", "bottom:CODE", "delete:NAME" (confirmed),
// "ok" / "cancel" (OK when the script names neither). FILE then gets "lists" and "list.NAME" as
// they stand ("failed=STEP" for a step that could not be taken, "shownafternew" the list shown
// after New, "deleteoffered.NAME" whether Delete was enabled). The program then leaves through its
// Exit command, unless "--keep-running" is given.
//
// "--proxy-loss FILE": the trading link through a proxy the test stops and starts again. Once the
// trade lists show a position, FILE.up gets what the user sees of the link (the status bar's lamp,
// the network tip and its trade line, the session's status line, the account summary's balance,
// the positions of the store and the trade pane); once the link is lost and a reconnection has
// failed (the session counting down again), FILE.lost the same (FILE.lost.png the main window).
// Once FILE.go exists (the proxy is back), FILE gets them when the positions are back and the tip
// has gone, and the program leaves through its Exit command.
// "--login-tip FILE": once a login has ended in the login window with a tip, FILE gets the tip
// ("tip") and the program leaves through its Exit command.
//
// "--mini-ticks FILE": mini mode over a page of four charts taking ticks (ProbeMiniTicks.h).
// "--mini-refusals FILE": the disclaimer and the mini window as the window system sees them, and
// the order window's refusal in mini mode (ProbeMiniRefusals.h).
// "--login-window FILE": the login window during a slow login, the mini window and the login window
// at a re-login as the X server holds them (ProbeLoginWindow.h).
// "--session-end FILE": a session the broker ends, and the login window's tip (ProbeSessionEnd.h).
// "--switch-session FILE": an account switch, then the session ended and logged in again
// (ProbeSwitchSession.h).
// "--source-loss FILE": the market server's data source lost and found again (ProbeSourceLoss.h).
// "--switch-status FILE" ("--switch-while-lost", "--switch-while-connecting"): what the trade panel
// tells through account switches (ProbeSwitchStatus.h).
// "--foreign-login FILE": a failed login as another account after a session ended, then a quit
// from the login window (ProbeForeignLogin.h).
// "--report-switch FILE": F3 and an account switch at once, and what the report window shows
// (ProbeReportSwitch.h).
// "--display-loss STAGE FILE": the display going away under the program (ProbeDisplayLoss.h).
//
// "--tick-list-memory FILE": the full tick list opened and closed with the memory it leaves (see
// TickListMemoryProbe.cpp).
//
// "--messages FILE": every message dialog shown is answered with its first button as a user would
// and appended to FILE as a line "shown=A:TEXT", A 1 when the trade window had shown the main
// window by then (the login's work done), TEXT with its line breaks as '|'; the system's plain
// boxes as "box=CAPTION:TEXT", answered as without the probe.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <typeinfo>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "MainFrm.h"
#include "ProbeAccountMenu.h"
#include "ProbeFacts.h"
#include "ProbeQuitUnderWay.h"
#include "ProbeSavePageTwice.h"
#include "ProbeChartCommands.h"
#include "ProbeLoginWindow.h"
#include "ProbeSessionEnd.h"
#include "ProbeSourceLoss.h"
#include "ProbeSwitchStatus.h"
#include "ProbeForeignLogin.h"
#include "ProbeReportSwitch.h"
#include "ProbeDisplayLoss.h"
#include "ProbeSwitchSession.h"
#include "ProbeStoredCookies.h"
#include "../TitleBarReach.h"
#include "DemoAutoLogin.h"
#include "GoldTrade.h"
#include "TopLogoWnd.h"
#include "platform/TrayIcon.h"
#include "TitlBar.h"
#include "Gold/GoldTrader/DlgIndent.h"
#include "Gold/GoldTrader/DlgIndentTop.h"
#include "Gold/GoldTrader/DlgOdd.h"
#include "Gold/GoldTrader/DlgWaiting.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "dlg/BindDlgBase.h"
#include "dlg/DlgBindRealAccount.h"
#include "Gold/GoldTrader/DlgAccount.h"
#include "lang/TextRes.h"
#include "platform/MessageWatch.h"
#include "core/UserUsageHabit.h"
#include "VelmoraApp.h"
#include "TradeWindowHost.h"
#include "core/LangPublic.h"
#include "dlg/DlgDefaultSettingFirst.h"
#include "dlg/DlgLogin.h"
#include "web/WebNoticeMgr.h"
#include "web/WebPageDlg1.h"
#include "platform/web/WebBrowser.h"
#include "dlg/DlgLoginSM.h"
#include "dlg/DlgPageManage.h"
#include "web/PortfolioSync.h"
#include "dlg/DlgTestServerSpeed.h"
#include "data/MarketClock.h"
#include "data/PriceHelpers.h"
#include "dlg/DlgNetTip.h"
#include "dlg/LoginWndHolder.h"
#include "web/DlgReportHtml.h"
#include "web/ReportHtmlView.h"
#include "web/ZPHtmlView.h"
#include "dlg/DlgUserGuide.h"
#include "outside/dorvane/Dorvane.h"
#include "platform/AppDir.h"
#include "platform/ListBox.h"
#include "platform/PostCoalesced.h"
#include "platform/RenderWindow.h"
#include "platform/MessageQueue.h"
#include "platform/TestInput.h"
#include "platform/Utf.h"
#include "views/KLineView.h"
#include "views/DeepReportWnd.h"
#include "Gold/GoldTrader/TradeData.h"
#include "views/FenbiView.h"
#include "DlgHotKey.h"
#include "Gold/GoldTrader/DlgTradeSetting.h"
#include "chart/DrawLineMgr.h"
#include "core/XmlDoc.h"
#include "chart/DrawLineTypes.h"
#include "core/ConfigBlobs.h"
#include "data/ZiXuan.h"
#include "data/KLineData.h"
#include "dlg/RenYiZhouqi.h"
#include "data/SymbolInfo.h"
#include "formula/CFormularContent.h"
#include "dlg/DialogShowHook.h"
#include "dlg/DlgMessage.h"
#include "dlg/EditBlockStock.h"
#include "dlg/DlgMiniMode.h"
#include "TickListMemoryProbe.h"
#include "MiniModeHost.h"
#include "ProbeMiniTicks.h"
#include "ProbeMiniRefusals.h"
#include "web/WebNoticeMgr.h"
#include "web/WebPageDlg1.h"
#include "dlg/DlgDefaultSetting.h"
#include "dlg/DlgSysSetting.h"
#include "platform/Menu.h"
#include "platform/MessageBox.h"
#include "LotsOfferedProbe.h"
#include "views/TradeCell.h"
#include "DLGKeyAngel.h"
#include "views/ReportPane.h"
#include "views/ReportView.h"
#include "grid/GridCtrl.h"
#include "grid/GridCellBase.h"
#include "controls/PageWnd.h"
#include "views/SeparateBar.h"
#include "core/ColorManager.h"
#include "core/HttpRequest.h"
#include "platform/OpenLink.h"
#include "platform/Headless.h"
#include "core/Config.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/MarketData.h"
#include "data/State.h"
#include "views/PaneManager.h"
#include "platform/WinUser.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <list>
#include <sstream>
#include <functional>

namespace {

std::string g_report;
CString g_saveName;
int g_stage = 0;

std::string Kinds(ITreeNode* root) {
    std::string out;
    std::vector<ITreeNode*> stack{root};
    while (!stack.empty()) {
        ITreeNode* n = stack.back();
        stack.pop_back();
        if (!n) continue;
        if (!out.empty()) out += ",";
        if (n->IsLeaf()) {
            out += std::to_string(dynamic_cast<IBusinessWnd*>(n)->GetViewKind());
        } else {
            out += "-1";
            auto* s = static_cast<CSeparateBar*>(n);
            stack.push_back(s->m_pSecond);
            stack.push_back(s->m_pFirst);
        }
    }
    return out;
}

// A pane's plot of the chart in the frame's client coordinates.
CRect PlotRect(CMainFrame& frame, CKLineWnd& k, int pane) {
    if (!k.m_pScreen || pane >= k.GetPaneCount()) return CRect();
    CRect screen;
    k.m_pScreen->GetWindowRect(&screen);
    frame.ScreenToClient(&screen);
    const POINT o = k.m_pScreen->GetWndOrigin(&k);
    return CRect(screen.left + o.x + k.GetChartLeft(), screen.top + o.y + k.GetPaneTop(pane), screen.left + o.x + k.GetChartRight(),
                 screen.top + o.y + k.GetPlotBottom(pane));
}

// The board's tabs and the rows that show a product.
std::pair<int, int> BoardFacts(CMainView& view) {
    auto* pane = dynamic_cast<CReportPane*>(view.GetLayoutManager().GetBoard());
    CReportView* board = pane ? pane->GetBoard() : nullptr;
    if (!board) return {0, 0};
    const int tabs = board->GetTabStrip() ? static_cast<int>(board->GetTabStrip()->GetPageList().size()) : 0;
    int rows = 0;
    if (CGridCtrl* g = board->GetGridManager().GetGrid())
        for (int r = g->GetFixedRowCount(); r < g->GetRowCount(); ++r) rows += g->GetItemData(r, 0) > 0;
    return {tabs, rows};
}

CReportView* Board(CMainView& view) {
    auto* pane = dynamic_cast<CReportPane*>(view.GetLayoutManager().GetBoard());
    return pane ? pane->GetBoard() : nullptr;
}

// The ids of the board's shown columns, left to right.
std::string BoardColumns(CMainView& view) {
    std::string out;
    CReportView* board = Board(view);
    CGridCtrl* g = board ? board->GetGridManager().GetGrid() : nullptr;
    for (int c = 0; g && c < g->GetColumnCount(); ++c)
        out += (out.empty() ? "" : ",") + std::to_string(board->GetGridManager().ColumnId(c));
    return out;
}

// A header dragged with the mouse as a person does it: pressed on the fourth column, moved over
// the third (past the drag threshold) and released on the second.
bool MoveBoardColumn(CMainView& view) {
    CReportView* board = Board(view);
    CGridCtrl* g = board ? board->GetGridManager().GetGrid() : nullptr;
    if (!g || g->GetColumnCount() < 4) return false;
    const auto centre = [&](int col) {
        CRect r;
        g->GetCellRect(0, col, &r);
        return POINT{r.CenterPoint().x, r.CenterPoint().y};
    };
    using namespace platform::testinput;
    const HWND w = g->GetSafeHwnd();
    SendMouse(w, Mouse::Press, Button::Left, centre(3), MK_LBUTTON);
    SendMouse(w, Mouse::Move, Button::None, centre(2), MK_LBUTTON);
    SendMouse(w, Mouse::Move, Button::None, centre(1), MK_LBUTTON);
    SendMouse(w, Mouse::Release, Button::Left, centre(1), 0);
    return true;
}

void WriteReport(const std::string& path, CMainFrame& frame, CKLineView& chart) {
    CMainView& view = frame.m_wndView;
    CKLineWnd& k = chart.GetKLineWnd();
    CRect rc;
    chart.GetWindowRect(&rc);
    frame.ScreenToClient(&rc);
    const CRect mainPlot = PlotRect(frame, k, 0), subPlot = PlotRect(frame, k, 1);
    const COLORREF rise = CColorManager::GetInstance()->GetColor(172), fall = CColorManager::GetInstance()->GetColor(173);
    std::string indicators;
    for (int p = 1; p < k.GetPaneCount() && p <= static_cast<int>(k.m_vecSubSet.size()); ++p)
        if (k.m_vecSubSet[static_cast<std::size_t>(p - 1)])
            indicators += (indicators.empty() ? "" : ",") +
                          platform::Utf16ToUtf8(k.m_vecSubSet[static_cast<std::size_t>(p - 1)]->name.view());
    // Written beside and renamed into place: a test waiting for the file reads it whole.
    const std::string part = path + ".part";
    if (FILE* f = std::fopen(part.c_str(), "w")) {
        std::fprintf(f, "kinds=%s\nbars=%d\npanes=%d\nindicators=%s\nchart=%ld,%ld,%ld,%ld\npage=%s\n",
                     Kinds(view.GetRoot()).c_str(), k.VisibleCount(), k.GetPaneCount(), indicators.c_str(),
                     static_cast<long>(rc.left), static_cast<long>(rc.top), static_cast<long>(rc.right),
                     static_cast<long>(rc.bottom), platform::Utf16ToUtf8(view.GetPageName().view()).c_str());
        std::fprintf(f, "rise=%06x\nfall=%06x\nmainplot=%ld,%ld,%ld,%ld\nsubplot=%ld,%ld,%ld,%ld\n", static_cast<unsigned>(rise),
                     static_cast<unsigned>(fall), static_cast<long>(mainPlot.left), static_cast<long>(mainPlot.top),
                     static_cast<long>(mainPlot.right), static_cast<long>(mainPlot.bottom), static_cast<long>(subPlot.left),
                     static_cast<long>(subPlot.top), static_cast<long>(subPlot.right), static_cast<long>(subPlot.bottom));
        const auto [tabs, rows] = BoardFacts(view);
        std::fprintf(f, "boardtabs=%d\nboardrows=%d\nboardcolumns=%s\n", tabs, rows, BoardColumns(view).c_str());
        // The file the chart's drawn lines are kept in.
        std::fprintf(f, "linefile=%s\n", platform::Utf16ToUtf8(chart.GetLineMgr(DCK_KLINE, 0).GetFilePath().view()).c_str());
        // The colours of a rise, no change and a fall (change cells, tick rows, flat candles).
        const CConfig* config = CConfig::GetInstance();
        std::fprintf(f, "changecolours=%06x,%06x,%06x\n", static_cast<unsigned>(config->GetChangeColor(1.0f)),
                     static_cast<unsigned>(config->GetChangeColor(0.0f)), static_cast<unsigned>(config->GetChangeColor(-1.0f)));
        std::fclose(f);
        std::rename(part.c_str(), path.c_str());
    }
}

std::string g_kindsBefore;
bool g_split = false, g_openLatest = false, g_moveColumn = false;

void SavePageThroughTheDialog(CMainView& view) {
    CDlgPageManage::SetShowHook([](CDlgPageManage& dlg) {
        if (dlg.m_nMode == CDlgPageManage::kSaveMode) {
            if (CWnd* edit = dlg.GetDlgItem(997)) edit->SetWindowText(g_saveName);
        } else if (auto* list = dynamic_cast<CListBox*>(dlg.GetDlgItem(998))) {
            for (std::size_t i = 0; i < dlg.m_items.size(); ++i)
                if (dlg.m_items[i].name == g_saveName) list->SetCurSel(static_cast<int>(i));
            dlg.OnSetDefault();
        }
        dlg.OnConfirm();
    });
    view.OnCmdMsg(33205, CN_COMMAND, nullptr, nullptr);
    view.OnCmdMsg(33206, CN_COMMAND, nullptr, nullptr);
    CDlgPageManage::SetShowHook(nullptr);
}

void Tick(HWND, UINT, UINT_PTR timer, DWORD) {
    CVelmoraApp* app = GetVelmoraApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
    if (!frame || !app->m_bMainWndShown || !frame->IsWindowVisible()) return;
    CMainView& view = frame->m_wndView;
    auto* chart = dynamic_cast<CKLineView*>(view.GetLayoutManager().GetPrimary());
    if (!chart) return;
    CKLineWnd& k = chart->GetKLineWnd();
    if (g_openLatest) {
        g_openLatest = false;
        int size = 0;
        std::unique_ptr<unsigned char[]> blob(CConfig::GetInstance()->LoadUserLayoutBlob(kLatestPageName, size));
        if (!blob || size <= 0 || !view.RestorePage(blob.get(), size)) std::fprintf(stderr, "no latest page to open\n");
        return;  // the restored page has its own chart
    }
    if (g_stage == 0) {
        // A live quote can put the day's bar up before the history arrives: the page is reported
        // once the history shows (or after 30 s, with whatever shows then).
        static int ticks = 0;
        if (k.VisibleCount() <= 1 && ++ticks < 100) return;
        if (k.VisibleCount() <= 0) return;
        WriteReport(g_report, *frame, *chart);
        platform::RenderWindowToPng(frame->GetSafeHwnd(), g_report + ".png");
        if (g_moveColumn) {
            ::KillTimer(nullptr, timer);
            if (!MoveBoardColumn(view)) std::fprintf(stderr, "no board with four columns\n");
            platform::PumpPending();
            WriteReport(g_report + ".moved", *frame, *chart);
            frame->PostMessage(WM_COMMAND, ID_APP_EXIT_CMD, 0);
            return;
        }
        if (g_saveName.IsEmpty() && !g_split) {
            ::KillTimer(nullptr, timer);
            return;
        }
        // An empty pane under the chart: a page the default one is not.
        g_kindsBefore = Kinds(view.GetRoot());
        view.PostMessage(WM_BUSINESSWND_CMD, BWC_SPLIT_H, reinterpret_cast<LPARAM>(chart->GetSafeHwnd()));
        g_stage = 1;
    } else if (g_stage == 1) {
        // A loaded machine may run this tick before the split: the page is saved once it shows.
        if (Kinds(view.GetRoot()) == g_kindsBefore) return;
        ::KillTimer(nullptr, timer);
        g_stage = 2;
        if (g_split) {
            WriteReport(g_report + ".split", *frame, *chart);
            return;
        }
        SavePageThroughTheDialog(view);
        WriteReport(g_report + ".saved", *frame, *chart);
        frame->PostMessage(WM_COMMAND, ID_APP_EXIT_CMD, 0);
    }
}

// ---- the start's facts -------------------------------------------------------------------

std::string g_startReport, g_pagesReport;
int g_language = -1, g_skin = -1;
int g_startLang = -1, g_loginLang = -1;
int g_firstStartShown = 0, g_firstStartLang = -1;
bool g_disclaimerShown = false;

std::string U8(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

// The first-start settings dialog as a user meets it: shown, looked at, answered with OK.
int FirstStartAsAUser() {
    ++g_firstStartShown;
    g_firstStartLang = CLangPublic::GetInstance()->GetLang();
    CDlgDefaultSettingFirst dlg;
    if (!dlg.Create(CDlgDefaultSettingFirst::IDD, nullptr)) return IDCANCEL;
    dlg.ShowWindow(SW_SHOW);
    platform::RenderWindowToPng(dlg.GetSafeHwnd(), g_startReport + ".first.png");
    dlg.SendMessage(WM_DEFAULTSETTING_OK, 0, 0);
    dlg.DestroyWindow();
    return IDOK;
}

// The login disclaimer as a user meets it: seen, then agreed to with its button (the box left
// unticked, so it comes again at the next login).
void DisclaimerTick(HWND, UINT, UINT_PTR, DWORD) {
    CLoginWndHolder* holder = CLoginWndHolder::GetInstance();
    if (!holder || !holder->HasLoginSMDlg()) return;
    CDlgLoginSM* sm = holder->GetLoginSMDlg();
    if (!sm->GetSafeHwnd() || !sm->IsWindowVisible() || SessionEndProbeHoldsDisclaimer()) return;
    g_disclaimerShown = true;
    NoteDisclaimerShown(*sm);
    CRect rc;
    sm->m_btnAgree.GetClientRect(&rc);
    platform::testinput::SendMouse(sm->m_btnAgree.GetSafeHwnd(), platform::testinput::Mouse::Move, platform::testinput::Button::None,
                                   {rc.CenterPoint().x, rc.CenterPoint().y});
    platform::testinput::SendClick(sm->m_btnAgree.GetSafeHwnd(), {rc.CenterPoint().x, rc.CenterPoint().y});
}

void StartTick(HWND, UINT, UINT_PTR timer, DWORD) {
    static int stage = 0;
    CVelmoraApp* app = GetVelmoraApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
    // Looked at once they exist, never made here.
    if (CLoginWndHolder* holder = stage == 0 ? CLoginWndHolder::GetInstance() : nullptr) {
        // The language the login window showed (it stays, hidden, after the login).
        if (holder->HasLoginDlg()) g_loginLang = holder->GetLoginDlg()->GetShownLanguage();
    }
    if (!frame || !app->m_bMainWndShown || !frame->IsWindowVisible()) return;
    if (stage == 0) {
        if (FILE* f = std::fopen(g_startReport.c_str(), "w")) {
            std::fprintf(f, "startlang=%d\nloginlang=%d\nlang=%d\nfirststart=%d\nfirststartlang=%d\ndisclaimer=%d\nskin=%d\nsavedtheme=%d\n",
                         g_startLang, g_loginLang, CLangPublic::GetInstance()->GetLang(), g_firstStartShown, g_firstStartLang,
                         g_disclaimerShown ? 1 : 0, frame->m_nSkin,
                         CUserUsageHabit::GetInstance()->ReadInt(u"DefaultMode", u"Theme", -1));
            // The board's header face as drawn: it follows the skin like the rest of the page.
            const std::vector<CReportView*> boards = frame->PageBoards();
            if (!boards.empty()) {
                CGridCtrl* grid = boards.front()->GetGridManager().GetGrid();
                platform::WindowImage img;
                CRect cell;
                if (grid && grid->GetRowCount() > 0 && grid->GetColumnCount() > 0 && grid->GetCellRect(0, 0, &cell) &&
                    platform::RenderWindow(grid->GetSafeHwnd(), img)) {
                    const COLORREF c = img.Pixel(cell.left + 2, cell.top + 2);
                    std::fprintf(f, "boardheader=%d\n", (GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114) / 1000);
                }
            }
            std::fclose(f);
        }
        if (g_language >= 0) frame->PostMessage(WM_COMMAND, ID_LANG_FIRST + static_cast<UINT>(g_language), 0);
        if (g_skin >= 0) frame->PostMessage(WM_COMMAND, ID_SKIN_FIRST + static_cast<UINT>(g_skin), 0);
        stage = 1;
        return;
    }
    ::KillTimer(nullptr, timer);
    frame->PostMessage(WM_COMMAND, ID_APP_EXIT_CMD, 0);
}

// ---- the client pages the menus open ---------------------------------------------------------

// The menus' client pages: those shown in the trade module's page window (index of the window)
// and those handed to the desktop's browser (-1).
struct MenuPage {
    UINT command;
    const char* name;
    int window;
    bool signedOn = false;  // handed to the browser once a sign-on has answered
};
constexpr MenuPage kMenuPages[] = {
    {33237, "instant", 2},  {33843, "commentary", 2}, {33845, "expert", 2},  {33846, "video", 2},
    {33429, "calendar", -1}, {33752, "faq", -1},      {33753, "service", -1}, {33765, "chat", -1},
    {51058, "liveroom", -1}, {51056, "portal", -1, true},
};
std::string g_lastOutsideLink;

std::string PageState(CDlgReportHtml* dlg) {
    CReportHtmlView* view = dlg ? dlg->GetView() : nullptr;
    if (!view || !view->GetSafeHwnd()) return "";
    if (view->ShowsLoadFailure()) return "failed";
    const std::string url = U8(view->GetUrl());
    if (!view->IsLoading() && !url.empty() && url.find("busy") == std::string::npos) return "loaded";
    return "";
}

// What the broker answers for the address: "loaded" for one of its pages, else why not.
std::string Served(const std::string& url) {
    if (url.empty()) return "no address";
    HttpCall call;
    call.url = url;
    call.useCookieFile = false;
    HttpReply reply;
    if (const int rc = HttpPerform(call, reply); rc != 0) return "no answer " + std::to_string(rc);
    if (reply.status != 200 || reply.body.find("kvz3-page") == std::string::npos) return "status " + std::to_string(reply.status);
    return "loaded";
}

// Before the pages: mini mode and back through its back button, then the message centre opened
// through its menu command and closed once it shows, as a person does on the way.
bool MiniModeAndCentreDone(CMainFrame& frame, std::string& facts) {
    static int step = 0;
    static int waited = 0;
    switch (step) {
    case 0:
        EnterMiniMode();
        ++step;
        return false;
    case 1: {
        CDlgMiniMode* mini = CDlgMiniMode::GetInstance();
        if (!(mini && mini->GetSafeHwnd() && mini->IsWindowVisible()) && ++waited < 400) return false;
        facts += std::string("mini=") + (mini && mini->IsWindowVisible() ? "shown" : "missing") + "\n";
        if (mini && mini->GetSafeHwnd()) mini->SendMessage(WM_MINI_BACK, 0, 0);
        waited = 0;
        ++step;
        return false;
    }
    case 2:
        if (!frame.IsWindowVisible() && ++waited < 400) return false;
        frame.SendMessage(WM_COMMAND, 51060, 0);
        waited = 0;
        ++step;
        return false;
    case 3: {
        CWebPageDlg1* centre = CWebNoticeMgr::MessageCentre();
        const bool shown = centre && centre->GetSafeHwnd() && centre->IsWindowVisible();
        if (!shown && ++waited < 400) return false;
        facts += std::string("centre=") + (shown ? "shown" : "missing") + "\n";
        if (shown) centre->SendMessage(WM_CLOSE, 0, 0);
        ++step;
        return true;
    }
    default:
        return true;
    }
}

void PagesTick(HWND, UINT, UINT_PTR timer, DWORD) {
    static std::size_t stage = 0;
    static int waited = 0;
    static std::string facts;
    CVelmoraApp* app = GetVelmoraApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
    if (!frame || !app->m_bMainWndShown) return;
    if (!MiniModeAndCentreDone(*frame, facts)) return;
    if (!frame->IsWindowVisible()) return;
    constexpr std::size_t kCount = sizeof kMenuPages / sizeof kMenuPages[0];
    if (stage % 2 == 0 && stage / 2 < kCount) {
        g_lastOutsideLink.clear();
        // As the menu sends it: to the main window.
        frame->SendMessage(WM_COMMAND, kMenuPages[stage / 2].command, 0);
        waited = 0;
        ++stage;
        return;
    }
    if (stage % 2 == 1) {
        const MenuPage& page = kMenuPages[stage / 2];
        std::string state;
        CDlgReportHtml* dlg = nullptr;
        if (page.window < 0) {
            // The portal's page comes once its sign-on has answered; two minutes are long past it.
            if (page.signedOn && g_lastOutsideLink.empty() && ++waited < 400) return;
            state = Served(g_lastOutsideLink);
        } else {
            CTradeWindowHost* host = CTradeWindowHost::Current();
            dlg = host ? host->ReportDlg(page.window) : nullptr;
            state = PageState(dlg);
            // Two minutes at 300 ms a tick: long past any page of the demo broker.
            if (state.empty() && ++waited < 400) return;
            if (state.empty()) state = "stuck";
            // A page that loaded is one of the broker's pages, not its "not found".
            if (state == "loaded") state = Served(U8(dlg->GetView()->GetUrl()));
        }
        facts += std::string(page.name) + "=" + state + "\n";
        if (dlg) platform::RenderWindowToPng(dlg->GetSafeHwnd(), g_pagesReport + "." + page.name + ".png");
        ++stage;
        return;
    }
    ::KillTimer(nullptr, timer);
    if (FILE* f = std::fopen(g_pagesReport.c_str(), "w")) {
        std::fputs(facts.c_str(), f);
        std::fclose(f);
    }
    frame->PostMessage(WM_COMMAND, ID_APP_EXIT_CMD, 0);
}

int g_soakSeconds = 0;
std::string g_soakReport;

long ResidentKiB() {
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// The resident memory no file backs (the heap, the threads' stacks, pixel buffers).
long AnonymousKiB() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("RssAnon:", 0) == 0) return std::atol(line.c_str() + 8);
    return 0;
}

// ---- every web window opened and closed in turn, with the memory it leaves ------------------

std::string g_windowsReport;
int g_windowRounds = 2;

// The windows of the menus: a report page window (index), the message centre, the user guide or
// the page's print preview (the window system's own dialog, modal).
constexpr int kCentre = -1, kGuide = -2, kPreview = -3;
struct WebWindow {
    UINT command;
    const char* name;
    int window;
};
constexpr WebWindow kWebWindows[] = {
    {51055, "report", 0},          {33237, "instant", 2}, {33843, "commentary", 2}, {33845, "expert", 2},
    {33846, "video", 2},           {51060, "messages", kCentre}, {32965, "guide", kGuide},
    {57609, "preview", kPreview},
};

CWnd* WebWindowOf(const WebWindow& w) {
    if (w.window == kCentre) return CWebNoticeMgr::MessageCentre();
    if (w.window == kGuide) return CDlgUserGuide::Current();
    if (w.window == kPreview) return nullptr;
    CTradeWindowHost* host = CTradeWindowHost::Current();
    return host ? host->FindReportDlg(w.window) : nullptr;
}

bool WebWindowLoaded(const WebWindow& w) {
    if (w.window >= 0) return PageState(static_cast<CDlgReportHtml*>(WebWindowOf(w))) == "loaded";
    if (w.window == kPreview) return !platform::testinput::SystemDialogTitle().IsEmpty();
    if (w.window == kGuide) {
        CDlgUserGuide* guide = CDlgUserGuide::Current();
        CZPHtmlView* page = guide ? guide->View() : nullptr;
        return page && guide->IsWindowVisible() && !page->IsLoading() && !page->GetUrl().IsEmpty();
    }
    CWebPageDlg1* centre = CWebNoticeMgr::MessageCentre();
    CWebBrowser* page = centre ? centre->GetBrowser() : nullptr;
    return page && centre->IsPageReady() && !page->IsLoading() && !centre->List1().empty();
}

void WindowsLine(const char* what, const char* name) {
    if (FILE* f = std::fopen(g_windowsReport.c_str(), "a")) {
        std::fprintf(f, "%s %s rss_kib=%ld views=%d anon_kib=%ld\n", what, name, ResidentKiB(), CWebBrowser::LivePageViews(),
                     AnonymousKiB());
        std::fclose(f);
    }
}

// Per window: opened through its menu command, looked at once it shows its page, closed as its
// close box does, and measured once its page view is gone; FILE gets a line at each step.
void WindowsTick(HWND, UINT, UINT_PTR timer, DWORD) {
    static std::size_t step = 0;
    static int phase = -1, waited = 0;
    CVelmoraApp* app = GetVelmoraApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
    if (!frame || !app->m_bMainWndShown || !frame->IsWindowVisible()) return;
    constexpr std::size_t kCount = sizeof kWebWindows / sizeof kWebWindows[0];
    if (phase < 0) {
        // The session settled: the start's figure.
        if (++waited < 10) return;
        std::remove(g_windowsReport.c_str());
        WindowsLine("start", "-");
        phase = 0;
        waited = 0;
        return;
    }
    if (step >= kCount * static_cast<std::size_t>(g_windowRounds)) {
        if (++waited < 10) return;
        WindowsLine("end", "-");
        ::KillTimer(nullptr, timer);
        frame->PostMessage(WM_COMMAND, ID_APP_EXIT_CMD, 0);
        return;
    }
    const WebWindow& w = kWebWindows[step % kCount];
    // Without a window system the print preview is not shown at all.
    if (phase == 0 && w.window == kPreview && platform::IsHeadless()) {
        ++step;
        return;
    }
    if (phase == 0) {
        // The preview waits in its own loop until it is closed: its command is posted.
        if (w.window == kPreview) frame->PostMessage(WM_COMMAND, w.command, 0);
        else frame->SendMessage(WM_COMMAND, w.command, 0);
        phase = 1;
        waited = 0;
        return;
    }
    if (phase == 1) {
        // Two minutes at 300 ms a tick at most.
        if (!WebWindowLoaded(w) && ++waited < 400) return;
        WindowsLine(WebWindowLoaded(w) ? "open" : "stuck", w.name);
        if (w.window == kPreview) platform::testinput::EscapeSystemDialog();
        else if (CWnd* wnd = WebWindowOf(w); wnd && wnd->GetSafeHwnd()) wnd->SendMessage(WM_CLOSE, 0, 0);
        phase = 2;
        waited = 0;
        return;
    }
    // The closed window's view is deleted after the close; the engine's own clean-up runs on.
    if ((CWebBrowser::LivePageViews() > 0 || !platform::testinput::SystemDialogTitle().IsEmpty()) && ++waited < 100) return;
    if (++waited < 8) return;
    WindowsLine("closed", w.name);
    ++step;
    phase = 0;
    waited = 0;
}

void SoakTick(HWND, UINT, UINT_PTR timer, DWORD) {
    using Clock = std::chrono::steady_clock;
    static Clock::time_point start;
    static Clock::time_point lastLine;
    static int steps = 0;
    static bool started = false;
    CVelmoraApp* app = GetVelmoraApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
    if (!frame || !app->m_bMainWndShown || !frame->IsWindowVisible()) {
        // The main window went away under the run (a link taken as lost brings the login back).
        static bool told = false;
        if (started && !told) {
            told = true;
            if (FILE* f = std::fopen(g_soakReport.c_str(), "a")) {
                std::fputs("lost the main window\n", f);
                std::fclose(f);
            }
        }
        return;
    }
    auto* chart = dynamic_cast<CKLineView*>(frame->m_wndView.GetLayoutManager().GetPrimary());
    const Clock::time_point now = Clock::now();
    if (!started) {
        started = true;
        start = now;
        lastLine = now - std::chrono::seconds(1);
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
    if (now - lastLine >= std::chrono::seconds(1)) {
        lastLine = now;
        QuoteRecord gold{};
        const bool held = CData::GetInstance()->GetMarketData().GetOneMarket(0x313031, &gold, nullptr, false);  // "101"
        const QuoteFields& g = gold.quote;
        const bool bad = held && !(std::isfinite(g.price) && g.price >= 0 && std::isfinite(g.buy) && g.buy >= 0 &&
                                   std::isfinite(g.sell) && g.sell >= 0);
        if (FILE* f = std::fopen(g_soakReport.c_str(), "a")) {
            std::fprintf(f, "%.1f %llu %ld %d %zu %.2f %d\n", static_cast<double>(elapsed) / 1000.0,
                         static_cast<unsigned long long>(CDataInterface::GetInstance()->QuotesHandled()), ResidentKiB(), steps,
                         platform::CountPosted(nullptr, 0), held ? static_cast<double>(g.price) : 0.0, bad ? 1 : 0);
            std::fclose(f);
        }
    }
    if (elapsed >= static_cast<long long>(g_soakSeconds) * 1000) {
        ::KillTimer(nullptr, timer);
        frame->PostMessage(WM_COMMAND, ID_APP_EXIT_CMD, 0);
        return;
    }
    if (!chart) return;
    if (++steps % 2) chart->GetKLineWnd().OnKeyDown(VK_NEXT);
    else chart->PostMessage(WM_COMMAND, 33479, 0);
}

// ---- a broken connection and the login again ------------------------------------------------

std::string g_reloginReport;


// The board the chart's pane became (the market depth), when there is one.
CReportView* DepthBoard(CMainView& view) {
    std::vector<IBusinessWnd*> boards;
    CMainView::FindBusinessWnds(view.GetRoot(), BUSINESS_QUOTE_BOARD, boards);
    for (IBusinessWnd* b : boards)
        if (auto* pane = dynamic_cast<CReportPane*>(b); pane && pane->GetBoard() && !pane->GetBoard()->IsGridMode())
            return pane->GetBoard();
    return nullptr;
}

// The chart's period caption and the board's tab, as a person reads them.
std::string ChosenFacts(CMainFrame& frame) {
    CMainView& view = frame.m_wndView;
    std::string facts;
    if (auto* chart = dynamic_cast<CKLineView*>(view.GetLayoutManager().GetPrimary())) {
        CString caption;
        chart->GetTitleWnd().m_btnPeriod.GetWindowText(caption);
        facts += "period=" + U8(caption) + "\n";
        facts += "bars=" + std::to_string(chart->GetKLineWnd().VisibleCount()) + "\n";
    }
    if (CReportView* board = Board(view)) {
        facts += "tab=" + std::to_string(board->GetCurTabIndex()) + "\n";
        facts += "tabname=" + U8(board->GetCurTab().name) + "\n";
    }
    // Every board of the page in tree order: its tab's name and whether it shows the market depth.
    std::vector<IBusinessWnd*> boards;
    CMainView::FindBusinessWnds(view.GetRoot(), BUSINESS_QUOTE_BOARD, boards);
    std::string shown;
    for (IBusinessWnd* b : boards)
        if (auto* pane = dynamic_cast<CReportPane*>(b); pane && pane->GetBoard())
            shown += (shown.empty() ? "" : ",") + U8(pane->GetBoard()->GetCurTab().name) + (pane->GetBoard()->IsGridMode() ? "" : "|depth");
    facts += "boards=" + shown + "\n";
    if (CReportView* depth = DepthBoard(view)) facts += "depthkey=" + std::to_string(depth->GetCurTab().key) + "\n";
    facts += "kinds=" + Kinds(view.GetRoot()) + "\n";
    return facts;
}

bool g_reloginDepth = false;
std::uint32_t g_quoteStamp = 0;

// The time of the newest quote the store holds of the page's first board's products (0: none).
std::uint32_t NewestQuoteTime() {
    static QuoteRecordPage page;
    std::uint32_t newest = 0;
    CData::GetInstance()->GetMarketData().GetBourseMarkets(0x080301, 0, 0, 0, 8, &page, nullptr, false);
    for (int i = 0; i < page.count; ++i) newest = std::max(newest, page.records[i].quote.time);
    return newest;
}
int g_reloginTab = 0;  // the block key of the depth's tab

// The chart's pane shown as the market depth (its context menu's command) and its tab of block
// g_reloginTab clicked with the mouse (unless it opened there); true once that tab shows.
bool DepthOnTab(CMainView& view) {
    CReportView* depth = DepthBoard(view);
    if (!depth) {
        if (IBusinessWnd* chart = view.GetLayoutManager().GetPrimary()) {
            IBusinessWnd::Activate(chart);
            view.SendMessage(WM_COMMAND, 33230, 0);
        }
        return false;
    }
    if (depth->GetCurTab().key == g_reloginTab) return true;
    CPageWnd* strip = depth->GetTabStrip();
    if (!strip) return false;
    int i = 0;
    for (const tagPAGEITEM& t : strip->GetPageList()) {
        if (t.key == g_reloginTab) {
            platform::testinput::SendUserClick(strip->GetSafeHwnd(), strip->GetTabRect(i).CenterPoint());
            break;
        }
        ++i;
    }
    return false;
}

// "--relogin-unlink" (ProbeLinesAndLinks.inc): four charts with the top-right pane unlinked.
bool g_reloginUnlink = false;
bool UnlinkTopRightPane(CMainView& view);
std::string LinkFacts(CMainView& view, const std::string& prefix);
std::string PickOnALinkedPane(CMainView& view);

CDlgLogin* LoginWindow() {
    CLoginWndHolder* holder = CLoginWndHolder::GetInstance();
    return holder && holder->HasLoginDlg() ? holder->GetLoginDlg() : nullptr;
}

// Once the page shows its history the user picks the next period and the board's next tab;
// FILE.before tells what shows. When the broker goes away and the login window comes back,
// FILE.break gets its tip. Once FILE.go exists (the broker is back) the user presses the login
// button; FILE gets what shows once the page has its history again, and the program leaves.
void ReloginTick(HWND, UINT, UINT_PTR timer, DWORD) {
    static int stage = 0, waited = 0;
    static std::string periodBefore;
    CVelmoraApp* app = GetVelmoraApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
    if (!frame) return;
    CMainView& view = frame->m_wndView;
    auto* chart = dynamic_cast<CKLineView*>(view.GetLayoutManager().GetPrimary());
    const bool shown = app->m_bMainWndShown && frame->IsWindowVisible();
    switch (stage) {
        case 0: {
            if (!shown || !chart || chart->GetKLineWnd().VisibleCount() <= 1) return;
            if (g_reloginDepth || g_reloginUnlink) {
                stage = g_reloginDepth ? 10 : 20;
                return;
            }
            CString caption;
            chart->GetTitleWnd().m_btnPeriod.GetWindowText(caption);
            periodBefore = U8(caption);
            chart->PostMessage(WM_COMMAND, 33479, 0);
            if (CReportView* board = Board(view)) platform::testinput::TypeKey(board->GetSafeHwnd(), VK_TAB);
            stage = 1;
            return;
        }
        case 1: {
            CString caption;
            if (chart) chart->GetTitleWnd().m_btnPeriod.GetWindowText(caption);
            // The new period's history first.
            if (!chart || U8(caption) == periodBefore || (chart->GetKLineWnd().VisibleCount() <= 1 && ++waited < 100)) return;
            WriteFacts(g_reloginReport + ".before", ChosenFacts(*frame));
            stage = 2;
            return;
        }
        case 2: {
            CDlgLogin* login = LoginWindow();
            if (!login || !login->IsWindowVisible() || frame->IsWindowVisible()) return;
            WriteFacts(g_reloginReport + ".break", "tip=" + U8(login->GetTipText()) + "\n");
            platform::RenderWindowToPng(login->GetSafeHwnd(), g_reloginReport + ".break.png");
            stage = 3;
            return;
        }
        case 3: {
            if (!std::filesystem::exists(g_reloginReport + ".go")) return;
            g_quoteStamp = NewestQuoteTime();
            CDlgLogin* login = LoginWindow();
            CWnd* button = login ? login->GetDlgItem(100001) : nullptr;
            if (!button) return;
            // The password, as the user types it when the box is empty (FILE.go holds it).
            CString typed;
            login->m_editPassword.GetWindowText(typed);
            if (typed.IsEmpty()) {
                std::ifstream in(g_reloginReport + ".go");
                std::string password;
                std::getline(in, password);
                login->m_editPassword.SetFocus();
                platform::testinput::TypeText(login->m_editPassword.GetSafeHwnd(),
                                              CString(platform::Utf8ToUtf16(password).c_str()).GetString());
                platform::PumpPending();
            }
            CRect rc;
            button->GetClientRect(&rc);
            platform::testinput::SendClick(button->GetSafeHwnd(), rc.CenterPoint());
            waited = 0;
            stage = 4;
            return;
        }
        case 20:
            if (!UnlinkTopRightPane(view)) return;
            WriteFacts(g_reloginReport + ".before", ChosenFacts(*frame) + LinkFacts(view, ""));
            stage = 2;
            return;
        case 10: {
            // The market depth in the chart's place, on the tab the user clicks.
            if (!DepthOnTab(view)) return;
            WriteFacts(g_reloginReport + ".before", ChosenFacts(*frame));
            stage = 2;
            return;
        }
        case 4: {
            // Once both logins are done (the board's tabs are built again from the market list the
            // login brings; a loaded machine shows the chart's history before that).
            const CGoldTraderDlg* trader = CGoldTraderDlg::GetInstance();
            const bool loggedIn = trader && trader->MainWindowShown() && trader->PositionsLoaded() &&
                                  CState::GetInstance()->m_nMarketState.load() == 3 &&
                                  CTradeData::GetInstance()->GetProductCount() > 0;
            if (g_reloginDepth) {
                CReportView* depth = DepthBoard(view);
                // And quotes newer than the login flow again.
                if (!shown || !depth || ((!loggedIn || NewestQuoteTime() <= g_quoteStamp + 2) && ++waited < 400)) return;
            } else if (!shown || !chart || ((!loggedIn || chart->GetKLineWnd().VisibleCount() <= 1) && ++waited < 400)) {
                return;
            }
            ::KillTimer(nullptr, timer);
            WriteFacts(g_reloginReport, ChosenFacts(*frame) + (g_reloginUnlink ? PickOnALinkedPane(view) : std::string()));
            platform::RenderWindowToPng(frame->GetSafeHwnd(), g_reloginReport + ".png");
            frame->PostMessage(WM_COMMAND, ID_APP_EXIT_CMD, 0);
            return;
        }
        default:
            return;
    }
}

// ---- the market depth's tab across a new start ------------------------------------------------

std::string g_depthReport;

// "--depth-report FILE": once both logins are done and quotes flow, with "--relogin-depth KEY" the
// chart's pane becomes the market depth on the tab of block KEY; without it, the page's market
// depth is awaited until its strip holds the market tabs. FILE gets the boards' facts and the
// program leaves through its Exit command, which keeps the page as the latest page.
void DepthTick(HWND, UINT, UINT_PTR timer, DWORD) {
    CVelmoraApp* app = GetVelmoraApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
    if (!frame || !app->m_bMainWndShown || !frame->IsWindowVisible()) return;
    CMainView& view = frame->m_wndView;
    const CGoldTraderDlg* trader = CGoldTraderDlg::GetInstance();
    const bool loggedIn = trader && trader->MainWindowShown() && trader->PositionsLoaded() &&
                          CState::GetInstance()->m_nMarketState.load() == 3 && CTradeData::GetInstance()->GetProductCount() > 0;
    if (!loggedIn || NewestQuoteTime() == 0) return;
    if (g_reloginDepth) {
        auto* chart = dynamic_cast<CKLineView*>(view.GetLayoutManager().GetPrimary());
        if (!DepthBoard(view) && (!chart || chart->GetKLineWnd().VisibleCount() <= 1)) return;
        if (!DepthOnTab(view)) return;
    } else {
        // The restored market depth, once its strip holds the market tabs the login brings.
        CReportView* depth = DepthBoard(view);
        CPageWnd* strip = depth ? depth->GetTabStrip() : nullptr;
        if (!strip) return;
        const auto tabs = strip->GetPageList();
        if (std::none_of(tabs.begin(), tabs.end(), [](const tagPAGEITEM& t) { return t.key != 255; })) return;
    }
    ::KillTimer(nullptr, timer);
    WriteFacts(g_depthReport, ChosenFacts(*frame));
    frame->PostMessage(WM_COMMAND, ID_APP_EXIT_CMD, 0);
}

// ---- typing into the views' boxes --------------------------------------------------------------

std::string g_boxesReport;

// A digit typed as a person does it: to whatever window has the keyboard focus.
void TypeDigitToFocus(char16_t digit) {
    const char16_t text[2] = {digit, 0};
    platform::testinput::TypeKey(::GetFocus(), digit, text);
    platform::PumpPending();
}

// A click in the middle of a window, through the application's pre-translation.
void ClickMiddle(CWnd& w) {
    CRect rc;
    w.GetClientRect(&rc);
    platform::testinput::SendUserClick(w.GetSafeHwnd(), POINT{rc.Width() / 2, rc.Height() / 2});
    platform::PumpPending();
}

std::string TypeIntoBox(CMainFrame& frame, CWnd* away, CWnd* box, bool disabled = false) {
    if (!box || !box->GetSafeHwnd() || !box->IsWindowVisible()) return "missing";
    if (!box->IsWindowEnabled() != disabled) return disabled ? "enabled" : "disabled";
    CDLGKeyAngel* wizard = frame.GetKeyAngel();
    if (wizard && wizard->GetSafeHwnd() && wizard->IsWindowVisible()) wizard->Dismiss();
    frame.SetForegroundWindow();
    platform::PumpPending();
    // Another pane is the active one first: a click on the box makes its own pane active.
    if (away && away->GetSafeHwnd()) ClickMiddle(*away);
    box->SetWindowText(u"");
    ClickMiddle(*box);
    // (A combo box's keyboard is its edit part's, a window of the box.)
    const bool focused = ::GetFocus() == box->GetSafeHwnd() || ::IsChild(box->GetSafeHwnd(), ::GetFocus());
    // Where the keys went instead, for the report.
    CWnd* focus = CWnd::FromHandle(::GetFocus());
    const std::string elsewhere = focused ? std::string() : std::string(" focus on ") + (focus ? typeid(*focus).name() : "nothing");
    TypeDigitToFocus(u'2');
    CString text;
    box->GetWindowText(text);
    const bool shown = wizard && wizard->GetSafeHwnd() && wizard->IsWindowVisible();
    if (shown) wizard->Dismiss();
    return platform::Utf16ToUtf8(text.view()) + "|" + (shown ? "1" : "0") + "|" + (focused ? "1" : "0") + elsewhere;
}

void BoxesTick(HWND, UINT, UINT_PTR timer, DWORD) {
    CVelmoraApp* app = GetVelmoraApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
    if (!frame || !app->m_bMainWndShown || !frame->IsWindowVisible()) return;
    CMainView& view = frame->m_wndView;
    auto* chart = dynamic_cast<CKLineView*>(view.GetLayoutManager().GetPrimary());
    auto* tick = dynamic_cast<CFenbiView*>(view.FindFirstPane(BUSINESS_TICK_VIEW));
    auto* boardPane = dynamic_cast<CReportPane*>(view.FindFirstPane(BUSINESS_QUOTE_BOARD));
    static int waited = 0;
    if (!chart || !tick || !boardPane || chart->GetKLineWnd().VisibleCount() <= 1 ||
        !tick->GetTradeStrip().LotsEdit().IsWindowVisible()) {
        if (++waited < 200) return;
    }
    ::KillTimer(nullptr, timer);
    std::string facts;
    const auto note = [&](const char* name, const std::string& what) { facts += std::string(name) + "=" + what + "\n"; };
    if (!chart || !tick || !boardPane) {
        note("page", "incomplete");
    } else {
        CReportView* board = boardPane->GetBoard();
        // The strip's boxes take amounts in the one-click modes: its mode button is clicked once
        // (confirmation -> double click), the risk notice already accepted for good.
        CUserUsageHabit::GetInstance()->m_bFxsmNoShowAgain = 1;
        {
            CVirtualScreen& screen = tick->GetScreen();
            CPriceButtonEx& toggle = tick->GetTradeStrip().ModeToggle();
            const POINT o = screen.GetWndOrigin(&toggle);
            const RECT r = screen.GetWndRect(&toggle);
            const POINT at{o.x + (r.right - r.left) / 2, o.y + (r.bottom - r.top) / 2};
            // The pointer comes over the button before the click, as a hand's does.
            platform::testinput::SendMouse(screen.GetSafeHwnd(), platform::testinput::Mouse::Move,
                                           platform::testinput::Button::None, at);
            platform::testinput::SendUserClick(screen.GetSafeHwnd(), at);
            platform::PumpPending();
            note("trademode", std::to_string(CTradeData::GetInstance()->m_TradeSetting.TradeMode));
        }
        note("striplots", TypeIntoBox(*frame, chart, &tick->GetTradeStrip().LotsEdit()));
        note("striprange", TypeIntoBox(*frame, board, &tick->GetTradeStrip().RangeEdit()));
        // The K-line view's full tick list, by its hot key typed on the chart.
        ClickMiddle(*chart);
        platform::testinput::TypeKey(::GetFocus(), '2', nullptr, platform::testinput::kCtrl);
        platform::PumpPending();
        CFullFenBiWnd& full = chart->GetFullTickList();
        // Before its check box is ticked a volume box takes no keys, and they open no wizard
        // of the chart behind it (which had the keyboard).
        note("fulldisabled", TypeIntoBox(*frame, chart, &full.m_editFrom, true));
        // The volume filter is typed into once its check box is ticked.
        if (full.m_check.GetSafeHwnd()) ClickMiddle(full.m_check);
        note("fullfrom", TypeIntoBox(*frame, board, &full.m_editFrom));
        note("fullto", TypeIntoBox(*frame, nullptr, &full.m_editTo));
        chart->OnFullTickListEscape();
        platform::PumpPending();
        // The board turned into the market depth, from the Chart menu.
        ClickMiddle(*board);
        view.SendMessage(WM_COMMAND, 33230, 0);
        platform::PumpPending();
        CDeepReportWnd* depth = board->GetDepthReport();
        CWnd* lots = depth && !depth->ActiveTiles().empty() ? depth->ActiveTiles()[0]->LotsBox() : nullptr;
        note("tilelots", TypeIntoBox(*frame, chart, lots));
        note("depthstriplots", TypeIntoBox(*frame, depth, &tick->GetTradeStrip().LotsEdit()));
        // The board's lots cell, once the user has the lots column shown: a digit typed on it as
        // the current cell is the start of its edit.
        ClickMiddle(*board);
        view.SendMessage(WM_COMMAND, 33229, 0);
        platform::PumpPending();
        ColumnList columns = CReportView::BoardColumns();
        if (std::none_of(columns.begin(), columns.end(), [](const ColumnEntry& e) { return e.id == 30; }))
            columns.push_back(ColumnEntry{30, 60});
        CReportView::BoardColumns() = columns;
        board->OnShowTypeInner();
        platform::PumpPending();
        CGridCtrl* grid = board->GetGridManager().GetGrid();
        int lotsCol = -1;
        for (int c = 0; grid && c < grid->GetColumnCount(); ++c)
            if (board->GetGridManager().ColumnId(c) == 30) lotsCol = c;
        const int row = grid ? grid->GetFixedRowCount() : 0;
        if (!grid || lotsCol < 0 || row >= grid->GetRowCount()) {
            note("boardlots", "missing, columns " + BoardColumns(view));
        } else {
            ClickMiddle(*chart);
            CRect cell;
            grid->GetCellRect(row, lotsCol, &cell);
            platform::testinput::SendUserClick(grid->GetSafeHwnd(), POINT{cell.CenterPoint().x, cell.CenterPoint().y});
            platform::PumpPending();
            TypeDigitToFocus(u'2');
            CDLGKeyAngel* wizard = frame->GetKeyAngel();
            const bool shown = wizard && wizard->GetSafeHwnd() && wizard->IsWindowVisible();
            if (shown) wizard->Dismiss();
            CGridCellBase* lotsCell = grid->GetCell(row, lotsCol);
            CWnd* editor = lotsCell ? lotsCell->GetEditWnd() : nullptr;
            CString text;
            if (editor && editor->GetSafeHwnd()) editor->GetWindowText(text);
            note("boardlots", platform::Utf16ToUtf8(text.view()) + "|" + (shown ? "1" : "0") + "|" +
                                  (grid->IsEditingCell() ? "1" : "0"));
            if (editor && editor->GetSafeHwnd()) platform::testinput::TypeKey(editor->GetSafeHwnd(), VK_ESCAPE);
            platform::PumpPending();
        }
        // A digit on the chart itself opens the wizard.
        ClickMiddle(*chart);
        TypeDigitToFocus(u'6');
        CDLGKeyAngel* wizard = frame->GetKeyAngel();
        note("chartwizard", wizard && wizard->GetSafeHwnd() && wizard->IsWindowVisible() ? "1" : "0");
        if (wizard && wizard->GetSafeHwnd()) wizard->Dismiss();
    }
    WriteFacts(g_boxesReport, facts);
    frame->PostMessage(WM_COMMAND, ID_APP_EXIT_CMD, 0);
}

// ---- the full tick list's volumes ---------------------------------------------------------------

std::string g_volumesReport;

// A product's id: its key text packed low byte first ("101" is 0x313031).
std::int32_t PackedId(const char* key) {
    std::uint32_t id = 0;
    for (int i = 0; i < 4 && key[i]; ++i) id |= static_cast<std::uint32_t>(static_cast<unsigned char>(key[i])) << (8 * i);
    return static_cast<std::int32_t>(id);
}

// A product chosen as a person does: its code typed on the chart (the keyboard wizard opens with
// the first key and takes the rest), then Enter. The window system may go on sending keys to the
// window the typing began in until the wizard has its focus: every key is aimed at the chart, with
// the queue run between keys as a person's small gaps allow.
void ChooseProductByKeys(CKLineView& chart, const char* code) {
    ClickMiddle(chart);
    const HWND typedInto = ::GetFocus() ? ::GetFocus() : chart.GetSafeHwnd();
    for (const char* c = code; *c; ++c) {
        const char16_t text[2] = {static_cast<char16_t>(*c), 0};
        platform::testinput::TypeKey(typedInto, static_cast<UINT>(*c), text);
        platform::PumpPending();
    }
    platform::testinput::TypeKey(typedInto, VK_RETURN);
    platform::PumpPending();
}

// The shown ticks as "index:time:volume:live" (live: built from a quote), oldest first.
std::string ShownTicks(const CFullFenBiWnd& full, const TickSeriesEntry& stored, int* live, int* history) {
    std::string out;
    *live = *history = 0;
    for (int i = full.m_ticks.firstShownIndex; full.m_ticks.shownCount > 0 && i < full.m_ticks.firstShownIndex + full.m_ticks.shownCount; ++i) {
        const TickRecord& t = full.m_ticks.records[static_cast<std::size_t>(i)];
        const auto at = stored.ticks.find(t.index);
        const bool fromQuote = at != stored.ticks.end() && at->second.index == 1;
        ++*(fromQuote ? live : history);
        char cell[96];
        std::snprintf(cell, sizeof cell, "%u:%u:%g:%d;", t.index, t.time, static_cast<double>(t.volume), fromQuote ? 1 : 0);
        out += cell;
    }
    return out;
}

void VolumesTick(HWND, UINT, UINT_PTR timer, DWORD) {
    CVelmoraApp* app = GetVelmoraApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
    if (!frame || !app->m_bMainWndShown || !frame->IsWindowVisible()) return;
    auto* chart = dynamic_cast<CKLineView*>(frame->m_wndView.GetLayoutManager().GetPrimary());
    static int stage = 0, waited = 0;
    static std::string facts;
    const auto note = [&](const std::string& name, const std::string& what) { facts += name + "=" + what + "\n"; };
    const auto finish = [&] {
        ::KillTimer(nullptr, timer);
        WriteFacts(g_volumesReport, facts);
        frame->PostMessage(WM_COMMAND, ID_APP_EXIT_CMD, 0);
    };
    if (!chart) return;
    CFullFenBiWnd& full = chart->GetFullTickList();
    const std::int32_t fund = PackedId("601"), gold = PackedId("101");
    TickSeriesEntry stored;
    const auto storedOf = [&](std::int32_t id) {
        stored = TickSeriesEntry();
        CData::GetInstance()->GetDetailData().GetEntry(id, stored);
    };
    int live = 0, history = 0;
    switch (stage) {
        case 0:  // the page's chart shows its history: the fund, then its full tick list (CTRL+2)
            if (chart->GetKLineWnd().VisibleCount() <= 1 && ++waited < 200) return;
            ChooseProductByKeys(*chart, "GLD");
            note("chosen", std::to_string(chart->GetProduct() == fund ? 1 : 0));
            ClickMiddle(*chart);
            platform::testinput::TypeKey(::GetFocus(), '2', nullptr, platform::testinput::kCtrl);
            platform::PumpPending();
            stage = 1;
            waited = 0;
            return;
        case 1: {  // history ticks and live ones on the page
            storedOf(fund);
            const std::string shown = ShownTicks(full, stored, &live, &history);
            if ((live < 3 || history < 3) && ++waited < 400) return;
            note("fund.kind", std::to_string(full.m_ticks.marketKey[2]));
            note("fund.volumewidth", std::to_string(full.Columns().volumeW));
            note("fund.ticks", shown);
            platform::RenderWindowToPng(frame->GetSafeHwnd(), g_volumesReport + ".fund.png");
            // The filter as a person sets it: the box ticked, the limits typed, the button clicked.
            ClickMiddle(full.m_check);
            for (auto [box, digit] : {std::pair{&full.m_editFrom, u'3'}, std::pair{&full.m_editTo, u'6'}}) {
                box->SetWindowText(u"");
                ClickMiddle(*box);
                TypeDigitToFocus(digit);
            }
            CString from, to;
            full.m_editFrom.GetWindowText(from);
            full.m_editTo.GetWindowText(to);
            note("filter.typed", U8(from) + "-" + U8(to));
            CVirtualScreen& screen = chart->GetScreen();
            const POINT o = screen.GetWndOrigin(&full.m_buttons[2]);
            const RECT r = screen.GetWndRect(&full.m_buttons[2]);
            const POINT at{o.x + (r.right - r.left) / 2, o.y + (r.bottom - r.top) / 2};
            platform::testinput::SendMouse(screen.GetSafeHwnd(), platform::testinput::Mouse::Move,
                                           platform::testinput::Button::None, at);
            platform::testinput::SendUserClick(screen.GetSafeHwnd(), at);
            platform::PumpPending();
            stage = 2;
            waited = 0;
            return;
        }
        case 2: {  // the filtered page against every stored tick of its span
            // The page is read again from the store just before the store is looked at, so that
            // both are of the same moment; a delivery between the two is waited out.
            full.LoadPage(0, false);
            storedOf(fund);
            const std::string shown = ShownTicks(full, stored, &live, &history);
            bool inRange = full.m_ticks.shownCount > 0;
            for (int i = full.m_ticks.firstShownIndex; inRange && i < full.m_ticks.firstShownIndex + full.m_ticks.shownCount; ++i) {
                const float v = full.m_ticks.records[static_cast<std::size_t>(i)].volume;
                inRange = v >= 3 && v <= 6;
            }
            if ((!inRange || live < 1) && ++waited < 200) return;
            std::string span, kept, wanted;
            if (full.m_ticks.shownCount > 0) {
                const std::size_t first = static_cast<std::size_t>(full.m_ticks.firstShownIndex);
                const std::uint32_t oldest = full.m_ticks.records[first].index;
                const std::uint32_t newest = full.m_ticks.records[first + static_cast<std::size_t>(full.m_ticks.shownCount) - 1].index;
                for (const auto& [index, t] : stored.ticks) {
                    if (index < oldest || index > newest) continue;
                    char cell[64];
                    std::snprintf(cell, sizeof cell, "%u:%g;", index, static_cast<double>(t.volume));
                    span += cell;
                    if (t.volume >= 3 && t.volume <= 6) wanted += std::to_string(index) + ";";
                }
                for (std::size_t i = first; i < first + static_cast<std::size_t>(full.m_ticks.shownCount); ++i)
                    kept += std::to_string(full.m_ticks.records[i].index) + ";";
            }
            static int tries = 0;
            if (kept != wanted && ++tries < 20) return;
            note("filter.tries", std::to_string(tries + 1));
            note("filter.ticks", shown);
            note("filter.stored", span);
            platform::RenderWindowToPng(frame->GetSafeHwnd(), g_volumesReport + ".filter.png");
            ChooseProductByKeys(*chart, "XAUUSD");
            stage = 3;
            waited = 0;
            return;
        }
        case 3:  // spot gold, a product without volume
            storedOf(gold);
            if ((full.m_nId != gold || full.m_ticks.shownCount <= 0) && ++waited < 200) return;
            note("gold.chosen", std::to_string(chart->GetProduct() == gold ? 1 : 0));
            note("gold.kind", std::to_string(full.m_ticks.marketKey[2]));
            note("gold.volumewidth", std::to_string(full.Columns().volumeW));
            note("gold.shown", std::to_string(full.m_ticks.shownCount));
            platform::RenderWindowToPng(frame->GetSafeHwnd(), g_volumesReport + ".gold.png");
            finish();
            return;
        default:
            return;
    }
}

// ---- the trading day's change ----------------------------------------------------------------

std::string g_dayReport;

// The newest tick a list shows, 0 without any.
std::uint32_t NewestShownTime(const TickList& ticks) {
    std::uint32_t newest = 0;
    for (int i = ticks.firstShownIndex; ticks.shownCount > 0 && i < ticks.firstShownIndex + ticks.shownCount; ++i)
        newest = std::max(newest, ticks.records[static_cast<std::size_t>(i)].time);
    return newest;
}

void DayChangeTick(HWND, UINT, UINT_PTR timer, DWORD) {
    CVelmoraApp* app = GetVelmoraApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
    if (!frame || !app->m_bMainWndShown || !frame->IsWindowVisible()) return;
    auto* chart = dynamic_cast<CKLineView*>(frame->m_wndView.GetLayoutManager().GetPrimary());
    auto* tickView = dynamic_cast<CFenbiView*>(frame->m_wndView.FindFirstPane(BUSINESS_TICK_VIEW));
    if (!chart || !tickView) return;
    static int stage = 0, waited = 0;
    static std::int64_t dayBefore = 0;
    static std::string facts;
    const auto note = [&](const std::string& name, const std::string& what) { facts += name + "=" + what + "\n"; };
    const std::int32_t gold = PackedId("101");
    CFenShiWnd& intraday = chart->GetFenShiWnd();
    QuoteRecord quote;
    const bool quoted = CData::GetInstance()->GetMarketData().GetOneMarket(gold, &quote, nullptr, false) && quote.valid;
    const std::int64_t quoteDay = quoted ? GetTradingDayStart(quote.quote.time) : 0;
    const std::int64_t chartDay = intraday.HasPoints() ? intraday.m_days->days[0].dayStart : 0;
    const QuoteRecord& strip = tickView->GetTradeStrip().Quote();
    const std::uint32_t listNewest = NewestShownTime(tickView->GetTickList().m_ticks);
    const auto price = [](float v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(v));
        return std::string(text);
    };
    const auto windows = [&](const char* prefix) {
        const std::string p = prefix;
        note(p + "quote.day", std::to_string(quoteDay));
        note(p + "quote.prevclose", price(quote.quote.prevClose));
        note(p + "chart.day", std::to_string(chartDay));
        note(p + "chart.prevclose", price(intraday.m_fPreClose));
        note(p + "chart.minutes", std::to_string(intraday.HasPoints() ? intraday.m_days->days[0].count : 0));
        note(p + "strip.prevclose", price(strip.quote.prevClose));
        note(p + "strip.open", price(strip.quote.open));
        note(p + "list.day", std::to_string(listNewest ? GetTradingDayStart(listNewest) : 0));
    };
    switch (stage) {
        case 0:  // gold's chart shows its history: the display zone GMT+6, then today's intraday chart
            if (chart->GetKLineWnd().VisibleCount() <= 1 || !quoted) return;
            if (chart->GetProduct() != gold) ChooseProductByKeys(*chart, "XAUUSD");
            SetUserTimeZone(6);
            chart->SendMessage(WM_COMMAND, 33232, 0);  // the intraday chart of today, as its menu item
            stage = 1;
            return;
        case 1:  // the intraday chart and the tick list on the day the quote is on: ready for the day's end
            if ((chartDay == 0 || chartDay != quoteDay || listNewest == 0) && ++waited < 400) return;
            dayBefore = quoteDay;
            windows("before.");
            WriteFacts(g_dayReport + ".ready", facts);
            stage = 2;
            waited = 0;
            return;
        case 2:  // the broker's day ends
            if (quoteDay == dayBefore && ++waited < 600) return;
            stage = 3;
            waited = 0;
            return;
        case 3: {  // every window moves to the day of the quote
            const bool moved = chartDay == quoteDay && strip.quote.prevClose == quote.quote.prevClose &&
                               price(intraday.m_fPreClose) == price(quote.quote.prevClose) && listNewest != 0 &&
                               GetTradingDayStart(listNewest) == quoteDay;
            if (!moved && ++waited < 300) return;
            windows("after.");
            platform::RenderWindowToPng(frame->GetSafeHwnd(), g_dayReport + ".intraday.png");
            // The full tick list (CTRL+2 on the chart) across the day's change.
            ClickMiddle(*chart);
            platform::testinput::TypeKey(::GetFocus(), '2', nullptr, platform::testinput::kCtrl);
            platform::PumpPending();
            stage = 4;
            waited = 0;
            return;
        }
        case 4: {  // the list reaches back over the day's start: "time:first of a day;" oldest first
            CFullFenBiWnd& full = chart->GetFullTickList();
            const TickList& ticks = full.m_ticks;
            bool before = false, after = false;
            for (int i = ticks.firstShownIndex; ticks.shownCount > 0 && i < ticks.firstShownIndex + ticks.shownCount; ++i) {
                const std::int64_t day = GetTradingDayStart(ticks.records[static_cast<std::size_t>(i)].time);
                before = before || day < quoteDay;
                after = after || day == quoteDay;
            }
            if (!(before && after) && ++waited < 300) return;
            std::string shown;
            for (int i = ticks.firstShownIndex; ticks.shownCount > 0 && i < ticks.firstShownIndex + ticks.shownCount; ++i)
                shown += std::to_string(ticks.records[static_cast<std::size_t>(i)].time) + ":" +
                         (full.StartsTradingDay(i) ? "1" : "0") + ";";
            note("full.ticks", shown);
            platform::RenderWindowToPng(frame->GetSafeHwnd(), g_dayReport + ".ticks.png");
            ::KillTimer(nullptr, timer);
            WriteFacts(g_dayReport, facts);
            frame->PostMessage(WM_COMMAND, ID_APP_EXIT_CMD, 0);
            return;
        }
        default:
            return;
    }
}

int g_switchPort = 0;
std::string g_switchReport;

// In the speed test as a person: the measured market row of the port ticked, then Reconnect.
void TickMarketServer(CDlgTestServerSpeed& dlg, std::string& facts) {
    platform::PumpUntil([&] { return !dlg.m_bTesting[0] && !dlg.m_bTesting[1]; }, 60000);
    CGridCtrl& grid = dlg.m_grid[0];
    facts += "rows=" + std::to_string(grid.GetRowCount() - 1) + "\n";
    for (int r = 1; r < grid.GetRowCount(); ++r) {
        const auto entry = static_cast<std::size_t>(grid.GetItemData(r, 0));
        if (entry >= dlg.m_servers[0].size() || dlg.m_servers[0][entry].port != g_switchPort) continue;
        facts += "ticked=" + std::string(grid.GetItemData(r, 4) == 1 ? "1" : "0") + "\n";
        CRect cell;
        grid.GetCellRect(r, 1, &cell);
        platform::testinput::SendClick(grid.GetSafeHwnd(), POINT{cell.CenterPoint().x, cell.CenterPoint().y});
        platform::PumpPending();
        CRect button;
        dlg.m_btnReconnect.GetClientRect(&button);
        platform::testinput::SendClick(dlg.m_btnReconnect.GetSafeHwnd(), POINT{button.CenterPoint().x, button.CenterPoint().y});
        platform::PumpPending();
        return;
    }
    facts += "ticked=missing\n";
    dlg.EndDialog(IDCANCEL);
}

void SwitchFeedTick(HWND, UINT, UINT_PTR timer, DWORD) {
    static int stage = 0;
    static int loginsBefore = 0;
    static std::string facts;
    CVelmoraApp* app = GetVelmoraApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
    if (!frame || !app->m_bMainWndShown || !frame->IsWindowVisible()) return;
    CDataInterface* feed = CDataInterface::GetInstance();
    const bool up = feed->m_bMarketLoggedIn.load() && CState::GetInstance()->m_nMarketState.load() == 3;
    if (stage == 0) {
        if (!up) return;
        stage = 1;
        loginsBefore = feed->m_nMarketLogins.load();
        CDlgTestServerSpeed::SetShowHook([](CDlgTestServerSpeed& dlg) { TickMarketServer(dlg, facts); });
        // As the menu sends it: to the main window.
        frame->SendMessage(WM_COMMAND, 33738, 0);
        CDlgTestServerSpeed::SetShowHook(nullptr);
        return;
    }
    // The switch takes the feed down first (a second's pause), then logs in to the chosen server:
    // counted by its login, since a busy machine may run no tick while the feed is down.
    if (facts.find("ticked=missing") != std::string::npos) stage = 2;
    if (stage == 1 && feed->m_nMarketLogins.load() > loginsBefore) stage = 2;
    if (stage == 1 || !up) return;
    ::KillTimer(nullptr, timer);
    facts += "relogged=1\nmarket=" + std::to_string(CState::GetInstance()->m_nMarketState.load()) + "\n";
    WriteFacts(g_switchReport, facts);
    frame->PostMessage(WM_COMMAND, ID_APP_EXIT_CMD, 0);
}

// ---- the account switch through the title bar's account menu ----------------------------------

std::string g_accountReport;
std::string g_accountFacts;
int g_accountStage = 0;
bool g_switchSeen = false;

CGoldTraderDlg* Trader() { return CGoldTraderDlg::GetInstance(); }

std::string JoinIds(const std::vector<std::uint32_t>& ids) {
    std::string out;
    for (std::uint32_t id : ids) out += (out.empty() ? "" : ",") + std::to_string(id);
    return out;
}

std::vector<std::uint32_t> StorePositions() {
    std::map<std::uint32_t, _st_Data2_Pos> positions;
    CTradeData::GetInstance()->CopyPositions(positions);
    std::vector<std::uint32_t> ids;
    for (const auto& [id, p] : positions) ids.push_back(id);
    return ids;
}

std::vector<std::uint32_t> StoreOrders() {
    std::vector<std::uint32_t> ids;
    for (const auto& [id, o] : CTradeData::GetInstance()->m_orders) ids.push_back(id);
    return ids;
}

bool Shown(CWnd* w) { return w && w->GetSafeHwnd() && w->IsWindowVisible(); }

// The symbols the order window offers, in its list's order.
std::string OrderProducts() {
    CTradeWindowHost* host = CTradeWindowHost::Current();
    CDlgOdd* order = host ? host->OrderDlg() : nullptr;
    if (!order || !order->m_comboProduct.GetSafeHwnd()) return "none";
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < order->m_comboProduct.GetCount(); ++i)
        ids.push_back(static_cast<std::uint32_t>(order->m_comboProduct.GetItemData(i)));
    return JoinIds(ids);
}

int PaneRows(UINT grid) {
    CTradeWindowHost* host = CTradeWindowHost::Current();
    CDlgIndent* panel = host ? host->Panel() : nullptr;
    return panel && panel->GetSafeHwnd() ? panel->GetDataRowCount(grid) : -1;
}

// The account's lists as the program holds and shows them, and the windows around them.
std::string CentreTitles() {
    std::string titles;
    if (CWebPageDlg1* centre = CWebNoticeMgr::MessageCentre())
        for (const WebMsgItem& m : centre->List1()) titles += (titles.empty() ? "" : "|") + m.title;
    return titles;
}

// The product of each chart pane of the page and the caption of its product button ("0:" for a
// pane with none).
std::string PageChartProducts(CMainView& view) {
    std::vector<IBusinessWnd*> panes;
    CMainView::FindBusinessWnds(view.GetRoot(), BUSINESS_KLINE_VIEW, panes);
    std::string out;
    for (IBusinessWnd* p : panes)
        if (auto* k = dynamic_cast<CKLineView*>(p)) {
            CString caption;
            k->GetTitleWnd().m_btnProduct.GetWindowText(caption);
            out += (out.empty() ? "" : ",") + std::to_string(k->GetProduct()) + ":" + U8(caption);
        }
    return out;
}

void NoteAccount(CMainFrame& frame, const std::string& prefix) {
    CTradeData* store = CTradeData::GetInstance();
    CTradeWindowHost* host = CTradeWindowHost::Current();
    CDlgIndent* panel = host ? host->Panel() : nullptr;
    const auto note = [&](const char* key, const std::string& value) { g_accountFacts += prefix + "." + key + "=" + value + "\n"; };
    note("account", U8(store->GetLoginAccount()));
    note("accountid", std::to_string(Trader() ? Trader()->GetAccountId() : 0));
    note("demo", CConfig::GetInstance()->m_bDemo ? "1" : "0");
    note("env", U8(CGoldTrade::GetInstance()->GetEnvironmentText()));
    note("button", U8([&] {
             CString text;
             frame.m_wndTitleBar.m_wndTopLogo.m_buttons[CTopLogoWnd::BTN_ACCOUNT].GetWindowText(text);
             return text;
         }()));
    note("positions", JoinIds(StorePositions()));
    note("orders", JoinIds(StoreOrders()));
    note("panepositions", std::to_string(PaneRows(CDlgIndent::ID_CHICANG)));
    note("paneorders", std::to_string(PaneRows(CDlgIndent::ID_GUADAN)));
    note("panestate", std::to_string(panel ? panel->GetPaneState() : 0));
    note("paneshown", Shown(panel) ? "1" : "0");
    note("loginflag", std::to_string(frame.m_bLoginInfo));
    note("ordershown", host && host->IsOrderDlgVisible() ? "1" : "0");
    note("summaryshown", Shown(host ? host->AccountSummary() : nullptr) ? "1" : "0");
    note("orderproducts", OrderProducts());
    note("charts", PageChartProducts(frame.m_wndView));
    // Small windows of their own left on the screen (the switch's waiting picture among them).
    note("waitingshown", Shown(CDlgWaiting::Shared()) ? "1" : "0");
    std::string small;
    EnumWindows([&](HWND h) {
        RECT rc{};
        if (::IsWindowVisible(h) && ::GetWindowRect(h, &rc) && rc.right - rc.left <= 120 && rc.bottom - rc.top <= 120) {
            char16_t name[64] = {};
            GetClassNameW(h, name, 64);
            // A tooltip of the control under the pointer comes and goes with the pointer.
            if (CString(name) != u"tooltips_class32") small += (small.empty() ? "" : ",") + platform::Utf16ToUtf8(name);
        }
        return TRUE;
    });
    note("smallwindows", small);
    // The status bar's trade notice and the message centre's list (titles, "|" between).
    note("notice", g_pZPStatusBar ? U8(g_pZPStatusBar->GetNoticeText()) : std::string("(no bar)"));
    note("centre", CentreTitles());
    CWebPageDlg1* centre = CWebNoticeMgr::MessageCentre();
    note("centreshown", Shown(centre) ? "1" : "0");
}

// The session's lists are in and shown for an account other than the one before the switch.
bool AccountReady(std::uint32_t notAccount) {
    CGoldTraderDlg* t = Trader();
    if (!t || t->GetChannelState(0) != CS_LOGGEDIN || !t->MainWindowShown() || !t->PositionsLoaded() || !t->OrdersLoaded() ||
        t->GetAccountSwitchFlag() != 0 || t->GetAccountId() == 0 || t->GetAccountId() == notAccount)
        return false;
    // The trade pane shows what the store holds (it is handed the lists after they arrive), and an
    // order window left open lists the account's products (their notices come after the symbols).
    return PaneRows(CDlgIndent::ID_CHICANG) == static_cast<int>(StorePositions().size()) &&
           PaneRows(CDlgIndent::ID_GUADAN) == static_cast<int>(StoreOrders().size()) && !OrderProducts().empty();
}

// The account menu's entry that reads text, chosen; what the menu offered goes to the facts.
void ChooseFromAccountMenu(CMainFrame& frame, int text, const std::string& prefix) {
    g_accountFacts += prefix + ".menu=" + ::ChooseFromAccountMenu(frame, text) + "\n";
}

// A binding of the real account asks for the person's password: typed into the box and confirmed
// with the OK button, as a person does.
void AnswerBindDialog(CBindDlgBase& dlg) {
    const auto* real = dynamic_cast<CDlgBindRealAccount*>(&dlg);
    g_accountFacts += "bind.account=" + (real ? U8(real->m_strReal) : std::string(typeid(dlg).name())) + "\n";
    CString name, password, reason;
    if (!dlg.m_pPassword || !CDemoAutoLogin::ReadDemoAccount(CDemoAutoLogin::DemoAccountPath(), name, password, reason)) {
        g_accountFacts += "bind.answered=0\n";
        dlg.EndDialog(IDCANCEL);
        return;
    }
    platform::testinput::SendUserClick(dlg.m_pPassword->GetSafeHwnd(), POINT{10, 10});
    platform::testinput::TypeText(dlg.m_pPassword->GetSafeHwnd(), password.GetString());
    platform::PumpPending();
    CRect rc;
    dlg.m_btnOk.GetClientRect(&rc);
    platform::testinput::SendClick(dlg.m_btnOk.GetSafeHwnd(), rc.CenterPoint());
    g_accountFacts += "bind.answered=1\n";
}

// Right after the message that switched the account has been handled: what the switch left
// before the new login comes in.
// Then, right after the message that handled the new account's lists as those of a switch: the
// order window's list as that left it (later notices of the new account's symbols fill it again).
bool g_awaitSwitched = false;

void WatchTheSwitch(HWND hWnd, UINT message, WPARAM, LPARAM) {
    static bool inside = false;
    static int switches = 0;
    CGoldTraderDlg* t = Trader();
    if (inside || !t) return;
    // The lists arrive as the session's commands; messages sent while one is handled end first.
    if (g_awaitSwitched && t->GetAccountSwitchFlag() == 0 && hWnd == t->GetSafeHwnd() && message == WM_TRADE_CMD) {
        g_awaitSwitched = false;
        g_accountFacts += std::string(switches == 1 ? "real" : "back") + ".whenswitched=" + OrderProducts() + "\n";
        return;
    }
    if (g_switchSeen || (g_accountStage != 1 && g_accountStage != 3) || t->GetAccountSwitchFlag() != 1) return;
    inside = true;
    g_switchSeen = true;
    g_awaitSwitched = true;
    ++switches;
    CVelmoraApp* app = GetVelmoraApp();
    if (auto* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr)
        NoteAccount(*frame, g_accountStage == 1 ? "atswitch" : "atswitchback");
    inside = false;
}

void AccountSwitchTick(HWND, UINT, UINT_PTR timer, DWORD) {
    static std::uint32_t before = 0;
    static int waited = 0;
    CVelmoraApp* app = GetVelmoraApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
    if (!frame || !app->m_bMainWndShown || !frame->IsWindowVisible()) return;
    CTradeWindowHost* host = CTradeWindowHost::Current();
    // A list that never matches what the pane shows is reported as it stands after about a
    // minute, so the test fails with the facts rather than a silent wait.
    const bool ready = AccountReady(before) || ++waited > 300;
    switch (g_accountStage) {
    case 0:
    case 2:
    case 4: {
        if (!ready) return;
        const std::string prefix = g_accountStage == 0 ? "demo" : g_accountStage == 2 ? "real" : "back";
        // Before the rest: the message centre opened from its menu command until its list is in,
        // and on the real account a buy of gold's 0.1 lot until the status bar tells its fill.
        static int told = -1;
        static std::size_t heldBefore = 0;
        if (told != g_accountStage) {
            if (told != -2 - g_accountStage) {
                told = -2 - g_accountStage;
                waited = 0;
                frame->SendMessage(WM_COMMAND, 51060, 0);
                // The demo account's page becomes four charts (Chart Group > 4 Charts from the
                // chart's menu) before the first switch.
                if (g_accountStage == 0) {
                    std::vector<IBusinessWnd*> charts;
                    frame->m_wndView.FindKLineViews(charts);
                    if (!charts.empty()) charts.front()->SendMessage(WM_COMMAND, 8008, 0);
                }
                if (g_accountStage == 2) {
                    heldBefore = StorePositions().size();
                    g_accountFacts += "real.bought=" +
                                      std::string(CGoldTrade::GetInstance()->AddTrade(PackedId("101"), 0, 10, 0.1) ? "1" : "0") + "\n";
                }
                return;
            }
            const bool notice = g_accountStage != 2 || (g_pZPStatusBar && !g_pZPStatusBar->GetNoticeText().IsEmpty() &&
                                                        StorePositions().size() == heldBefore + 1 &&
                                                        static_cast<std::size_t>(PaneRows(CDlgIndent::ID_CHICANG)) == heldBefore + 1);
            if ((CentreTitles().empty() || !notice) && ++waited <= 300) return;
            told = g_accountStage;
        }
        waited = 0;
        NoteAccount(*frame, prefix);
        // The order window, opened from the menu command, lists the account's products.
        frame->SendMessage(WM_COMMAND, 50900, 0);
        platform::PumpPending();
        g_accountFacts += prefix + ".reopened=" + OrderProducts() + "\n";
        g_accountFacts += prefix + ".reopenedshown=" + std::string(host && host->IsOrderDlgVisible() ? "1" : "0") + "\n";
        // The account summary is open beside it, and before the first switch the trade pane
        // floats (a double click on its title strip).
        if (host) host->ShowAccountSummary(nullptr);
        g_accountFacts += prefix + ".summaryopened=" + std::string(Shown(host ? host->AccountSummary() : nullptr) ? "1" : "0") + "\n";
        CDlgIndent* panel = host ? host->Panel() : nullptr;
        if (g_accountStage == 0 && panel && panel->GetTopStrip() && panel->GetTopStrip()->GetSafeHwnd()) {
            platform::testinput::SendDoubleClick(panel->GetTopStrip()->GetSafeHwnd(), POINT{20, 10});
            platform::PumpPending();
            g_accountFacts += "demo.floated=" + std::to_string(panel->GetPaneState()) + "\n";
        }
        WriteFacts(g_accountReport + ".progress", g_accountFacts);
        if (g_accountStage == 4) {
            ::KillTimer(nullptr, timer);
            platform::SetMessageWatch(nullptr);
            WriteFacts(g_accountReport, g_accountFacts);
            frame->PostMessage(WM_COMMAND, ID_APP_EXIT_CMD, 0);
            return;
        }
        before = Trader() ? Trader()->GetAccountId() : 0;
        g_switchSeen = false;
        ++g_accountStage;
        ChooseFromAccountMenu(*frame, g_accountStage == 1 ? 7222 : 7226, prefix);
        return;
    }
    default:
        if (!g_switchSeen && waited < 300) return;
        waited = 0;
        ++g_accountStage;
        return;
    }
}


// ---- what a user keeps, changed in one start and read back in the next ---------------------

std::string g_keepReport;
int g_keepStage = 0;  // 1 change and quit, 2 read back and quit
std::string g_keepFacts;

void KeepFact(const std::string& key, const std::string& value) { g_keepFacts += key + "=" + value + "\n"; }

void ClickCentre(CWnd& w) {
    CRect rc;
    w.GetClientRect(&rc);
    platform::testinput::SendMouse(w.GetSafeHwnd(), platform::testinput::Mouse::Move, platform::testinput::Button::None,
                                   rc.CenterPoint());
    platform::testinput::SendClick(w.GetSafeHwnd(), rc.CenterPoint());
    platform::PumpPending();
}

// Tools > System Setup: two charts on a page, then OK.
void ChooseTwoCharts(CMainFrame& frame) {
    CDlgSysSetting::SetShowHook([](CDlgSysSetting& dlg) {
        dlg.SelectTab(0);
        if (dlg.m_page && dlg.m_page->m_picks[3].GetSafeHwnd()) ClickCentre(dlg.m_page->m_picks[3]);
        ClickCentre(dlg.m_btnOk);
    });
    frame.SendMessage(WM_COMMAND, 32933, 0);
    platform::PumpPending();
    CDlgSysSetting::SetShowHook(nullptr);
}

// A menu item of the main menu (any depth) whose text starts with `prefix`; 0 when none.
UINT FindMenuCommand(HMENU menu, const CString& prefix) {
    for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            if (const UINT id = FindMenuCommand(sub, prefix)) return id;
            continue;
        }
        char16_t buf[128] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), buf, 127, MF_BYPOSITION);
        if (CString(buf).Find(prefix) == 0) return GetMenuItemID(menu, i);
    }
    return 0;
}

// Whether the menu (any depth) has an item sending `id`.
bool HasMenuCommand(HMENU menu, UINT id) {
    for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            if (HasMenuCommand(sub, id)) return true;
        } else if (GetMenuItemID(menu, i) == id) {
            return true;
        }
    }
    return false;
}

// The page list as the page manager shows it (its rows, the default page marked).
std::string PageManagerRows(CMainView& view, const std::function<void(CDlgPageManage&)>& more = nullptr) {
    std::string rows;
    CDlgPageManage::SetShowHook([&](CDlgPageManage& dlg) {
        if (!dlg.IsWindowVisible()) dlg.ShowWindow(SW_SHOW);
        platform::PumpPending();
        if (more) more(dlg);
        if (auto* list = dynamic_cast<CListBox*>(dlg.GetDlgItem(998)))
            for (int i = 0; i < list->GetCount(); ++i) {
                CString text;
                list->GetText(i, text);
                rows += (rows.empty() ? "" : "|") + U8(text);
            }
        if (CWnd* close = dlg.GetDlgItem(IDOK)) ClickCentre(*close);
    });
    view.SendMessage(WM_COMMAND, 33206, 0);
    platform::PumpPending();
    CDlgPageManage::SetShowHook(nullptr);
    return rows;
}

void ClickListRow(CDlgPageManage& dlg, int row) {
    auto* list = dynamic_cast<CListBox*>(dlg.GetDlgItem(998));
    if (!list) return;
    RECT r{};
    list->GetItemRect(row, &r);
    platform::testinput::SendClick(list->GetSafeHwnd(), POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    platform::PumpPending();
}

std::vector<CKLineView*> PageCharts(CMainView& view) {
    std::vector<IBusinessWnd*> panes;
    CMainView::FindBusinessWnds(view.GetRoot(), BUSINESS_KLINE_VIEW, panes);
    std::vector<CKLineView*> out;
    for (IBusinessWnd* p : panes)
        if (auto* k = dynamic_cast<CKLineView*>(p)) out.push_back(k);
    return out;
}

// The products of a watch-list, "-" when there is no list of that name.
std::string ListItems(const CString& name) {
    const CZiXuan& zx = CData::GetInstance()->GetZiXuan();
    if (!zx.BlockExists(name)) return "-";
    std::list<std::int32_t> items;
    zx.GetBlockItems(name, items);
    std::string ids;
    for (std::int32_t id : items) ids += (ids.empty() ? "" : ",") + std::to_string(id);
    return ids;
}

// The facts both starts write: what the user sees of each kept thing.
void NoteKeptThings(CMainFrame& frame) {
    CMainView& view = frame.m_wndView;
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    KeepFact("lang", std::to_string(CLangPublic::GetInstance()->GetLang()));
    KeepFact("skin", std::to_string(frame.m_nSkin));
    KeepFact("chartmode", std::to_string(habit->m_nChartMode));
    KeepFact("page", U8(view.GetPageName()));
    KeepFact("kinds", Kinds(view.GetRoot()));
    const std::vector<CKLineView*> charts = PageCharts(view);
    if (!charts.empty()) {
        CKLineView* c = charts.front();
        KeepFact("chart.product", std::to_string(c->GetProduct()));
        KeepFact("chart.type", std::to_string(c->GetChartType()));
        CKLineWnd& k = c->GetKLineWnd();
        KeepFact("chart.kline.sub", k.m_vecSubSet.empty() || !k.m_vecSubSet[0] ? "" : U8(k.m_vecSubSet[0]->name));
        KeepFact("chart.intraday.panes", std::to_string(c->GetFenShiWnd().GetPaneCount()));
        KeepFact("chart.intraday.sub", U8(c->GetFenShiWnd().GetActivePaneIndicatorName()));
        KeepFact("chart.tick.sub", U8(c->GetTickWnd().GetActivePaneIndicatorName()));
        KeepFact("chart.intraday.lines", std::to_string(c->GetLineMgr(DCK_FENSHI, 0).m_lines.size()));
    }
    std::vector<IBusinessWnd*> boards;
    CMainView::FindBusinessWnds(view.GetRoot(), BUSINESS_QUOTE_BOARD, boards);
    std::string depth;
    for (IBusinessWnd* b : boards) {
        auto* pane = dynamic_cast<CReportPane*>(b);
        depth += (depth.empty() ? "" : ",") + std::string(pane && pane->GetBoard() && !pane->GetBoard()->IsGridMode() ? "depth" : "grid");
    }
    KeepFact("boards", depth);
    if (auto* tick = dynamic_cast<CFenbiView*>(view.FindFirstPane(BUSINESS_TICK_VIEW))) {
        KeepFact("tickview.product", std::to_string(tick->GetProduct()));
        KeepFact("tickview.strip", std::to_string(tick->GetTradeStrip().GetProduct()));
    }
    CTradeWindowHost* host = CTradeWindowHost::Current();
    CDlgIndent* panel = host ? host->Panel() : nullptr;
    KeepFact("panel.summary", panel ? std::to_string(panel->IsSummaryExpanded() ? 1 : 0) : "none");
    CPaneManager* dock = CPaneManager::GetInstance();
    KeepFact("pane", dock ? std::to_string(dock->GetState()) : "none");
    const TradeSettingBlock& trade = CTradeData::GetInstance()->m_TradeSetting;
    KeepFact("trade.fixedlots", std::to_string(trade.IsConstVol ? 1 : 0) + "/" + std::to_string(static_cast<int>(trade.ConstVol * 100 + 0.5)));
    std::string hotkey;
    for (HotKeyRecord* r : CConfig::GetInstance()->GetHotKeyList())
        if (r && r->id == 1) hotkey = U8(CString(r->key));
    KeepFact("hotkey.1", hotkey);
    const CZiXuan& zx = CData::GetInstance()->GetZiXuan();
    std::string lists;
    for (const CString& name : zx.GetBlockNames()) {
        std::list<std::int32_t> items;
        zx.GetBlockItems(name, items);
        std::string ids;
        for (std::int32_t id : items) ids += (ids.empty() ? "" : ",") + std::to_string(id);
        lists += (lists.empty() ? "" : ";") + U8(name) + ":" + ids;
    }
    KeepFact("watchlists", lists);
    KeepFact("watch.ListA", ListItems(u"ListA"));
    KeepFact("watch.ListZ", ListItems(u"ListZ"));
    // My Board under its name in the language of the start (and the simplified-Chinese one).
    const std::string board = ListItems(LANG_TEXT(11985));
    KeepFact("myboard", board != "-" ? board : ListItems(CTextRes::GetInstance()->LoadStringW(11985, 0)));
}

void ClickButton(CDialog& dlg, int id) {
    if (CWnd* b = dlg.GetDlgItem(id); b && b->GetSafeHwnd()) ClickCentre(*b);
}

// A list-view row selected as a click does it.
void ClickListViewRow(CListCtrl& list, int row) {
    CRect r;
    if (!list.GetSafeHwnd() || !list.GetItemRect(row, &r, LVIR_BOUNDS)) return;
    platform::testinput::SendClick(list.GetSafeHwnd(), POINT{r.left + 8, r.CenterPoint().y});
    platform::PumpPending();
}

// The watch-list manager: lists "ListA" (two products, the second moved up) and "ListZ" made,
// then "ListZ" deleted, then OK.
void EditWatchLists(CEditBlockStock& dlg) {
    if (!dlg.IsWindowVisible()) dlg.ShowWindow(SW_SHOW);
    platform::PumpPending();
    const auto newList = [&](const char16_t* name) {
        DialogShowHook<CDlgEditBlockName>::Set([name](CDlgEditBlockName& n) {
            platform::testinput::SendUserClick(n.m_edit.GetSafeHwnd(), POINT{5, 5});
            platform::testinput::TypeText(n.m_edit.GetSafeHwnd(), name);
            ClickButton(n, IDOK);
        });
        ClickButton(dlg, 2057);
        DialogShowHook<CDlgEditBlockName>::Set(nullptr);
    };
    const auto choose = [&](const CString& name) {
        for (int i = 0; i < dlg.m_comboBlock.GetCount(); ++i) {
            CString text;
            dlg.m_comboBlock.GetLBText(i, text);
            if (text != name) continue;
            dlg.m_comboBlock.SetCurSel(i);
            dlg.OnBlockChanged();
            platform::PumpPending();
            return true;
        }
        return false;
    };
    newList(u"ListA");
    newList(u"ListZ");
    KeepFact("watch.chosen", choose(u"ListA") ? "1" : "0");
    std::string added;
    for (const char16_t* code : {u"XAUUSD", u"XAGUSD"}) {
        platform::testinput::SendUserClick(dlg.m_editSearch.GetSafeHwnd(), POINT{5, 5});
        dlg.m_editSearch.SetWindowText(u"");
        platform::testinput::TypeText(dlg.m_editSearch.GetSafeHwnd(), code);
        platform::PumpPending();
        if (dlg.m_listAvail.GetItemCount() > 0) {
            added += (added.empty() ? "" : ",") + std::to_string(dlg.m_listAvail.GetItemData(0));
            ClickListViewRow(dlg.m_listAvail, 0);
            ClickButton(dlg, 981);
        }
    }
    KeepFact("watch.added", added);
    // The second product moved to the top.
    ClickListViewRow(dlg.m_listSelected, 1);
    ClickButton(dlg, 1010);
    std::string order;
    for (int i = 0; i < dlg.m_listSelected.GetItemCount(); ++i)
        order += (order.empty() ? "" : ",") + std::to_string(dlg.m_listSelected.GetItemData(i));
    KeepFact("watch.listA", order);
    if (choose(u"ListZ")) {
        CDlgMessage::SetShowHook([](CDlgMessage& m) { m.EndDialog(IDOK); });
        ClickButton(dlg, 2058);
        CDlgMessage::SetShowHook(nullptr);
    }
    ClickButton(dlg, 2065);
}

void KeepChangeTick(HWND, UINT, UINT_PTR timer, DWORD) {
    using namespace platform::testinput;
    static int step = 0;
    static int waited = 0;
    static std::int32_t product = 0, first = 0;
    CVelmoraApp* app = GetVelmoraApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
    if (!frame || !app->m_bMainWndShown || !frame->IsWindowVisible()) return;
    CMainView& view = frame->m_wndView;
    std::vector<CKLineView*> charts = PageCharts(view);
    const auto progress = [&](const std::string& what) {
        static const auto start = std::chrono::steady_clock::now();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        g_keepFacts += "step" + std::to_string(step) + "=" + what + " +" + std::to_string(ms) + "ms\n";
        WriteFacts(g_keepReport + ".progress", g_keepFacts);
        ++step;
        waited = 0;
    };
    switch (step) {
    case 0: {
        // The page's chart shows its history and the trade panel its lists.
        if (charts.empty() || charts.front()->GetKLineWnd().VisibleCount() <= 1) return;
        CTradeWindowHost* host = CTradeWindowHost::Current();
        if ((!host || !host->Panel() || !host->Panel()->GetSafeHwnd()) && ++waited < 300) return;
        first = charts.front()->GetProduct();
        NoteKeptThings(*frame);
        WriteFacts(g_keepReport + ".before", g_keepFacts);
        g_keepFacts.clear();
        progress("ready");
        return;
    }
    case 1: {
        ChooseTwoCharts(*frame);
        progress("chartmode");
        return;
    }
    case 2: {
        // Tools > Hot Keys: the first action's key typed anew, then OK.
        CDlgHotKey::SetShowHook([](CDlgHotKey& dlg) {
            KeepFact("hotkey.edit", std::to_string(dlg.EndEdit(1, u"CTRL+F9")));
            ClickCentre(dlg.m_btnOk);
        });
        frame->SendMessage(WM_COMMAND, 32936, 0);
        platform::PumpPending();
        CDlgHotKey::SetShowHook(nullptr);
        progress("hotkey");
        return;
    }
    case 3: {
        // The trade settings from the quote board's menu: fixed lots of 2.
        const std::vector<CReportView*> boards = frame->PageBoards();
        CGridCtrl* grid = boards.empty() ? nullptr : boards.front()->GetGridManager().GetGrid();
        if (!grid) return;
        platform::SetPopupMenuHook([](HMENU) -> UINT { return 51021; });
        CRect cell;
        grid->GetCellRect(grid->GetFixedRowCount(), 1, &cell);
        SendMouse(grid->GetSafeHwnd(), Mouse::Press, Button::Right, cell.CenterPoint(), MK_RBUTTON);
        SendMouse(grid->GetSafeHwnd(), Mouse::Release, Button::Right, cell.CenterPoint());
        platform::PumpPending();
        platform::SetPopupMenuHook(nullptr);
        CTradeWindowHost* host = CTradeWindowHost::Current();
        CDlgTradeSetting* dlg = host ? host->SettingsDlg() : nullptr;
        if (!dlg || !dlg->GetSafeHwnd() || !dlg->IsWindowVisible()) {
            if (++waited < 20) return;
            progress("tradesetting:not shown");
            return;
        }
        dlg->SelectPage(2);  // the "Lot settings" tab
        ClickCentre(dlg->m_radioFixedLots);
        dlg->m_comboLots.SetWindowText(u"2");
        ClickCentre(dlg->m_btnOk);
        progress("tradesetting");
        return;
    }
    case 4: {
        // The trade panel's summary folded or unfolded with its button. A login whose positions
        // list comes empty folds it, so the account holds a position first (a one-click buy of
        // gold), and the next start's login shows the state kept.
        if (CTradeData::GetInstance()->GetPositionCount() == 0) {
            if (waited == 0) KeepFact("summary.bought", CGoldTrade::GetInstance()->AddTrade(PackedId("101"), 0, 10, 0.1) ? "1" : "0");
            if (++waited < 300) return;
        }
        CTradeWindowHost* host = CTradeWindowHost::Current();
        CDlgIndent* panel = host ? host->Panel() : nullptr;
        if (panel && panel->SummaryButton()) ClickCentre(*panel->SummaryButton());
        KeepFact("panel.summary.set", panel ? std::to_string(panel->IsSummaryExpanded() ? 1 : 0) : "none");
        progress("summary");
        return;
    }
    case 5: {
        // Another product picked on the board: a row below the first one.
        const std::vector<CReportView*> boards = frame->PageBoards();
        CGridCtrl* grid = boards.empty() ? nullptr : boards.front()->GetGridManager().GetGrid();
        if (!grid || grid->GetRowCount() < grid->GetFixedRowCount() + 2) return;
        // A row below the first that shows another product than the chart.
        const std::int32_t shown = first;
        int row = grid->GetFixedRowCount() + 1;
        while (row + 1 < grid->GetRowCount() &&
               (grid->GetItemData(row, 0) == 0 || static_cast<std::int32_t>(grid->GetItemData(row, 0)) == shown))
            ++row;
        product = static_cast<std::int32_t>(grid->GetItemData(row, 0));
        CRect cell;
        grid->GetCellRect(row, 1, &cell);
        SendClick(grid->GetSafeHwnd(), cell.CenterPoint());
        platform::PumpPending();
        KeepFact("picked", std::to_string(product));
        progress("product");
        return;
    }
    case 6: {
        // Indicators from the Analysis menu on each chart type of the first chart.
        if (charts.empty()) return;
        CKLineView* chart = charts.front();
        IBusinessWnd::Activate(chart);
        platform::PumpPending();
        const auto add = [&](UINT type, const char16_t* name) {
            frame->SendMessage(WM_COMMAND, type, 0);
            platform::PumpPending();
            view.RefreshMenuBar();
            const UINT id = FindMenuCommand(view.GetMainMenu(), CString(name) + u" ");
            KeepFact(std::string("indicator.") + U8(CString(name)), std::to_string(id));
            if (id) frame->SendMessage(WM_COMMAND, id, 0);
            platform::PumpPending();
        };
        add(33233, u"RSI");
        add(33231, u"OBV");
        add(33232, u"KDJ");
        progress("indicators");
        return;
    }
    case 7: {
        // A segment drawn on the intraday chart with two clicks.
        if (charts.empty()) return;
        CKLineView* chart = charts.front();
        CFenShiWnd& f = chart->GetFenShiWnd();
        if (f.m_nDayCount <= 0 && ++waited < 100) return;
        frame->SendMessage(WM_COMMAND, 700, 0);
        platform::PumpPending();
        CDrawLineMgr& mgr = chart->GetLineMgr(DCK_FENSHI, 0);
        if (mgr.m_pChart) {
            const RECT plot = mgr.m_pChart->PlotArea(0);
            const POINT o = chart->GetScreen().GetWndOrigin(&f);
            const HWND s = chart->GetScreen().GetSafeHwnd();
            for (const POINT p : {POINT{plot.left + 60, plot.top + 40}, POINT{plot.left + 200, plot.top + 120}}) {
                const POINT at{o.x + p.x, o.y + p.y};
                SendMouse(s, Mouse::Move, Button::None, at);
                SendMouse(s, Mouse::Press, Button::Left, at, MK_LBUTTON);
                SendMouse(s, Mouse::Release, Button::Left, at);
                chart->GetScreen().UpdateWindow();
                platform::PumpPending();
            }
        }
        KeepFact("lines.drawn", std::to_string(mgr.m_lines.size()));
        progress("line");
        return;
    }
    case 8: {
        // The second chart switched to the market depth from the menu.
        if (charts.size() >= 2) {
            IBusinessWnd::Activate(charts[1]);
            platform::PumpPending();
            frame->SendMessage(WM_COMMAND, 33230, 0);
            platform::PumpPending();
        }
        progress("depth");
        return;
    }
    case 9: {
        // Layout > Save Layout as "Keep1", typed into the dialog; then Manage Layouts: Keep1 moved
        // above the system page and made the default page.
        CDlgPageManage::SetShowHook([](CDlgPageManage& dlg) {
            if (!dlg.IsWindowVisible()) dlg.ShowWindow(SW_SHOW);
            platform::PumpPending();
            if (CWnd* edit = dlg.GetDlgItem(997)) {
                platform::testinput::SendUserClick(edit->GetSafeHwnd(), POINT{5, 5});
                edit->SetWindowText(u"");
                platform::testinput::TypeText(edit->GetSafeHwnd(), u"Keep1");
            }
            if (CWnd* ok = dlg.GetDlgItem(IDOK)) ClickCentre(*ok);
        });
        // A selected row would ask to replace it: none is selected in a fresh dialog.
        frame->SendMessage(WM_COMMAND, 33205, 0);
        platform::PumpPending();
        CDlgPageManage::SetShowHook(nullptr);
        KeepFact("saved.kinds", Kinds(view.GetRoot()));
        KeepFact("pages.managed", PageManagerRows(view, [](CDlgPageManage& dlg) {
                     for (std::size_t i = 0; i < dlg.m_items.size(); ++i)
                         if (dlg.m_items[i].name == u"Keep1") {
                             ClickListRow(dlg, static_cast<int>(i));
                             for (std::size_t up = 0; up < i; ++up)
                                 if (CWnd* b = dlg.GetDlgItem(996)) ClickCentre(*b);
                         }
                     if (CWnd* b = dlg.GetDlgItem(2017)) ClickCentre(*b);
                 }));
        progress("pages");
        return;
    }
    case 10: {
        // Chart > Watch Lists.
        DialogShowHook<CEditBlockStock>::Set(&EditWatchLists);
        frame->SendMessage(WM_COMMAND, 33334, 0);
        platform::PumpPending();
        DialogShowHook<CEditBlockStock>::Set(nullptr);
        progress("watch-lists");
        return;
    }
    case 11: {
        // The picked product added to My Board from the board's menu (a right click on its row).
        const std::vector<CReportView*> boards = frame->PageBoards();
        CGridCtrl* grid = boards.empty() ? nullptr : boards.front()->GetGridManager().GetGrid();
        if (!grid) return;
        for (int row = grid->GetFixedRowCount(); row < grid->GetRowCount(); ++row) {
            if (static_cast<std::int32_t>(grid->GetItemData(row, 0)) != product) continue;
            CRect cell;
            grid->GetCellRect(row, 1, &cell);
            platform::SetPopupMenuHook([](HMENU) -> UINT { return 50006; });
            SendMouse(grid->GetSafeHwnd(), Mouse::Press, Button::Right, cell.CenterPoint(), MK_RBUTTON);
            SendMouse(grid->GetSafeHwnd(), Mouse::Release, Button::Right, cell.CenterPoint());
            platform::PumpPending();
            platform::SetPopupMenuHook(nullptr);
            break;
        }
        progress("my board");
        return;
    }
    case 12:
        // View > Language > English, then View > Skin > white, from the menu.
        frame->SendMessage(WM_COMMAND, ID_LANG_FIRST + LANG_ENG, 0);
        platform::PumpPending();
        frame->SendMessage(WM_COMMAND, ID_SKIN_FIRST + 1, 0);
        platform::PumpPending();
        progress("language and skin");
        return;
    case 13: {
        // The docked trade pane closed with its × while the market data are up.
        CTradeWindowHost* host = CTradeWindowHost::Current();
        CDlgIndent* panel = host ? host->Panel() : nullptr;
        CDlgIndentTop* top = panel ? panel->GetTopStrip() : nullptr;
        CPaneManager* dock = CPaneManager::GetInstance();
        KeepFact("pane.before", dock ? std::to_string(dock->GetState()) : "none");
        KeepFact("pane.market", std::to_string(CState::GetInstance()->m_nMarketState.load()));
        if (top && top->CloseButton().GetSafeHwnd()) ClickCentre(top->CloseButton());
        progress("pane closed");
        return;
    }
    default: {
        ::KillTimer(nullptr, timer);
        NoteKeptThings(*frame);
        WriteFacts(g_keepReport, g_keepFacts);
        // System > Quit: the menu item's own command.
        const UINT quit = HasMenuCommand(GetSubMenu(view.GetMainMenu(), 0), ID_APP_EXIT_CMD) ? ID_APP_EXIT_CMD : 0;
        if (!quit) std::fprintf(stderr, "the System menu has no Quit\n");
        frame->PostMessage(WM_COMMAND, quit, 0);
        return;
    }
    }
}

void KeepReadTick(HWND, UINT, UINT_PTR timer, DWORD) {
    static int waited = 0;
    CVelmoraApp* app = GetVelmoraApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
    if (!frame || !app->m_bMainWndShown || !frame->IsWindowVisible()) return;
    CMainView& view = frame->m_wndView;
    // The page and the trade panel are up, the chart's history in.
    const std::vector<CKLineView*> charts = PageCharts(view);
    CTradeWindowHost* host = CTradeWindowHost::Current();
    CKLineView* chart = charts.empty() ? nullptr : charts.front();
    const bool shown = chart && (chart->GetChartType() == CT_INTRADAY ? chart->GetFenShiWnd().m_nDayCount > 0
                                 : chart->GetChartType() == CT_TICK   ? chart->GetTickWnd().HasTicks()
                                                                      : chart->GetKLineWnd().VisibleCount() > 1);
    const bool ready = shown && host && host->Panel() && host->Panel()->GetSafeHwnd();
    if (!ready && ++waited < 300) return;
    ::KillTimer(nullptr, timer);
    NoteKeptThings(*frame);
    KeepFact("pages", PageManagerRows(view));
    WriteFacts(g_keepReport, g_keepFacts);
    const UINT quit = HasMenuCommand(GetSubMenu(view.GetMainMenu(), 0), ID_APP_EXIT_CMD) ? ID_APP_EXIT_CMD : 0;
    if (!quit) std::fprintf(stderr, "the System menu has no Quit\n");
    frame->PostMessage(WM_COMMAND, quit, 0);
}


// ---- hidden to the tray and back -------------------------------------------------------------

std::string g_trayReport;

void ClickCloseBox(CMainFrame& frame) {
    CTitlBar& bar = frame.m_wndTitleBar;
    const CPoint at = bar.BoxRect(CTitlBar::BOX_CLOSE).CenterPoint();
    platform::testinput::SendMouse(bar.GetSafeHwnd(), platform::testinput::Mouse::Move, platform::testinput::Button::None, at);
    platform::testinput::SendClick(bar.GetSafeHwnd(), at);
    platform::PumpPending();
}

void TrayTick(HWND, UINT, UINT_PTR timer, DWORD) {
    static int stage = 0;
    static std::string facts;
    CVelmoraApp* app = GetVelmoraApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
    if (!frame || !frame->GetSafeHwnd() || !app->m_bLoginDone || !app->m_bMainWndShown) return;
    const HWND hwnd = frame->GetSafeHwnd();
    switch (stage) {
    case 0: {
        if (!frame->IsWindowVisible()) return;
        platform::TrayIconInfo info;
        const bool icon = platform::GetTrayIconInfo(hwnd, 128, &info);
        facts += "icon=" + std::string(icon ? "1" : "0") + "\n";
        facts += "picture=" + std::to_string(info.pictureWidth) + "x" + std::to_string(info.pictureHeight) + "\n";
        facts += "reachable=" + std::string(platform::IsTrayIconReachable(hwnd, 128) ? "1" : "0") + "\n";
        ClickCloseBox(*frame);
        facts += "hidden=" + std::string(!frame->IsWindowVisible() && !frame->IsIconic() ? "1" : "0") + "\n";
        WriteFacts(g_trayReport + ".hidden", facts);
        stage = 1;
        return;
    }
    case 1:
        // The test starts the program a second time; that start hands over and ends.
        if (!frame->IsWindowVisible()) return;
        facts += "bysecondstart=1\n";
        ClickCloseBox(*frame);
        facts += "hiddenagain=" + std::string(!frame->IsWindowVisible() ? "1" : "0") + "\n";
        platform::ClickTrayIconForTest(hwnd, 128, 0);
        platform::PumpPending();
        facts += "bytray=" + std::string(frame->IsWindowVisible() && !frame->IsIconic() ? "1" : "0") + "\n";
        ::KillTimer(nullptr, timer);
        WriteFacts(g_trayReport, facts);
        frame->PostMessage(WM_COMMAND, ID_APP_EXIT_CMD, 0);
        stage = 2;
        return;
    default: return;
    }
}

// ---- watch-lists: edited in the list manager as a person does, and read back ---------------

std::string g_listsReport;
std::string g_listsScript;
bool g_keepRunning = false;

// The pointer comes over the control, then a left click, as a hand does it.
void ClickControl(CWnd* w, CPoint at = CPoint(-1, -1)) {
    if (!w || !w->GetSafeHwnd()) return;
    CRect rc;
    w->GetClientRect(&rc);
    if (at.x < 0) at = rc.CenterPoint();
    platform::testinput::SendMouse(w->GetSafeHwnd(), platform::testinput::Mouse::Move, platform::testinput::Button::None, at);
    platform::testinput::SendUserClick(w->GetSafeHwnd(), at);
    platform::PumpPending();
}

// Work queued to come after a dialog's set-up, once its modal loop runs.
void AfterSetUp(std::function<void()> work) { std::thread([&] { platform::RunOnUiThread(work); }).join(); }

// The lists as a person reads them: the default block as "MyBoard", the held products as
// "Holdings", every other under its own name; each with its products' codes in order.
std::string ListFacts() {
    CZiXuan& zx = CData::GetInstance()->GetZiXuan();
    std::string names, facts;
    for (const CString& name : zx.GetBlockNames()) {
        const std::string shown = CZiXuan::IsDefaultBlockName(name) ? "MyBoard" : CZiXuan::IsHeldBlock(name) ? "Holdings" : U8(name);
        names += (names.empty() ? "" : "|") + shown;
        std::list<std::int32_t> ids;
        zx.GetBlockItems(name, ids);
        std::string codes;
        for (std::int32_t id : ids) {
            SymbolInfo info;
            codes += (codes.empty() ? "" : ",") + (CData::GetInstance()->GetDict().GetSymbolInfo(id, &info) ? U8(info.strCode) : std::to_string(id));
        }
        facts += "list." + shown + "=" + codes + "\n";
    }
    return "lists=" + names + "\n" + facts;
}

// One step of the script in the list manager; false when it could not be taken.
bool ListStep(CEditBlockStock& dlg, const std::string& step, std::string& facts) {
    using namespace platform::testinput;
    const auto colon = step.find(':');
    const std::string verb = step.substr(0, colon);
    const CString arg = colon == std::string::npos ? CString() : CString(platform::Utf8ToUtf16(step.substr(colon + 1)).c_str());
    const auto choose = [&](const CString& name) {
        // The block chosen with the keyboard in the block list; the default block answers to its
        // name in any language and to "MyBoard".
        dlg.m_comboBlock.SetFocus();
        TypeKey(dlg.m_comboBlock.GetSafeHwnd(), VK_HOME);
        platform::PumpPending();
        for (int i = 0; i <= dlg.m_comboBlock.GetCount(); ++i) {
            const CString cur = dlg.GetCurBlockName();
            if (cur == name || (name == u"MyBoard" && CZiXuan::IsDefaultBlockName(cur)) ||
                (name == u"Holdings" && CZiXuan::IsHeldBlock(cur)))
                return true;
            TypeKey(dlg.m_comboBlock.GetSafeHwnd(), VK_DOWN);
            platform::PumpPending();
        }
        return false;
    };
    const auto selectedRow = [&](const CString& code) {
        for (int i = 0; i < dlg.m_listSelected.GetItemCount(); ++i)
            if (dlg.m_listSelected.GetItemText(i, 0) == code) {
                CRect row;
                dlg.m_listSelected.GetItemRect(i, &row, LVIR_BOUNDS);
                ClickControl(&dlg.m_listSelected, row.CenterPoint());
                return true;
            }
        return false;
    };
    if (verb == "new") {
        DialogShowHook<CDlgEditBlockName>::Set([arg](CDlgEditBlockName& shown) {
            AfterSetUp([arg, self = shown.GetSafeHwnd()] {
                auto* prompt = dynamic_cast<CDlgEditBlockName*>(CWnd::FromHandle(self));
                if (!prompt) return;
                ClickControl(&prompt->m_edit);
                TypeText(::GetFocus(), arg.GetString());
                ClickControl(prompt->GetDlgItem(IDOK));
            });
        });
        ClickControl(dlg.GetDlgItem(2057));
        DialogShowHook<CDlgEditBlockName>::Set(nullptr);
        platform::PumpPending();
        facts += "shownafternew=" + U8(dlg.GetCurBlockName()) + "\n";
        return dlg.GetCurBlockName() == arg;
    }
    if (verb == "select") return choose(arg);
    if (verb == "add") {
        // The code typed over what the search box held.
        ClickControl(&dlg.m_editSearch);
        TypeKey(dlg.m_editSearch.GetSafeHwnd(), 'A', nullptr, kCtrl);
        TypeText(dlg.m_editSearch.GetSafeHwnd(), arg.GetString());
        platform::PumpPending();
        ClickControl(dlg.GetDlgItem(981));
        return true;
    }
    if (verb == "remove" || verb == "top" || verb == "bottom") {
        if (!selectedRow(arg)) return false;
        ClickControl(dlg.GetDlgItem(verb == "remove" ? 978 : verb == "top" ? 1013 : 1012));
        return true;
    }
    if (verb == "delete") {
        if (!choose(arg)) return false;
        CWnd* del = dlg.GetDlgItem(2058);
        facts += "deleteoffered." + U8(arg) + "=" + (del && del->IsWindowEnabled() ? "1" : "0") + "\n";
        CDlgMessage::SetShowHook([](CDlgMessage& shown) {
            AfterSetUp([self = shown.GetSafeHwnd()] {
                if (auto* box = dynamic_cast<CDlgMessage*>(CWnd::FromHandle(self))) ClickControl(&box->m_btnFirst);
            });
        });
        ClickControl(del);
        CDlgMessage::SetShowHook(nullptr);
        platform::PumpPending();
        return true;
    }
    return false;
}

void RunListScript(CMainFrame& frame, std::string& facts) {
    DialogShowHook<CEditBlockStock>::Set([&facts](CEditBlockStock& shown) {
        AfterSetUp([&facts, self = shown.GetSafeHwnd()] {
            auto* dlg = dynamic_cast<CEditBlockStock*>(CWnd::FromHandle(self));
            if (!dlg) return;
            std::string script = g_listsScript;
            bool ended = false;
            for (std::size_t at = 0; at <= script.size() && !ended;) {
                std::size_t end = script.find(';', at);
                if (end == std::string::npos) end = script.size();
                const std::string step = script.substr(at, end - at);
                at = end + 1;
                if (step.empty()) continue;
                if (step == "ok" || step == "cancel") {
                    ClickControl(dlg->GetDlgItem(step == "ok" ? 2065 : 2066));
                    ended = true;
                } else if (!ListStep(*dlg, step, facts)) {
                    facts += "failed=" + step + "\n";
                }
            }
            if (!ended) ClickControl(dlg->GetDlgItem(2065));
        });
    });
    // Chart > Watch Lists, as the menu sends it.
    frame.m_wndView.SendMessage(WM_COMMAND, 33334, 0);
    DialogShowHook<CEditBlockStock>::Set(nullptr);
}

void ListsTick(HWND, UINT, UINT_PTR timer, DWORD) {
    static int waited = 0;
    CVelmoraApp* app = GetVelmoraApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
    if (!frame || !app->m_bMainWndShown || !frame->IsWindowVisible()) return;
    // The login's lists are in: the saved copy read and the default block built from the
    // portfolio service (a service that does not answer is given about a minute).
    const bool settled = !CData::GetInstance()->GetZiXuan().IsSavedCopyPending() && CPortfolioSync::GetInstance()->IsDefaultBlockBuilt();
    if (!settled && ++waited < 200) return;
    ::KillTimer(nullptr, timer);
    std::string facts = "settled=" + std::string(settled ? "1" : "0") + "\n";
    {
        std::istringstream before(ListFacts());
        for (std::string line; std::getline(before, line);) facts += "before." + line + "\n";
    }
    if (!g_listsScript.empty()) RunListScript(*frame, facts);
    platform::PumpPending();
    facts += ListFacts();
    WriteFacts(g_listsReport, facts);
    if (!g_keepRunning) frame->PostMessage(WM_COMMAND, ID_APP_EXIT_CMD, 0);
}


// ---- what each account keeps, across switches and a restart ---------------------------------

std::string g_thingsReport;
int g_thingsStage = 0;  // 1 make things as each account, switch there and back; 2 read both again
std::string g_thingsFacts;

// A user formula made as the formula editor's OK makes one: a copy of RSI under a new name.
bool MakeUserFormula(const CString& name) {
    auto& store = CData::GetInstance()->GetKLineData();
    CFormularContent* rsi = store.FindFormular(u"RSI");
    if (!rsi || store.FindFormular(name)) return false;
    auto* record = new CFormularContent();
    record->CopyFrom(rsi);
    record->name = name;
    record->data.isSystem = 0;
    store.AddFormular(record);
    return true;
}

// A segment drawn on the chart's K-line main pane with the tool and two clicks; the file it went to.
std::string DrawKLineSegment(CMainFrame& frame, CKLineView& chart, int shift) {
    using namespace platform::testinput;
    IBusinessWnd::Activate(&chart);
    platform::PumpPending();
    frame.SendMessage(WM_COMMAND, 700, 0);
    platform::PumpPending();
    CDrawLineMgr& mgr = chart.GetLineMgr(DCK_KLINE, 0);
    if (!mgr.m_pChart) return "";
    const RECT plot = mgr.m_pChart->PlotArea(0);
    const POINT o = chart.GetScreen().GetWndOrigin(&chart.GetKLineWnd());
    const HWND s = chart.GetScreen().GetSafeHwnd();
    for (const POINT p : {POINT{plot.left + 40 + shift, plot.top + 30 + shift}, POINT{plot.left + 180 + shift, plot.top + 110}}) {
        const POINT at{o.x + p.x, o.y + p.y};
        SendMouse(s, Mouse::Move, Button::None, at);
        SendMouse(s, Mouse::Press, Button::Left, at, MK_LBUTTON);
        SendMouse(s, Mouse::Release, Button::Left, at);
        chart.GetScreen().UpdateWindow();
        platform::PumpPending();
    }
    const std::string path = U8(mgr.GetFilePath());
    const std::string app = U8(GetAppDir());
    return path.rfind(app, 0) == 0 ? path.substr(app.size()) : path;
}

// The page saved under a name typed into Layout > Save Layout.
void SavePageAs(CMainFrame& frame, const char16_t* name) {
    CDlgPageManage::SetShowHook([name](CDlgPageManage& dlg) {
        if (!dlg.IsWindowVisible()) dlg.ShowWindow(SW_SHOW);
        platform::PumpPending();
        if (CWnd* edit = dlg.GetDlgItem(997)) {
            platform::testinput::SendUserClick(edit->GetSafeHwnd(), POINT{5, 5});
            edit->SetWindowText(u"");
            platform::testinput::TypeText(edit->GetSafeHwnd(), name);
        }
        if (CWnd* ok = dlg.GetDlgItem(IDOK)) ClickCentre(*ok);
    });
    frame.SendMessage(WM_COMMAND, 33205, 0);
    platform::PumpPending();
    CDlgPageManage::SetShowHook(nullptr);
}

void ThingsFact(const std::string& prefix, const std::string& key, const std::string& value) {
    g_thingsFacts += prefix + "." + key + "=" + value + "\n";
}

// What the user sees of each per-account thing.
void NoteAccountThings(CMainFrame& frame, const std::string& prefix) {
    CMainView& view = frame.m_wndView;
    ThingsFact(prefix, "account", U8(CConfig::GetInstance()->GetAccount()));
    const std::string pages = PageManagerRows(view);
    ThingsFact(prefix, "pages", pages);
    for (const char* page : {"PageDemo", "PageReal"})
        ThingsFact(prefix, std::string("page.") + page, pages.find(page) != std::string::npos ? "1" : "0");
    const std::vector<CKLineView*> charts = PageCharts(view);
    std::string lines, subs;
    for (CKLineView* c : charts) {
        lines += (lines.empty() ? "" : ",") + std::to_string(c->GetLineMgr(DCK_KLINE, 0).m_lines.size());
        for (const auto& set : c->GetKLineWnd().m_vecSubSet)
            if (set && !set->name.IsEmpty()) subs += (subs.empty() ? "" : ",") + U8(set->name);
    }
    ThingsFact(prefix, "lines", lines);
    ThingsFact(prefix, "subs", subs);
    // The first chart's period: the custom 10 minutes its account chose, or another.
    if (!charts.empty()) {
        CKLineWnd& k = charts.front()->GetKLineWnd();
        ThingsFact(prefix, "period", std::to_string(k.m_nPeriod) + "/" + std::to_string(k.CustomPeriodCount()));
        ThingsFact(prefix, "custom", k.m_nPeriod == 16 && k.CustomPeriodCount() == 10 ? "1" : "0");
    }
    auto& store = CData::GetInstance()->GetKLineData();
    for (const char16_t* f : {u"MYDEMO", u"MYREAL"}) {
        ThingsFact(prefix, "formula." + U8(CString(f)), store.FindFormular(f) ? "1" : "0");
        ThingsFact(prefix, "shown." + U8(CString(f)), subs.find(U8(CString(f))) != std::string::npos ? "1" : "0");
    }
    for (const char16_t* l : {u"ListDemo", u"ListReal"}) ThingsFact(prefix, "list." + U8(CString(l)), ListItems(l));
}

void ChoosePeriod(CKLineView& chart, int item);

// Everything an account keeps, made as its user: the chart put on a custom period of 10 minutes,
// a formula shown on it, lines drawn, a page saved and a watch-list made.
void MakeAccountThings(CMainFrame& frame, const std::string& prefix, const char16_t* formula, int lines, const char16_t* page,
                       const char* list) {
    std::vector<CKLineView*> charts = PageCharts(frame.m_wndView);
    if (charts.empty()) return;
    CKLineView* chart = charts.front();
    ChoosePeriod(*chart, 0);
    ThingsFact(prefix, "made.formula", MakeUserFormula(formula) ? "1" : "0");
    ThingsFact(prefix, "made.shown", chart->ApplyIndicatorByName(formula) ? "1" : "0");
    std::string file;
    for (int i = 0; i < lines; ++i) file = DrawKLineSegment(frame, *chart, 20 * i);
    ThingsFact(prefix, "linefile", file);
    ThingsFact(prefix, "made.lines", std::to_string(chart->GetLineMgr(DCK_KLINE, 0).m_lines.size()));
    SavePageAs(frame, page);
    g_listsScript = std::string("new:") + list + ";add:XAUUSD;ok";
    std::string facts;
    RunListScript(frame, facts);
    ThingsFact(prefix, "made.list", ListItems(CString(platform::Utf8ToUtf16(list).c_str())));
}

// The account's lists and page are in, its chart shows bars.
bool AccountThingsReady(CMainFrame& frame, std::uint32_t notAccount) {
    const std::vector<CKLineView*> charts = PageCharts(frame.m_wndView);
    return AccountReady(notAccount) && !charts.empty() && charts.front()->GetKLineWnd().VisibleCount() > 1 &&
           !CData::GetInstance()->GetZiXuan().IsSavedCopyPending();
}

void AccountThingsTick(HWND, UINT, UINT_PTR timer, DWORD) {
    static int step = 0, waited = 0;
    static std::uint32_t before = 0;
    CVelmoraApp* app = GetVelmoraApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
    if (!frame || !app->m_bMainWndShown || !frame->IsWindowVisible()) return;
    if (!AccountThingsReady(*frame, before) && ++waited < 400) return;
    waited = 0;
    const auto switchTo = [&](int text, const std::string& prefix) {
        before = Trader() ? Trader()->GetAccountId() : 0;
        WriteFacts(g_thingsReport + ".progress", g_thingsFacts);
        ChooseFromAccountMenu(*frame, text, prefix);
        g_thingsFacts += g_accountFacts;
        g_accountFacts.clear();
        ++step;
    };
    const auto quit = [&] {
        ::KillTimer(nullptr, timer);
        WriteFacts(g_thingsReport, g_thingsFacts);
        frame->PostMessage(WM_COMMAND, ID_APP_EXIT_CMD, 0);
    };
    if (g_thingsStage == 1) {
        switch (step) {
        case 0:
            NoteAccountThings(*frame, "demo.before");
            MakeAccountThings(*frame, "demo", u"MYDEMO", 1, u"PageDemo", "ListDemo");
            NoteAccountThings(*frame, "demo");
            switchTo(7222, "demo");
            return;
        case 1:
            NoteAccountThings(*frame, "real");
            MakeAccountThings(*frame, "real", u"MYREAL", 2, u"PageReal", "ListReal");
            NoteAccountThings(*frame, "real.made");
            switchTo(7226, "real");
            return;
        default:
            NoteAccountThings(*frame, "back");
            quit();
            return;
        }
    }
    if (step == 0) {
        NoteAccountThings(*frame, "again");
        switchTo(CConfig::GetInstance()->m_bDemo ? 7222 : 7226, "again");
        return;
    }
    NoteAccountThings(*frame, "again.switched");
    quit();
}


// ---- a change kept in each of the account's files --------------------------------------------

std::string g_writesReport;
std::string g_saveTwiceReport;  // "--save-page-twice FILE" (ProbeSavePageTwice.cpp)
std::string g_chartCommandsReport;  // "--chart-commands FILE" (ProbeChartCommands.cpp)
std::string g_quitUnderWayReport;  // "--quit-under-way FILE" (ProbeQuitUnderWay.cpp)
bool g_quitUnderWayMenu = false;

void WriteEverythingTick(HWND, UINT, UINT_PTR timer, DWORD) {
    static int waited = 0;
    CVelmoraApp* app = GetVelmoraApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
    if (!frame || !app->m_bMainWndShown || !frame->IsWindowVisible()) return;
    if (!AccountThingsReady(*frame, 0) && ++waited < 400) return;
    ::KillTimer(nullptr, timer);
    std::string facts;
    std::vector<CKLineView*> charts = PageCharts(frame->m_wndView);
    // The settings database: a new watch-list, through the list manager.
    if (g_listsScript.empty()) g_listsScript = "new:DFW;add:XAUUSD;ok";
    RunListScript(*frame, facts);
    // TradeSetting.ini: the strip's trade and close modes, as the strip and the trade settings
    // store them.
    CTradeData* store = CTradeData::GetInstance();
    store->m_TradeSetting.TradeMode = store->m_TradeSetting.TradeMode ? 0 : 1;
    store->m_TradeSetting.CloseMode = store->m_TradeSetting.CloseMode ? 0 : 1;
    store->SaveTradeSetting();
    facts += "closemode=" + std::to_string(store->m_TradeSetting.CloseMode) + "\n";
    // OrderInfo.ini: the lots an order window remembers.
    double lots = 0;
    CConfig::GetInstance()->LoadOrderDefaults(u"XAUUSD", nullptr, &lots, nullptr);
    SaveOrderLots(lots > 0.36 && lots < 0.38 ? 0.38 : 0.37, u"XAUUSD");
    // setting.ini: the trade panel's expansion.
    CConfig* config = CConfig::GetInstance();
    config->SaveIndentExpanded(config->IsIndentExpanded() ? 0 : 1);
    // DrawLineData: a line drawn on the chart; formular.dat (written at the exit): a formula.
    if (!charts.empty()) facts += "linefile=" + DrawKLineSegment(*frame, *charts.front(), 0) + "\n";
    const bool made = MakeUserFormula(u"MYFULL") || MakeUserFormula(u"MYFULL2");
    facts += "formula=" + std::string(made ? "1" : "0") + "\n";
    platform::PumpPending();
    WriteFacts(g_writesReport, facts);
    // The page at the exit and what the exit saves.
    frame->PostMessage(WM_COMMAND, ID_APP_EXIT_CMD, 0);
}

#include "ProbeLinesAndLinks.inc"


// ---- the lots offered once the account's products are in (LotsOfferedProbe.cpp) ------------

std::string g_lotsReport;

void LotsOfferedTick(HWND, UINT, UINT_PTR timer, DWORD) {
    static int waited = 0, stage = 0;
    static std::string facts;
    CVelmoraApp* app = GetVelmoraApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
    if (!frame || !app->m_bMainWndShown || !frame->IsWindowVisible() || (!AccountThingsReady(*frame, 0) && ++waited < 400)) return;
    const std::vector<CKLineView*> charts = PageCharts(frame->m_wndView);
    const auto finish = [&] {
        ::KillTimer(nullptr, timer);
        WriteFacts(g_lotsReport, facts);
        frame->PostMessage(WM_COMMAND, ID_APP_EXIT_CMD, 0);
    };
    if (stage == 0) {
        const std::string first = NoteLotsOffered(*frame, "");
        if (first.empty() && ++waited < 400) return;
        facts = first.empty() ? "strip=none\n" : first;
        if (first.empty() || charts.empty()) return finish();
        // Another product, as a person picks it: its code typed on the chart, which the tick view follows.
        ChooseProductByKeys(*charts.front(), "XAGUSD");
        stage = 1;
        waited = 0;
        return;
    }
    auto* tick = dynamic_cast<CFenbiView*>(frame->m_wndView.FindFirstPane(BUSINESS_TICK_VIEW));
    const bool followed = tick && tick->GetTradeStrip().GetProduct() == PackedId("102");
    const std::string other = followed ? NoteLotsOffered(*frame, "other.") : std::string();
    if (other.empty() && ++waited < 400) return;
    facts += other.empty() ? "other.strip=none\n" : other;
    finish();
}

// ---- the floating toolbar's menus in full screen ---------------------------------------------

// "--full-screen-menus FILE": once the account's lists and chart show, the trade pane shows its
// pending orders, the chart is clicked (its Analysis menu joins the menu bar) and full screen is
// entered. On the floating toolbar the person then clicks Trade and picks Account Summary, clicks
// Charts and picks Data Refresh, and clicks System and picks Full Screen. FILE gets
// "trade.offered" (the commands of the menu the Trade cell dropped), "summary.tab" (the pane's
// tab after Account Summary), "refresh" (panes reloaded/panes of the page), "fullscreen" (before)
// and "fullscreen.after".
std::string g_fullScreenReport;

// A click on a cell of the floating toolbar; the menu it drops is answered with `pick` (searched
// in its sub-menus too). The commands it offered, "|" between them.
std::string ChooseOnFloatingToolbar(CMainFrame& frame, int cell, UINT pick) {
    std::string offered;
    platform::SetPopupMenuHook([&](HMENU menu) -> UINT {
        UINT chosen = 0;
        std::function<void(HMENU)> walk = [&](HMENU m) {
            for (int i = 0; i < GetMenuItemCount(m); ++i) {
                if (HMENU sub = GetSubMenu(m, i)) {
                    walk(sub);
                    continue;
                }
                const UINT id = GetMenuItemID(m, i);
                if (m == menu) offered += (offered.empty() ? "" : "|") + std::to_string(id);
                if (id == pick) chosen = id;
            }
        };
        walk(menu);
        return chosen;
    });
    CFloatingToolbar& bar = frame.m_wndFloatingToolbar;
    const CPoint at = bar.CellRect(cell).CenterPoint();
    platform::testinput::SendMouse(bar.GetSafeHwnd(), platform::testinput::Mouse::Move, platform::testinput::Button::None, at);
    platform::testinput::SendClick(bar.GetSafeHwnd(), at);
    platform::PumpPending();
    platform::SetPopupMenuHook(nullptr);
    return offered;
}

void FullScreenMenusTick(HWND, UINT, UINT_PTR timer, DWORD) {
    static int stage = 0, waited = 0;
    static std::string facts;
    static DWORD stamp = 0;
    CVelmoraApp* app = GetVelmoraApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
    if (!frame || !app->m_bMainWndShown || !frame->IsWindowVisible()) return;
    CMainView& view = frame->m_wndView;
    CDlgIndent* panel = CGoldTrade::GetInstance()->GetWindowHost().Panel();
    const auto pagePanes = [&] {
        std::vector<IBusinessWnd*> panes;
        for (const int kind : {BUSINESS_QUOTE_BOARD, BUSINESS_KLINE_VIEW, BUSINESS_TICK_VIEW})
            CMainView::FindBusinessWnds(view.GetRoot(), kind, panes);
        return panes;
    };
    const auto finish = [&] {
        ::KillTimer(nullptr, timer);
        WriteFacts(g_fullScreenReport, facts);
        frame->PostMessage(WM_COMMAND, ID_APP_EXIT_CMD, 0);
    };
    if (stage == 0) {
        if (!AccountThingsReady(*frame, 0) || !panel) {
            if (++waited < 400) return;
            facts += "ready=0\n";
            return finish();
        }
        panel->SelectGuaDanTab();
        CKLineView* chart = PageCharts(view).front();
        CRect rc;
        chart->GetScreen().GetClientRect(&rc);
        platform::testinput::SendUserClick(chart->GetScreen().GetSafeHwnd(), rc.CenterPoint());
        platform::PumpPending();
        facts += "analysis=" + std::to_string(view.m_nAnalysisPos) + "\n";
        frame->SendMessage(WM_COMMAND, 33226, 0);
        stage = 1;
        waited = 0;
        return;
    }
    if (stage == 1) {
        if (!frame->m_bFullScreen || !frame->m_wndFloatingToolbar.IsWindowVisible()) {
            if (++waited < 100) return;
            facts += "fullscreen=0\n";
            return finish();
        }
        facts += "fullscreen=1\n";
        facts += "summary.before=" + std::to_string(panel->GetCurTab()) + "\n";
        facts += "trade.offered=" + ChooseOnFloatingToolbar(*frame, 2, 33722) + "\n";
        stage = 2;
        return;
    }
    if (stage == 2) {
        // The choice went through posted messages; this tick comes after them.
        facts += "summary.tab=" + std::to_string(panel->GetCurTab()) + "\n";
        stamp = GetTickCount() - 60000;
        for (IBusinessWnd* pane : pagePanes()) pane->m_dwLastRefresh = stamp;
        ChooseOnFloatingToolbar(*frame, 1, 33774);
        stage = 3;
        return;
    }
    if (stage == 3) {
        int reloaded = 0;
        const std::vector<IBusinessWnd*> panes = pagePanes();
        for (IBusinessWnd* pane : panes) reloaded += pane->m_dwLastRefresh - stamp >= 60000u ? 1 : 0;
        facts += "refresh=" + std::to_string(reloaded) + "/" + std::to_string(panes.size()) + "\n";
        ChooseOnFloatingToolbar(*frame, 0, 33226);
        stage = 4;
        return;
    }
    facts += "fullscreen.after=" + std::to_string(frame->m_bFullScreen) + "\n";
    finish();
}

// ---- a chart's own choices across a restart and a language switch ---------------------------

std::string g_chartReport;
int g_chartStage = 0;  // 1 choose and quit, 2 read back and quit
std::string g_chartFacts;

void ChartFact(const std::string& key, const std::string& value) { g_chartFacts += key + "=" + value + "\n"; }

// The period button's caption and the item its menu ticks (0 when none), the menu closed again.
std::pair<std::string, int> PeriodButton(CKLineView& chart) {
    CTitleWnd& t = chart.GetTitleWnd();
    CString caption;
    t.m_btnPeriod.GetWindowText(caption);
    int ticked = 0;
    platform::SetPopupMenuHook([&](HMENU menu) -> UINT {
        for (int i = 0; i < GetMenuItemCount(menu); ++i)
            if (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED) ticked = static_cast<int>(GetMenuItemID(menu, i));
        return 0;
    });
    ClickCentre(t.m_btnPeriod);
    platform::SetPopupMenuHook(nullptr);
    return {U8(caption), ticked};
}

void NoteChart(CKLineView& chart, const std::string& prefix) {
    const auto [caption, ticked] = PeriodButton(chart);
    CKLineWnd& k = chart.GetKLineWnd();
    ChartFact(prefix + ".product", std::to_string(chart.GetProduct()));
    ChartFact(prefix + ".type", std::to_string(chart.GetChartType()));
    ChartFact(prefix + ".caption", caption);
    ChartFact(prefix + ".ticked", std::to_string(ticked));
    ChartFact(prefix + ".period", std::to_string(k.m_nPeriod));
    ChartFact(prefix + ".count", std::to_string(k.CustomPeriodCount()));
    std::string subs;
    for (std::size_t i = 0; i < k.m_vecSubSet.size() && i + 1 < k.m_vecPane.size(); ++i)
        if (k.m_vecPane[i + 1]->visible && k.m_vecSubSet[i]) subs += (subs.empty() ? "" : ",") + U8(k.m_vecSubSet[i]->name);
    ChartFact(prefix + ".subs", subs);
    ChartFact(prefix + ".lines", std::to_string(chart.GetLineMgr(DCK_KLINE, 0).m_lines.size()));
    ChartFact(prefix + ".tradelines", std::to_string(chart.GetTradeLines().GetShowMode()));
    // What a custom caption should read: the count and the minutes' word of the language shown.
    ChartFact(prefix + ".expected", "10" + U8(LANG_TEXT(7415)));
}

void NoteCharts(CMainView& view, const std::string& prefix) {
    const std::vector<CKLineView*> charts = PageCharts(view);
    ChartFact(prefix + ".charts", std::to_string(charts.size()));
    for (std::size_t i = 0; i < charts.size(); ++i) NoteChart(*charts[i], prefix + ".c" + std::to_string(i));
}

// A period item chosen from the chart's period drop-down; Customize (the last item) is answered
// with 10 minutes and OK.
void ChoosePeriod(CKLineView& chart, int item) {
    DialogShowHook<CRenYiZhouqi>::Set([](CRenYiZhouqi& dlg) {
        if (CWnd* count = dlg.GetDlgItem(static_cast<int>(CRenYiZhouqi::kCountId))) count->SetWindowText(u"10");
        dlg.SendMessage(WM_USER + 111, 0, 0);
    });
    platform::SetPopupMenuHook([item](HMENU menu) { return static_cast<UINT>(item > 0 ? item : GetMenuItemCount(menu)); });
    ClickCentre(chart.GetTitleWnd().m_btnPeriod);
    platform::PumpPending();
    platform::SetPopupMenuHook(nullptr);
    DialogShowHook<CRenYiZhouqi>::Set(nullptr);
}

// The names the board, the trade strip and the chart show for the chart's product.
void NoteNames(CMainFrame& frame, CKLineView& chart, const std::string& prefix) {
    SymbolInfo info;
    CData::GetInstance()->GetDict().GetSymbolInfo(chart.GetProduct(), &info);
    ChartFact(prefix + ".mode", std::to_string(CConfig::GetInstance()->m_nDisplayMode));
    ChartFact(prefix + ".english", U8(info.NameEng));
    ChartFact(prefix + ".traditional", U8(info.strNameCht));
    if (auto* tick = dynamic_cast<CFenbiView*>(frame.m_wndView.FindFirstPane(BUSINESS_TICK_VIEW)))
        ChartFact(prefix + ".strip", U8(tick->GetTradeStrip().ProductTitle()));
    std::string board;
    const std::vector<CReportView*> boards = frame.PageBoards();
    if (CGridCtrl* grid = boards.empty() ? nullptr : boards.front()->GetGridManager().GetGrid())
        for (int row = grid->GetFixedRowCount(); row < grid->GetRowCount(); ++row)
            if (static_cast<std::int32_t>(grid->GetItemData(row, 0)) == chart.GetProduct())
                for (int col = 0; col < grid->GetColumnCount(); ++col) board += U8(grid->GetItemText(row, col)) + "|";
    ChartFact(prefix + ".board", board);
}

// What a K-line chart shows: its bar width (the zoom), the bars shown, how many fit, its lines.
void NoteShownBars(CKLineView& chart, const std::string& prefix) {
    CKLineWnd& k = chart.GetKLineWnd();
    ChartFact(prefix + ".barwidth", std::to_string(k.m_nBarWidth));
    ChartFact(prefix + ".shown", std::to_string(k.VisibleCount()));
    ChartFact(prefix + ".capacity", std::to_string(k.GetVisibleCapacity()));
    ChartFact(prefix + ".lines", std::to_string(chart.GetLineMgr(DCK_KLINE, 0).m_lines.size()));
}

// Each chart's type and what of its title bar a user cannot reach ("" when every control stands
// on the bar or is in its overflow menu, the linkage button standing).
void NoteTitleBars(CMainView& view, const std::string& prefix) {
    const std::vector<CKLineView*> charts = PageCharts(view);
    ChartFact(prefix + ".charts", std::to_string(charts.size()));
    for (std::size_t i = 0; i < charts.size(); ++i) {
        CKLineView& c = *charts[i];
        const int type = c.GetChartType();
        const std::string key = prefix + ".c" + std::to_string(i);
        ChartFact(key + ".type", std::to_string(type));
        const int barType = type == CT_TICK_LIST ? c.GetChartTypeUnderList() : type;
        ChartFact(key + ".unreachable", kvz3test::UnreachableTitleControls(c.GetTitleWnd(), c.GetScreen(), barType));
    }
}

// The bars a K-line chart asks for: its width less the right margin, which takes at most half.
int WantedBars(CKLineView& chart) {
    CKLineWnd& k = chart.GetKLineWnd();
    const int capacity = k.GetVisibleCapacity();
    return std::max(capacity - std::min(k.m_nRightSpace, capacity / 2), 1);
}

// The chart shows as many bars as it asks for, its bar width kept.
bool ChartFilled(CKLineView& chart) {
    return chart.GetChartType() == CT_KLINE && chart.GetKLineWnd().VisibleCount() >= WantedBars(chart);
}

// Stage 3 of "--chart-kept", one step a tick: System Setup's OK with nothing changed on a two-chart
// page whose second chart became the market depth.
void SetupOkOnDepthStep(CMainFrame& frame, CMainView& view, int& step, const std::function<void()>& leave) {
    static HWND first = nullptr;
    const std::vector<CKLineView*> charts = PageCharts(view);
    if (step == 0) {
        ChooseTwoCharts(frame);
        ++step;
        return;
    }
    if (step == 1) {
        if (charts.size() < 2) {
            ChartFact("charts", std::to_string(charts.size()));
            leave();
            return;
        }
        CKLineView& chart = *charts[0];
        first = chart.GetSafeHwnd();
        DrawKLineSegment(frame, chart, 0);
        IBusinessWnd::Activate(&chart);
        for (int i = 0; i < 3; ++i) platform::testinput::TypeKey(chart.GetScreen().GetSafeHwnd(), VK_UP);
        platform::PumpPending();
        NoteShownBars(chart, "before");
        IBusinessWnd::Activate(charts[1]);
        platform::PumpPending();
        frame.SendMessage(WM_COMMAND, 33230, 0);
        platform::PumpPending();
        ChartFact("depth.charts", std::to_string(PageCharts(view).size()));
        CDlgSysSetting::SetShowHook([](CDlgSysSetting& dlg) { ClickCentre(dlg.m_btnOk); });
        frame.SendMessage(WM_COMMAND, 32933, 0);
        platform::PumpPending();
        CDlgSysSetting::SetShowHook(nullptr);
        ++step;
        return;
    }
    // The charts made narrower load again once their size has settled.
    if (std::any_of(charts.begin(), charts.end(), [](CKLineView* c) { return c->GetKLineWnd().m_bReloadPending; })) return;
    ChartFact("after.charts", std::to_string(charts.size()));
    for (CKLineView* c : charts) NoteShownBars(*c, c->GetSafeHwnd() == first ? "after" : "added");
    leave();
}

void ChartKeptTick(HWND, UINT, UINT_PTR timer, DWORD) {
    static int step = 0, waited = 0;
    CVelmoraApp* app = GetVelmoraApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
    if (!frame || !app->m_bMainWndShown || !frame->IsWindowVisible()) return;
    CMainView& view = frame->m_wndView;
    const std::vector<CKLineView*> charts = PageCharts(view);
    const bool shown = !charts.empty() && std::all_of(charts.begin(), charts.end(), [](CKLineView* c) {
        return c->GetChartType() != CT_KLINE || c->GetKLineWnd().VisibleCount() > 1;
    });
    const bool ready = shown && CTradeWindowHost::Current() && CTradeWindowHost::Current()->Panel();
    if (!ready && ++waited < 400) return;
    waited = 0;
    const auto leave = [&] {
        ::KillTimer(nullptr, timer);
        WriteFacts(g_chartReport, g_chartFacts);
        frame->PostMessage(WM_COMMAND, ID_APP_EXIT_CMD, 0);
    };
    if (g_chartStage == 2) {
        NoteCharts(view, "again");
        leave();
        return;
    }
    if (g_chartStage == 3) {
        SetupOkOnDepthStep(*frame, view, step, leave);
        return;
    }
    if (g_chartStage == 5) {
        if (step == 0) {
            ChoosePeriod(*charts[0], 3);
            ChooseProductByKeys(*charts[0], "6");
            ++step;
            return;
        }
        ChartFact("linefile", DrawKLineSegment(*frame, *charts[0], 0));
        NoteCharts(view, "set");
        leave();
        return;
    }
    if (g_chartStage == 6 || g_chartStage == 7) {
        // Stage 6: 10 minutes from Customize, then three Down keys (the bars at their narrowest);
        // stage 7 reads the chart back. Each notes the chart once its bars fill it (or after a
        // minute).
        CKLineView& chart = *charts[0];
        if (g_chartStage == 6 && step == 0) {
            ChoosePeriod(chart, 0);
            IBusinessWnd::Activate(&chart);
            for (int i = 0; i < 3; ++i) platform::testinput::TypeKey(chart.GetScreen().GetSafeHwnd(), VK_DOWN);
            platform::PumpPending();
            ++step;
            return;
        }
        static int filling = 0;
        if (!ChartFilled(chart) && ++filling < 300) return;
        const std::string prefix = g_chartStage == 6 ? "set" : "again";
        NoteShownBars(chart, prefix);
        ChartFact(prefix + ".period", std::to_string(chart.GetKLineWnd().m_nPeriod));
        ChartFact(prefix + ".count", std::to_string(chart.GetKLineWnd().CustomPeriodCount()));
        ChartFact(prefix + ".wanted", std::to_string(WantedBars(chart)));
        leave();
        return;
    }
    if (g_chartStage == 8 || g_chartStage == 9) {
        // Stage 8: the first chart's full tick list opened by its hot key, and the program left
        // with it open; stage 9 notes the title bars as the next start shows them.
        if (g_chartStage == 8) {
            ClickMiddle(*charts[0]);
            platform::testinput::TypeKey(::GetFocus(), '2', nullptr, platform::testinput::kCtrl);
            platform::PumpPending();
        }
        NoteTitleBars(view, g_chartStage == 8 ? "set" : "again");
        leave();
        return;
    }
    if (g_chartStage == 4) {
        if (step == 0) {
            ChooseTwoCharts(*frame);
            ++step;
            return;
        }
        if (charts.size() >= 2) {
            platform::SetPopupMenuHook([](HMENU) { return 8004u; });
            charts[1]->SendMessage(WM_COMMAND, 8004, 0);
            platform::SetPopupMenuHook(nullptr);
            NoteCharts(view, "set");
            IBusinessWnd::Activate(charts[0]);
            platform::PumpPending();
            frame->SendMessage(WM_COMMAND, 33230, 0);
            platform::PumpPending();
        }
        ChartFact("depth.charts", std::to_string(PageCharts(view).size()));
        leave();
        return;
    }
    if (step == 0) {
        // Two charts on the page; their history comes before the next step.
        ChooseTwoCharts(*frame);
        ++step;
        return;
    }
    if (charts.size() < 2) {
        ChartFact("charts", std::to_string(charts.size()));
        leave();
        return;
    }
    // The first chart on day bars with RSI; the second on 10 minutes (Customize) with a formula
    // of the user's and Line For Trade from its menu.
    ChoosePeriod(*charts[0], 9);
    ChartFact("made.rsi", charts[0]->ApplyIndicatorByName(u"RSI") ? "1" : "0");
    ChoosePeriod(*charts[1], 0);
    ChartFact("made.formula", MakeUserFormula(u"MYIND") ? "1" : "0");
    ChartFact("made.shown", charts[1]->ApplyIndicatorByName(u"MYIND") ? "1" : "0");
    platform::SetPopupMenuHook([](HMENU) { return 8004u; });
    charts[1]->SendMessage(WM_COMMAND, 8004, 0);
    platform::SetPopupMenuHook(nullptr);
    // The page saved and made the start page before a line is drawn on the second chart.
    g_saveName = u"Kept12";
    SavePageThroughTheDialog(view);
    ChartFact("linefile", DrawKLineSegment(*frame, *charts[1], 0));
    NoteCharts(view, "set");
    // The start page opened again, as a login again may do.
    view.OpenStartPage();
    platform::PumpPending();
    NoteCharts(view, "reopened");
    // The second chart turned into the market depth from the menu, then brought back with Back.
    if (std::vector<CKLineView*> now = PageCharts(view); now.size() >= 2) {
        IBusinessWnd::Activate(now[1]);
        platform::PumpPending();
        frame->SendMessage(WM_COMMAND, 33230, 0);
        platform::PumpPending();
        ChartFact("depth.charts", std::to_string(PageCharts(view).size()));
        frame->SendMessage(WM_COMMAND, 32977, 0);
        platform::PumpPending();
        NoteCharts(view, "back");
    }
    // System > Language: traditional Chinese, then English.
    for (int lang : {LANG_CHT, LANG_ENG}) {
        frame->SendMessage(WM_COMMAND, ID_LANG_FIRST + lang, 0);
        platform::PumpPending();
    }
    if (std::vector<CKLineView*> now = PageCharts(view); !now.empty()) NoteNames(*frame, *now.front(), "english");
    NoteCharts(view, "english");
    leave();
}

// ---- the broker's pages over its TLS port ------------------------------------------------------

std::string g_tlsReport;
std::string g_foreignPage;

std::string PageEval(CWebBrowser* view, const char16_t* script) {
    CString out;
    if (!view || !view->EvaluateScript(script, &out, 5000)) return "";
    return U8(out);
}

// The page window's state: "failed" (a note instead of the page), the id'd element's text once
// the page shows it, "" while it is still on its way.
std::string ShownElement(CWebBrowser* view, const std::string& id) {
    if (!view || !view->GetSafeHwnd()) return "";
    if (view->ShowsLoadFailure()) return "failed";
    if (view->IsLoading()) return "";
    const std::string js = "(function(){var e=document.getElementById('" + id +
                           "');if(!e)return '';var c=getComputedStyle(e).backgroundColor;"
                           "return e.textContent.trim()||c;})()";
    return PageEval(view, platform::Utf8ToUtf16(js).c_str());
}

// Pressed F3 once the lists show; the report page's band and title as they show, then the
// foreign page in the same window, then the first news page through its menu command.
void TlsPagesTick(HWND, UINT, UINT_PTR timer, DWORD) {
    static int stage = 0;
    static int waited = 0;
    static bool inTick = false;
    static std::string facts;
    CVelmoraApp* app = GetVelmoraApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
    if (inTick || !frame || !app->m_bMainWndShown || !frame->IsWindowVisible()) return;
    CTradeWindowHost* host = CTradeWindowHost::Current();
    if (!host || !CGoldTrade::GetInstance()->GetTraderDlg()) return;
    // A script's answer pumps messages: this tick must not run inside itself.
    inTick = true;
    struct Leave {
        ~Leave() { inTick = false; }
    } leave;
    constexpr int kTicks = 400;  // two minutes at 300 ms
    CDlgReportHtml* report = host->FindReportDlg(0);
    CWebBrowser* view = report ? report->GetView() : nullptr;
    auto settle = [&](const std::string& key, CWebBrowser* v, const std::string& id, const char* png, CDlgReportHtml* dlg) {
        const std::string state = ShownElement(v, id);
        if (state.empty() && ++waited < kTicks) return false;
        facts += key + "=" + (state.empty() ? std::string("stuck") : state) + "\n";
        facts += key + ".url=" + (v ? U8(v->GetUrl()).substr(0, U8(v->GetUrl()).find('?')) : std::string()) + "\n";
        if (dlg) platform::RenderWindowToPng(dlg->GetSafeHwnd(), g_tlsReport + "." + png + ".png");
        waited = 0;
        ++stage;
        return true;
    };
    switch (stage) {
    case 0:
        // The interface language picked from the menu first, as a user does.
        if (g_language >= 0) frame->SendMessage(WM_COMMAND, ID_LANG_FIRST + static_cast<UINT>(g_language), 0);
        frame->SetForegroundWindow();
        platform::testinput::TypeKey(frame->m_wndView.GetSafeHwnd(), VK_F1 + 2);
        ++stage;
        return;
    case 1: {
        // The busy page comes first: the statement is the page with the table.
        if (view && !view->ShowsLoadFailure() && ShownElement(view, "deals").empty() && ++waited < kTicks) return;
        waited = kTicks;
        if (!settle("band", view, "band", "report", report)) return;
        facts += "title=" + ShownElement(view, "title") + "\n";
        if (view && !view->ShowsLoadFailure()) {
            facts += "band.colour=" + PageEval(view, u"getComputedStyle(document.getElementById('band')).backgroundColor") + "\n";
            facts += "lang=" + PageEval(view, u"document.documentElement.lang") + "\n";
            facts += "heads=" + PageEval(view, u"document.getElementById('deals').rows[0].textContent") + "\n";
            // Each picture of the page: loaded, or broken (refused or missing).
            facts += "pictures=" + PageEval(view, u"Array.from(document.images).map(function(i){return i.id+':'+"
                                                  u"(i.complete&&i.naturalWidth>0?'loaded':'broken');}).join(' ')") +
                     "\n";
        }
        return;
    }
    case 2:
        if (g_foreignPage.empty() || !view) {
            stage = 4;
            return;
        }
        view->Navigate(CString(platform::Utf8ToUtf16(g_foreignPage).c_str()));
        ++stage;
        return;
    case 3:
        // Refused, the window says so; were it taken, the page's heading would show.
        settle("foreign", view, "foreign", "foreign", report);
        return;
    case 4:
        frame->SendMessage(WM_COMMAND, 33237, 0);
        ++stage;
        return;
    case 5: {
        CDlgReportHtml* news = host->FindReportDlg(2);
        CWebBrowser* page = news ? news->GetView() : nullptr;
        settle("news", page, "kvz3-page", "news", news);
        return;
    }
    default:
        break;
    }
    ::KillTimer(nullptr, timer);
    WriteFacts(g_tlsReport, facts);
    frame->PostMessage(WM_COMMAND, ID_APP_EXIT_CMD, 0);
}

// ---- the trading link through a proxy -----------------------------------------------------

std::string g_proxyReport;
std::string g_loginTipReport;

// What the user sees of the trading link.
std::string TradeLinkFacts(CMainFrame& frame) {
    const CGoldTraderDlg* trader = CGoldTraderDlg::GetInstance();
    CLoginWndHolder* holder = CLoginWndHolder::GetInstance();
    CDlgNetTip* tip = holder ? holder->PeekNetTip() : nullptr;
    std::string facts = "lang=" + std::to_string(CTextRes::GetInstance()->GetLangType()) + "\n";
    facts += "lamp=" + std::to_string(frame.m_wndStatusBar.IsConnected() ? 1 : 0) + "\n";
    facts += "tip=" + std::to_string(tip && tip->IsWindowVisible() ? 1 : 0) + "\n";
    if (tip) facts += "tip.trade=" + U8(tip->GetLine(2)) + "\n";
    facts += "status=" + (trader ? U8(trader->GetStatusLineText()) : std::string()) + "\n";
    CTradeWindowHost* host = CTradeWindowHost::Current();
    CDlgIndent* panel = host ? host->Panel() : nullptr;
    facts += "balance=" + (panel ? U8(panel->GetAccountValue(1)) : std::string()) + "\n";
    facts += "positions=" + std::to_string(CTradeData::GetInstance()->GetPositionCount()) + "\n";
    facts += "pane.positions=" + std::to_string(panel && panel->GetSafeHwnd() ? panel->GetDataRowCount(CDlgIndent::ID_CHICANG) : -1) + "\n";
    return facts;
}

void ProxyLossTick(HWND, UINT, UINT_PTR timer, DWORD) {
    static int stage = 0;
    CVelmoraApp* app = GetVelmoraApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
    const CGoldTraderDlg* trader = CGoldTraderDlg::GetInstance();
    if (!frame || !trader || !app->m_bMainWndShown || !frame->IsWindowVisible()) return;
    CLoginWndHolder* holder = CLoginWndHolder::GetInstance();
    CDlgNetTip* tip = holder ? holder->PeekNetTip() : nullptr;
    const bool tipShown = tip && tip->IsWindowVisible();
    const int tradeState = CState::GetInstance()->m_nTradeNetState.load();
    const bool listed = trader->GetChannelState(0) == CS_LOGGEDIN && trader->MainWindowShown() && trader->PositionsLoaded() &&
                        CTradeData::GetInstance()->GetPositionCount() > 0 && tradeState == 2;
    switch (stage) {
    case 0:
        if (!listed) return;
        WriteFacts(g_proxyReport + ".up", TradeLinkFacts(*frame));
        stage = 1;
        return;
    case 1:
        // Lost, and one reconnection tried and failed: the session waits for the next.
        if (!tipShown || trader->GetChannelState(0) != CS_IDLE || !trader->GetReconnectFlag() || tradeState != 1) return;
        tip->RefreshTexts();
        WriteFacts(g_proxyReport + ".lost", TradeLinkFacts(*frame));
        platform::RenderWindowToPng(frame->GetSafeHwnd(), g_proxyReport + ".lost.png");
        stage = 2;
        return;
    case 2:
        if (!std::filesystem::exists(g_proxyReport + ".go")) return;
        stage = 3;
        return;
    case 3:
        if (!listed || tipShown) return;
        ::KillTimer(nullptr, timer);
        WriteFacts(g_proxyReport, TradeLinkFacts(*frame));
        frame->PostMessage(WM_COMMAND, ID_APP_EXIT_CMD, 0);
        return;
    default:
        return;
    }
}

void LoginTipTick(HWND, UINT, UINT_PTR timer, DWORD) {
    CDlgLogin* login = LoginWindow();
    CVelmoraApp* app = GetVelmoraApp();
    CWnd* frame = app ? app->m_pMainWnd : nullptr;
    if (!frame || !login || !login->IsWindowVisible() || login->IsLoginRunning() || login->GetTipText().IsEmpty()) return;
    ::KillTimer(nullptr, timer);
    WriteFacts(g_loginTipReport, "lang=" + std::to_string(CTextRes::GetInstance()->GetLangType()) + "\ntip=" +
                                     U8(login->GetTipText()) + "\n");
    frame->PostMessage(WM_COMMAND, ID_APP_EXIT_CMD, 0);
}

// ---- message dialogs as they come ----------------------------------------------------------------

std::string g_messagesReport;

void RecordMessage(CDlgMessage& dlg) {
    const CGoldTraderDlg* trader = CGoldTraderDlg::GetInstance();
    std::string text = U8(dlg.m_strText);
    std::replace(text.begin(), text.end(), '\n', '|');
    if (FILE* f = std::fopen(g_messagesReport.c_str(), "a")) {
        std::fprintf(f, "shown=%d:%s\n", trader && trader->MainWindowShown() ? 1 : 0, text.c_str());
        std::fclose(f);
    }
    dlg.EndDialog(dlg.FirstResult());
}

std::string g_miniTicksReport;     // "--mini-ticks FILE" (ProbeMiniTicks.h)
std::string g_miniRefusalsReport;  // "--mini-refusals FILE" (ProbeMiniRefusals.h)
std::string g_storedCookiesReport;  // "--stored-cookies FILE" (ProbeStoredCookies.cpp)
std::string g_loginWindowReport;    // "--login-window FILE" (ProbeLoginWindow.h)
std::string g_sessionEndReport;     // "--session-end FILE" (ProbeSessionEnd.h)
bool g_sessionEndHoldsDisclaimer = false;  // "--hold-disclaimer"
bool g_sessionEndHoldsFirstStart = false;  // "--hold-first-start"
std::string g_switchSessionReport;  // "--switch-session FILE" (ProbeSwitchSession.h)
std::string g_sourceLossReport;     // "--source-loss FILE" (ProbeSourceLoss.h)
std::string g_switchStatusReport;   // "--switch-status FILE" (ProbeSwitchStatus.h)
int g_switchStatusWhen = 0;         // "--switch-while-lost" 1, "--switch-while-connecting" 2
std::string g_foreignLoginReport;   // "--foreign-login FILE" (ProbeForeignLogin.h)
std::string g_reportSwitchReport;   // "--report-switch FILE" (ProbeReportSwitch.h)
std::string g_displayLossReport;    // "--display-loss STAGE FILE" (ProbeDisplayLoss.h)
int g_displayLossStage = 0;
// The system's plain boxes are noted too, as "box=CAPTION:TEXT", and answered as they would be.
int RecordMessageBox(const platform::MessageBoxRequest& box) {
    std::string text = U8(box.caption) + ":" + U8(box.text);
    std::replace(text.begin(), text.end(), '\n', '|');
    if (FILE* f = std::fopen(g_messagesReport.c_str(), "a")) {
        std::fprintf(f, "box=%s\n", text.c_str());
        std::fclose(f);
    }
    return 0;
}

class ProbeApp : public CVelmoraApp {
public:
    BOOL InitInstance() override {
        if (!g_startReport.empty()) CDlgLogin::s_firstStartDialog = &FirstStartAsAUser;
        // On a screen too, the first-start settings are left as a run without one leaves them.
        if (!g_windowsReport.empty() || TickListMemoryWanted()) CDlgLogin::s_firstStartDialog = [] { return static_cast<int>(IDCANCEL); };
        if (!g_messagesReport.empty()) CDlgMessage::SetShowHook(&RecordMessage);
        if (!g_messagesReport.empty()) platform::SetMessageBoxHook(&RecordMessageBox);
        const BOOL ok = CVelmoraApp::InitInstance();
        if (ok) ::SetTimer(nullptr, 0, 100, &DisclaimerTick);
        g_startLang = CLangPublic::GetInstance()->GetLang();
        if (ok && !g_report.empty()) ::SetTimer(nullptr, 0, 300, &Tick);
        if (ok && !g_startReport.empty()) ::SetTimer(nullptr, 0, 100, &StartTick);
        if (ok && !g_pagesReport.empty()) {
            platform::SetOpenWebLinkHook([](const CString& url) { g_lastOutsideLink = U8(url); });
            ::SetTimer(nullptr, 0, 300, &PagesTick);
        }
        if (ok && !g_boxesReport.empty()) ::SetTimer(nullptr, 0, 300, &BoxesTick);
        if (ok && !g_volumesReport.empty()) ::SetTimer(nullptr, 0, 300, &VolumesTick);
        if (ok && !g_dayReport.empty()) ::SetTimer(nullptr, 0, 300, &DayChangeTick);
        if (ok && !g_listsReport.empty()) ::SetTimer(nullptr, 0, 300, &ListsTick);
        if (ok && g_soakSeconds > 0 && !g_soakReport.empty()) ::SetTimer(nullptr, 0, 500, &SoakTick);
        if (ok && !g_windowsReport.empty()) {
            // A desktop without a program for web pages: the user guide opens in the program.
            platform::SetDesktopDocumentHook([](const CString&) { return false; });
            ::SetTimer(nullptr, 0, 300, &WindowsTick);
        }
        if (ok) StartTickListMemory();
        if (ok && !g_reloginReport.empty()) ::SetTimer(nullptr, 0, 300, &ReloginTick);
        if (ok && !g_depthReport.empty()) ::SetTimer(nullptr, 0, 300, &DepthTick);
        if (ok && !g_switchReport.empty()) ::SetTimer(nullptr, 0, 300, &SwitchFeedTick);
        if (ok && !g_keepReport.empty()) ::SetTimer(nullptr, 0, 100, g_keepStage == 1 ? &KeepChangeTick : &KeepReadTick);
        if (ok && !g_trayReport.empty()) ::SetTimer(nullptr, 0, 200, &TrayTick);
        if (ok && !g_tlsReport.empty()) ::SetTimer(nullptr, 0, 300, &TlsPagesTick);
        if (ok && !g_proxyReport.empty()) ::SetTimer(nullptr, 0, 200, &ProxyLossTick);
        if (ok && !g_loginTipReport.empty()) ::SetTimer(nullptr, 0, 200, &LoginTipTick);
        if (ok && !g_chartReport.empty()) ::SetTimer(nullptr, 0, 200, &ChartKeptTick);
        if (ok && !g_thingsReport.empty()) ::SetTimer(nullptr, 0, 200, &AccountThingsTick);
        if (ok && !g_writesReport.empty()) ::SetTimer(nullptr, 0, 200, &WriteEverythingTick);
        if (ok && !g_halfReport.empty()) ::SetTimer(nullptr, 0, 200, &HalfDrawnTick);
        if (ok && !g_miniTicksReport.empty()) StartMiniTicksProbe(g_miniTicksReport);
        if (ok && !g_miniRefusalsReport.empty()) StartMiniRefusalsProbe(g_miniRefusalsReport);
        if (ok && !g_lotsReport.empty()) ::SetTimer(nullptr, 0, 200, &LotsOfferedTick);
        if (ok && !g_fullScreenReport.empty()) ::SetTimer(nullptr, 0, 200, &FullScreenMenusTick);
        if (ok && !g_saveTwiceReport.empty()) StartSavePageTwice(g_saveTwiceReport);
        if (ok && !g_chartCommandsReport.empty()) StartChartCommands(g_chartCommandsReport);
        if (ok && !g_quitUnderWayReport.empty()) StartQuitUnderWay(g_quitUnderWayReport, g_quitUnderWayMenu);
        if (ok && !g_storedCookiesReport.empty()) StartStoredCookies(g_storedCookiesReport);
        if (ok && !g_loginWindowReport.empty()) StartLoginWindowProbe(g_loginWindowReport);
        if (ok && !g_switchSessionReport.empty()) StartSwitchSessionProbe(g_switchSessionReport);
        if (ok && !g_sourceLossReport.empty()) StartSourceLossProbe(g_sourceLossReport);
        if (ok && !g_switchStatusReport.empty()) StartSwitchStatusProbe(g_switchStatusReport, g_switchStatusWhen);
        if (ok && !g_foreignLoginReport.empty()) StartForeignLoginProbe(g_foreignLoginReport);
        if (ok && !g_reportSwitchReport.empty()) StartReportSwitchProbe(g_reportSwitchReport);
        if (ok && !g_displayLossReport.empty()) StartDisplayLossProbe(g_displayLossStage, g_displayLossReport);
        if (ok && !g_sessionEndReport.empty()) StartSessionEndProbe(g_sessionEndReport, g_sessionEndHoldsDisclaimer, g_sessionEndHoldsFirstStart);
        if (ok && !g_accountReport.empty()) {
            CBindDlgBase::SetShowHook(&AnswerBindDialog);
            platform::SetMessageWatch(&WatchTheSwitch);
            ::SetTimer(nullptr, 0, 200, &AccountSwitchTick);
        }
        return ok;
    }
};

ProbeApp theApp;

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args{argv[0]};
    int i = 1;
    if (argc > 2 && std::string_view(argv[1]) == "--appdir") {
        platform::SetAppDirOverride(CString(argv[2]));
        // The settings database lives in the program folder too.
        CDorvane::GetInstance()->SetBaseDir(argv[2]);
        i = 3;
    }
    for (; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--page-report" && i + 1 < argc) {
            g_report = argv[++i];
        } else if (a == "--start-report" && i + 1 < argc) {
            g_startReport = argv[++i];
        } else if (a == "--language" && i + 1 < argc) {
            g_language = std::atoi(argv[++i]);
        } else if (a == "--skin" && i + 1 < argc) {
            g_skin = std::atoi(argv[++i]);
        } else if (a == "--open-pages" && i + 1 < argc) {
            g_pagesReport = argv[++i];
        } else if (a == "--open-close-windows" && i + 1 < argc) {
            g_windowsReport = argv[++i];
        } else if (a == "--window-rounds" && i + 1 < argc) {
            g_windowRounds = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--soak" && i + 1 < argc) {
            g_soakSeconds = std::atoi(argv[++i]);
        } else if (a == "--soak-report" && i + 1 < argc) {
            g_soakReport = argv[++i];
        } else if (a == "--relogin-report" && i + 1 < argc) {
            g_reloginReport = argv[++i];
        } else if (a == "--depth-report" && i + 1 < argc) {
            g_depthReport = argv[++i];
        } else if (a == "--relogin-depth" && i + 1 < argc) {
            g_reloginDepth = true;
            g_reloginTab = std::atoi(argv[++i]);
        } else if (a == "--type-into-boxes" && i + 1 < argc) {
            g_boxesReport = argv[++i];
        } else if (a == "--day-change" && i + 1 < argc) {
            g_dayReport = argv[++i];
        } else if (a == "--tick-volumes" && i + 1 < argc) {
            g_volumesReport = argv[++i];
        } else if (a == "--switch-feed" && i + 2 < argc) {
            g_switchPort = std::atoi(argv[++i]);
            g_switchReport = argv[++i];
        } else if (a == "--tray-report" && i + 1 < argc) {
            g_trayReport = argv[++i];
        } else if (a == "--switch-account" && i + 1 < argc) {
            g_accountReport = argv[++i];
        } else if (a == "--chart-kept" && i + 2 < argc) {
            g_chartStage = std::atoi(argv[++i]);
            g_chartReport = argv[++i];
        } else if (a == "--account-things" && i + 2 < argc) {
            g_thingsStage = std::atoi(argv[++i]);
            g_thingsReport = argv[++i];
        } else if (a == "--relogin-unlink") {
            g_reloginUnlink = true;
        } else if (a == "--half-drawn" && i + 1 < argc) {
            g_halfReport = argv[++i];
        } else if (a == "--write-everything" && i + 1 < argc) {
            g_writesReport = argv[++i];
        } else if (a == "--lots-offered" && i + 1 < argc) {
            g_lotsReport = argv[++i];
        } else if (a == "--full-screen-menus" && i + 1 < argc) {
            g_fullScreenReport = argv[++i];
        } else if (a == "--save-page-twice" && i + 1 < argc) {
            g_saveTwiceReport = argv[++i];
        } else if (a == "--chart-commands" && i + 1 < argc) {
            g_chartCommandsReport = argv[++i];
        } else if (a == "--quit-under-way" && i + 1 < argc) {
            g_quitUnderWayReport = argv[++i];
        } else if (a == "--quit-by-menu") {
            g_quitUnderWayMenu = true;
        } else if (a == "--stored-cookies" && i + 1 < argc) {
            g_storedCookiesReport = argv[++i];
        } else if (a == "--session-end" && i + 1 < argc) {
            g_sessionEndReport = argv[++i];
        } else if (a == "--report-switch" && i + 1 < argc) {
            g_reportSwitchReport = argv[++i];
        } else if (a == "--foreign-login" && i + 1 < argc) {
            g_foreignLoginReport = argv[++i];
        } else if (a == "--display-loss" && i + 2 < argc) {
            g_displayLossStage = std::atoi(argv[++i]);
            g_displayLossReport = argv[++i];
        } else if (a == "--source-loss" && i + 1 < argc) {
            g_sourceLossReport = argv[++i];
        } else if (a == "--switch-status" && i + 1 < argc) {
            g_switchStatusReport = argv[++i];
        } else if (a == "--switch-while-lost") {
            g_switchStatusWhen = 1;
        } else if (a == "--switch-while-connecting") {
            g_switchStatusWhen = 2;
        } else if (a == "--switch-session" && i + 1 < argc) {
            g_switchSessionReport = argv[++i];
        } else if (a == "--hold-disclaimer") {
            g_sessionEndHoldsDisclaimer = true;
        } else if (a == "--trade-first") {
            SessionEndProbeTradesFirst();
        } else if (a == "--hold-first-start") {
            g_sessionEndHoldsFirstStart = true;
        } else if (a == "--login-window" && i + 1 < argc) {
            g_loginWindowReport = argv[++i];
        } else if (a == "--keep" && i + 2 < argc) {
            g_keepStage = std::atoi(argv[++i]);
            g_keepReport = argv[++i];
        } else if (a == "--tls-pages" && i + 1 < argc) {
            g_tlsReport = argv[++i];
        } else if (a == "--proxy-loss" && i + 1 < argc) {
            g_proxyReport = argv[++i];
        } else if (a == "--login-tip" && i + 1 < argc) {
            g_loginTipReport = argv[++i];
        } else if (a == "--foreign-page" && i + 1 < argc) {
            g_foreignPage = argv[++i];
        } else if (a == "--watchlists" && i + 1 < argc) {
            g_listsReport = argv[++i];
        } else if (a == "--messages" && i + 1 < argc) {
            g_messagesReport = argv[++i];
        } else if (a == "--watchlist-edit" && i + 1 < argc) {
            g_listsScript = argv[++i];
        } else if (a == "--mini-ticks" && i + 1 < argc) {
            g_miniTicksReport = argv[++i];
        } else if (a == "--mini-refusals" && i + 1 < argc) {
            g_miniRefusalsReport = argv[++i];
        } else if (TickListMemoryArg(argc, argv, i)) {
        } else if (a == "--keep-running") {
            g_keepRunning = true;
        } else if (a == "--split-page") {
            g_split = true;
        } else if (a == "--move-board-column") {
            g_moveColumn = true;
        } else if (a == "--open-latest") {
            g_openLatest = true;
        } else if (a == "--save-page" && i + 1 < argc) {
            g_saveName = CString(platform::Utf8ToUtf16(argv[++i]).c_str());
        } else {
            args.push_back(argv[i]);
        }
    }
    args.push_back(nullptr);
    return AfxWinMain(static_cast<int>(args.size()) - 1, args.data());
}
