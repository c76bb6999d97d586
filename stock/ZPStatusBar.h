// The status bar at the bottom of the main window: the latest trade event notice, the client's
// tip text, the disclaimer link, the connection indicator, the server clock in the display time
// zone and the time-zone choice. It also keeps the name of the page the main view shows.
#pragma once

#include "platform/ToolTipCtrl.h"

#include <cstdint>
#include <functional>
#include <string>

#include "outside/control/TradeComboboxEx.h"
#include "platform/Bitmap.h"
#include "platform/ComboBox.h"
#include "platform/CString.h"
#include "platform/Font.h"
#include "platform/Wnd.h"

class CZPStatusBar;
class CTradeEventItem;
extern CZPStatusBar* g_pZPStatusBar;

constexpr UINT WM_STATUSBAR_PAGENAME = WM_USER + 10;  // wParam: heap CString* (freed here) or LPCWSTR
constexpr UINT WM_STATUSBAR_TRADEKIND = WM_USER + 198;
constexpr UINT ID_TIMEZONE_COMBO = 3103;

// A trade event notice as the trading side hands it over.
struct TradeEventNotice {
    std::int64_t time = 0;
    BYTE logType = 0;
    CString typeText;
    CString text;         // any language but traditional Chinese
    CString furtherText;
    CString textTw;       // traditional Chinese
    std::string productCode;
};

class CZPStatusBar : public CWnd {
public:
    static constexpr int kHeight = 30;
    static constexpr int kConnWidth = 20;
    static constexpr int kComboPane = 132;
    static constexpr int kEndMark = 10;

    CZPStatusBar();
    ~CZPStatusBar() override;

    // Creates the window (id 59393) and the time-zone box; 0 when it cannot.
    using CWnd::Create;
    int Create(CWnd* parent);
    // Timers and the stores' registrations; 1, or 0 (logged) on failure.
    int Init();

    void SyncTimeZone();
    void SetLatestNotice(const TradeEventNotice* notice);
    // A web service answered with something unreadable: the notice line says so (text id, in the
    // current language) until the next trade notice.
    void ShowServiceNotice(UINT textId);
    // A later attempt of the service whose unreadable reply is `serviceTextId`: its note, when on
    // the line, gives way to the attempt's outcome (`textId`; 0 empties the line).
    void ShowServiceOutcome(UINT serviceTextId, UINT textId);
    void RefreshNoticeNames();
    // The notice line emptied: the account it spoke of was left.
    void ClearNotice();
    CString GetPageName() const { return m_strPageName; }
    void SetPageName(const CString& name);
    // Marks the connection display reset (the frame's ResetData).
    void ResetConnection();

    // What the bar shows, for the frame and tests.
    CString GetClockText() const;
    CString GetTipText() const;
    bool IsConnected() const;
    CString GetConnectionTip() const { return m_strConnTip; }
    // The notice's time in the display time zone as it stands now (empty without a notice).
    CString GetNoticeTime() const;
    CString GetNoticeText() const { return m_strNoticeText; }
    CComboBox& TimeZoneBox() { return m_combo; }
    void RecalcAreas();
    CRect m_rcNotice, m_rcNoticeTime, m_rcNoticeText, m_rcTip, m_rcLink, m_rcConn, m_rcClock, m_rcCombo, m_rcEnd;

    // Display names of a product by language (the trade store supplies them).
    using NameLookup = std::function<CString(const std::string& code, int lang)>;
    static void SetNameLookup(NameLookup lookup);
    // The trade store's names: lang -1 the name the name display gives, 0-2 one script's,
    // 3 the dictionary's English name.
    static CString StoreNames(const std::string& code, int lang);
    // Clicks on the indicator and the link: the speed test and the disclaimer when they exist.
    using ClickHandler = std::function<void(int what)>;  // 0 indicator, 1 disclaimer
    static void SetClickHandler(ClickHandler handler);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnSize(UINT type, int cx, int cy) override;
    void OnTimer(UINT_PTR id) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnDestroy() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    CToolTipCtrl& ConnectionTooltip() { return m_tipConn; }

private:
    void OnDataUpdate(int kind);
    void UpdateConnectionTip();
    // The network tip, shown and placed beside the connection lamp.
    void ShowNetTip();
    void OnTradeLinkState();
    void FillTimeZones();
    int ComboPaneWidth() const;
    void ApplyComboSkin();
    void ApplyNameRule();
    int ClockWidth() const;

    CTradeComboboxEx m_combo;
    CToolTipCtrl m_tipConn;
    CFont m_font;
    CFont m_linkFont;
    CBitmap m_bmpDisclaimer;  // the link's 16 x 16 icon
    CBitmap m_bmpEndMark;     // the mark at the right end
    CString m_strPageName;
    std::int64_t m_nNoticeTime = 0;  // UTC seconds; formatted when shown, so it follows the zone
    CString m_strNoticeText, m_strConnTip;
    std::string m_strNoticeCode;
    UINT m_nServiceNoticeId = 0;  // the notice line holds this text (0: a trade notice or nothing)
    UINT m_nNoticeService = 0;    // the service that note is about (its unreadable-reply text id)
    // The trade notice shown, made again in a new language (empty: it cannot be).
    std::function<CTradeEventItem()> m_noticeRemake;
    int m_bHover = 0;
    bool m_bTracking = false;
    int m_nComboSkin = -1;
    bool m_bReset = false;
};
