/*
 * Owns the trade windows and the web windows around them, and routes requests and broker answers
 * to them. A window is made on first use and kept for reuse; the Ensure methods also hand it the
 * current session window and store each time. Queries and results go only to windows that exist,
 * so asking about a window does not create it. The close and stop-loss windows open only after
 * IsTradeDlgOpen has found no request under way; otherwise ActivateTradeDlg brings the busy window
 * forward. The windows' messages come back through ShowMessage, which finds a visible owner for
 * the box.
 */
#include "TradeWindowHost.h"

#include <vector>

#include "GoldTrade.h"
#include "Gold/GoldTrader/DlgFlashTradeShow.h"
#include "Gold/GoldTrader/DlgAccount.h"
#include "Gold/GoldTrader/DlgIndent.h"
#include "Gold/GoldTrader/DlgIntrest.h"
#include "Gold/GoldTrader/DlgOdd.h"
#include "Gold/GoldTrader/DlgPingCang.h"
#include "Gold/GoldTrader/DlgSettingStopLoseWin.h"
#include "Gold/GoldTrader/DlgTradeMZSM.h"
#include "Gold/GoldTrader/DlgTradeSetting.h"
#include "Gold/GoldTrader/TradeDlgCommon.h"
#include "outside/zpconnect/CommTools.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/TradeData.h"
#include "chart/KlineTradeLineMgr.h"
#include "core/TraceLog.h"
#include "dlg/DlgMessage.h"
#include "dlg/DlgMiniMode.h"
#include "dlg/SkinMessageBox.h"
#include "platform/OpenLink.h"
#include "web/DlgLiveRoom.h"
#include "web/DlgReportHtml.h"
#include "web/DomainUpdateMgr.h"
#include "web/NewPopDlg.h"
#include "web/WebNoticeMgr.h"
#include "web/WebPageDlg1.h"
#include "platform/MessageBox.h"
#include "platform/ShownMessageBoxes.h"
#include "platform/WinApp.h"
#include "platform/Wnd.h"

int CTradeWindowHost::ShowMessage(const CString& text, const CString& caption, UINT type, bool systemBox) {
    // Over the window the user is in: the order, close or SL/TP window whose request is refused
    // owns its refusal and takes no click while it shows. They belong to the main window, which
    // keeps the one active last however it shows; in mini mode the mini window stands in for the
    // hidden main window when none of them is up, otherwise the main window does. Without either
    // nobody could answer a modal dialog: the request is logged.
    HWND owner = nullptr;
    CWnd* main = AfxGetMainWnd();
    // GetLastActivePopup returns the window it was given when that window has no active popup,
    // hence the comparison with the main window in the next test. The visibility test passes over
    // a popup that is hidden but still remembered as the last active one.
    const HWND popup = main && main->GetSafeHwnd() ? ::GetLastActivePopup(main->GetSafeHwnd()) : nullptr;
    if (popup && popup != main->GetSafeHwnd() && ::IsWindowVisible(popup)) {
        owner = popup;
    } else if (CDlgMiniMode* mini = CDlgMiniMode::GetInstance(); mini && mini->GetSafeHwnd() && mini->IsWindowVisible()) {
        owner = mini->GetSafeHwnd();
    } else if (main && main->GetSafeHwnd() && main->IsWindowVisible()) {
        owner = main->GetSafeHwnd();
    }
    if (!owner) {
        // Neither is up (the tray, or before the frame shows): the trade window the user is
        // working in owns the box, the order window first.
        for (CWnd* w : std::initializer_list<CWnd*>{m_orderDlg.get(), m_closeDlg.get(), m_stopDlg.get(), m_flashDlg.get(),
                                                     m_settingsDlg.get()})
            if (w && w->GetSafeHwnd() && w->IsWindowVisible()) {
                owner = w->GetSafeHwnd();
                break;
            }
    }
    if (!owner) {
        WriteLog(LOG_LEVEL_WARNING, u"[trade] message (%s,%u,%d) with no window to answer it: %s", caption.GetString(), type,
                 systemBox ? 1 : 0, text.GetString());
        // The caller gets the answer of a cancelled box, so a question nobody saw does not count
        // as agreed to.
        return IDCANCEL;
    }
    if (systemBox) return ::MessageBoxW(owner, text.GetString(), caption.GetString(), type);
    // Without a caption the skinned helper is enough; a caption needs the dialog below, whose
    // members can be set before it runs.
    if (caption.IsEmpty()) return SkinMessageBox(text.GetString(), type, owner);
    CDlgMessage box(CWnd::FromHandle(owner));
    box.m_strText = text;
    box.m_strCaption = caption;
    // Or-ed in, so style bits already set by the dialog's constructor stay beside the caller's
    // flags.
    box.m_nStyle |= type;
    return static_cast<int>(box.DoModal());
}

