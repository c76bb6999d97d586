/*
 * Shows swap charges for a span of dates as a paged table fetched over HTTP. Query reads the
 * pickers and the pager, builds the address and starts a download into a file; the reply message
 * then goes through WindowProc and OnReply to LoadReply, which fills the grid from that file.
 * m_nCookie ties an answer to its request, so an overtaken one is dropped. m_bQuerying blocks a
 * second query until EndQuery clears it after an answer, a timeout, a refused date range or the
 * end of the session. The window has to exist before Query does anything.
 */
#include "Gold/GoldTrader/DlgIntrest.h"

#include <algorithm>
#include <cstdlib>

#include "Gold/GoldTrader/TradeData.h"
#include "controls/MemDCLy.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/IniValues.h"
#include "core/LangPublic.h"
#include "core/TextConvert.h"
#include "core/TraceLog.h"
#include "core/XmlDoc.h"
#include "data/DataBase.h"
#include "platform/AppDir.h"
#include "platform/PaintDc.h"

namespace {

CString DayText(const SYSTEMTIME& t) {
    CString s;
    s.Format(u"%04d-%02d-%02d", t.wYear, t.wMonth, t.wDay);
    return s;
}

// Makes days comparable as plain numbers, ignoring the time of day: 5 March 2024 becomes 20240305.
// Good for ordering only; differences between keys are not day counts.
long DayKey(const SYSTEMTIME& t) { return t.wYear * 10000L + t.wMonth * 100L + t.wDay; }

// The skin's colour kinds (50 the body's ground, 91 its text).
COLORREF DlgIntrestKind(int kind) { return CColorManager::GetInstance()->GetColor(kind - 2); }

// The pickers sit further left for English.
bool EnglishLayout() { return CTextRes::GetInstance()->GetLangType() == 2; }

// The days a swap is charged for, as the type column reads it: daily, or triple (the day that
// carries the weekend); another value as the broker gave it.
CString InterestModeText(const CString& mode) {
    if (mode == u"1") return LANG_TEXT(41960);
    if (mode == u"3") return LANG_TEXT(41964);
    return mode;
}

}  // namespace

CDlgIntrest::CDlgIntrest() : IBaseSkinDialog(1690) {}

CDlgIntrest::~CDlgIntrest() {
    // The window goes while the grid, pager and buttons are still alive, as they are members
    // destroyed right after this body.
    if (GetSafeHwnd()) DestroyWindow();
}

// One fixed path shared by all queries. The folder is joined without a separator, so GetAppDir has
// to end with one.
CString CDlgIntrest::ReplyFile() { return GetAppDir() + u"config/RateOfInterest.xml"; }

// The base is cut to 260 characters and should not end in a slash, as the path brings its own.
// Only the login is encoded, since the dates are just digits and dashes. page_count carries the
// rows per page, not a number of pages.
CString CDlgIntrest::BuildQueryUrl(const CString& base, const CString& login, int page, const SYSTEMTIME& begin,
                                   const SYSTEMTIME& end) {
    CString url = base.Left(260);
    url += u"/rpt_swap.qvs?Login=";
    url += CString(UrlEncode(login).c_str());
    CString rest;
    rest.Format(u"&page_no=%d&page_count=%d&BeginTime=%s&EndTime=%s&by=desc", page, kRowsPerPage, DayText(begin).GetString(),
                DayText(end).GetString());
    return url + rest;
}

// Rounds up, so one row more than a full page adds a page. Zero or less gives 0, which LoadReply
// takes as no usable count.
int CDlgIntrest::PageCount(long long total) {
    if (total <= 0) return 0;
    return static_cast<int>((total + kRowsPerPage - 1) / kRowsPerPage);
}

