/*
 * Shows the risk text as an HTML page in a modal dialog and reports whether the user accepted it.
 * The constructor picks the background picture, OnInitDialog builds the page control, the two
 * buttons and the tick box, and OnSize gives them their final places. Button clicks come back as
 * private messages to WindowProc, which ends the dialog with IDOK through OnOK or with IDCANCEL.
 * The tick is written to the user's habits on acceptance only, so declining leaves the saved
 * choice as it was.
 */
#include "Gold/GoldTrader/DlgTradeMZSM.h"

#include <algorithm>

#include "controls/MemDCLy.h"
#include "core/ClientConfig.h"
#include "core/ColorManager.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "dlg/DialogShowHook.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"
#include "platform/PaintDc.h"
#include "platform/Resource.h"

namespace {

// Handed to the buttons and the box when they are created; WindowProc tells the clicks apart by
// these numbers, so they must differ from each other and from WM_USER + 1, which carries the
// language notice.
constexpr UINT kAcceptMsg = WM_USER + 501;
constexpr UINT kDisagreeMsg = WM_USER + 502;
constexpr UINT kBoxMsg = WM_USER + 503;

// The static initialiser runs once per process, so making the dialog repeatedly registers the
// template a single time.
void RegisterDlgTradeMZSMLayout() {
    static const bool once = [] {
        const std::string layout = "DIALOG 0 0 650 550 0x80CA0000\n";
        platform::Resource::Register(platform::ResType::Dialog, CDlgTradeMZSM::IDD,
                                     std::vector<std::uint8_t>(layout.begin(), layout.end()));
        return true;
    }();
    (void)once;
}

}  // namespace

// The comma expression registers the template before the base class receives IDD; base classes are
// built before the constructor body runs, so registering in the body would come too late.
CDlgTradeMZSM::CDlgTradeMZSM(CWnd* parent) : CDialog((RegisterDlgTradeMZSMLayout(), IDD), parent) {
    m_font.CreateFont(13, 0, 0, 0, 700, 0, 0, 0, 134, 0, 0, 0, 0, u"宋体");
    m_titleFont.CreateFont(14, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
    // The background of the skin: the configured picture, else the program's own.
    const bool white = CColorManager::GetInstance()->m_nSkin == 1;
    CString back = CClientConfig::GetPicPath(white ? PIC_MZSM_BK_WHITE : PIC_MZSM_BK);
    if (back.IsEmpty() || !PathFileExistsW(back))
        back = GetAppDir() + (white ? u"img/mianzeshengming-white-bk.bmp" : u"img/mianzeshengming-bk.bmp");
    // If neither picture exists the bitmap stays empty, and both OnPaint and GroundColour fall
    // back to colour 131.
    if (PathFileExistsW(back)) m_bmpBack.LoadFromFile(back);
}

INT_PTR CDlgTradeMZSM::DoModal() {
    // A run that is not allowed counts as declined, so a caller testing for IDOK switches nothing
    // on.
    if (!DialogShowHook<CDlgTradeMZSM>::MayRun()) return IDCANCEL;
    return CDialog::DoModal();
}

CString CDlgTradeMZSM::PageFor(int skin, int lang) {
    static const char16_t* const kBlack[] = {u"htmlpage/DisclaimerTrade.html", u"htmlpage/DisclaimerTrade_tr.html",
                                             u"htmlpage/DisclaimerTrade_en.html", u"htmlpage/DisclaimerTrade_vi.html"};
    static const char16_t* const kWhite[] = {u"htmlpage/DisclaimerTrade_white.html", u"htmlpage/DisclaimerTrade_tr_white.html",
                                             u"htmlpage/DisclaimerTrade_en_white.html", u"htmlpage/DisclaimerTrade_vi_white.html"};
    // An unknown language falls back to entry 0. Skin 1 with language 2 gives
    // DisclaimerTrade_en_white.html; skin 0 with language 7 gives DisclaimerTrade.html.
    const int i = lang >= 1 && lang <= 3 ? lang : 0;
    return GetAppDir() + (skin == 1 ? kWhite[i] : kBlack[i]);
}

void CDlgTradeMZSM::LoadPage() {
    const bool white = CColorManager::GetInstance()->m_nSkin == 1;
    m_strPage = PageFor(white ? 1 : 0, CLangPublic::GetInstance()->GetLang());
    // The path is kept even before the page control exists; OnInitDialog therefore creates the
    // control first and then calls this.
    if (m_page.GetSafeHwnd()) m_page.Navigate(m_strPage);
}

BOOL CDlgTradeMZSM::OnInitDialog() {
    CDialog::OnInitDialog();
    m_page.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(32, 85, 618, 458), this, 2010);
    LoadPage();
    const bool white = CColorManager::GetInstance()->m_nSkin == 1;
    m_btnAccept.Create(LANG_TEXT(23544), CRect(0, 0, 120, 28), this, 110001, kAcceptMsg);
    m_btnAccept.SetWindowText(LANG_TEXT(12185));
    m_btnDisagree.Create(LANG_TEXT(23548), CRect(0, 0, 120, 28), this, 110002, kDisagreeMsg);
    for (CPngButtonEx* b : {&m_btnAccept, &m_btnDisagree}) {
        b->m_pFont = &m_font;
        b->m_crText = white ? 0x000000 : 0xFFFFFF;
    }
    m_btnAccept.m_image.SetImage(white ? 640u : 645u, 3, 1, u"png");
    m_btnDisagree.m_image.SetImage(white ? 641u : 644u, 3, 1, u"png");
    m_checkNoShow.Create(LANG_TEXT(13351).GetString(), CRect(45, 490, 285, 518), this, 1003, kBoxMsg);
    m_checkNoShow.SetCheck(FALSE);
    m_checkNoShow.ApplySkin(white);
    // The box sits on the dialog's ground: its own dark face hid the dark text on the white skin.
    m_checkNoShow.m_crBack = GroundColour();
    // So do the buttons' rounded corners.
    for (CPngButtonEx* b : {&m_btnAccept, &m_btnDisagree}) b->m_crBack = b->m_crPressedBack = GroundColour();
    SetWindowText(LANG_TEXT(18344));
    MoveWindow(0, 0, kWidth, kHeight);
    CenterWindow(nullptr);
    // Queued, so the layout runs after initialisation has finished. The zero sizes do no harm
    // because OnSize asks for the client area itself.
    PostMessage(WM_SIZE, 0, 0);
    DialogShowHook<CDlgTradeMZSM>::Schedule(this);
    return TRUE;
}