// An empty address ends quietly, while one that OpenWebLink turns down leaves a warning in the
// log. The address itself is not written there.
void CTradeWindowHost::OpenServiceUrl() {
    const CString url = CDomainUpdateMgr::GetInstance()->GetWebIndexUrl();
    if (url.IsEmpty()) return;
    // Only web addresses reach the browser.
    if (!platform::OpenWebLink(url)) WriteLog(LOG_LEVEL_WARNING, u"OpenServiceUrl: not a web address");
}

namespace {
// The host constructed last, not owned through this pointer; null when that host has been
// destroyed.
CTradeWindowHost* g_tradeWindowHostHost = nullptr;
}

CTradeWindowHost::CTradeWindowHost() {
    g_tradeWindowHostHost = this;
    // The opener and the sound hooks below capture nothing and go through the singleton when
    // called, so they do not depend on this object's lifetime.
    CDlgReportHtml::SetAccountPageOpener([](int code) { CGoldTrade::GetInstance()->OpenAccountPage(code); });
    // The first hook says whether sounds are switched on, the second records the kind of the last
    // one. Both work on CGoldTrade, so a change of the switch counts from the next sound on.
    tradedlg::SetSoundHooks([] { return CGoldTrade::GetInstance()->GetSoundSwitch() != 0; },
                            [](int kind) { CGoldTrade::GetInstance()->SetLastSound(kind); });
}

CTradeWindowHost::~CTradeWindowHost() {
    // Only the host still registered clears the pointer: if B is constructed after A, destroying A
    // leaves B current.
    if (g_tradeWindowHostHost == this) g_tradeWindowHostHost = nullptr;
    // The window handles go first, while the dialog objects and the host's other members still
    // exist, so handlers that run during the teardown find them intact. The objects themselves are
    // freed later, with the members.
    if (m_orderDlg && m_orderDlg->GetSafeHwnd()) m_orderDlg->DestroyWindow();
    if (m_closeDlg && m_closeDlg->GetSafeHwnd()) m_closeDlg->DestroyWindow();
    if (m_stopDlg && m_stopDlg->GetSafeHwnd()) m_stopDlg->DestroyWindow();
    if (m_flashDlg && m_flashDlg->GetSafeHwnd()) m_flashDlg->DestroyWindow();
    if (m_settingsDlg && m_settingsDlg->GetSafeHwnd()) m_settingsDlg->DestroyWindow();
    m_panel.reset();
    m_account.reset();
    m_swap.reset();
    DestroyWebWindows();
}

CTradeWindowHost* CTradeWindowHost::Current() { return g_tradeWindowHostHost; }

// The windows dropped here can come back: ReportDlg makes a report dialog again when one is asked
// for, and RefreshWebPages the live room.
void CTradeWindowHost::DestroyWebWindows() {
    m_liveRoom.reset();
    for (auto& dlg : m_reportDlg) dlg.reset();
    DestroyAllNoticePopups();
}

