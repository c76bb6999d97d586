/*
 * Shows the live room as a pop-up with three faces: a small folded card, the unfolded room page,
 * and an unfolded banner saying that a session has started. m_bFolded and m_bShowStarted choose
 * the face; callers set them and then call ApplyFoldState, which handles the page, the size and
 * the layout. Relayout fills m_layout, and painting, hit testing and the child controls all work
 * from those rectangles. The schedule comes in through RequestSchedule and WM_HTTP_REPLY,
 * ApplySchedule sets a timer for the next session, and OnScheduleTimer shows the banner when it
 * begins.
 */
#include "web/DlgLiveRoom.h"

#include "platform/Resource.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "controls/SkinImages.h"
#include "controls/TextFitter.h"
#include "core/ClientConfig.h"
#include "core/LangPublic.h"
#include "core/TextConvert.h"
#include "core/TraceLog.h"
#include "core/WebJson.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"
#include "platform/Brush.h"
#include "platform/LayeredWindow.h"
#include "platform/MessageQueue.h"
#include "platform/PaintDc.h"
#include "platform/Rgn.h"
#include "platform/WindowRgn.h"
#include "web/WebMsgService.h"

namespace {

constexpr UINT kBrowserId = 791;
constexpr UINT kStaticWatch = 790;
constexpr UINT kStaticSubject = 792;
constexpr UINT kFoldId = 2001;
constexpr UINT kCloseId = 2002;
constexpr COLORREF kText = 0x484848;
constexpr COLORREF kBlue = 0x308FBB;
constexpr COLORREF kRed = 0xFF0000;
// DT_NOPREFIX keeps an "&" in a session's subject visible instead of turning it into an underline.
constexpr UINT kLine = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;

}  // namespace

namespace {
// The dialog's own layout: the window alone, its controls made in code.
void RegisterDlgLiveRoomLayout() {
    // The initialiser of a static local runs once, so further dialogs do not register the layout
    // again.
    static const bool once = [] {
        const std::string layout = "DIALOG 0 0 260 90 0x80040000\n";
        platform::Resource::Register(platform::ResType::Dialog, CDlgLiveRoom::IDD, std::vector<std::uint8_t>(layout.begin(), layout.end()));
        return true;
    }();
    (void)once;
}
}  // namespace

// The comma expression registers the layout before the base class receives the identifier.
CDlgLiveRoom::CDlgLiveRoom() : CDialog((RegisterDlgLiveRoomLayout(), IDD), nullptr) {
    m_fontTitle.CreateFont(-14, 0, 0, 0, 700, 0, 0, 0, 136, 0, 0, 0, 0, u"宋体");
    m_fontText.CreateFont(-13, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 0, 0, u"宋体");
    m_brushWhite.CreateSolidBrush(RGB(255, 255, 255));
}

CDlgLiveRoom::~CDlgLiveRoom() {
    // Destroyed while this class's part still exists, so its own OnDestroy runs and takes the
    // window off the language list.
    if (GetSafeHwnd()) DestroyWindow();
}

void CDlgLiveRoom::OnDestroy() {
    // Done before the base call, while the handle still belongs to this window.
    CLangPublic::GetInstance()->RemoveWnd(GetSafeHwnd());
    CDialog::OnDestroy();
}

BOOL CDlgLiveRoom::Create(CWnd* parent) { return CDialog::Create(IDD, parent); }

CString CDlgLiveRoom::BlankPage() const { return platform::PathJoin(GetAppDir(), u"htmlpage/blank.html"); }

