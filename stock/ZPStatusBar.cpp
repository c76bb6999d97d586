/*
 * Paints and runs a status bar with the latest notice, a tip, a disclaimer link, a connection
 * lamp, a clock and a time-zone box. Create makes the windows; Init then starts the timers and
 * registers for data, state, config, language and trade-event messages, and OnDestroy undoes both.
 * WindowProc passes those messages to OnDataUpdate or the notice methods, which change members and
 * invalidate panes for OnPaint to draw. RecalcAreas computes the rectangles shared by painting,
 * hover and clicks, so it has to run after a change of size or language.
 */
#include "ZPStatusBar.h"

#include <ctime>
#include <vector>

#include "dlg/DialogMZSM.h"
#include "dlg/DlgTestServerSpeed.h"
#include "dlg/DlgNetTip.h"
#include "dlg/LoginWndHolder.h"
#include "MainFrm.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeEventText.h"

#include "FrameSkin.h"
#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/GeneralLog.h"
#include "core/LangPublic.h"
#include "core/TraceLog.h"
#include "data/Data.h"
#include "data/MarketClock.h"
#include "data/PriceHelpers.h"
#include "data/State.h"
#include "lang/TextRes.h"
#include "platform/Brush.h"
#include "platform/Dc.h"
#include "platform/MessageQueue.h"
#include "platform/PaintDc.h"

CZPStatusBar* g_pZPStatusBar = nullptr;

namespace {
// OnDestroy stops ids 1 to 5 in a loop, so a new timer id above 5 needs that loop extended.
constexpr UINT_PTR kClockTimer = 1;
constexpr UINT_PTR kConnTimer = 3;
constexpr UINT_PTR kIdleTimer = 4;
constexpr UINT_PTR kSkinTimer = 5;
// Both hooks are shared at file level, not held per bar, so they can be set before a bar exists
// and they outlive it.
CZPStatusBar::NameLookup g_nameLookup;
CZPStatusBar::ClickHandler g_clickHandler;

// Labelled zones come from the catalogue; index = zone + 12.
struct ZoneEntry {
    int zone;
    UINT textId;
};
constexpr ZoneEntry kZoneTexts[] = {{-7, 26940}, {-4, 26944}, {0, 26948}, {1, 26952}, {2, 26956},
                                    {3, 26960},  {8, 26964},  {9, 26968}, {10, 26972}};
// Zones in the table use catalogue text, so 8 loads 26964. Others are built: 5 gives GMT+5, while
// -3 gives GMT-3 because %d writes the minus sign itself.
CString ZoneText(int zone) {
    for (const ZoneEntry& e : kZoneTexts)
        if (e.zone == zone) return CTextRes::GetInstance()->LoadStringW(e.textId, 1);
    CString t;
    if (zone < 0) t.Format(u"GMT%d", zone);
    else t.Format(u"GMT+%d", zone);
    return t;
}
}  // namespace

// Default name lookup. A negative lang gives the name the store chooses for display, 3 the English
// name returned by DisplayNames (its two output names are dropped), and other values go to
// DisplayNameByLang.
CString CZPStatusBar::StoreNames(const std::string& code, int lang) {
    CTradeData* store = CTradeData::GetInstance();
    if (lang < 0) return store->DisplayName(code);
    if (lang == 3) {  // the English name as the dictionary writes it
        CString chs, cht;
        return store->DisplayNames(code, chs, cht);
    }
    return store->DisplayNameByLang(lang, code);
}

// Init installs StoreNames only if no lookup is set by then. Setting an empty one afterwards turns
// the renaming in ApplyNameRule off.
void CZPStatusBar::SetNameLookup(NameLookup lookup) { g_nameLookup = std::move(lookup); }
void CZPStatusBar::SetClickHandler(ClickHandler handler) { g_clickHandler = std::move(handler); }