// Hands out report dialog 0, 1 or 2, making the object and its window on demand. The result is
// null for another index or when the window cannot be created, so callers must test it. After a
// failed Create the object stays and the next call tries again. The host keeps ownership.
CDlgReportHtml* CTradeWindowHost::ReportDlg(int index) {
    if (index < 0 || index > 2) return nullptr;
    std::unique_ptr<CDlgReportHtml>& dlg = m_reportDlg[index];
    if (!dlg) dlg = std::make_unique<CDlgReportHtml>();
    if (!dlg->GetSafeHwnd() && !dlg->Create(nullptr)) return nullptr;
    return dlg.get();
}

// The order of the tests matters: 100, 200 and 500 are portal pages and must be caught before the
// general test for 100 and above. So 200 calls OpenPortal(200), while 300 calls
// RequestLoginUrl(300), both on dialog 0. A code such as 3 matches none of the special cases and
// opens as page 3 in dialog 2.
void CTradeWindowHost::OpenWebPage(int code) {
    // The first dialog signs on for the report and the account pages, the second shows the
    // calendar, the third the other information pages.
    if (code == -2) {
        if (CDlgReportHtml* d = ReportDlg(0)) d->RequestLoginUrl(0);
    } else if (code == 100 || code == 200 || code == 500) {
        if (CDlgReportHtml* d = ReportDlg(0)) d->OpenPortal(code);
    } else if (code >= 100) {
        if (CDlgReportHtml* d = ReportDlg(0)) d->RequestLoginUrl(code);
    } else if (code == -1) {
        // The same request as for -2, but made by the third dialog, so the page held by the first
        // one is not disturbed.
        if (CDlgReportHtml* d = ReportDlg(2)) d->RequestLoginUrl(0);
    } else if (code == 4) {
        if (CDlgReportHtml* d = ReportDlg(1)) d->OpenPage(4);
    } else if (CDlgReportHtml* d = ReportDlg(2)) {
        d->OpenPage(code);
    }
}

// Takes the kind as it is, without the code table of OpenWebPage: 4 opens here in dialog 0,
// whereas OpenWebPage(4) uses dialog 1.
void CTradeWindowHost::OpenReportPage(int kind) {
    if (CDlgReportHtml* d = ReportDlg(0)) d->OpenPage(kind);
}

// Run when an account signs on. It hides the message centre, refreshes the notices, starts the web
// sign-on, and then reloads what is already open, so that pages of an earlier session are asked
// for again.
void CTradeWindowHost::RefreshWebPages() {
    CWebNoticeMgr* mgr = CWebNoticeMgr::Ensure();
    if (CWebPageDlg1* centre = CWebNoticeMgr::MessageCentre()) {
        if (centre->GetSafeHwnd()) centre->ShowWindow(SW_HIDE);
    }
    mgr->RefreshNotices();
    // The report dialog signs on to the web services: the session it stores is the key the
    // message channel logs in with, so pushed notices arrive.
    OpenWebPage(-2);
    // Dialogs that were not made, have no window or report a negative page kind are passed over;
    // reloading does not create any.
    for (auto& dlg : m_reportDlg)
        if (dlg && dlg->GetSafeHwnd() && dlg->GetPageKind() >= 0) dlg->RefreshPage();
    // The live room's schedule of the day.
    if (!m_liveRoom) {
        // Made hidden at the first refresh; later refreshes keep the window and only ask for the
        // schedule again.
        m_liveRoom = std::make_unique<CDlgLiveRoom>();
        if (m_liveRoom->Create(nullptr)) m_liveRoom->ShowWindow(SW_HIDE);
    }
    if (m_liveRoom->GetSafeHwnd()) m_liveRoom->RequestSchedule();
}

// Blocks in the modal loop until the user answers and returns the dialog's end code. The settings
// window and the trade panel both ask through here.
int CTradeWindowHost::ShowTradeDisclaimer() {
    CDlgTradeMZSM dlg(AfxGetMainWnd());
    return static_cast<int>(dlg.DoModal());
}

