/*
 * Puts a disclaimer page in front of the rest of the program and waits for one of two answers.
 * OnInitDialog makes the page views and its own buttons, OnSize places them, and ApplySkinAndPage
 * supplies the pictures, colours and page, so it has to run as well before the window looks
 * complete. The buttons report through private messages that WindowProc turns into Agree or
 * OnCancel. Visibility is the shared state: Agree and EndWithSession act on a shown window only,
 * and hiding it closes the question.
 */
#include "dlg/DlgLoginSM.h"

#include "core/ClientConfig.h"
#include "core/ColorManager.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "core/TraceLog.h"
#include "dlg/LoginHost.h"
#include "dlg/MainIcon.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"
#include "platform/DialogTemplate.h"
#include "platform/PaintDc.h"
#include "platform/Resource.h"
#include "platform/Utf.h"
#include "controls/MemDCLy.h"

namespace {

// The template is text held in the program, and the static initialiser registers it on the first
// call only. Later dialogs find it already there.
void RegisterDlgLoginSMLayout() {
    static const bool once = [] {
        const std::string layout =
            "DIALOG 0 0 680 580 0x80CA0000\n"
            "CONTROL Button 1 235 515 130 28 0x50010001\n"
            "CONTROL Button 2 445 515 130 28 0x50010000\n"
            "CONTROL Button 4078 32 500 120 20 0x50010003\n";
        platform::Resource::Register(platform::ResType::Dialog, CDlgLoginSM::IDD,
                                     std::vector<std::uint8_t>(layout.begin(), layout.end()));
        return true;
    }();
    (void)once;
}

// Colour numbers here are two higher than the colour manager's: 21 asks GetColor for 19.
COLORREF DlgLoginSMKind(int k) { return CColorManager::GetInstance()->GetColor(k - 2); }

}  // namespace

// The comma expression registers the layout before the base constructor receives IDD, so the
// template exists by the time it can be looked up.
CDlgLoginSM::CDlgLoginSM(CWnd* parent) : CDialog((RegisterDlgLoginSMLayout(), IDD), parent) {
    m_fontNormal.CreateFont(12, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 0, 0, u"宋体");
    m_fontBold.CreateFont(13, 0, 0, 0, 700, 0, 0, 0, 136, 0, 0, 0, 0, u"宋体");
    m_fontTitle.CreateFont(14, 0, 0, 0, 700, 0, 0, 0, 136, 0, 0, 0, 0, u"宋体");
    m_brushCheck.CreateSolidBrush(RGB(26, 26, 26));
}

CDlgLoginSM::~CDlgLoginSM() {
    // The handle must still be valid for RemoveWnd, so the window leaves the language list before
    // it is destroyed. The icon goes last because the window uses it until then.
    if (GetSafeHwnd()) {
        CLangPublic::GetInstance()->RemoveWnd(GetSafeHwnd());
        DestroyWindow();
    }
    if (m_hMainIcon) ::DestroyIcon(m_hMainIcon);
}

CString CDlgLoginSM::PageFor(int skin, int lang) {
    static const char16_t* const kBlack[] = {u"htmlpage/Disclaimer.html", u"htmlpage/Disclaimer_tr.html",
                                             u"htmlpage/Disclaimer_en.html", u"htmlpage/Disclaimer_vi.html"};
    static const char16_t* const kWhite[] = {u"htmlpage/Disclaimer_white.html", u"htmlpage/Disclaimer_tr_white.html",
                                             u"htmlpage/Disclaimer_en_white.html",
                                             u"htmlpage/Disclaimer_vi_white.html"};
    // A language outside 1 to 3 takes the first page: skin 1 with language 2 gives
    // Disclaimer_en_white.html, skin 0 with language 7 gives Disclaimer.html.
    const int i = lang >= 1 && lang <= 3 ? lang : 0;
    return GetAppDir() + (skin == 1 ? kWhite[i] : kBlack[i]);
}

