/*
 * Runs the updater's window, from the offer of an update through the download to a restart or a
 * retry. A step number from 0 to 4 drives it: SetStep records the step, chooses buttons and texts
 * and settles the layout, and OnPaint draws from the state that leaves. Button presses and reports
 * of status, progress, success and failure reach WindowProc as WM_UPD_ messages, which change the
 * step or the texts. A failure flag is kept beside the step, because an error text can arrive
 * while the step still says downloading.
 */
#include "update/DlgUpdate.h"

#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/LayeredWindow.h"
#include "platform/PaintDc.h"
#include "platform/Profile.h"
#include "platform/Resource.h"
#include "update/InnerThread.h"
#include "update/MemDCLy.h"
#include "update/UpdateApp.h"
#include "update/UpdateMessages.h"
#include "update/UpdateSettings.h"
#include "update/UpdateTexts.h"

void RegisterUpdateImages();  // generated from tools/make_update_images.py

namespace {

// Serves as the layered window's colour key, the fill under the background picture and the
// transparent colour of the box images. Key and fill must stay equal, or pixels the background
// leaves uncovered would show as solid colour instead of see-through.
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kButtonText = RGB(34, 60, 135);
constexpr COLORREF kBarColour = RGB(19, 39, 66);

void RegisterLayout() {
    // The initialiser of a function's static runs once per process, so a second dialog does not
    // register the template again.
    static const bool once = [] {
        // A pop-up with a system menu and a taskbar button; the window sizes itself at run time.
        const std::string layout = "DIALOG 0 0 385 205 0x80080000 0x40000\n";
        platform::Resource::Register(platform::ResType::Dialog, CDlgUpdate::IDD,
                                     std::vector<std::uint8_t>(layout.begin(), layout.end()));
        return true;
    }();
    (void)once;
}

}  // namespace

CDlgUpdate::CDlgUpdate() : CDialog(IDD) {
    RegisterLayout();
    RegisterUpdateImages();
    m_bmCollapsed.LoadBitmap(140);
    m_bmExpanded.LoadBitmap(135);
    m_bmSkin.LoadBitmap(136);
    m_bmMin.LoadBitmap(138);
    m_bmClose.LoadBitmap(137);
    m_bmToggle.LoadBitmap(139);
    m_bmProgress.LoadBitmap(134);
    m_hIcon = ::LoadIconW(nullptr, MAKEINTRESOURCEW(128));
    updater::CreateUpdaterFont(m_fontTitle, 22, u"微软雅黑");
    updater::CreateUpdaterFont(m_fontStatus, 17, u"微软雅黑");
    updater::CreateUpdaterFont(m_fontSmall, 13, u"宋体");
}

CDlgUpdate::~CDlgUpdate() {
    if (GetUpdateWindow() == m_hWnd) SetUpdateWindow(nullptr);
    if (m_hIcon) ::DestroyIcon(m_hIcon);
}

int CDlgUpdate::OnCreate(LPCREATESTRUCT cs) {
    const int r = CDialog::OnCreate(cs);
    // A result of -1 refuses the window, so no buttons are made on it.
    if (r == -1) return r;
    const CRect zero(0, 0, 0, 0);
    struct Spec {
        updater::CSkinButtonEx* button;
        UINT id, message, text;
    };
    const Spec specs[] = {{&m_btnUpgrade, IDC_UPGRADE, WM_UPD_UPGRADE, IDS_UPD_UPGRADE},
                          {&m_btnRetry, IDC_RETRY, WM_UPD_RETRY, IDS_UPD_RETRY},
                          {&m_btnRestart, IDC_RESTART, WM_UPD_RESTART, IDS_UPD_RESTART},
                          {&m_btnCancel, IDC_CANCEL_BTN, WM_UPD_CANCEL, IDS_UPD_CANCEL}};
    BITMAP bm{};
    m_bmSkin.GetBitmap(&bm);
    // The buttons are created with an empty rectangle and get their places from RecalcLayout. All
    // four point at the one m_bmSkin, so that bitmap must live as long as they do.
    for (const Spec& s : specs) {
        s.button->Create(UpdateText(s.text), zero, this, s.id, s.message);
        s.button->m_pSkin = &m_bmSkin;
        s.button->m_nImageWidth = bm.bmWidth;
        s.button->m_nStateHeight = 22;
        s.button->m_nLeftMargin = 8;
        s.button->m_nRightMargin = 8;
        s.button->m_crText = kButtonText;
        s.button->m_crDisabledText = kButtonText;
    }
    return r;
}