CZPStatusBar::CZPStatusBar() {
    g_pZPStatusBar = this;
    m_font.CreateFont(-12, 0, 0, 0, 400, 0, 0, 0, 134, 0, 0, 2, 32, u"宋体");
    // Same as the normal font except for the underline argument, which marks the disclaimer as a
    // link.
    m_linkFont.CreateFont(-12, 0, 0, 0, 400, 0, 1, 0, 134, 0, 0, 2, 32, u"宋体");
}

CZPStatusBar::~CZPStatusBar() {
    // The window has to go while this object is still a CZPStatusBar; in the base destructor the
    // OnDestroy override, which stops timers and unregisters, could no longer be reached.
    if (GetSafeHwnd()) DestroyWindow();
    // A newer bar may have taken over the global pointer, so it is cleared only if it still points
    // here.
    if (g_pZPStatusBar == this) g_pZPStatusBar = nullptr;
}

// Returns 0 if either the bar or the time-zone box cannot be created, and 1 otherwise. The bar
// starts with zero width; OnSize lays out the panes once it gets a real size.
int CZPStatusBar::Create(CWnd* parent) {
    if (!CWnd::Create(u"KvzStatusBar", u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 0, kHeight), parent,
                      59393))
        return 0;
    m_strPageName = CTextRes::GetInstance()->LoadStringW(16036, 1);
    m_bmpDisclaimer.LoadBitmap(384);
    m_bmpEndMark.LoadBitmap(418);
    if (!m_combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(0, 0, 120, 200), this, ID_TIMEZONE_COMBO))
        return 0;
    // A child control does not take over its parent's font, so the box is given one. m_font must
    // live as long as the box uses it.
    m_combo.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font.GetSafeHandle()), TRUE);
    FillTimeZones();
    ApplyComboSkin();
    return 1;
}

// Needs the window made by Create and returns 0 without it, before any timer or registration.
int CZPStatusBar::Init() {
    if (!GetSafeHwnd()) {
        WriteLog(LOG_LEVEL_EVENT, u"zpstatusbar::init create fail");
        return 0;
    }
    WriteLog(LOG_LEVEL_EVENT, u"zpstatusbar::init 1");
    SetTimer(kClockTimer, 1000);
    SetTimer(kConnTimer, 2000);
    SetTimer(kIdleTimer, 5000);
    SetTimer(kSkinTimer, 1000);
    WriteLog(LOG_LEVEL_EVENT, u"zpstatusbar::init 2");
    // Each AddWnd here has its RemoveWnd in OnDestroy; keep the two lists in step, or a destroyed
    // handle stays registered.
    CData::GetInstance()->AddWnd(m_hWnd);
    CState::GetInstance()->AddWnd(m_hWnd);
    CConfig::GetInstance()->AddWnd(m_hWnd);
    CLangPublic::GetInstance()->AddWnd(m_hWnd);
    // Every trade event line the trading side writes is the bar's latest notice.
    CTradeEventText::GetInstance()->AddWnd(m_hWnd);
    if (!g_nameLookup)
        g_nameLookup = NameLookup(StoreNames);
    WriteLog(LOG_LEVEL_EVENT, u"zpstatusbar::init 3");
    UpdateConnectionTip();
    RecalcAreas();
    WriteLog(LOG_LEVEL_EVENT, u"zpstatusbar::init 4");
    return 1;
}

void CZPStatusBar::OnDestroy() {
    // Stopping an id that has no running timer does no harm, so the loop simply covers the whole
    // range.
    for (UINT_PTR id = 1; id <= 5; ++id) KillTimer(id);
    CData::GetInstance()->RemoveWnd(m_hWnd);
    CState::GetInstance()->RemoveWnd(m_hWnd);
    CConfig::GetInstance()->RemoveWnd(m_hWnd);
    CLangPublic::GetInstance()->RemoveWnd(m_hWnd);
    CTradeEventText::GetInstance()->RemoveWnd(m_hWnd);
    CWnd::OnDestroy();
}