BOOL CDlgLiveRoom::OnInitDialog() {
    CDialog::OnInitDialog();
    // The caption goes and a sizing border comes; OnNcHitTest then tells the system which parts
    // move or size the window.
    ModifyStyle(WS_CAPTION | WS_SYSMENU, WS_THICKFRAME);
    // The buttons' pictures are the program's own images (a dark face stands in without them).
    RegisterSkinImages();
    m_bmpFold.LoadBitmap(771);
    m_bmpUnfold.LoadBitmap(774);
    m_bmpClose.LoadBitmap(775);
    const CRect none(0, 0, 0, 0);
    m_btnFold.Create(u"", none, this, kFoldId, kFoldMsg);
    m_btnClose.Create(u"", none, this, kCloseId, kCloseMsg);
    m_btnFold.SetImage(static_cast<HBITMAP>(m_bmpFold.GetSafeHandle()), 23, 23, 0);
    m_btnClose.SetImage(static_cast<HBITMAP>(m_bmpClose.GetSafeHandle()), 23, 23, 0);
    m_btnFold.m_crRadioBack = kBlue;
    m_btnClose.m_crRadioBack = kBlue;
    // Both labels are made without WS_VISIBLE; the words seen on the card are drawn by OnPaint.
    m_static790.Create(LANG_TEXT(11901), WS_CHILD, none, this, kStaticWatch);
    m_static792.Create(u"", WS_CHILD, none, this, kStaticSubject);
    m_view.m_bOpenLinks = TRUE;
    // The folded card's size, the same 260 x 90 that GetPlacement gives for it.
    SetWindowPos(nullptr, 0, 0, 260, 90, SWP_NOMOVE | SWP_NOZORDER);
    // The card's texts are the interface's: a language switch redraws them.
    CLangPublic::GetInstance()->AddWnd(GetSafeHwnd());
    return TRUE;
}

// Stores the session for painting. With showStarted the pop-up also unfolds to the banner; without
// it the fold state stays and only the texts change. The window is not shown here, that is left to
// the caller.
void CDlgLiveRoom::SetLiveInfo(BOOL liveNow, BOOL showStarted, const LIVEROOM_INFO& info) {
    m_info = info;
    m_bLiveNow = liveNow;
    m_bShowStarted = showStarted;
    m_strStartTime = StringToCString(info.startTime);
    m_strLecturer = StringToCString(info.lecturer);
    m_strSubject = StringToCString(info.title);
    m_static792.SetWindowText(m_strSubject);
    if (showStarted) {
        m_bFolded = FALSE;
        ApplyFoldState();
    }
    Invalidate();
}

void CDlgLiveRoom::GetPlacement(CRect& out) const {
    const int w = m_bFolded ? 260 : 820;
    const int h = m_bFolded ? 90 : 420;
    // The work area's bottom is the screen's less a bottom panel: 25 pixels above it.
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // With a work area ending at 1040 the card covers 925 to 1015 and the unfolded window 595 to
    // 1015, so folding moves the upper edge while the lower left corner stays put.
    out = CRect(5, work.bottom - h - 25, 5 + w, work.bottom - 25);
}

// Brings the window in line with m_bFolded and m_bShowStarted, which must be set beforehand. It
// also moves the window back to its standard place and size, so a position the user dragged it to
// is lost with each fold or unfold.
void CDlgLiveRoom::ApplyFoldState() {
    if (m_bFolded) {
        m_btnFold.SetImage(static_cast<HBITMAP>(m_bmpFold.GetSafeHandle()), 23, 23, 0);
        // The page goes with what it plays; unfolding makes it again.
        if (m_view.GetSafeHwnd()) m_view.DestroyWindow();
    } else {
        m_btnFold.SetImage(static_cast<HBITMAP>(m_bmpUnfold.GetSafeHandle()), 23, 23, 0);
        m_static790.ShowWindow(SW_HIDE);
        m_static792.ShowWindow(SW_HIDE);
        // The room page appears only without the banner. A view made here starts with the
        // rectangle of the previous layout; Relayout below gives it the right one.
        if (!m_bShowStarted) {
            // The browser, and with it the engine, is made when first needed.
            if (!m_view.GetSafeHwnd()) m_view.CreateView(m_layout.browser, this, kBrowserId);
            const CString room = CClientConfig::GetString(u"live", u"room-url", u"");
            m_view.Navigate(room.IsEmpty() ? BlankPage() : room);
            m_view.ShowWindow(SW_SHOW);
        } else if (m_view.GetSafeHwnd()) {
            m_view.ShowWindow(SW_HIDE);
        }
    }
    m_btnClose.SetImage(static_cast<HBITMAP>(m_bmpClose.GetSafeHandle()), 23, 23, 0);
    m_btnFold.Invalidate();
    m_btnClose.Invalidate();
    CRect place;
    GetPlacement(place);
    MoveWindow(place);
    Relayout(place.Width(), place.Height());
    // Posted so that OnSize runs once more after this call and makes the rounded outline and the
    // repaint for the final size.
    PostMessage(WM_SIZE, 0, MAKELPARAM(place.Width(), place.Height()));
}