BOOL CDlgIntrest::OnInitDialog() {
    IBaseSkinDialog::OnInitDialog();
    SetWindowText(LANG_TEXT(10523));
    CLangPublic::GetInstance()->AddWnd(m_hWnd);
    m_bmpQuery.LoadBitmap(1679);
    m_fontBold12.CreateFont(-12, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 2, 32, u"宋体");
    m_gridSwap.Create(CRect(0, 0, 0, 0), this, kGridId, nullptr);
    InitSkinGrid(&m_gridSwap, 1, 5, 10495);
    m_gridSwap.SetColumnWidth(0, 150);
    for (int c = 1; c < 5; ++c) m_gridSwap.SetColumnWidth(c, 120);
    m_dateBegin.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 0, 0), this, 1350);
    m_dateEnd.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 0, 0), this, 1351);
    // The pickers are narrow: a small plain font keeps the whole date in view.
    m_fontPicker.CreateFont(-11, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 2, 32, u"Arial");
    for (CDateTimeCtrl* d : {&m_dateBegin, &m_dateEnd}) {
        d->SetFormat(u"yyyy-MM-dd");
        d->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_fontPicker.GetSafeHandle()), TRUE);
    }
    // A week back to today, so a first query has something to show.
    SYSTEMTIME today{};
    ::GetLocalTime(&today);
    // On 8 March the pickers read 1 March to 8 March.
    CTime weekAgo = CTime::GetCurrentTime() - CTimeSpan(7, 0, 0, 0);
    SYSTEMTIME begin{};
    weekAgo.GetAsSystemTime(begin);
    SetDates(begin, today);
    m_btnQuery.Create(LANG_TEXT(8492).GetString(), CRect(0, 0, 0, 0), this, kQueryId, kMsgQuery);
    if (m_bmpQuery.GetSafeHandle()) m_btnQuery.SetImage(m_bmpQuery, 20, 20, 0);
    m_btnQuery.m_crText = 0;
    m_btnQuery.m_crDisabledText = 0;
    m_btnQuery.m_pFont = &m_fontBold12;
    m_btnQuery.ShowWindow(SW_SHOW);
    m_pager.Create(this);
    m_pager.ShowWindow(SW_SHOW);
    m_pager.m_nCurPage = 1;
    m_pager.m_strStatus.Empty();
    m_pager.m_nPageCount = 1;
    // Query uses m_request without a null test and relies on its check for a window, because the
    // object is made here during the window's setup. Saving to a file is required, as LoadReply
    // reads the answer from disk.
    m_request = std::make_unique<CHttpAsyncRequest>();
    m_request->m_bSaveFile = TRUE;
    m_bQuerying = 0;
    m_nTotalPages = 1;
    m_nRequestedPage = 1;
    SetWindowPos(nullptr, 0, 0, WindowWidth(), kHeight, SWP_NOMOVE | SWP_NOZORDER);
    CRect rc;
    GetClientRect(&rc);
    // Called by hand because SetWindowPos sends no size message when the size is already right,
    // and the controls were all created with empty rectangles.
    OnSize(0, rc.Width(), rc.Height());
    return TRUE;
}

// The window is created on first use; if it still exists, it is shown again with the dates and
// rows it had.
void CDlgIntrest::ShowCentred() {
    if (!GetSafeHwnd() && !Create(0u, nullptr)) return;
    CenterWindow();
    ShowWindow(SW_SHOW);
    BringWindowToTop();
}

// Dates given before the pickers exist are not kept; OnInitDialog then puts in its own week.
void CDlgIntrest::SetDates(const SYSTEMTIME& begin, const SYSTEMTIME& end) {
    if (m_dateBegin.GetSafeHwnd()) m_dateBegin.SetTime(&begin);
    if (m_dateEnd.GetSafeHwnd()) m_dateEnd.SetTime(&end);
}

void CDlgIntrest::OnSize(UINT type, int cx, int cy) {
    IBaseSkinDialog::OnSize(type, cx, cy);
    // Sizes can arrive during creation, before there are controls to move.
    if (m_gridSwap.GetSafeHwnd()) LayoutControls();
}