// Called on creation and again on a language change, since the labels are texts.
void CZPStatusBar::FillTimeZones() {
    if (!m_combo.GetSafeHwnd()) return;
    // Read before ResetContent, which drops the selection. On the first fill it is -1 and the
    // user's zone is chosen instead: zone 8 becomes index 20.
    const int sel = m_combo.GetCurSel();
    m_combo.ResetContent();
    for (int zone = -12; zone <= 12; ++zone) m_combo.AddString(ZoneText(zone));
    const int zone = CurrentUserTimeZone();
    m_combo.SetCurSel(sel >= 0 ? sel : zone + 12);
}

void CZPStatusBar::ApplyComboSkin() {
    const int skin = FrameWhiteSkin() ? 3 : 0;
    // The skin timer calls this every second, so an unchanged skin has to leave the box alone.
    if (skin == m_nComboSkin) return;
    m_nComboSkin = skin;
    if (skin == 3) {
        m_combo.SetSkin(1);
        m_combo.SetBkCol(RGB(0xDE, 0xDE, 0xDE));
    } else {
        m_combo.SetSkin(0);
    }
}

// Brings the box in line with a zone set elsewhere. When the two differ the zone is also passed to
// SetUserTimeZone directly, not through OnCommand.
void CZPStatusBar::SyncTimeZone() {
    const int zone = GetUserTimeZone();
    if (m_combo.GetSafeHwnd() && m_combo.GetCurSel() != zone + 12) {
        m_combo.SetCurSel(zone + 12);
        SetUserTimeZone(zone);
    }
}

int CZPStatusBar::ClockWidth() const {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont* old = dc.SelectObject(const_cast<CFont*>(&m_font));
    // Measures a fixed sample of the full clock format plus 8 pixels of margin, so the pane keeps
    // its width while the digits change.
    const int w = dc.GetTextExtent(CString(u"2026-12-31 23:59:59")).cx + 8;
    // The old font goes back before the DC is destroyed, so m_font is not left selected in it.
    dc.SelectObject(old);
    return w;
}

int CZPStatusBar::ComboPaneWidth() const {
    // As wide as the longest zone name in this language (with the box's arrow), never narrower
    // than the Chinese box.
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont* old = dc.SelectObject(const_cast<CFont*>(&m_font));
    int widest = 0;
    for (int zone = -12; zone <= 12; ++zone) widest = std::max(widest, static_cast<int>(dc.GetTextExtent(ZoneText(zone)).cx));
    dc.SelectObject(old);
    // The 34 pixels are the room for the arrow and margins: a widest label of 100 pixels asks for
    // 134, unless kComboPane is larger.
    return std::max(kComboPane, widest + 34);
}

void CZPStatusBar::RecalcAreas() {
    if (!GetSafeHwnd()) return;
    CRect rc;
    GetClientRect(&rc);
    const int h = rc.Height();
    // Panes from the right: end mark, time-zone box, clock, indicator; the first pane stretches.
    m_rcEnd = CRect(rc.right - kEndMark, rc.top, rc.right, rc.bottom);
    // Each pane is placed from the left edge of its right-hand neighbour, so these lines have to
    // keep their order.
    const int comboLeft = m_rcEnd.left - ComboPaneWidth();
    m_rcClock = CRect(comboLeft - ClockWidth(), rc.top, comboLeft, rc.bottom);
    const int pane1 = m_rcClock.left - kConnWidth;
    const int w0 = pane1 - 4;
    m_rcConn = CRect(pane1, rc.top, pane1 + kConnWidth, rc.bottom);
    // With w0 at 1000 and language 3, the link spans 810 to 1010 and the tip 540 to 790. In other
    // languages they span 930 to 1010 and 660 to 910, so the tip stays 250 wide.
    const int linkWidth = CTextRes::GetInstance()->GetLangType() == 3 ? 200 : 80;
    m_rcTip = CRect(w0 - linkWidth - 260, rc.top, w0, rc.bottom);
    m_rcLink = CRect(w0 - linkWidth + 10, rc.top, w0 + 10, rc.top + 30);
    m_rcTip.right = m_rcLink.left - 20;
    // The notice gets what is left: a tip starting at 660 ends it at 593. In a narrow window the
    // clamps give empty rectangles instead of inverted ones.
    m_rcNotice = CRect(2, rc.top, std::max(2L, static_cast<long>(m_rcTip.left - 67)), rc.bottom);
    m_rcNoticeTime = CRect(42, m_rcNotice.top, 172, m_rcNotice.bottom);
    m_rcNoticeText = CRect(172, m_rcNotice.top, std::max(172L, static_cast<long>(m_rcNotice.right)), m_rcNotice.bottom);
    // Centres a 24-pixel box and lowers it by 2: in a bar 30 high it runs from 5 to 29.
    m_rcCombo = CRect(comboLeft, (h - 24) / 2 + 2, rc.right - kEndMark, (h - 24) / 2 + 2 + 24);
    // The height of 200 includes the drop-down list; passing the rectangle's 24 would leave the
    // list no room.
    if (m_combo.GetSafeHwnd()) m_combo.MoveWindow(m_rcCombo.left, m_rcCombo.top, m_rcCombo.Width(), 200);
    Invalidate();
}