BOOL CDlgLoginSM::OnInitDialog() {
    CDialog::OnInitDialog();
    // The template's controls stay as hidden placeholders for the drawn ones made below; OnSize
    // still reads the rectangle of 4078.
    for (int id : {1, 2, 4078})
        if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_HIDE);
    m_page.Create(WS_CHILD | WS_VISIBLE, CRect(32, 65, 648, 488), this, 2010);
    m_pageAside.Create(WS_CHILD, CRect(603, 523, 648, 543), this, 2011);
    m_pageAside.Navigate(GetAppDir() + u"htmlpage/sysmsgpage2.html");
    const CRect none(0, 0, 0, 0);
    // The drawn controls start with empty rectangles and get their places from the OnSize call
    // below. The last argument is the message that WindowProc handles for each.
    m_btnAgree.Create(LANG_TEXT(23544), none, this, 110001, WM_LOGINSM_AGREE);
    m_btnAgree.m_pFont = &m_fontBold;
    m_btnAgree.SetFocus();
    m_btnDisagree.Create(LANG_TEXT(23548), none, this, 110002, WM_LOGINSM_DISAGREE);
    m_btnDisagree.m_pFont = &m_fontBold;
    m_checkNoMore.Create(LANG_TEXT(11597), none, this, 2001, WM_LOGINSM_CHECK);
    m_checkNoMore.m_pFont = &m_fontNormal;
    m_checkNoMore.SetCheck(FALSE);
    CLangPublic::GetInstance()->AddWnd(GetSafeHwnd());
    SetWindowText(LANG_TEXT(18344));
    m_hMainIcon = LoadMainIcon();
    SetIcon(m_hMainIcon, TRUE);
    SetIcon(m_hMainIcon, FALSE);
    ModifyStyleEx(0, WS_EX_APPWINDOW);
    MoveWindow(0, 0, 680, 580);
    // The template already has this size, so no WM_SIZE places the buttons made above.
    CRect client;
    GetClientRect(&client);
    OnSize(SIZE_RESTORED, client.Width(), client.Height());
    CenterWindow();
    // FALSE keeps the focus set on the agree button; TRUE would let the dialog choose a control
    // itself.
    return FALSE;
}

// May run before the window exists: pictures, colours and m_strPage are then set but no page is
// opened, so another call is needed after creation.
void CDlgLoginSM::ApplySkinAndPage() {
    const bool white = CColorManager::GetInstance()->m_nSkin == 1;
    // The old picture goes first, so when neither the configured file nor the one under img/
    // exists, OnPaint finds no bitmap and fills with a plain colour.
    m_bmpBack.DeleteObject();
    CString back = CClientConfig::GetPicPath(white ? PIC_MZSM_BK_WHITE : PIC_MZSM_BK);
    if (back.IsEmpty() || !PathFileExistsW(back))
        back = GetAppDir() + (white ? u"img/mianzeshengming-white-bk.bmp" : u"img/mianzeshengming-bk.bmp");
    if (PathFileExistsW(back)) m_bmpBack.LoadFromFile(back);
    m_btnAgree.m_image.SetImage(white ? 640u : 645u, 3, 1, u"png");
    m_btnDisagree.m_image.SetImage(white ? 641u : 644u, 3, 1, u"png");
    for (CPngButtonEx* b : {&m_btnAgree, &m_btnDisagree}) {
        b->m_crBack = DlgLoginSMKind(21);
        b->m_crText = DlgLoginSMKind(95);
    }
    // The box images: two 14 x 14 states (unticked, ticked) on magenta, by skin.
    CBitmap boxes;
    m_checkNoMore.m_imageList.DeleteImageList();
    if (boxes.LoadBitmap(white ? 636 : 635)) {
        m_checkNoMore.m_imageList.Create(14, 14, ILC_COLOR24 | ILC_MASK, 2, 0);
        m_checkNoMore.m_imageList.Add(&boxes, RGB(255, 0, 255));
    }
    m_checkNoMore.m_crBack = DlgLoginSMKind(178);
    m_checkNoMore.m_crText = DlgLoginSMKind(95);
    m_checkNoMore.m_crCheckText = DlgLoginSMKind(95);
    m_strPage = PageFor(white ? 1 : 0, CLangPublic::GetInstance()->GetLang());
    if (m_page.GetSafeHwnd() && !m_page.Navigate(m_strPage)) WriteLog(LOG_LEVEL_WARNING, u"disclaimer page missing: %s", m_strPage.GetString());
    if (GetSafeHwnd()) Invalidate();
}

void CDlgLoginSM::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    // Sizes can arrive while the dialog is still being created, before there are buttons to move.
    if (!m_btnAgree.GetSafeHwnd()) return;
    const int w = cx, h = cy;
    // With a client area of 680 by 580 the page gets 616 by 423, the size it was created with. At
    // a height of 157 or less it keeps its last size.
    if (h - 92 - 65 > 0 && m_page.GetSafeHwnd()) m_page.MoveWindow(32, 65, w - 64, h - 92 - 65);
    if (m_pageAside.GetSafeHwnd()) m_pageAside.MoveWindow(w - 77, h - 57, 45, 20);
    m_btnAgree.MoveWindow(235, h - 65, 130, 28);
    m_btnDisagree.MoveWindow(445, h - 65, 130, 28);
    // GetWindowRect answers in screen coordinates, hence the conversion. The tick box is made 60
    // wider than its placeholder.
    if (CWnd* tpl = GetDlgItem(4078)) {
        CRect r;
        tpl->GetWindowRect(&r);
        ScreenToClient(&r);
        m_checkNoMore.MoveWindow(r.left, r.top, r.Width() + 60, r.Height());
    }
}