// Finds the host through the session window. Nothing opens when there is no session window, or
// when its trade windows are of another class and the cast gives null.
void CTradeWindowHost::OpenTradeSettings() {
    CGoldTraderDlg* trader = CGoldTrade::GetInstance()->GetTraderDlg();
    if (auto* host = trader ? dynamic_cast<CTradeWindowHost*>(trader->GetTradeWindows()) : nullptr) host->ShowTradeSettings();
}

void CTradeWindowHost::ShowTradeSettings() {
    if (!m_settingsDlg) {
        // The callbacks are set once, at creation. They capture this, which is valid for as long
        // as the dialog is, because the host owns it.
        m_settingsDlg = std::make_unique<CDlgTradeSetting>();
        m_settingsDlg->SetDisclaimerFn([this] { return ShowTradeDisclaimer(); });
        // The empty caption sends these texts down the SkinMessageBox path of ShowMessage, and the
        // button pressed is not reported back.
        m_settingsDlg->SetMessageFn([this](const CString& text) { ShowMessage(text, CString(), 0, false); });
    }
    m_settingsDlg->SetStore(CTradeData::GetInstance());
    m_settingsDlg->ShowSettings();
}

// The session window and store are set on each call and before the window is created, so a reused
// dialog does not keep pointers from an earlier session. The returned pointer is non-null even
// when Create fails; only GetSafeHwnd tells whether there is a window.
CDlgPingCang* CTradeWindowHost::EnsureCloseDlg() {
    if (!m_closeDlg) m_closeDlg = std::make_unique<CDlgPingCang>();
    m_closeDlg->SetTrader(CGoldTrade::GetInstance()->GetTraderDlg(), CTradeData::GetInstance());
    if (!m_closeDlg->GetSafeHwnd()) m_closeDlg->Create(0u, nullptr);
    return m_closeDlg.get();
}

// Follows the same steps as EnsureCloseDlg: object, session pointers, then the window.
CDlgSettingStopLoseWin* CTradeWindowHost::EnsureStopDlg() {
    if (!m_stopDlg) m_stopDlg = std::make_unique<CDlgSettingStopLoseWin>();
    m_stopDlg->SetTrader(CGoldTrade::GetInstance()->GetTraderDlg(), CTradeData::GetInstance());
    if (!m_stopDlg->GetSafeHwnd()) m_stopDlg->Create(0u, nullptr);
    return m_stopDlg.get();
}

// As for the other trade windows, the store and the trader are renewed before the window is made,
// so sending can start as soon as this returns.
CDlgFlashTradeShow* CTradeWindowHost::EnsureFlashDlg() {
    if (!m_flashDlg) m_flashDlg = std::make_unique<CDlgFlashTradeShow>();
    m_flashDlg->SetStore(CTradeData::GetInstance());
    m_flashDlg->SetTrader(CGoldTrade::GetInstance()->GetTraderDlg());
    if (!m_flashDlg->GetSafeHwnd()) m_flashDlg->Create(0u, nullptr);
    return m_flashDlg.get();
}

// ---- One-click status window ----

bool CTradeWindowHost::ShowFlashSending(const KVZ3_DATA_ORDER& order) { return EnsureFlashDlg()->ShowSending(&order) != 0; }

// 0 stands for no window as well, so a caller must not match it against an order id.
std::uint32_t CTradeWindowHost::FlashDlgWaitedId() const { return m_flashDlg ? m_flashDlg->WaitedId() : 0; }

bool CTradeWindowHost::FlashDlgShows(std::uint32_t id) const { return m_flashDlg && m_flashDlg->Shows(id); }

// An accepted order does not open the status window; it only updates one that ShowFlashSending has
// made.
void CTradeWindowHost::SetFlashDlgOrder(const KVZ3_DATA_ORDER& order) {
    if (m_flashDlg) m_flashDlg->SetAcceptedOrder(order);
}