void CZPStatusBar::OnSize(UINT, int cx, int cy) {
    // Runs first because the tooltip below is attached to m_rcConn, which is empty until the panes
    // are laid out.
    RecalcAreas();
    // The lamp's tooltip, made with the first real size.
    if (!m_tipConn.GetSafeHwnd() && cx > 0 && cy > 0 && m_tipConn.Create(this)) {
        // This text is only a start value; UpdateConnectionTip replaces it with the one for the
        // current state.
        m_tipConn.AddTool(this, CTextRes::GetInstance()->LoadStringW(18288, 1).GetString(), &m_rcConn, 1);
        m_tipConn.Activate(TRUE);
        UpdateConnectionTip();
    }
}

// Moving over the lamp while disconnected brings up the network tip. The hwnd test matters because
// the mouse position is relative to the window that got the message, and the box's messages pass
// here too.
BOOL CZPStatusBar::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_MOUSEMOVE && msg->hwnd == m_hWnd && !IsConnected()) {
        const CPoint p(GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam));
        if (m_rcConn.PtInRect(p)) ShowNetTip();
    }
    // The tooltip sees mouse messages only through this relay.
    if (m_tipConn.GetSafeHwnd()) m_tipConn.RelayEvent(msg);
    return CWnd::PreTranslateMessage(msg);
}

CString CZPStatusBar::GetClockText() const {
    unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // Until a server time is known all parts stay zero and the clock reads 00-00-00 00:00:00. The
    // user's time zone is applied by SplitUserTime.
    if (GetMarketServerTime() != 0) {
        TimeParts parts;
        if (SplitUserTime(GetMarketTime(), &parts)) {
            y = static_cast<unsigned>(parts.year);
            mo = static_cast<unsigned>(parts.month);
            d = static_cast<unsigned>(parts.day);
            h = static_cast<unsigned>(parts.hour);
            mi = static_cast<unsigned>(parts.minute);
            s = static_cast<unsigned>(parts.second);
        }
    }
    CString text;
    text.Format(u"%02u-%02u-%02u %02u:%02u:%02u", y, mo, d, h, mi, s);
    return text;
}

CString CZPStatusBar::GetTipText() const { return CClientConfig::GetText(TEXT_STATUSBAR_TIP); }

// Up means that both the trade and the market link are up. After ResetConnection the answer is
// false whatever the states say, until a net-state message clears m_bReset.
bool CZPStatusBar::IsConnected() const {
    if (m_bReset) return false;
    CState* st = CState::GetInstance();
    return CState::IsTradeUp(st->m_nTradeNetState) && CState::IsUp(st->m_nMarketState);
}

void CZPStatusBar::ShowNetTip() {
    CLoginWndHolder* holder = CLoginWndHolder::GetInstance();
    // The holder or its tip may not exist, in which case nothing is shown. The frame places the
    // tip after it has been shown.
    if (CDlgNetTip* tip = holder ? holder->GetNetTip() : nullptr) {
        tip->Show();
        if (CMainFrame* frame = GetMainFrame()) frame->PositionNetTip();
    }
}