// Computes all rectangles from the client size and moves the controls that exist. For the folded
// 260 x 90, m is 35: the first row covers 35 to 55 and the subject row 65 to 85, with the start
// label from 10 to 80 and the time from 80 to 140 in Chinese.
void CDlgLiveRoom::Relayout(int w, int h) {
    const int m = (h - 20) / 2;
    Layout& l = m_layout;
    l.title = CRect(10, 5, w / 2 + 10, 31);
    l.fold = CRect(w - 51, 5, w - 28, 28);
    l.close = CRect(w - 28, 5, w - 5, 28);
    // Outside Chinese the folded card's labels are as wide as their words (at least the Chinese
    // widths), so a longer label neither shrinks nor runs into the value after it.
    int startW = 70, subjectW = 40;
    if (GetSafeHwnd() && m_fontText.GetSafeHandle() && CTextRes::GetInstance()->GetLangType() >= 2) {
        CClientDC dc(this);
        CFont* old = dc.SelectObject(&m_fontText);
        startW = std::max(startW, static_cast<int>(dc.GetTextExtent(LANG_TEXT(11897)).cx) + 4);
        subjectW = std::max(subjectW, static_cast<int>(dc.GetTextExtent(LANG_TEXT(11905)).cx) + 4);
        dc.SelectObject(old);
    }
    // The widened labels are limited again so the row still fits. At width 260 the start label
    // gets at most 260 - 105 - 60 - 10 = 85 pixels, so the time ends at 10 + 85 + 60 = 155,
    // exactly where the watch line begins.
    startW = std::min(startW, std::max(70, w - 105 - 60 - 10));
    subjectW = std::min(subjectW, std::max(40, w / 2));
    l.startLabel = CRect(10, m, 10 + startW, m + 20);
    l.startTime = CRect(l.startLabel.right, m, l.startLabel.right + 60, m + 20);
    l.watchLine = CRect(w - 105, m, w - 5, m + 20);
    l.subjectLabel = CRect(10, m + 30, 10 + subjectW, m + 50);
    l.subject = CRect(l.subjectLabel.right, m + 30, w - 10, m + 50);
    l.browser = CRect(5, 36, w - 5, h - 5);
    l.band = CRect(0, 0, w, 31);
    // Centres the 343 x 154 banner, shifted down 26 pixels to allow for the title band. In a
    // client area of 820 x 420 its corner is at x = 238, y = 26 + 133 = 159.
    const int x = (w - 343) / 2, y = 26 + (h - 154) / 2;
    l.banner = CRect(x, y, x + 343, y + 154);
    l.bannerTitle = CRect(x, y, x + 343, y + 28);
    l.liveLabel = CRect(x + 10, y + 48, x + 86, y + 73);
    l.liveSubject = CRect(x + 87, y + 48, x + 338, y + 73);
    l.watchNow = CRect(x + 73, y + 113, x + 171, y + 144);
    l.later = CRect(x + 191, y + 113, x + 289, y + 144);
    // Size messages can arrive while the window is still being made, so each control is moved only
    // if it exists.
    if (m_btnFold.GetSafeHwnd()) m_btnFold.MoveWindow(l.fold);
    if (m_btnClose.GetSafeHwnd()) m_btnClose.MoveWindow(l.close);
    if (m_static790.GetSafeHwnd()) m_static790.MoveWindow(l.watchLine);
    if (m_static792.GetSafeHwnd()) m_static792.MoveWindow(l.subject);
    if (m_view.GetSafeHwnd()) m_view.MoveWindow(l.browser);
}