BOOL CDlgUpdate::OnInitDialog() {
    CDialog::OnInitDialog();
    m_notes.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, IDC_EXPLORER1);
    SetUpdateWindow(m_hWnd);
    // Step 0 gives the fields and buttons a known state before the window is sized and centred;
    // step 1 replaces it at the end of this same call.
    SetStep(0);
    SetWindowPos(nullptr, 0, 0, kWidth, kCollapsedHeight, SWP_NOZORDER);
    CenterWindow();
    // The layered style must be on before the attributes are set, or that call fails. With
    // LWA_COLORKEY alone the alpha argument of 0 is ignored, so the window does not turn
    // invisible.
    ModifyStyleEx(0, WS_EX_LAYERED);
    SetLayeredWindowAttributes(m_hWnd, kMagenta, 0, LWA_COLORKEY);
    SetWindowText(UpdateText(IDS_UPD_AUTO_UPDATE));
    SetWindowText(UpdateText(IDS_UPD_TITLE));
    SetStep(1);
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    return FALSE;  // the step put the focus on its button
}

// Places everything in client coordinates; the bottom row hangs from B, so it follows the window's
// height. With B at 200 the toggle spans 174 to 189 and the buttons start at 168. The box
// rectangles match the image cells OnPaint copies (25 by 16, and 14 by 15), so changing their size
// would stretch the pictures.
void CDlgUpdate::RecalcLayout() {
    CRect rc;
    GetClientRect(&rc);
    const int L = rc.left, R = rc.right, B = rc.bottom;
    m_rcMin.SetRect(330, 0, 355, 16);
    m_rcClose.SetRect(355, 0, 380, 16);
    m_rcToggle.SetRect(9, B - 26, 23, B - 11);
    m_rcStatus.SetRect(9, 123, R, 165);
    m_rcPercent.SetRect(250, 123, R, 165);
    m_rcProgress.SetRect(9, 147, R - 9 - L, 161);
    m_rcNotesLabel.SetRect(28, B - 26, R, B - 5);
    m_rcNotesPage.SetRect(9, 162, R - 9 - L, 285);
    // Upgrade and Retry share one place, Restart and Cancel the other, so SetStep must not show
    // both of a pair. The handle checks let a size message arrive before the buttons exist.
    if (m_btnUpgrade.m_hWnd) m_btnUpgrade.MoveWindow(210, B - 32, 80, 26);
    if (m_btnRetry.m_hWnd) m_btnRetry.MoveWindow(210, B - 32, 80, 26);
    if (m_btnRestart.m_hWnd) m_btnRestart.MoveWindow(300, B - 32, 80, 26);
    if (m_btnCancel.m_hWnd) m_btnCancel.MoveWindow(300, B - 32, 80, 26);
}