void CZPStatusBar::OnTradeLinkState() {
    // A trading link lost after the login is told at once: the session reconnects by itself, and
    // the tip says so (and hides once the link is back). Nothing is told while the window is off
    // screen, or when the session was ended on purpose (an account switch, a log-out).
    // A switch sets the reconnect flag again before this notice of its own log-out is handled: its
    // flag, set until the new account's lists show, tells the two apart.
    const CGoldTraderDlg* trader = CGoldTraderDlg::GetInstance();
    // Only trade state 0 goes on from here; every other value returns without a tip.
    if (CState::GetInstance()->m_nTradeNetState.load() != 0 || !trader || !trader->GetReconnectFlag() ||
        trader->GetAccountSwitchFlag() != 0)
        return;
    CWnd* frame = GetParent();
    if (frame && frame->GetSafeHwnd() && frame->IsWindowVisible() && !frame->IsIconic()) ShowNetTip();
}

void CZPStatusBar::ResetConnection() {
    // Shows the lamp as down at once, without waiting for the links to report.
    m_bReset = true;
    UpdateConnectionTip();
}

// Brings the tooltip text, its hot area and the lamp into line with IsConnected. It can run before
// the tooltip or the window exists; the text is then only stored.
void CZPStatusBar::UpdateConnectionTip() {
    m_strConnTip = CTextRes::GetInstance()->LoadStringW(IsConnected() ? 18288 : 18300, 1);
    if (m_tipConn.GetSafeHwnd()) {
        m_tipConn.UpdateTipText(m_strConnTip.GetString(), this, 1);
        m_tipConn.SetToolRect(this, 1, &m_rcConn);
    }
    if (GetSafeHwnd()) InvalidateRect(&m_rcConn);
}

void CZPStatusBar::SetPageName(const CString& name) {
    // The two literals are the simplified and traditional spellings of one page name; both are
    // swapped for the catalogue text in the current language.
    if (name == u"最新页面" || name == u"最新頁面") m_strPageName = CTextRes::GetInstance()->LoadStringW(18316, 1);
    else m_strPageName = name;
}

void CZPStatusBar::SetLatestNotice(const TradeEventNotice* notice) {
    if (!notice) return;
    // A trade line replaces any service notice, and with the id at 0 a late ShowServiceOutcome is
    // ignored. The remake function is dropped as well, so a caller that has one must set it after
    // this call.
    m_nServiceNoticeId = 0;
    m_noticeRemake = nullptr;
    m_nNoticeTime = notice->time;
    m_strNoticeText = CTextRes::GetInstance()->GetLangType() == 1 ? notice->textTw : notice->text;
    m_strNoticeCode = notice->productCode;
    // Needs both the text and the product code, so it comes after they are stored.
    ApplyNameRule();
    if (GetSafeHwnd()) {
        InvalidateRect(&m_rcNoticeTime);
        InvalidateRect(&m_rcNoticeText);
    }
}

CString CZPStatusBar::GetNoticeTime() const { return m_nNoticeTime > 0 ? FormatUserTime(m_nNoticeTime) : CString(); }

void CZPStatusBar::ShowServiceNotice(UINT textId) {
    if (!textId) return;
    m_nServiceNoticeId = textId;
    m_nNoticeTime = static_cast<std::int64_t>(std::time(nullptr));
    m_strNoticeText = CTextRes::GetInstance()->LoadStringW(textId, 1);
    // A service text names no product; with an empty code ApplyNameRule leaves it as it is.
    m_strNoticeCode.clear();
    if (GetSafeHwnd()) {
        InvalidateRect(&m_rcNoticeTime);
        InvalidateRect(&m_rcNoticeText);
    }
}

