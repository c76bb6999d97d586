/*
 * Shows pushed notices in a small topmost window and keeps every created pop-up in a registry
 * keyed by window handle. ShowPushNoticePopup takes the oldest registered pop-up, or creates one,
 * and ShowNotice fills it; painting then works from the stored title and the reduced body. A
 * pop-up enters the registry in OnInitDialog, and from then on the registry's functions delete it.
 * Closing only hides the window and tells its owner, so a hidden pop-up stays registered and can
 * be used again.
 */
#include "web/NewPopDlg.h"

#include <map>
#include <mutex>

#include "Gold/GoldTrader/PushNotice.h"
#include "core/TextConvert.h"
#include "core/TraceLog.h"
#include "platform/Brush.h"
#include "platform/Cursor.h"
#include "platform/LayeredWindow.h"
#include "platform/MessageQueue.h"
#include "platform/OpenLink.h"
#include "platform/PaintDc.h"
#include "platform/Time.h"
#include "web/BehaviorStats.h"
#include "web/WebNoticeMgr.h"

namespace {

// Recursive because CloseNoticePopup and DestroyAllNoticePopups delete pop-ups while holding it,
// and the destructor takes it again on the same thread; a plain mutex would lock up there.
std::recursive_mutex& RegistryLock() {
    static std::recursive_mutex m;
    return m;
}
std::map<HWND, CNewPopDlg*>& Registry() {
    static std::map<HWND, CNewPopDlg*> r;
    return r;
}
bool g_cornerTaken = false;
HWND g_owner = nullptr;  // told when a pop-up without a parent closes

CString CutTrailing(CString s) {
    while (!s.IsEmpty() && s[s.GetLength() - 1] == u'\r') s = s.Left(s.GetLength() - 1);
    while (!s.IsEmpty() && s[s.GetLength() - 1] == u'\n') s = s.Left(s.GetLength() - 1);
    return s;
}

}  // namespace

// The gateway's subColumn becomes the category, which later picks the window caption.
PushNoticeRecord ToPushNoticeRecord(const PushNotice& n) {
    PushNoticeRecord r;
    r.dataid = n.dataId;
    r.category = n.subColumn;
    r.language = n.language;
    r.title = n.title;
    r.description = n.description;
    r.url = n.url;
    return r;
}

CNewPopDlg::CNewPopDlg() : CDialog(IDD, nullptr) {
    m_fontTitle.CreateFont(12, 0, 0, 0, 700, 0, 0, 0, 134, 0, 0, 0, 0, u"宋体");
    m_fontBody.CreateFont(12, 0, 0, 0, 400, 0, 0, 0, 134, 0, 0, 0, 0, u"宋体");
    m_fontBody2.CreateFont(12, 0, 0, 0, 400, 0, 0, 0, 134, 0, 0, 0, 0, u"宋体");
    // The painted shape is made from the same rectangle that the mouse handlers test, so the
    // visible button and its clickable area stay together.
    const CRect b = ButtonRect();
    m_rgnButton.CreateRoundRectRgn(b.left, b.top, b.right, b.bottom, 2, 2);
}

// Leaves the registry before the window is destroyed, so that no lookup returns a pop-up that is
// half gone. The search goes by object, and finding nothing is normal: the registry's own delete
// functions have already taken the entry out.
CNewPopDlg::~CNewPopDlg() {
    {
        std::lock_guard lock(RegistryLock());
        for (auto it = Registry().begin(); it != Registry().end(); ++it)
            if (it->second == this) {
                Registry().erase(it);
                // The erased iterator can't be advanced, so the loop has to end here; a pop-up has
                // one entry only.
                break;
            }
        if (m_nRegisteredBefore == 0) g_cornerTaken = false;
    }
    m_nRegisteredBefore = -1;
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CNewPopDlg::Create(CWnd* parent) { return CDialog::Create(IDD, parent); }

BOOL CNewPopDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    {
        std::lock_guard lock(RegistryLock());
        // Counted before this pop-up adds itself: the first gets 0, a second one 1. Both this
        // method and ShowNotice use 0 to mean the pop-up that sits in the screen's corner, so the
        // two lines must keep their order.
        m_nRegisteredBefore = static_cast<int>(Registry().size());
        Registry()[m_hWnd] = this;
        if (!g_cornerTaken) g_cornerTaken = true;
    }
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // The work area leaves out the taskbar. With a work area ending at 1920 by 1040 the window's
    // top left corner is at 1620, 875. Later pop-ups only get their size and stay where the dialog
    // was made.
    if (m_nRegisteredBefore == 0)
        ::SetWindowPos(m_hWnd, HWND_TOPMOST, work.right - kWidth, work.bottom - kHeight, kWidth, kHeight, 0);
    else
        SetWindowPos(nullptr, 0, 0, kWidth, kHeight, SWP_NOMOVE | SWP_NOZORDER);
    SetWindowText(u"最新公告2");
    return TRUE;
}