void CDlgLiveRoom::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    Relayout(cx, cy);
    CRgn rgn;
    // The region leaves out its right and bottom edge, hence the extra pixel. SetWindowRgn makes
    // the system the owner of the region, so the handle is detached and not deleted here.
    rgn.CreateRoundRectRgn(0, 0, cx + 1, cy + 1, 3, 3);
    ::SetWindowRgn(m_hWnd, static_cast<HRGN>(rgn.Detach()), TRUE);
    Invalidate();
}

void CDlgLiveRoom::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    const Layout& l = m_layout;
    dc.FillSolidRect(&rc, RGB(255, 255, 255));
    CBrush frame(0x999999);
    dc.FrameRect(&rc, &frame);
    dc.SetBkMode(TRANSPARENT);
    CFont* old = dc.SelectObject(&m_fontTitle);
    // Collected afresh in each paint: DrawFitted adds the texts it had to cut and SyncTips then
    // compares the list with the tips in place.
    m_cut.clear();
    // The id names the text's tool tip. Fixed words use their text number; the session's subject
    // and start time, which have none, use 1 and 2.
    auto text = [&](const CString& t, const CRect& r, COLORREF c, UINT_PTR id, UINT align = DT_LEFT) {
        dc.SetTextColor(c);
        DrawFitted(dc, t, r, align, id);
    };
    if (!m_bFolded && m_bShowStarted) dc.FillSolidRect(&l.band, kBlue);
    text(LANG_TEXT(11877), l.title, kText, 11877);
    if (m_bFolded) {
        dc.SelectObject(&m_fontText);
        text(LANG_TEXT(11897), l.startLabel, kText, 11897);
        text(m_strStartTime, l.startTime, kText, 2);
        // Once the session is live the watch line is left out, and HitArea ignores its place under
        // the same condition.
        if (!m_bLiveNow) {
            dc.SelectObject(&m_fontTitle);
            text(LANG_TEXT(11901), l.watchLine, m_nHover == 2 ? kRed : kBlue, 11901);
            dc.SelectObject(&m_fontText);
        }
        text(LANG_TEXT(11905), l.subjectLabel, kText, 11905);
        text(m_strSubject, l.subject, m_nHover == 1 ? kRed : kText, 1);
    } else if (m_bShowStarted) {
        CBrush box(0x3091B5);
        dc.FrameRect(&l.banner, &box);
        text(LANG_TEXT(11881), l.bannerTitle, 0, 11881, DT_CENTER);
        dc.SelectObject(&m_fontText);
        text(LANG_TEXT(11885), l.liveLabel, kText, 11885);
        text(m_strSubject, l.liveSubject, 0x84709B, 1);
        CBrush button(0x0064DF);
        // The two buttons are only drawn, not controls; their clicks are found by HitArea as 7 and
        // 8.
        for (const auto& [r, id] : {std::pair{l.watchNow, 11889u}, std::pair{l.later, 11893u}}) {
            CRgn rgn;
            rgn.CreateRoundRectRgn(r.left, r.top, r.right, r.bottom, 3, 3);
            dc.FillRgn(&rgn, &button);
            text(LANG_TEXT(id), r, kText, id, DT_CENTER);
        }
    }
    dc.SelectObject(old);
    // Comes last, when the list of cut texts is complete.
    SyncTips();
}