void CDlgIntrest::LayoutControls() {
    CRect rc;
    GetClientRect(&rc);
    const bool english = EnglishLayout();
    // 88 pixels wide (80 leaves no room for a whole date beside the drop-down button); the
    // next control still starts clear of each.
    m_dateBegin.MoveWindow(english ? 60 : 80, 24, 88, 20);
    m_dateEnd.MoveWindow(english ? 210 : 245, 24, 88, 20);
    // The button as wide as its picture and text (no shorter than before), so no language cuts it.
    int queryWidth = 60;
    if (m_btnQuery.GetSafeHwnd()) {
        CClientDC dc(&m_btnQuery);
        CFont* old = dc.SelectObject(&m_fontBold12);
        // Measured in the button's own bold font, plus 20 for the picture and 10 spare: a 45 pixel
        // text gives 75, while a 20 pixel text gives 50 and stays at the minimum of 60.
        queryWidth = std::max(queryWidth, static_cast<int>(dc.GetTextExtent(LANG_TEXT(8492)).cx) + 20 + 10);
        dc.SelectObject(old);
    }
    m_btnQuery.MoveWindow(english ? 300 : 335, 24, queryWidth, 20);
    // The grid and pager share what is left below the query row. In a client area 400 high the
    // grid runs from 49 to 370 and the pager from 371 to 398. The lower limit of 0 keeps a very
    // small window from giving negative sizes.
    m_gridSwap.MoveWindow(10, 49, std::max(0, static_cast<int>(rc.Width()) - 20), std::max(0, static_cast<int>(rc.Height()) - 79));
    m_pager.MoveWindow(7, rc.Height() - 29, std::max(0, static_cast<int>(rc.Width()) - 14), 27);
}

void CDlgIntrest::OnPaint() {
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paint, rc);
    // A skin change is picked up here at the next paint. The call returns at once when the skin is
    // unchanged, so painting does not keep invalidating the grid.
    ColourRows();
    DrawFrame(&dc, 0xC7D0D4, TRUE);
    // The white skin's light body with dark labels; the black skin keeps its black band.
    const bool white = CColorManager::GetInstance()->m_nSkin == 1;
    if (white) dc.FillSolidRect(CRect(8, 46, rc.right - 8, rc.bottom - 8), DlgIntrestKind(50));
    // Drawn after the body fill, which it overlaps from 46 to 52, and before the labels that stand
    // on it.
    dc.FillSolidRect(CRect(7, 22, rc.right - 7, 52), white ? DlgIntrestKind(50) : 0);
    SkinTextItem label;
    label.dc = &dc;
    // COLORREF keeps blue in the high byte, so 0xFFFF00 is cyan, not yellow.
    label.colour = white ? DlgIntrestKind(91) : 0xFFFF00;
    label.leftAlign = TRUE;
    label.text = LANG_TEXT(10527);
    label.rect = CRect(10, 23, 80, 43);
    DrawText(this, label);
    label.text = LANG_TEXT(10531);
    label.rect = CRect(175, 23, 245, 43);
    DrawText(this, label);
}