// The order argument is ignored. A refusal is shown only while the window is sending, so one that
// comes after the wait has ended leaves the window as it is.
void CTradeWindowHost::ShowFlashResult(const KVZ3_DATA_ORDER*, int result) {
    // Successes come with the position the order opened; this path carries refusals.
    if (m_flashDlg && m_flashDlg->IsSending()) m_flashDlg->ShowResult(nullptr, result);
}

// ---- Close window ----

bool CTradeWindowHost::IsCloseDlgVisible() const {
    // Counts only a window on screen, unlike IsOrderDlgVisible, which also counts a hidden window
    // that is busy.
    return m_closeDlg && m_closeDlg->GetSafeHwnd() && m_closeDlg->IsWindowVisible();
}

std::uint32_t CTradeWindowHost::CloseDlgWaitedId() const { return m_closeDlg ? m_closeDlg->WaitedOrderId() : 0; }

bool CTradeWindowHost::CloseDlgShows(std::uint32_t orderId) const { return m_closeDlg && m_closeDlg->ShowsOrder(orderId); }

bool CTradeWindowHost::CloseDlgShowsPosition(std::uint32_t positionId) const {
    return m_closeDlg && m_closeDlg->ShowsPosition(positionId);
}

// The position is meaningful only when this returns true; without a close window it is left
// untouched.
bool CTradeWindowHost::GetCloseDlgPosition(_st_Data2_Pos& pos) const { return m_closeDlg && m_closeDlg->GetResultPosition(pos); }

void CTradeWindowHost::SetCloseDlgOrder(const KVZ3_DATA_ORDER& order) {
    if (m_closeDlg) m_closeDlg->SetCloseOrder(order);
}

void CTradeWindowHost::SetCloseDlgDeal(const KVZ3_DATA_DEAL& deal) {
    if (m_closeDlg) m_closeDlg->SetCloseDeal(deal);
}

void CTradeWindowHost::ShowCloseResult(const KVZ3_DATA_DEAL* deal, int result, std::uint32_t seq) {
    if (m_closeDlg) m_closeDlg->ShowCloseResult(deal, result, seq);
}

// Opens the close window for one position, or brings the busy trade window forward and drops the
// request. The window may turn the position down, and then it is not shown.
void CTradeWindowHost::ShowClosePosition(const _st_Data2_Pos& pos, bool quickClose, double price) {
    if (IsTradeDlgOpen()) {
        ActivateTradeDlg();
        return;
    }
    CTradeData* store = CTradeData::GetInstance();
    CString key;
    // The store finds its rows by the position id written as decimal text: id 5021 is looked up as
    // "5021".
    key.Format(u"%d", static_cast<int>(pos.id));
    KVZ3_CHICANG_INDENT row;
    // The listed row is preferred to one rebuilt from the position. It is copied, so no pointer
    // into the store is held while the window works.
    if (const KVZ3_CHICANG_INDENT* listed = store->FindPositionRow(key)) row = *listed;
    else {
        // The key is set after the copy, so that a row made here is named by the same text a
        // listed one would be found under.
        CCommTools::CopyStruct(pos, row);
        row.Key = key;
    }
    CDlgPingCang* w = EnsureCloseDlg();
    // A quick close sends from inside and shows the window sending.
    if (w->ShowClosePosition(row, quickClose ? 0 : 1, price)) w->PrepareShow();
}

// Closes positions of one product on one side, chosen by buyPositions. It is gated like a single
// close, since both use the same window.
void CTradeWindowHost::ShowBatchClose(const CString& code, bool buyPositions) {
    if (IsTradeDlgOpen()) {
        ActivateTradeDlg();
        return;
    }
    CDlgPingCang* w = EnsureCloseDlg();
    if (w->ShowBatchClose(tradedlg::Narrow(code), buyPositions)) w->PrepareShow();
}