// Draws one text in its rectangle with the selected font, or with a smaller copy if it is too
// wide. A 13-pixel font is tried from 12 downwards; a result of 0 means no size fits, so the
// smallest is used, the ellipsis cuts the text and the full wording is noted for a tool tip.
void CDlgLiveRoom::DrawFitted(CDC& dc, const CString& t, const CRect& r, UINT align, UINT_PTR id) {
    // A long text (Vietnamese) is drawn smaller in its place; cut only below the smallest size.
    CFont* current = dc.GetCurrentFont();
    CFont smaller;
    if (current && !t.IsEmpty() && dc.GetTextExtent(t).cx > r.Width()) {
        LOGFONTW lf{};
        current->GetLogFont(&lf);
        const int size = std::abs(lf.lfHeight);
        const int fitting =
            size > CTextFitter::kSmallestSize ? CTextFitter::FittingSize(dc, t, r.Width(), lf, size - 1) : 0;
        lf.lfHeight = -(fitting ? fitting : CTextFitter::kSmallestSize);
        smaller.CreateFontIndirect(&lf);
        dc.SelectObject(&smaller);
        if (!fitting) m_cut.push_back({id, r, t});
    }
    CRect place = r;
    dc.DrawText(t, &place, kLine | align);
    // The former font goes back before the smaller one is destroyed at the end of the function,
    // since a font must not be deleted while selected.
    if (smaller.GetSafeHandle()) dc.SelectObject(current);
}

void CDlgLiveRoom::SyncTips() {
    // Most paints change nothing here, and leaving early keeps a tip that is showing from being
    // torn down.
    if (m_cut == m_tipped) return;
    if (!m_tips.GetSafeHwnd()) {
        // On failure m_tipped stays as it was, so the next paint tries again.
        if (!m_tips.Create(this)) return;
        m_tips.Activate(TRUE);
    }
    // The old tools go first, because a text may keep its id while its rectangle or wording
    // changes.
    for (const CutText& c : m_tipped) m_tips.DelTool(this, c.id);
    for (const CutText& c : m_cut) m_tips.AddTool(this, c.text.GetString(), &c.rect, c.id);
    m_tipped = m_cut;
}

// Turns a client point into an area number. Folded: 1 subject, 2 watch line, 3 fold, 4 close.
// Unfolded: 5 fold, 6 close, 7 watch now, 8 later. 0 is none of these. Painting and clicks compare
// against the same numbers, so a change here must be carried through to them.
int CDlgLiveRoom::HitArea(CPoint pt) const {
    const Layout& l = m_layout;
    if (m_bFolded) {
        if (l.close.PtInRect(pt)) return 4;
        if (l.fold.PtInRect(pt)) return 3;
        if (l.subject.PtInRect(pt)) return 1;
        if (!m_bLiveNow && l.watchLine.PtInRect(pt)) return 2;
        return 0;
    }
    if (l.close.PtInRect(pt)) return 6;
    if (l.fold.PtInRect(pt)) return 5;
    if (m_bShowStarted && l.watchNow.PtInRect(pt)) return 7;
    if (m_bShowStarted && l.later.PtInRect(pt)) return 8;
    return 0;
}

LRESULT CDlgLiveRoom::OnNcHitTest(CPoint screenPoint) {
    CPoint pt = screenPoint;
    ScreenToClient(&pt);
    CRect rc;
    GetClientRect(&rc);
    const int w = rc.Width(), h = rc.Height();
    if (m_bFolded) {
        // The folded card is dragged by the strip left of the fold button; at width 260 that is x
        // from 2 up to 207. The subject and watch line stay outside it, otherwise their clicks
        // would count as caption clicks.
        if (CRect(2, 2, m_layout.fold.left - 2, 31).PtInRect(pt)) return HTCAPTION;
        return CDialog::OnNcHitTest(screenPoint);
    }
    const struct {
        CRect r;
        LRESULT hit;
    } zones[] = {{CRect(5, 0, w - 5, 31), HTCAPTION},     {CRect(0, 0, 5, h - 5), HTLEFT},
                 {CRect(w - 5, 5, w, h - 5), HTRIGHT},     {CRect(5, 0, w - 5, 5), HTTOP},
                 {CRect(5, h - 5, w - 5, h), HTBOTTOM},    {CRect(w - 5, h - 5, w, h), HTBOTTOMRIGHT},
                 {CRect(0, h - 5, 5, h), HTBOTTOMLEFT},    {CRect(0, 0, 5, 5), HTTOPLEFT},
                 {CRect(w - 5, 0, w, 5), HTTOPRIGHT}};
    for (const auto& z : zones)
        if (z.r.PtInRect(pt)) {
            // The buttons lie on the caption band and take their own clicks.
            if (z.hit == HTCAPTION && (m_layout.fold.PtInRect(pt) || m_layout.close.PtInRect(pt))) break;
            return z.hit;
        }
    return CDialog::OnNcHitTest(screenPoint);
}