// m_nRowsSkin remembers the skin the cells were last coloured for. Newly inserted rows have no
// such colours yet, so LoadReply resets it to force a full pass.
void CDlgIntrest::ColourRows() {
    CColorManager* cm = CColorManager::GetInstance();
    if (m_nRowsSkin == cm->m_nSkin || !m_gridSwap.GetSafeHwnd()) return;
    m_nRowsSkin = cm->m_nSkin;
    const bool white = m_nRowsSkin == 1;
    // The skinned grid's own colours (header, ground, lines) as the skin now gives them; the
    // columns keep their widths.
    m_gridSwap.m_crGridBkColour = cm->GetColor(94);
    m_gridSwap.m_crGridLineColour = cm->GetColor(99);
    for (int c = 0; c < m_gridSwap.GetColumnCount(); ++c) {
        m_gridSwap.SetItemBkColour(0, c, cm->GetColor(95));
        m_gridSwap.SetItemFgColour(0, c, cm->GetColor(96));
    }
    for (int row = m_gridSwap.GetFixedRowCount(); row < m_gridSwap.GetRowCount(); ++row)
        for (int c = 0; c < m_gridSwap.GetColumnCount(); ++c) {
            m_gridSwap.SetItemBkColour(row, c, white ? cm->GetColor(97) : 0x1A1A1A);
            m_gridSwap.SetItemFgColour(row, c, white ? cm->GetColor(98) : 0xC7CCD0);
        }
    m_gridSwap.Invalidate(FALSE);
}

// Language 3 gets the wide window too, but keeps the pickers where the other languages have them,
// since EnglishLayout holds for 2 alone.
int CDlgIntrest::WindowWidth() {
    const int lang = CTextRes::GetInstance()->GetLangType();
    return lang == 2 || lang == 3 ? kWideWidth : kWidth;
}

void CDlgIntrest::ChangeLanguage() {
    if (!GetSafeHwnd()) return;
    SetWindowText(LANG_TEXT(10523));
    CRect window;
    GetWindowRect(&window);
    if (window.Width() != WindowWidth()) SetWindowPos(nullptr, 0, 0, WindowWidth(), window.Height(), SWP_NOMOVE | SWP_NOZORDER);
    // The header text ids go up in steps of 4: columns 0 to 4 read 10495, 10499, 10503, 10507 and
    // 10511.
    for (int c = 0; c < 5; ++c) m_gridSwap.SetItemText(0, c, LANG_TEXT(10495 + 4 * static_cast<UINT>(c)).GetString());
    m_btnQuery.SetText(LANG_TEXT(8492).GetString());
    m_btnQuery.Invalidate(FALSE);
    if (m_nStatusText) m_pager.m_strStatus = LANG_TEXT(m_nStatusText);
    m_pager.ChangeLanguage();
    // Needed even when the window keeps its width, because the query button is sized to its
    // translated text.
    LayoutControls();
    m_gridSwap.Refresh();
    Invalidate(FALSE);
}

CString CDlgIntrest::Login() const {
    // A separate flag decides, not an empty text, so even an empty login that was set takes
    // precedence over the trading account.
    if (m_bLoginSet) return m_strLogin;
    // The report service knows the user by the trading account.
    return CTradeData::GetInstance()->GetLoginAccount();
}

// The id is kept beside the text so that ChangeLanguage can write the status again in the new
// language; 0 means no status.
void CDlgIntrest::SetStatus(UINT textId) {
    m_nStatusText = textId;
    m_pager.m_strStatus = textId ? LANG_TEXT(textId) : CString();
    m_pager.Invalidate(FALSE);
}

// Leaves the timeout timer alone, so each caller has to stop it as well.
void CDlgIntrest::EndQuery() {
    m_bQuerying = 0;
    m_pager.m_bBusy = 0;
}

void CDlgIntrest::EndSession() {
    // An answer still under way no longer matches, so the rows of the ended session cannot appear
    // afterwards. The download itself is not stopped here.
    ++m_nCookie;
    if (GetSafeHwnd()) KillTimer(kTimeoutTimer);
    EndQuery();
    m_nTotalPages = 1;
    m_nRequestedPage = 1;
    m_pager.m_nCurPage = 1;
    m_pager.m_nPageCount = 1;
    m_nStatusText = 0;
    m_pager.m_strStatus.Empty();
    if (m_pager.GetSafeHwnd()) m_pager.Invalidate(FALSE);
    if (m_gridSwap.GetSafeHwnd()) {
        m_gridSwap.DeleteNonFixedRows();
        m_gridSwap.Invalidate(FALSE);
    }
}