CString CNewPopDlg::CategoryTitle(int category) {
    switch (category) {
    case 1: return u"Important Notice";
    case 2: return u"Trading Time Arrangement";
    case 3: return u"System Maintenance Announcement";
    case 4: return u"Latest Promotion";
    case 5: return u"Deposit/Withdrawal Notice";
    case 6: return u"Morning News Update";
    case 7: return u"Quote Update Reminder";
    case 8: return u"Service Notice";
    case 9: return u"Live Room Update";
    case 99: return u"My Message";
    default: return u"Latest Notice";
    }
}

// Replaces just the literal spellings listed here; other tags and entities stay in the text as
// they came.
CString CNewPopDlg::ReduceHtml(const CString& html) {
    CString s = html;
    s.Replace(u"<br/>", u"\n");
    s.Replace(u"<p>", u"");
    s.Replace(u"</p>", u"");
    s.Replace(u"&nbsp;", u" ");
    // Each pass cuts one picture, so the text shrinks until none is left. In "a<img src=1/>b" the
    // tag starts at 1 and "/>" is at 11, so Left(1) and Mid(13) give "ab". A picture without "/>"
    // ends the loop, which would otherwise find the same one for ever.
    for (;;) {
        const int img = s.Find(u"<img");
        if (img < 0) break;
        const int end = s.Find(u"/>", img);
        if (end < 0) break;
        s = s.Left(img) + s.Mid(end + 2);
    }
    // Only the tag is dropped and the link's words stay: "see <a href=x>here</a>" becomes "see
    // here".
    const int a = s.Find(u"<a ");
    if (a >= 0) {
        const int close = s.Find(u'>', a);
        if (close >= 0) {
            s = s.Left(a) + s.Mid(close + 1);
            s.Replace(u"</a>", u"");
        }
    }
    return s;
}

// Prefers to end at a whole word. "Gold trading hours will change" is cut to "Gold trading hours
// w", whose last space is at 18, giving "Gold trading hours...". A last space before index 11
// would leave too little text, so the cut at 20 stands. The dots are added to short text as well.
CString CNewPopDlg::ThirdLine(const CString& text) {
    CString line = text.Left(20);
    const int space = line.ReverseFind(u' ');
    if (space >= 11 && space <= 19) line = line.Left(space);
    return line + u"...";
}