// Hides all buttons first, then each case shows its own. Steps 0 and 1 force the window small,
// while later steps keep the height it has. A step outside 0 to 4 changes nothing.
void CDlgUpdate::SetStep(int step) {
    if (step < 0 || step > 4) return;
    m_nStep = step;
    RecalcLayout();
    for (auto* b : {&m_btnUpgrade, &m_btnRetry, &m_btnRestart, &m_btnCancel}) b->ShowWindow(SW_HIDE);
    ShowNotesPage(false);
    switch (step) {
    case 0:
        m_btnCancel.ShowWindow(SW_SHOW);
        m_bToggleAvailable = false;
        m_bCollapsed = true;
        SetText(0, UpdateText(IDS_UPD_LOADING_SCRIPT));
        break;
    case 1:
        m_btnCancel.ShowWindow(SW_SHOW);
        m_btnUpgrade.ShowWindow(SW_SHOW);
        ShowNotesPage(true);
        m_btnUpgrade.SetFocus();
        m_bToggleAvailable = true;
        m_bCollapsed = true;
        SetText(0, UpdateText(IDS_UPD_SCRIPT_LOADED));
        SetText(1, UpdateText(IDS_UPD_DETAILS));
        m_notes.Navigate(CUpdateApp::EnsureUpdateInfoPage());
        break;
    case 2:
        // Clearing the flag lets a retry paint the progress bar again and stops Leave from
        // treating the new attempt as failed. The progress is zeroed below so the bar does not
        // start where the last attempt stopped.
        m_bFailed = false;
        m_btnCancel.ShowWindow(SW_SHOW);
        ShowNotesPage(true);
        m_btnCancel.SetFocus();
        m_bToggleAvailable = true;
        SetText(0, UpdateText(IDS_UPD_DOWNLOADING));
        SetText(2, u"0%");
        m_fProgress = 0;
        break;
    case 3:
        m_btnRestart.ShowWindow(SW_SHOW);
        ShowNotesPage(true);
        m_btnRestart.SetFocus();
        m_bToggleAvailable = true;
        // OnPaint appends the percentage to the status text, so it is emptied here to keep it from
        // trailing the completed message.
        SetText(2, CString());
        SetText(0, CompletedText());
        BringToFront();
        break;
    case 4:
        // No status text is set here; whatever was last given stays and is painted as the failure.
        m_bFailed = true;
        m_btnCancel.ShowWindow(SW_SHOW);
        m_btnRetry.ShowWindow(SW_SHOW);
        ShowNotesPage(true);
        m_bToggleAvailable = true;
        break;
    }
    // Has the last word on the notes page: with the toggle available it shows the page only when
    // expanded, whatever the case above asked for.
    SetCollapsed(m_bCollapsed);
    Invalidate(FALSE);
}

void CDlgUpdate::SetText(int which, const CString& text) {
    if (which == 0) {
        m_strStatus = text;
        InvalidateRect(&m_rcStatus, FALSE);
    } else if (which == 1) {
        m_strNotesLabel = text;
        InvalidateRect(&m_rcNotesLabel, FALSE);
    } else if (which == 2) {
        m_strPercent = text;
        InvalidateRect(&m_rcPercent, FALSE);
    }
}

void CDlgUpdate::SetCollapsed(bool collapsed) {
    // Stored before the resize, because SetWindowPos can call OnSize at once and that reads the
    // flag. If the size already fits, no size message comes, hence the direct RecalcLayout below.
    m_bCollapsed = collapsed;
    CRect wr;
    GetWindowRect(&wr);
    const int height = collapsed ? kCollapsedHeight : kExpandedHeight;
    if (wr.Width() != kWidth || wr.Height() != height)
        SetWindowPos(nullptr, 0, 0, kWidth, height, SWP_NOMOVE | SWP_NOZORDER);
    RecalcLayout();
    if (m_bToggleAvailable) ShowNotesPage(!collapsed);
    Invalidate(FALSE);
}

// Puts the page away by shrinking it to nothing, so the window and what it has loaded are kept.
void CDlgUpdate::ShowNotesPage(bool show) {
    if (!m_notes.m_hWnd) return;
    if (show)
        m_notes.MoveWindow(&m_rcNotesPage);
    else
        m_notes.MoveWindow(0, 0, 0, 0);
}

void CDlgUpdate::OnProgress(long long total, long long done) {
    // An unknown total of 0 would divide by zero, so such a report leaves the bar as it is.
    // Otherwise 500 of 2000 gives p = 25, a stored fraction of 0.25 and the text 25%.
    if (total == 0) return;
    const double p = static_cast<double>(done) * 100.0 / static_cast<double>(total);
    m_fProgress = p / 100.0;
    InvalidateRect(&m_rcProgress, FALSE);
    CString percent;
    percent.Format(u"%d%%", static_cast<int>(p));
    m_strPercent = percent;
    // The percentage is drawn right behind the status text, so the status area is what needs
    // repainting.
    InvalidateRect(&m_rcStatus, FALSE);
}