// ---- Stop-loss and take-profit window ----

bool CTradeWindowHost::IsStopDlgVisible() const { return m_stopDlg && m_stopDlg->GetSafeHwnd() && m_stopDlg->IsWindowVisible(); }

// The result goes to the window that asked; if it was never made, there is nothing to update.
void CTradeWindowHost::ShowStopResult(const _st_Data2_Pos* pos, int result) {
    if (m_stopDlg) m_stopDlg->ShowResult(pos, result);
}

// The row must be accepted by SetPosition before the window shows; if it is refused, the window
// stays as it was. The line kind goes to both calls.
void CTradeWindowHost::ShowStopLossWindow(const KVZ3_CHICANG_INDENT& row, int lineKind) {
    if (IsTradeDlgOpen()) {
        ActivateTradeDlg();
        return;
    }
    CDlgSettingStopLoseWin* w = EnsureStopDlg();
    if (w->SetPosition(row, lineKind)) w->ShowDialog(lineKind);
}

// Open message boxes are ended first. The one-click status window is hidden too, unless it is
// sending, because it still has an answer to wait for.
void CTradeWindowHost::CloseModalDialogs() {
    platform::EndShownMessageBoxes();
    if (m_flashDlg && m_flashDlg->GetSafeHwnd() && !m_flashDlg->IsSending()) m_flashDlg->ShowWindow(SW_HIDE);
}

void CTradeWindowHost::ShowSwapHistory() {
    if (!m_swap) {
        // The callback is set only with a new dialog and returns the button pressed, so the dialog
        // can ask questions as well as tell.
        m_swap = std::make_unique<CDlgIntrest>();
        m_swap->SetMessageFn([this](const CString& text, const CString& caption, UINT type) {
            return ShowMessage(text, caption, type, false);
        });
    }
    // A window already on screen stays where the user moved it instead of being centred again.
    if (m_swap->GetSafeHwnd() && m_swap->IsWindowVisible()) return;
    m_swap->ShowCentred();
}