void CDlgLiveRoom::OnLButtonUp(UINT flags, CPoint point) {
    // The area is taken from the click itself, not from the last mouse move, which may have been
    // elsewhere.
    m_nHover = HitArea(point);
    if (m_bFolded && (m_nHover == 1 || m_nHover == 2)) {
        // Both flags are cleared before ApplyFoldState, which would otherwise show the banner
        // instead of the room page.
        m_bLiveNow = m_bShowStarted = FALSE;
        m_bFolded = FALSE;
        ApplyFoldState();
        return;
    }
    if (!m_bFolded && m_nHover == 7) {
        m_bLiveNow = m_bShowStarted = FALSE;
        ApplyFoldState();
        Invalidate();
        return;
    }
    if (!m_bFolded && m_nHover == 8) {
        // "Later" only hides the window. The cleared flags make the next unfolding lead to the
        // page, not to this banner again.
        m_bLiveNow = m_bShowStarted = FALSE;
        ShowWindow(SW_HIDE);
        return;
    }
    CDialog::OnLButtonUp(flags, point);
}

HBRUSH CDlgLiveRoom::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    if (wnd && (wnd->GetDlgCtrlID() == static_cast<int>(kStaticWatch) || wnd->GetDlgCtrlID() == static_cast<int>(kStaticSubject))) {
        dc->SetBkColor(RGB(255, 255, 255));
        const bool hovered = m_bFolded && ((wnd->GetDlgCtrlID() == static_cast<int>(kStaticWatch) && m_nHover == 2) ||
                                           (wnd->GetDlgCtrlID() == static_cast<int>(kStaticSubject) && m_nHover == 1));
        dc->SetTextColor(hovered ? 0xC80000 : wnd->GetDlgCtrlID() == static_cast<int>(kStaticWatch) ? kBlue : kText);
        // A member brush is returned because the system uses it after this call; a local one would
        // already be gone.
        return static_cast<HBRUSH>(m_brushWhite.GetSafeHandle());
    }
    return CDialog::OnCtlColor(dc, wnd, ctlColor);
}