void CZPStatusBar::ShowServiceOutcome(UINT serviceTextId, UINT textId) {
    // An outcome counts only while a notice of the same service is showing. After a refusal with
    // text id 500, an outcome for 501 is ignored, and one for 500 with text 0 clears the notice.
    if (!m_nServiceNoticeId || m_nNoticeService != serviceTextId) return;
    if (!textId) {
        ClearNotice();
        return;
    }
    ShowServiceNotice(textId);
    m_nNoticeService = serviceTextId;
}

void CZPStatusBar::ClearNotice() {
    m_nServiceNoticeId = 0;
    m_noticeRemake = nullptr;
    m_nNoticeTime = 0;
    m_strNoticeText.Empty();
    m_strNoticeCode.clear();
    if (GetSafeHwnd()) {
        InvalidateRect(&m_rcNoticeTime);
        InvalidateRect(&m_rcNoticeText);
    }
}

void CZPStatusBar::RefreshNoticeNames() {
    ApplyNameRule();
    if (GetSafeHwnd()) InvalidateRect(&m_rcNoticeText);
}

// The notice starts with the product's name in the form it was written in; it is shown in the one
// the name display asks for, as the board shows it (lookup -1: that name; 0-2 one script's).
void CZPStatusBar::ApplyNameRule() {
    // Without a product code, a text or a lookup there is nothing to rename.
    if (m_strNoticeCode.empty() || m_strNoticeText.IsEmpty() || !g_nameLookup) return;
    const int script = CTradeData::NameScript(CConfig::GetInstance()->m_nDisplayMode, CTextRes::GetInstance()->GetLangType());
    CString target = g_nameLookup(m_strNoticeCode, -1);
    // The display name may be empty; the name in the script that suits the display mode and
    // language then takes its place.
    if (target.IsEmpty()) target = g_nameLookup(m_strNoticeCode, script);
    // The text may hold the name in any of the four forms, so all of them are handed over as
    // candidates for replacement.
    const std::vector<CString> names{g_nameLookup(m_strNoticeCode, 0), g_nameLookup(m_strNoticeCode, 1),
                                     g_nameLookup(m_strNoticeCode, 2), g_nameLookup(m_strNoticeCode, 3)};
    m_strNoticeText = CTradeEventText::RenameProduct(m_strNoticeText, names, target);
}

void CZPStatusBar::OnDataUpdate(int kind) {
    switch (kind) {
    case DU_CONFIG:
    case DU_DETAIL_RESET:
        Invalidate();
        break;
    case DU_NET_STATE:
    case DU_TRADE_NET_STATE:
        // Has to be cleared before the update, because IsConnected returns false while it is set.
        m_bReset = false;
        UpdateConnectionTip();
        if (kind == DU_TRADE_NET_STATE) OnTradeLinkState();
        break;
    case DU_LANGUAGE: {
        // A system page's name follows the language, from whichever language it was shown in.
        CTextRes* tr = CTextRes::GetInstance();
        // Each page name has four consecutive ids, one per language, such as 7218 to 7221. If the
        // shown name equals one of them it is a system page and is loaded again; other names stay.
        for (const UINT id : {7218u, 41104u})
            for (UINT lang = 0; lang < 4; ++lang)
                if (!m_strPageName.IsEmpty() && m_strPageName == tr->LoadStringEx(id + lang)) {
                    m_strPageName = tr->LoadStringW(id, 1);
                    break;
                }
        // The labels are refilled in the new language, and RecalcAreas then has to follow because
        // the box, clock and link widths depend on text or language.
        FillTimeZones();
        UpdateConnectionTip();
        RecalcAreas();
        if (m_nServiceNoticeId) m_strNoticeText = tr->LoadStringW(m_nServiceNoticeId, 1);
        // A trade notice is written again in the new language.
        if (m_noticeRemake) {
            const CTradeEventItem again = m_noticeRemake();
            const CString& line = tr->GetLangType() == 1 ? again.m_strLineCht : again.m_strLine;
            // An empty remade line keeps the old text, so the notice does not go blank.
            if (!line.IsEmpty()) m_strNoticeText = line;
        }
        // Runs last so that the product name is adjusted in the final text.
        RefreshNoticeNames();
        break;
    }
    default:
        break;
    }
}