void CDlgUpdate::StartJob(int job) { StartUpdateJob(job); }

CString CDlgUpdate::InstalledVersion() const {
    // The file is read on each call rather than cached, so after an update the new numbers are
    // seen.
    const CString ini = CUpdateSettings::Instance().installFolder + u"/config/zpsvr.ini";
    CString version;
    version.Format(u"%d.%d.%d", platform::ProfileInt(ini, u"Version", u"Major", 1),
                   platform::ProfileInt(ini, u"Version", u"Minor", 0), platform::ProfileInt(ini, u"Version", u"ThirdVer", 0));
    return version;
}

// The version the installation now has; the announced one beside it when the package brought
// another.
CString CDlgUpdate::CompletedText() const {
    const CString installed = InstalledVersion();
    CString text = UpdateText(IDS_UPD_COMPLETED) + u" " + installed;
    const CString& announced = CUpdateSettings::Instance().releaseVersion;
    // The versions are compared as text: an installed 2.5.0 and an announced 2.5 count as
    // different and add the note. The note's text must hold one placeholder for a char16_t string.
    if (!announced.IsEmpty() && announced != installed) {
        CString note;
        note.Format(UpdateText(IDS_UPD_ANNOUNCED).GetString(), announced.GetString());
        text += note;
    }
    return text;
}

void CDlgUpdate::Leave(int result) {
    // While a job runs it may be copying over the installation; afterwards nothing was changed
    // and the terminal, which ended itself for the update, is brought back.
    if (m_nStep == 1 || m_nStep == 4 || m_bFailed) CUpdateApp::DoTask(3);
    EndDialog(result);
}

CRect CDlgUpdate::FailureTextRect() const {
    CRect rc;
    GetClientRect(&rc);
    // Stops 34 above the bottom, two pixels clear of the button row that starts at 32.
    return CRect(m_rcStatus.left, m_rcStatus.top, rc.right - 9, rc.bottom - 34);
}

int CDlgUpdate::FailureTextHeight() {
    CClientDC dc(this);
    CFont* old = dc.SelectObject(&m_fontSmall);
    const CRect area = FailureTextRect();
    CRect need(0, 0, area.Width(), 0);
    // DT_CALCRECT only measures: it grows the rectangle's height and paints nothing. Font, width
    // and wrapping match the failure branch of OnPaint, so the result is the height drawn there.
    dc.DrawText(m_strStatus, &need, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_CALCRECT);
    dc.SelectObject(old);
    return need.Height();
}

void CDlgUpdate::BringToFront() {
    if (IsIconic()) ShowWindow(SW_RESTORE);
    SetForegroundWindow();
    BringWindowToTop();
}

LRESULT CDlgUpdate::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_UPD_STATUS: {
        const auto* text = reinterpret_cast<const char16_t*>(lParam);
        const CString copy(text ? text : u"");
        // Bit 0 of wParam marks an error. Before step 3 it switches to the failure view; at step 3
        // it only replaces the status text. A text without the bit is shown during step 2 and
        // otherwise dropped.
        if ((wParam & 1) && m_nStep != 3) {
            // Nothing was installed: say so, and what Cancel does, in the tall window's room
            // (the notes page gives its place up until Retry).
            m_bFailed = true;
            m_strPercent.Empty();
            SetText(0, copy + u"\n" + UpdateText(IDS_UPD_NOTHING_CHANGED));
            // Must be off before SetCollapsed, which would otherwise bring the notes page back
            // over the failure text.
            m_bToggleAvailable = false;
            ShowNotesPage(false);
            SetCollapsed(false);
        } else if ((wParam & 1) || m_nStep == 2) {
            SetText(0, copy);
        }
        break;
    }
    case WM_UPD_DONE: SetStep(3); break;
    case WM_UPD_FAILED: SetStep(4); break;
    case WM_UPD_PROGRESS: OnProgress(static_cast<long long>(wParam), static_cast<long long>(lParam)); break;
    case WM_UPD_UPGRADE:
    case WM_UPD_RETRY:
        // A second press queued behind the first never starts a second job.
        if (m_nStep == (message == WM_UPD_UPGRADE ? 1 : 4)) {
            SetStep(2);
            StartJob(1);
        }
        break;
    case WM_UPD_RESTART:
        CUpdateApp::DoTask(3);
        EndDialog(IDOK);
        break;
    case WM_UPD_CANCEL: Leave(IDCANCEL); break;
    default: break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