void CDlgTradeMZSM::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    // A size message can arrive before OnInitDialog has made the controls.
    if (!m_btnAccept.GetSafeHwnd()) return;
    CRect client;
    GetClientRect(&client);
    const int w = client.Width(), h = client.Height();
    // Leaves 32 pixels at each side, 85 above and 92 below for the bottom row: a client area of
    // 650 by 550 gives a page of 586 by 373.
    if (w - 64 > 0 && h - 177 > 0) m_page.MoveWindow(32, 85, w - 64, h - 177);
    // The longer Vietnamese captions get wider buttons, and the row starts further left. In both
    // layouts the tick box ends 10 pixels before the accept button: 45 + 240 = 285 against 295, or
    // 265 against 275.
    const bool vi = CTextRes::GetInstance()->GetLangType() == 3;
    m_btnAccept.MoveWindow(vi ? 275 : 295, h - 60, vi ? 180 : 120, 28);
    m_btnDisagree.MoveWindow(vi ? 485 : 445, h - 60, vi ? 130 : 120, 28);
    m_checkNoShow.MoveWindow(vi ? 25 : 45, h - 60, 240, 28);
}

COLORREF CDlgTradeMZSM::GroundColour() {
    if (!m_bmpBack.GetSafeHandle()) return CColorManager::GetInstance()->GetColor(131);
    BITMAP bm{};
    m_bmpBack.GetBitmap(&bm);
    CDC mem;
    mem.CreateCompatibleDC(nullptr);
    CBitmap* oldBmp = mem.SelectObject(&m_bmpBack);
    // Beside the bottom row of controls, where the box stands.
    const COLORREF c = mem.GetPixel(4, std::max(0, bm.bmHeight - 8));
    // Take the picture out of the temporary context before that context is destroyed; OnPaint
    // selects the same bitmap again later.
    mem.SelectObject(oldBmp);
    return c;
}

void CDlgTradeMZSM::OnPaint() {
    CPaintDC paintDc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paintDc, rc);
    if (m_bmpBack.GetSafeHandle()) {
        BITMAP bm{};
        m_bmpBack.GetBitmap(&bm);
        CDC mem;
        mem.CreateCompatibleDC(&dc);
        CBitmap* oldBmp = mem.SelectObject(&m_bmpBack);
        dc.StretchBlt(0, 0, rc.Width(), rc.Height(), &mem, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
        mem.SelectObject(oldBmp);
    } else {
        dc.FillSolidRect(&rc, CColorManager::GetInstance()->GetColor(131));
    }
    dc.SetBkMode(TRANSPARENT);
    CFont* old = dc.SelectObject(&m_titleFont);
    dc.SetTextColor(CColorManager::GetInstance()->GetColor(175));
    // The two titles, each in a box of its own extent from its top-left corner: the warning above
    // the page, the notice heading lower down (the page lies over it while it shows).
    const struct {
        UINT text;
        int top;
    } titles[] = {{12189, 65}, {12193, 257}};
    for (const auto& t : titles) {
        const CString s = LANG_TEXT(t.text);
        const CSize size = dc.GetTextExtent(s);
        CRect r(40, t.top, 40 + size.cx, t.top + size.cy);
        dc.DrawText(s.GetString(), s.GetLength(), &r, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    }
    dc.SelectObject(old);
}

// Reached from the accept button through WindowProc. An empty box is saved too, as 0, so accepting
// without the tick clears an earlier choice.
void CDlgTradeMZSM::OnOK() {
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    habit->m_bFxsmNoShowAgain = m_checkNoShow.GetCheck() ? 1 : 0;
    habit->SaveFxsmNoShowAgain();
    EndDialog(IDOK);
}

LRESULT CDlgTradeMZSM::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kAcceptMsg) {
        OnOK();
        return 0;
    }
    if (message == kDisagreeMsg) {
        EndDialog(IDCANCEL);
        return 0;
    }
    // Nothing to do on a click: the tick is read when the user accepts.
    if (message == kBoxMsg) return 0;
    if (message == WM_USER + 1 && wParam == 23) {  // the language changed
        // The page is a file per language and must be loaded again; the titles are looked up while
        // painting, so a repaint is enough for them.
        LoadPage();
        Invalidate(FALSE);
        return 0;
    }
    // The whole ground answers as a title bar, so the dialog can be dragged anywhere that no child
    // control covers.
    if (message == WM_NCHITTEST) return HTCAPTION;
    return CDialog::WindowProc(message, wParam, lParam);
}