BOOL CDlgLiveRoom::PreTranslateMessage(MSG* pMsg) {
    // Every mouse move over the pop-up or its children (the page included) sets the hover area.
    if (m_tips.GetSafeHwnd() && pMsg->hwnd == m_hWnd && pMsg->message >= WM_MOUSEFIRST &&
        pMsg->message <= WM_MOUSELAST)
        m_tips.RelayEvent(pMsg);
    if (pMsg->message == WM_MOUSEMOVE && (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd))) {
        // Mouse positions are relative to the window that received them, so a move over a child is
        // converted through screen coordinates before HitArea sees it.
        CPoint pt(GET_X_LPARAM(pMsg->lParam), GET_Y_LPARAM(pMsg->lParam));
        ::ClientToScreen(pMsg->hwnd, &pt);
        ScreenToClient(&pt);
        const int hover = HitArea(pt);
        // Repaints only when the area changes, not for each pixel of movement.
        if (hover != m_nHover) {
            m_nHover = hover;
            Invalidate();
        }
        // The fold and close buttons take a click only where they saw the pointer come in.
        if (pMsg->hwnd == m_btnFold.GetSafeHwnd() || pMsg->hwnd == m_btnClose.GetSafeHwnd()) return CDialog::PreTranslateMessage(pMsg);
        // The move ends here for the other windows; the tool tips were given it above, before it
        // is swallowed.
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

// Escape hides the window instead of ending the dialog, so the schedule timer goes on and can
// bring it up again.
void CDlgLiveRoom::OnCancel() { ShowWindow(SW_HIDE); }

// ---- The schedule ----

int CDlgLiveRoom::Minutes(const std::string& text) {
    // Reads "HH:MM" by fixed positions: "09:30" gives 9 * 60 + 30 = 570. The hour needs two
    // digits, as "9:30" is too short and gives 0.
    if (text.size() <= 4) return 0;
    return std::atoi(text.substr(0, 2).c_str()) * 60 + std::atoi(text.substr(3, 2).c_str());
}

std::vector<LIVEROOM_INFO> CDlgLiveRoom::ParseSchedule(const std::string& json) {
    std::vector<LIVEROOM_INFO> out;
    Json::Value root;
    // A missing "result" reads as -1 and is refused like any other non-zero value.
    if (!webjson::Parse(json, root) || webjson::Int(root, "result", -1) != 0) return out;
    const Json::Value& data = webjson::Member(root, "data");
    // A list of more than 200 entries is dropped whole, not shortened.
    if (!data.isArray() || data.size() > 200) return out;
    for (const Json::Value& e : data) {
        LIVEROOM_INFO info;
        info.lecturer = webjson::String(e, "lecturer");
        // An entry without a lecturer is skipped; the other fields may be empty, and an empty time
        // counts as minute 0.
        if (info.lecturer.empty()) continue;
        info.startTime = webjson::String(e, "startTime");
        info.endTime = webjson::String(e, "endTime");
        info.title = webjson::String(e, "title");
        info.startMinutes = Minutes(info.startTime);
        info.endMinutes = Minutes(info.endTime);
        out.push_back(info);
    }
    return out;
}

// Prefers the first session in the list that is running, both end minutes included, so one ending
// at 10:30 still runs at minute 630. Otherwise it takes the earliest later start, with the first
// in the list winning a tie. On false, found and running keep their old values.
bool CDlgLiveRoom::FindSession(const std::vector<LIVEROOM_INFO>& list, int now, LIVEROOM_INFO& found, bool& running) {
    for (const LIVEROOM_INFO& e : list)
        if (e.startMinutes <= now && now <= e.endMinutes) {
            found = e;
            running = true;
            return true;
        }
    const LIVEROOM_INFO* next = nullptr;
    for (const LIVEROOM_INFO& e : list)
        if (e.startMinutes > now && (!next || e.startMinutes < next->startMinutes)) next = &e;
    if (!next) return false;
    found = *next;
    running = false;
    return true;
}

// Decides what to do at minute now. A later session sets the timer; with none to come, a running
// session leaves the window as it is; with neither, the room page is shown unless the window is
// already visible.
void CDlgLiveRoom::ApplySchedule(int now) {
    // The old timer belongs to the previous schedule or has just fired; it must not tick on when
    // no later session replaces it.
    KillTimer(kScheduleTimer);
    // The running session and the next one are looked up each on its own.
    bool running = false;
    for (const LIVEROOM_INFO& e : m_schedule) running = running || (e.startMinutes <= now && now <= e.endMinutes);
    const LIVEROOM_INFO* next = nullptr;
    for (const LIVEROOM_INFO& e : m_schedule)
        if (e.startMinutes > now && (!next || e.startMinutes < next->startMinutes)) next = &e;
    m_bNextArmed = next != nullptr;
    if (next) {
        // The next session is only waited for: the pop-up comes when it begins.
        m_next = *next;
        // From 570 to a start at 600 the wait is 30 * 60000 = 1800000 ms. Because now is in whole
        // minutes, the timer can fire up to a minute after the start but not before it by this
        // reckoning.
        SetTimer(kScheduleTimer, static_cast<UINT>((next->startMinutes - now) * 60000), nullptr);
        return;
    }
    if (running) return;  // a session already running at the start is not announced
    // Nothing running and nothing to come: the room itself, unfolded at its place.
    if (!IsWindowVisible()) {
        m_bShowStarted = m_bLiveNow = FALSE;
        m_bFolded = FALSE;
        ApplyFoldState();
        ShowWindow(SW_SHOWNOACTIVATE);
    }
}

void CDlgLiveRoom::OnScheduleTimer(int now) {
    // Flag and session are copied first, since ApplySchedule overwrites both with the session that
    // follows.
    const bool due = m_bNextArmed;
    const LIVEROOM_INFO started = m_next;
    ApplySchedule(now);
    // The stored session begins: the started banner, unfolded.
    if (due && !IsWindowVisible()) {
        // The texts, size and place are set before the window is shown, and SW_SHOWNOACTIVATE
        // leaves the focus where the user is working.
        SetLiveInfo(TRUE, TRUE, started);
        ShowWindow(SW_SHOWNOACTIVATE);
    }
}

void CDlgLiveRoom::RequestSchedule() {
    const CString url = CClientConfig::GetString(u"live", u"list-url", u"");
    // The reply comes as a window message, so without a window there is nobody to receive it.
    if (url.IsEmpty() || !GetSafeHwnd()) return;
    if (!m_request) m_request = std::make_unique<CHttpAsyncRequest>();
    // The WM_HTTP_REPLY branch of WindowProc reads this same path; the two must stay equal.
    const CString file = platform::PathJoin(GetAppDir(), u"livelist");
    if (url.Left(7) == u"http://") m_request->StartGet(url, file, kScheduleCookie, m_hWnd);
    else m_request->StartPost(url, file, kScheduleCookie, 0, m_hWnd);
}

namespace {
// The schedule's clock: China time, as the broker's schedule gives it.
int NowMinutes() {
    // Adds eight hours to UTC and splits the result with gmtime_r, so the computer's own time zone
    // plays no part: 01:30 UTC becomes 09:30, minute 570.
    const std::time_t t = std::time(nullptr) + 28800;
    std::tm tm{};
    gmtime_r(&t, &tm);
    return tm.tm_hour * 60 + tm.tm_min;
}
}  // namespace

LRESULT CDlgLiveRoom::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DATA_UPDATE:
        if (wParam == DU_LANGUAGE) {
            m_static790.SetWindowText(LANG_TEXT(11901));
            CRect rc;
            GetClientRect(&rc);
            // Label widths depend on the language, so the layout is computed again before the
            // repaint.
            Relayout(rc.Width(), rc.Height());
            Invalidate(FALSE);
        }
        return 0;
    case kFoldMsg:
        m_bFolded = !m_bFolded;
        ApplyFoldState();
        return 0;
    case kCloseMsg:
        // Destroying the page also ends its playback; hiding the window alone would leave it
        // running. The next unfolding makes a new one.
        if (m_view.GetSafeHwnd()) m_view.DestroyWindow();
        ShowWindow(SW_HIDE);
        return 0;
    case WM_HTTP_REPLY:
        if (lParam == kScheduleCookie && wParam) {
            // A reply that cannot be read changes nothing.
            const std::string text = webmsg::ReadReplyFile(platform::PathJoin(GetAppDir(), u"livelist"));
            Json::Value root;
            // Checked before parsing because ParseSchedule returns an empty list for a refused
            // reply too, and ApplySchedule would take that as "nothing to come" and open the room.
            // Returning here keeps the old schedule and its timer.
            if (!webjson::Parse(text, root) || webjson::Int(root, "result", -1) != 0) {
                WriteLog(LOG_LEVEL_WARNING, u"[live room] schedule reply not read");
                return 0;
            }
            m_schedule = ParseSchedule(text);
            ApplySchedule(NowMinutes());
        }
        return 0;
    case WM_TIMER:
        if (wParam == kScheduleTimer) {
            OnScheduleTimer(NowMinutes());
            return 0;
        }
        break;
    case WM_COMMAND:
        if (m_bFolded && (LOWORD(wParam) == kStaticWatch || LOWORD(wParam) == kStaticSubject)) {
            m_bFolded = FALSE;
            ApplyFoldState();
            return 0;
        }
        break;
    default: break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