// Gathers the windows first and then applies one rule to them: a null entry, one without a handle
// or a child window is skipped. The flags keep position, size and activation unchanged, so only
// the stacking changes.
void CTradeWindowHost::SetTradeWindowsTopmost(bool on) {
    std::vector<CWnd*> windows{m_orderDlg.get(), m_panel.get(),    m_closeDlg.get(),     m_account.get(), m_swap.get(),
                               m_stopDlg.get(),  m_reportDlg[0].get(), m_reportDlg[1].get(), m_liveRoom.get()};
    // The session window is not owned by this host, so it is added only if it exists at the
    // moment.
    if (CGoldTraderDlg* trader = CGoldTrade::GetInstance()->GetTraderDlg()) windows.push_back(trader);
    // A floating panel sits in a window of its own.
    if (m_panel && m_panel->GetSafeHwnd())
        if (CWnd* holder = m_panel->GetTopLevelParent(); holder && holder != m_panel.get() && holder != AfxGetMainWnd())
            windows.push_back(holder);
    // A docked panel is a child of the page: only windows of their own float.
    for (CWnd* w : windows)
        if (w && w->GetSafeHwnd() && !(w->GetStyle() & WS_CHILD))
            ::SetWindowPos(w->GetSafeHwnd(), on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The third report dialog is kept out of the list and made non-topmost for either value of the
    // argument, so it does not float with the trade windows.
    if (m_reportDlg[2] && m_reportDlg[2]->GetSafeHwnd())
        ::SetWindowPos(m_reportDlg[2]->GetSafeHwnd(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CTradeWindowHost::ChangeLanguage() {
    // The report pages shown are asked again in the new language (their titles with them); the
    // hidden ones take it when next opened.
    for (int i : {0, 2, 1})
        if (CDlgReportHtml* d = m_reportDlg[static_cast<std::size_t>(i)].get(); d && d->GetSafeHwnd() && d->IsWindowVisible())
            d->RefreshPage();
    // Hidden windows are told as well: they are kept and reused, so a text left in the old
    // language would appear at the next showing.
    if (m_closeDlg) m_closeDlg->ChangeLanguage();
    if (m_stopDlg) m_stopDlg->ChangeLanguage();
    if (m_orderDlg) m_orderDlg->ChangeLanguage();
    if (m_flashDlg) m_flashDlg->ChangeLanguage();
    if (m_settingsDlg) m_settingsDlg->ChangeLanguage();
    // The notice manager may not exist yet, and a change of language is no reason to make one.
    if (CWebNoticeMgr* notices = CWebNoticeMgr::GetInstance()) notices->ChangeLanguage();
    if (m_swap) m_swap->ChangeLanguage();
}

// A repaint is enough for the four trade windows, but the report has to be requested again. Only
// the first report dialog is asked, and only when it is visible and has finished loading; a page
// still loading is not interrupted.
void CTradeWindowHost::FollowDisplayTimeZone() {
    for (CWnd* w : std::initializer_list<CWnd*>{m_flashDlg.get(), m_orderDlg.get(), m_closeDlg.get(), m_stopDlg.get()})
        if (w && w->GetSafeHwnd()) w->Invalidate(FALSE);
    // A report page that finished loading shows its times in the zone it was asked with.
    if (CDlgReportHtml* d = m_reportDlg[0].get(); d && d->GetSafeHwnd() && d->IsWindowVisible() && d->IsReportLoaded())
        d->OpenPage(d->GetPageKind());
}

// Reaches the windows that exist, shown or hidden, for the same reason as ChangeLanguage; one made
// later is not created here just to be skinned.
void CTradeWindowHost::ChangeSkin() {
    if (m_closeDlg) m_closeDlg->ChangeSkin();
    if (m_stopDlg) m_stopDlg->ChangeSkin();
    if (m_flashDlg) m_flashDlg->ChangeSkin();
    if (m_settingsDlg) m_settingsDlg->ApplySkin();
}

CDlgOdd* CTradeWindowHost::EnsureOrderDlg() {
    if (!m_orderDlg) m_orderDlg = std::make_unique<CDlgOdd>();
    // The session window may have been made again (account switch): the window follows it.
    m_orderDlg->SetTrader(CGoldTrade::GetInstance()->GetTraderDlg(), CTradeData::GetInstance());
    if (!m_orderDlg->GetSafeHwnd()) m_orderDlg->Create(0u, nullptr);
    return m_orderDlg.get();
}

bool CTradeWindowHost::IsOrderDlgVisible() const {
    // Hidden by its close box while its order is with the broker, the window still takes the
    // answer: it would otherwise wait out the time-out and keep every trade window shut meanwhile.
    return m_orderDlg && m_orderDlg->GetSafeHwnd() && (m_orderDlg->IsWindowVisible() || m_orderDlg->IsBusy());
}

// As with the other waited ids, 0 means there is no window and must not be taken for an order.
std::uint32_t CTradeWindowHost::OrderDlgWaitedId() const { return m_orderDlg ? m_orderDlg->WaitedId() : 0; }

bool CTradeWindowHost::OrderDlgShows(std::uint32_t id) const { return m_orderDlg && m_orderDlg->Shows(id); }

// Passes the order on only if the window exists; an answer does not open an order window by
// itself.
void CTradeWindowHost::SetOrderDlgOrder(const KVZ3_DATA_ORDER& order) {
    if (m_orderDlg) m_orderDlg->SetOrderDlgOrder(order);
}

void CTradeWindowHost::ShowMarketOrderResult(const KVZ3_DATA_ORDER* order, int result) {
    if (m_orderDlg) m_orderDlg->ShowMarketOrderResult(order, result);
}

void CTradeWindowHost::ShowPendOrderResult(const KVZ3_DATA_ORDER* order, int result, int modify) {
    if (m_orderDlg) m_orderDlg->ShowPendOrderResult(order, result, modify);
}

// There is no IsTradeDlgOpen test here: the order window decides itself whether it can take a new
// order. When it refuses, the window that stands in the way is brought forward, and the show timer
// is not started.
void CTradeWindowHost::ShowNewOrder(const OrderWindowParam& param) {
    CDlgOdd* w = EnsureOrderDlg();
    if (w->ShowNewOrder(param)) w->StartShowTimer();
    else ActivateTradeDlg();
}

// The same agreement as in ShowNewOrder, for an order that already exists: the timer on
// acceptance, the busy window on refusal.
void CTradeWindowHost::ShowModifyOrder(const KVZ3_DATA_ORDER& order, int lineKind) {
    CDlgOdd* w = EnsureOrderDlg();
    if (w->ShowModifyOrder(order, lineKind)) w->StartShowTimer();
    else ActivateTradeDlg();
}

// Open means that a request is under way, not that a window is on screen. An idle order window
// does not block a close, while one hidden during sending does. The one-click status window and
// the settings window are not counted.
bool CTradeWindowHost::IsTradeDlgOpen() const {
    return (m_orderDlg && m_orderDlg->IsBusy()) || (m_closeDlg && m_closeDlg->IsSending()) || (m_stopDlg && m_stopDlg->IsSending());
}

// Tests the busy windows in the order order, close, stop-loss and raises the first match. The last
// branch serves a refusal without any request under way: an order window on screen still comes
// forward. If no branch matches, nothing happens.
void CTradeWindowHost::ActivateTradeDlg() {
    // The window that is sending comes to the front.
    // An order window hidden by its close box while sending shows again.
    if (m_orderDlg && m_orderDlg->IsBusy() && m_orderDlg->GetSafeHwnd()) {
        // Showing comes first, because BringWindowToTop does not make a hidden window visible.
        m_orderDlg->ShowWindow(SW_SHOW);
        m_orderDlg->BringWindowToTop();
    }
    else if (m_closeDlg && m_closeDlg->IsSending()) m_closeDlg->PrepareShow();
    else if (m_stopDlg && m_stopDlg->IsSending()) {
        // Shown before it is raised, for the same reason as the order window above.
        m_stopDlg->ShowWindow(SW_SHOW);
        m_stopDlg->BringWindowToTop();
    } else if (IsOrderDlgVisible()) m_orderDlg->BringWindowToTop();
}

// Opens a buy order for the first enabled product in the order CopyProducts gives them. With
// products 11 (disabled), 12 and 15 (both enabled), the loop stops at 12. Nothing opens without a
// session window.
void CTradeWindowHost::OpenNewOrder() {
    CGoldTraderDlg* trader = CGoldTrade::GetInstance()->GetTraderDlg();
    if (!trader) return;
    CTradeData* store = CTradeData::GetInstance();
    std::int32_t productId = 0;
    std::vector<TradeProductEntry*> products;
    store->CopyProducts(products);
    for (const TradeProductEntry* entry : products)
        if (entry && entry->symbol && entry->symbol->Enable) {
            productId = entry->productId;
            break;
        }
    // 0 is the starting value and means that no enabled product was found, for instance because
    // the list is still empty.
    if (!productId) return;
    CGoldTrade::GetInstance()->OpenOrderWindow(productId, 0, 0);  // 0: buy
}

// The host keeps no record of the lines: each change is logged and passed on at once with its
// arguments unchanged.
void CTradeWindowHost::UpdateTradeLines(std::int32_t productId, std::uint32_t id, int kind, int action) {
    WriteLog(LOG_LEVEL_UPDATE, u"[trade] trade line: product=%d,id=%u,kind=%d,action=%d", productId, id, kind, action);
    CKlineTradeLineMgr::NotifyAll(productId, id, kind, action);
}