BOOL CDlgUpdate::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        if (m_nStep == 1) PostMessage(WM_UPD_UPGRADE);
        if (m_nStep == 3) PostMessage(WM_UPD_RESTART);
        if (m_nStep == 4) PostMessage(WM_UPD_RETRY);
    }
    return CDialog::PreTranslateMessage(pMsg);
}

// Returns 0 for minimise, 1 for close, 2 for the toggle and -1 elsewhere; painting, clicks and hit
// testing rely on these numbers.
int CDlgUpdate::HoverAt(CPoint client) const {
    if (m_rcMin.PtInRect(client)) return 0;
    if (m_rcClose.PtInRect(client)) return 1;
    if (m_bToggleAvailable && m_rcToggle.PtInRect(client)) return 2;
    return -1;
}

// The boxes take clicks; everywhere else the window is dragged by its caption.
LRESULT CDlgUpdate::OnNcHitTest(CPoint screenPoint) {
    CPoint p = screenPoint;
    ScreenToClient(&p);
    return HoverAt(p) >= 0 ? HTCLIENT : HTCAPTION;
}

void CDlgUpdate::OnMouseMove(UINT flags, CPoint point) {
    // Leave tracking ends with each notice, so OnMouseLeave clears the flag and the next move asks
    // again. Moving off a box onto the caption area counts as leaving the client area.
    if (!m_bTracking) {
        TRACKMOUSEEVENT tme{};
        tme.cbSize = sizeof tme;
        tme.dwFlags = TME_LEAVE;
        tme.hwndTrack = m_hWnd;
        m_bTracking = TrackMouseEvent(&tme) != FALSE;
    }
    const int hover = HoverAt(point);
    if (hover != m_nHover) {
        m_nHover = hover;
        InvalidateRect(&m_rcMin, FALSE);
        InvalidateRect(&m_rcClose, FALSE);
        InvalidateRect(&m_rcToggle, FALSE);
    }
}

void CDlgUpdate::OnMouseLeave() {
    m_bTracking = false;
    if (m_nHover != -1) {
        m_nHover = -1;
        Invalidate(FALSE);
    }
}

void CDlgUpdate::OnLButtonDown(UINT flags, CPoint point) {
    // Worked out afresh, since a click can come without a move before it.
    m_nHover = HoverAt(point);
    if (m_nHover == 0) {
        ShowWindow(SW_MINIMIZE);
        m_nHover = -1;
    } else if (m_nHover == 1) {
        Leave(IDOK);
    } else if (m_nHover == 2 && m_bToggleAvailable) {
        SetCollapsed(!m_bCollapsed);
    }
}

void CDlgUpdate::OnClose() { Leave(IDCANCEL); }

void CDlgUpdate::OnDestroy() {
    // Compared before the base class runs, while m_hWnd still names this window; a handle
    // registered by another window is left alone.
    if (GetUpdateWindow() == m_hWnd) SetUpdateWindow(nullptr);
    CDialog::OnDestroy();
}

void CDlgUpdate::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    RecalcLayout();
    if (m_bToggleAvailable) ShowNotesPage(!m_bCollapsed);
    Invalidate(FALSE);
}