void CDlgIntrest::Query(bool newQuery) {
    // A request made while another is running is dropped, not queued.
    if (m_bQuerying || !GetSafeHwnd()) return;
    SetTimer(kTimeoutTimer, kTimeoutMs);
    m_bQuerying = 1;
    m_pager.m_bBusy = 1;
    SYSTEMTIME begin{}, end{};
    m_dateBegin.GetTime(&begin);
    m_dateEnd.GetTime(&end);
    // A new query starts again at page 1; otherwise the page already set in the pager is fetched.
    if (newQuery) {
        m_pager.m_nCurPage = 1;
        m_pager.Invalidate(FALSE);
        // Begin and end on the same day pass; 20240310 against 20240308 is refused. The timer and
        // busy flags were set above, so they are undone before the message, leaving nothing
        // pending if the handler waits for the user.
        if (DayKey(begin) > DayKey(end)) {
            EndQuery();
            KillTimer(kTimeoutTimer);
            if (m_message) m_message(LANG_TEXT(10451), LANG_TEXT(10441), 48);
            else WriteLog(LOG_LEVEL_WARNING, u"[swap] %s", LANG_TEXT(10451).GetString());
            return;
        }
    }
    SetStatus(0);
    const CString base = kvz3cfg::IniText(CConfig::GetInstance()->GetTradeServerIni(), u"REPORT", u"URL");
    m_nRequestedPage = m_pager.m_nCurPage;
    m_strLastUrl = BuildQueryUrl(base, Login(), m_nRequestedPage, begin, end);
    // Removed before the download, so the previous answer cannot be read as the new one if no file
    // gets written.
    const CString file = ReplyFile();
    ::DeleteFileW(file.GetString());
    // The cookie is raised before the request starts, so from here on answers to earlier requests
    // fail the test in OnReply.
    m_request->StartGet(m_strLastUrl, file, ++m_nCookie, m_hWnd);
}

void CDlgIntrest::OnTimer(UINT_PTR id) {
    if (id == kTimeoutTimer) {
        KillTimer(kTimeoutTimer);
        // The cookie stays as it is, so an answer that comes after the timeout but before another
        // query is still loaded and replaces the failure status.
        EndQuery();
        SetStatus(8612);
        WriteLog(LOG_LEVEL_WARNING, u"[swap] no answer to page %d within 60 s", m_nRequestedPage);
    }
    IBaseSkinDialog::OnTimer(id);
}

void CDlgIntrest::OnReply(WPARAM result, LPARAM cookie) {
    // Tested before the timer is stopped; otherwise an old answer would switch off the timeout of
    // the request now running.
    if (cookie != m_nCookie) {
        // A later request is out or answered: this page is no longer wanted.
        WriteLog(LOG_LEVEL_WARNING, u"[swap] late answer of an earlier query dropped");
        return;
    }
    KillTimer(kTimeoutTimer);
    // Nothing was fetched, so the file is not read and the grid keeps its earlier rows. A refused
    // or unreadable report, in contrast, leaves the grid empty, as LoadReply clears it first.
    if (result == 0) {
        EndQuery();
        SetStatus(8584);
        return;
    }
    const bool ok = LoadReply(ReplyFile());
    // A refused or damaged answer is no success.
    SetStatus(ok ? 8588 : 8612);
    EndQuery();
}

// The header counts as a grid row and is taken off; the limit covers a grid that has no rows at
// all.
int CDlgIntrest::GetDataRowCount() const { return std::max(0, m_gridSwap.GetRowCount() - 1); }

// The row is the grid's own index, so 0 is the header and data starts at 1. Positions outside the
// grid give an empty text.
CString CDlgIntrest::GetCellText(int row, int col) const {
    return m_gridSwap.IsValid(row, col) ? m_gridSwap.GetItemText(row, col) : CString();
}