LRESULT CZPStatusBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DATA_UPDATE) {
        if (wParam == DU_WEB_REPLY_REFUSED) {
            ShowServiceNotice(static_cast<UINT>(lParam));
            // ShowServiceNotice does not record the service, so it is noted here; the refusal's
            // text id doubles as the service's key for later outcomes.
            m_nNoticeService = static_cast<UINT>(lParam);
        } else if (wParam == DU_WEB_REPLY_OUTCOME) {
            // lParam packs two ids: the service in the high word and the outcome text in the low
            // word, where 0 means clear.
            ShowServiceOutcome(HIWORD(lParam), LOWORD(lParam));
        }
        else OnDataUpdate(static_cast<int>(wParam));
        return 0;
    }
    if (message == WM_TRADE_EVENT_LINE) {
        // wParam carries a pointer to the event; the fields needed later are put into the notice
        // here. A null pointer is ignored.
        if (const auto* item = reinterpret_cast<const CTradeEventItem*>(wParam)) {
            TradeEventNotice notice;
            notice.time = item->m_nTime;
            notice.logType = item->m_byKind;
            notice.typeText = item->m_strTitle;
            notice.text = item->m_strLine;
            notice.textTw = item->m_strLineCht;
            notice.productCode = item->m_strCode;
            SetLatestNotice(&notice);
            // Set after SetLatestNotice, which resets it; the other way round a language change
            // could not rewrite this line.
            m_noticeRemake = item->m_remake;
        }
        return 0;
    }
    if (message == WM_STATUSBAR_PAGENAME) {
        if (wParam) SetPageName(CString(reinterpret_cast<LPCWSTR>(wParam)));
        return 0;
    }
    // Handled by doing nothing, so it does not go on to the base class.
    if (message == WM_STATUSBAR_TRADEKIND) return 0;
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CZPStatusBar::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == ID_TIMEZONE_COMBO && HIWORD(wParam) == CBN_SELCHANGE) {
        const int index = m_combo.GetCurSel();
        // The index runs from 0 to 24 for zones -12 to 12, so index 20 sets zone 8. The check
        // keeps out -1, which means no selection.
        if (index >= 0 && index < m_combo.GetCount()) SetUserTimeZone(index - 12);
        // The clock and the notice time are both shown in the user's zone, so the whole bar is
        // redrawn.
        Invalidate();
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

void CZPStatusBar::OnTimer(UINT_PTR id) {
    switch (id) {
    // The clock text and the lamp state are worked out in OnPaint, so invalidating their panes is
    // enough to refresh them.
    case kClockTimer: InvalidateRect(&m_rcClock); break;
    case kConnTimer: InvalidateRect(&m_rcConn); break;
    case kSkinTimer: ApplyComboSkin(); break;
    default: break;
    }
}

void CZPStatusBar::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, FrameColour(11));
    // A line along the top edge sets the bar off the page.
    dc.FillSolidRect(rc.left, rc.top, rc.Width(), 1, FrameWhiteSkin() ? 0xC8C8C8 : 0x3C3C3C);
    // Keeps text from painting its own background boxes over the bar.
    dc.SetBkMode(TRANSPARENT);
    CFont* old = dc.SelectObject(&m_font);
    const COLORREF text = FrameColour(16);
    dc.SetTextColor(text);
    // DrawText takes a pointer it may write through, so it gets a copy and the layout rectangle
    // stays unchanged.
    CRect tip = m_rcTip;
    dc.DrawText(GetTipText(), &tip, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    // Disclaimer link.
    dc.SelectObject(&m_linkFont);
    dc.SetTextColor(FrameColour(m_bHover ? 10 : 9));
    CRect link = m_rcLink;
    dc.DrawText(CTextRes::GetInstance()->LoadStringW(18344, 1), &link, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // Back to the plain font, or the clock and the notice would be underlined too.
    dc.SelectObject(&m_font);
    // The link's icon before it, and the mark at the right end above the bottom edge.
    auto drawMark = [&dc](CBitmap& bmp, int x, int y, bool bottom) {
        BITMAP bm{};
        // A bitmap that did not load is skipped and the rest of the bar still paints.
        if (!bmp.GetSafeHandle() || !bmp.GetBitmap(&bm)) return;
        CDC src;
        src.CreateCompatibleDC(&dc);
        CBitmap* oldBmp = src.SelectObject(&bmp);
        // Magenta pixels are left out. With bottom set, y is the lower edge: a mark 20 high with y
        // at 28 starts at 8.
        dc.TransparentBlt(x, bottom ? y - bm.bmHeight : y, bm.bmWidth, bm.bmHeight, &src, 0, 0, bm.bmWidth, bm.bmHeight, 0xFF00FF);
        src.SelectObject(oldBmp);
    };
    drawMark(m_bmpDisclaimer, m_rcLink.left - 18, m_rcLink.top + 7, false);
    drawMark(m_bmpEndMark, m_rcEnd.left, m_rcEnd.bottom - 2, true);
    // Connection indicator: a lamp, green when both connections are up.
    const bool up = IsConnected();
    const CPoint c = m_rcConn.CenterPoint();
    CBrush lamp(up ? RGB(0x2E, 0xC4, 0x4A) : RGB(0xD2, 0x32, 0x32));
    CBrush* oldBrush = dc.SelectObject(&lamp);
    dc.Ellipse(c.x - 5, c.y - 5, c.x + 5, c.y + 5);
    dc.SelectObject(oldBrush);
    // Clock.
    dc.SetTextColor(text);
    CRect clock = m_rcClock;
    dc.DrawText(GetClockText(), &clock, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // Notice.
    const CString noticeTime = GetNoticeTime();
    // With no time and no text the square marker is left out as well, so the notice area stays
    // empty.
    if (!noticeTime.IsEmpty() || !m_strNoticeText.IsEmpty()) {
        dc.FillSolidRect(14, m_rcNotice.top + 11, 8, 8, FrameColour(9));
        CRect t = m_rcNoticeTime;
        dc.DrawText(noticeTime, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        CRect n = m_rcNoticeText;
        dc.DrawText(u"  " + m_strNoticeText, &n, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    // The bar's font must not stay selected when the paint DC ends.
    dc.SelectObject(old);
}

void CZPStatusBar::OnMouseMove(UINT, CPoint point) {
    // Leave messages come only if asked for, and one request covers one leave. Storing the result
    // means a failed request is tried again on the next move.
    if (!m_bTracking) m_bTracking = ::TrackMouseLeave(m_hWnd);
    const int hover = m_rcLink.PtInRect(point) ? 1 : 0;
    // Only a change of hover repaints the link, not each mouse move.
    if (hover != m_bHover) {
        m_bHover = hover;
        InvalidateRect(&m_rcLink);
    }
}

void CZPStatusBar::OnMouseLeave() {
    // The request is used up now, so the next move has to make a new one.
    m_bTracking = false;
    if (m_bHover) {
        m_bHover = 0;
        InvalidateRect(&m_rcLink);
    }
}

void CZPStatusBar::OnLButtonDown(UINT, CPoint point) {
    int what = -1;
    // The lamp is tested first because the link's rectangle reaches 6 pixels into the lamp's pane:
    // it ends at w0 + 10, which is pane1 + 6. A click there counts as the lamp.
    if (m_rcConn.PtInRect(point)) what = 0;
    else if (m_rcLink.PtInRect(point)) what = 1;
    if (what < 0) return;
    // An installed handler replaces both dialogs and is told 0 for the lamp or 1 for the link.
    if (g_clickHandler) {
        g_clickHandler(what);
        return;
    }
    // The lamp opens the speed test, the link the disclaimer; both modal, owned by the frame.
    CWnd* owner = GetParent();
    if (what == 0) {
        CDlgTestServerSpeed dlg(owner);
        dlg.DoModal();
    } else {
        CDialogMZSM dlg(owner);
        dlg.DoModal();
    }
}