void CDlgUpdate::OnPaint() {
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    updater::CMemDCLy dc(&paint, rc);
    CDC src;
    src.CreateCompatibleDC(&dc);
    CBitmap* old = src.SelectObject(m_bCollapsed ? &m_bmCollapsed : &m_bmExpanded);
    dc.FillSolidRect(&rc, kMagenta);
    dc.BitBlt(0, 0, rc.Width(), rc.Height(), &src, 0, 0, SRCCOPY);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(255, 255, 255));

    CFont* oldFont = dc.SelectObject(&m_fontTitle);
    CRect title(48, 5, rc.right, rc.bottom);
    dc.DrawText(UpdateText(IDS_UPD_TITLE), &title, DT_LEFT | DT_TOP | DT_SINGLELINE);

    src.SelectObject(&m_bmMin);
    dc.TransparentBlt(m_rcMin.left, m_rcMin.top, m_rcMin.Width(), m_rcMin.Height(), &src, 0, m_nHover == 0 ? 16 : 0, 25, 16,
                      kMagenta);
    src.SelectObject(&m_bmClose);
    dc.TransparentBlt(m_rcClose.left, m_rcClose.top, m_rcClose.Width(), m_rcClose.Height(), &src, 0, m_nHover == 1 ? 16 : 0,
                      25, 16, kMagenta);
    if (m_bToggleAvailable) {
        // Cells lie side by side: 0 and 1 for expanded, 2 and 3 for collapsed, the odd one
        // hovered. Collapsed and hovered gives 3, read from x = 42.
        const int cell = (m_bCollapsed ? 2 : 0) + (m_nHover == 2 ? 1 : 0);
        src.SelectObject(&m_bmToggle);
        dc.TransparentBlt(m_rcToggle.left, m_rcToggle.top, m_rcToggle.Width(), m_rcToggle.Height(), &src, cell * 14, 0, 14,
                          15, kMagenta);
    }

    const UINT line = DT_LEFT | DT_TOP | DT_SINGLELINE;
    if (m_bFailed) {
        // A failure is told whole, over the bar's place: no bar that looks like a finished download.
        dc.SelectObject(&m_fontSmall);
        CRect text = FailureTextRect();
        dc.DrawText(m_strStatus, &text, DT_LEFT | DT_TOP | DT_WORDBREAK);
    } else if (m_nStep <= 1) {
        dc.SelectObject(&m_fontStatus);
        CRect status = m_rcStatus;
        dc.DrawText(m_strStatus, &status, line);
    } else {
        dc.SelectObject(&m_fontSmall);
        CRect status = m_rcStatus;
        dc.DrawText(m_strStatus + u"  " + m_strPercent, &status, line);
        dc.FillSolidRect(&m_rcProgress, kBarColour);
        CBrush frame(kBarColour);
        dc.FrameRect(&m_rcProgress, &frame);
        // The fill stays inside the one-pixel frame. For a bar 101 wide starting at 9, a fraction
        // of 0.25 gives right = 34 and width = 24; at 1 the width is 99, and at 0 it is -1 and
        // nothing is drawn.
        const int right = m_rcProgress.left + static_cast<int>((m_rcProgress.Width() - 1) * m_fProgress);
        const int width = right - (m_rcProgress.left + 1);
        if (width > 0) {
            src.SelectObject(&m_bmProgress);
            BITMAP bm{};
            m_bmProgress.GetBitmap(&bm);
            dc.StretchBlt(m_rcProgress.left + 1, m_rcProgress.top + 1, width, m_rcProgress.Height() - 2, &src, 0, 0,
                          bm.bmWidth, bm.bmHeight, SRCCOPY);
        }
    }
    if (m_nStep >= 1 && m_bToggleAvailable) {
        dc.SelectObject(&m_fontStatus);
        CRect label = m_rcNotesLabel;
        dc.DrawText(m_strNotesLabel, &label, line);
    }
    dc.SelectObject(oldFont);
    // Takes the member bitmap out of the temporary context, since a bitmap can be selected into
    // only one at a time.
    src.SelectObject(old);
}