void CNewPopDlg::ShowNotice(const PushNoticeRecord& record) {
    // Marks this pop-up as the newest, which is what FindOldestNoticePopup compares.
    m_dwShownTick = GetTickCount();
    SetWindowText(CategoryTitle(record.category));
    m_nNoticeId = record.dataid;
    m_strTitle = record.title;
    m_strUrl = record.url;
    // Reduced once here, so that OnPaint can count characters in plain text.
    m_strBody = ReduceHtml(record.description);
    m_strLinkText = u"view detail";
    if (m_nRegisteredBefore == 0) {
        // The first pop-up keeps the screen's corner, wherever the dialog was made.
        RECT work{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        ::SetWindowPos(m_hWnd, HWND_TOPMOST, work.right - kWidth, work.bottom - kHeight, kWidth, kHeight, SWP_NOACTIVATE);
    }
    ModifyStyleEx(0, WS_EX_TOPMOST);
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // A reused pop-up may still show the previous notice, so the whole window is drawn again.
    Invalidate();
    UpdateWindow();
    ShowWindow(SW_SHOW);
}

void CNewPopDlg::OnPaint() {
    CPaintDC dc(this);
    CBrush back(RGB(0x1A, 0x1A, 0x1A));
    CRect all(0, 0, kWidth, kHeight);
    dc.FillRect(&all, &back);
    dc.SetBkMode(TRANSPARENT);
    CFont* old = dc.SelectObject(&m_fontTitle);
    dc.SetTextColor(RGB(0xD7, 0xD7, 0xD7));
    CRect title(10, 13, 285, 32);
    dc.DrawText(CutTrailing(m_strTitle), &title, 0x2A11);
    dc.SelectObject(&m_fontBody);
    dc.SetTextColor(RGB(0x99, 0x99, 0x99));
    const CRect lines[3] = {CRect(13, 54, 285, 72), CRect(13, 72, 285, 90), CRect(13, 90, 285, 110)};
    // Position in m_strBody of the first character not yet drawn. Each row reports how many
    // characters it used, and the next starts after them: if the first row took 40, the second
    // begins at 40. CutTrailing trims only the end, so these counts stay true for the uncut body.
    int offset = 0;
    for (int i = 0; i < 3; ++i) {
        CString line = CutTrailing(m_strBody.Mid(offset));
        if (line.IsEmpty()) break;
        if (i == 2) line = ThirdLine(line);
        DRAWTEXTPARAMS params{};
        CRect rc = lines[i];
        dc.DrawTextEx(line, &rc, 0x2A10, &params);
        // With nothing drawn the offset would not move, and the next row would repeat the same
        // text.
        if (params.uiLengthDrawn == 0) break;
        offset += static_cast<int>(params.uiLengthDrawn);
    }
    CBrush button(RGB(0x49, 0x47, 0x49));
    dc.FillRgn(&m_rgnButton, &button);
    dc.SetTextColor(RGB(0xD7, 0xD7, 0xD7));
    CRect b = ButtonRect();
    dc.DrawText(m_strLinkText, &b, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // The old font goes back before the device context ends, so that none of the dialog's own
    // fonts is still selected in it.
    dc.SelectObject(old);
}

void CNewPopDlg::OnMouseMove(UINT flags, CPoint point) {
    ::SetCursor(::LoadCursor(nullptr, ButtonRect().PtInRect(point) ? IDC_HAND : IDC_ARROW));
    CDialog::OnMouseMove(flags, point);
}

// Opens the notice's own page, or the message centre at its id when there is no address. Both ways
// report the click, the second with an empty address, and then close the pop-up through OnClose so
// that the owner hears of it.
void CNewPopDlg::ClickButton() {
    if (!m_strUrl.IsEmpty()) {
        platform::OpenWebLink(m_strUrl);
        CBehaviorStats::GetInstance()->SendEvent("Main", "ClickPush", std::to_string(m_nNoticeId), CStringToString(m_strUrl));
    } else {
        if (CWebNoticeMgr::GetInstance()) CWebNoticeMgr::GetInstance()->OpenMessageCenter(m_nNoticeId);
        CBehaviorStats::GetInstance()->SendEvent("Main", "ClickPush", std::to_string(m_nNoticeId), std::string());
    }
    SendMessage(WM_CLOSE, 0, 0);
}

void CNewPopDlg::OnLButtonUp(UINT flags, CPoint point) {
    if (!ButtonRect().PtInRect(point)) {
        CDialog::OnLButtonUp(flags, point);
        return;
    }
    ClickButton();
}

// The parent is told if it has a window, otherwise the window set by SetNoticePopupOwner. The
// message is posted, so this handler does not wait for the owner, and it carries the handle that
// CloseNoticePopup looks up. The pop-up itself is only hidden.
void CNewPopDlg::OnClose() {
    CWnd* parent = GetParent();
    const HWND owner = parent && parent->GetSafeHwnd() ? parent->GetSafeHwnd() : g_owner;
    if (owner && ::IsWindow(owner)) ::PostMessage(owner, WM_PUSH_CLOSE, reinterpret_cast<WPARAM>(m_hWnd), 0);
    ShowWindow(SW_HIDE);
}

void SetNoticePopupOwner(HWND owner) { g_owner = owner; }

// Hides without telling the owner, unlike OnClose.
void CNewPopDlg::OnCancel() { ShowWindow(SW_HIDE); }

// Left empty so that the default button action, such as Enter, does not end the dialog.
void CNewPopDlg::OnOK() {}

// Null when none is registered. Hidden pop-ups count too, and one that has not shown a notice has
// tick 0 and so comes first.
CNewPopDlg* FindOldestNoticePopup() {
    std::lock_guard lock(RegistryLock());
    CNewPopDlg* oldest = nullptr;
    for (const auto& [h, p] : Registry())
        if (!oldest || p->m_dwShownTick < oldest->m_dwShownTick) oldest = p;
    return oldest;
}

void DestroyAllNoticePopups() {
    std::lock_guard lock(RegistryLock());
    std::map<HWND, CNewPopDlg*> all;
    // Emptied into a local map first: each destructor searches the registry and erases from it,
    // which must not happen to the map being walked.
    all.swap(Registry());
    for (const auto& [h, p] : all) delete p;
    g_cornerTaken = false;
}

// A handle that is null or no longer registered is ignored, so a repeated close request for the
// same window does nothing.
void CloseNoticePopup(HWND hwnd) {
    if (!hwnd) return;
    std::lock_guard lock(RegistryLock());
    const auto it = Registry().find(hwnd);
    if (it == Registry().end()) return;
    CNewPopDlg* p = it->second;
    Registry().erase(it);
    delete p;
}

int NoticePopupCount() {
    std::lock_guard lock(RegistryLock());
    return static_cast<int>(Registry().size());
}

// A new window is made only while the registry is empty; after that each notice replaces the one
// shown in the oldest pop-up.
void ShowPushNoticePopup(const PushNotice& notice) {
    CNewPopDlg* pop = FindOldestNoticePopup();
    if (!pop) {
        auto fresh = std::make_unique<CNewPopDlg>();
        if (!fresh->Create(nullptr)) {
            WriteLog(LOG_LEVEL_WARNING, u"notice pop-up could not be made");
            return;
        }
        // OnInitDialog has registered it during Create, so the local owner must let go or the
        // pop-up would be deleted at the end of this block.
        pop = fresh.release();  // owned by the registry from here on
    }
    pop->ShowNotice(ToPushNoticeRecord(notice));
    pop->BringWindowToTop();
    pop->SetForegroundWindow();
}