// Nothing is erased, because OnPaint covers the whole client area itself; erasing first would
// flicker.
BOOL CDlgLoginSM::OnEraseBkgnd(CDC*) { return TRUE; }

void CDlgLoginSM::OnPaint() {
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    CMemDCLy dc(&paint, client);
    if (m_bmpBack.GetSafeHandle()) {
        BITMAP bm{};
        m_bmpBack.GetBitmap(&bm);
        CDC mem;
        mem.CreateCompatibleDC(&dc);
        CBitmap* old = mem.SelectObject(&m_bmpBack);
        dc.StretchBlt(0, 0, client.Width(), client.Height(), &mem, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
        // A bitmap still selected into a device context cannot be deleted, and ApplySkinAndPage
        // deletes this one at a skin change.
        mem.SelectObject(old);
    } else {
        dc.FillSolidRect(&client, DlgLoginSMKind(21));
    }
    dc.SetBkMode(TRANSPARENT);
    CFont* old = dc.SelectObject(&m_fontTitle);
    dc.SetTextColor(DlgLoginSMKind(177));
    const CString title = LANG_TEXT(23540);
    const CSize size = dc.GetTextExtent(title);
    // The heading's own rectangle at (40, 65), under the page that covers it.
    CRect r(40, 65, 40 + size.cx, 65 + size.cy);
    dc.DrawText(title, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.SelectObject(old);
    // A language change renews the button captions in WindowProc but not this one, which is
    // renewed by the repaint requested there.
    m_checkNoMore.SetWindowText(LANG_TEXT(11597));
    m_checkNoMore.Invalidate();
}

// The whole background counts as a title bar, so the window can be dragged by it.
LRESULT CDlgLoginSM::OnNcHitTest(CPoint) { return HTCAPTION; }

HBRUSH CDlgLoginSM::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    if (wnd && wnd->GetDlgCtrlID() == 4078) {
        dc->SetTextColor(RGB(255, 255, 255));
        dc->SetBkColor(RGB(26, 26, 26));
        return static_cast<HBRUSH>(m_brushCheck.GetSafeHandle());
    }
    return CDialog::OnCtlColor(dc, wnd, ctlColor);
}

void CDlgLoginSM::Agree() {
    // An Agree that comes after its session ended (the window hidden with it) belongs to no
    // login: it must not touch the one under way now.
    if (!GetSafeHwnd() || !IsWindowVisible()) return;
    UpdateData(TRUE);
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    habit->SetMzsmNoShowAgain(m_checkNoMore.GetCheck() != 0);
    habit->UpdateMzsmLastTime();
    // The choice and the time are stored before the initialisation starts. If that returns false
    // the window stays open and Agree can be given again.
    if (ILoginHost::Get()->InitOtherInformation()) ShowWindow(SW_HIDE);
}

bool CDlgLoginSM::EndWithSession() {
    if (!GetSafeHwnd() || !IsWindowVisible()) return false;
    ShowWindow(SW_HIDE);
    return true;
}

// The base version, which would end the dialog, is not called: Agree decides whether the window
// goes.
void CDlgLoginSM::OnOK() { Agree(); }

void CDlgLoginSM::OnCancel() {
    // SendMessage returns only after the main window has handled the close, so EndDialog comes
    // after it.
    if (CWnd* main = ILoginHost::Get()->GetMainFrame(); main && main->GetSafeHwnd()) main->SendMessage(WM_CLOSE);
    else ILoginHost::Get()->ExitApplication();
    EndDialog(IDCANCEL);
}

LRESULT CDlgLoginSM::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_LOGINSM_AGREE: Agree(); return 0;
    case WM_LOGINSM_DISAGREE: OnCancel(); return 0;
    // The tick needs no action now; Agree reads the box when it is wanted.
    case WM_LOGINSM_CHECK: return 0;
    case WM_DATA_UPDATE:
        if (wParam == 23) {
            m_btnAgree.SetWindowText(LANG_TEXT(23544));
            m_btnDisagree.SetWindowText(LANG_TEXT(23548));
            SetWindowText(LANG_TEXT(18344));
            Invalidate();
        }
        return 0;
    default: break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