// Fills the grid from a saved report and returns whether the report was accepted. Failures fall
// through to the end instead of returning early, because redrawing is switched off here and has to
// come back on every path. An accepted report without rows still returns true.
bool CDlgIntrest::LoadReply(const CString& path) {
    m_gridSwap.SetRedraw(FALSE);
    m_gridSwap.DeleteNonFixedRows();
    CXmlDoc doc;
    CString text, why;
    bool ok = false;
    if (!CXmlDoc::LoadTextFile(text, &why, path.GetString())) {
        WriteLog(LOG_LEVEL_WARNING, u"[swap] reply not readable: %s", why.GetString());
    } else {
        doc.m_strText = text;
        if (!doc.Parse() || !doc.FindElement(u"Result")) {
            WriteLog(LOG_LEVEL_WARNING, u"[swap] reply refused: not a report document");
        } else if (doc.GetAttribute(u"Code") != u"GT_RET_OK") {
            WriteLog(LOG_LEVEL_WARNING, u"[swap] report refused: %s", doc.GetAttribute(u"Code").GetString());
        } else {
            ok = true;
            const CString totalText = doc.GetAttribute(u"TotalCount");
            // TotalCount covers the whole query, not just this page. A missing or non-numeric
            // value reads as 0, and the pager then keeps its page count.
            const int pages = PageCount(std::strtoll(CStringToString(totalText).c_str(), nullptr, 10));
            if (pages > 0) {
                m_nTotalPages = pages;
                m_pager.m_nPageCount = pages;
                // The total can shrink between two requests: on page 5 with 3 pages left, the
                // pager moves to 3.
                if (m_pager.m_nCurPage > pages) m_pager.m_nCurPage = pages;
                m_pager.Invalidate(FALSE);
            }
            // Steps inside Result, whose Swap children the loop then visits one after another.
            doc.EnterElement();
            CTradeData* store = CTradeData::GetInstance();
            while (doc.FindElement(u"Swap")) {
                const CString code = doc.GetAttribute(u"code");
                CString name = store->DisplayNameW(code);
                // A symbol the store has no name for is shown by its code.
                if (name.IsEmpty()) name = code;
                const int row = m_gridSwap.InsertRow(doc.GetAttribute(u"time").GetString(), -1);
                // Stops at the first row the grid does not take; the rows already added stay and
                // the report still counts as accepted.
                if (row < 0) break;
                m_gridSwap.SetItemText(row, 1, name.GetString());
                m_gridSwap.SetItemText(row, 2, InterestModeText(doc.GetAttribute(u"interest_mode")).GetString());
                m_gridSwap.SetItemText(row, 3, doc.GetAttribute(u"swap_long").GetString());
                m_gridSwap.SetItemText(row, 4, doc.GetAttribute(u"swap_short").GetString());
                m_gridSwap.SetRowHeight(row, 20);
                for (int c = 0; c < 5; ++c) m_gridSwap.SetItemFormat(row, c, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
            }
        }
    }
    // -1 matches no skin, so ColourRows runs in full over the new rows.
    m_nRowsSkin = -1;
    ColourRows();
    m_gridSwap.SetRedraw(TRUE, TRUE);
    if (m_gridSwap.GetSafeHwnd()) {
        m_gridSwap.PostMessage(WM_VSCROLL, SB_TOP, 0);
        m_gridSwap.Invalidate(FALSE);
    }
    return ok;
}

LRESULT CDlgIntrest::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kMsgQuery:
        // wParam 1 fetches the page the pager stands on; other values start a new query from page
        // 1.
        Query(wParam != 1);
        return 0;
    case WM_HTTP_REPLY:
        OnReply(wParam, lParam);
        return 0;
    case WM_DATA_UPDATE:
        if (static_cast<int>(wParam) == DU_LANGUAGE) ChangeLanguage();
        return 0;
    default: break;
    }
    return IBaseSkinDialog::WindowProc(message, wParam, lParam);
}
