/*
 * Shows a small modal box that paints its own background and text rather than relying on child
 * controls. The constructor registers a layout without controls, and OnInitDialog then fills the
 * two strings and creates the close button, which OnPaint relies on for its text. Colours come
 * from the shared colour manager at each paint, with a contrast check so that text and edge stay
 * visible. The button's message leads to EndDialog, which ends the modal loop.
 */
#include "AboutDlg.h"

#include <cstdlib>

#include "controls/MemDCLy.h"
#include "controls/SkinImages.h"
#include "core/ClientConfig.h"
#include "core/ColorManager.h"
#include "core/UserUsageHabit.h"
#include "platform/AppDir.h"
#include "platform/PaintDc.h"
#include "platform/Profile.h"
#include "platform/Resource.h"

namespace {
constexpr UINT kCloseMsg = WM_USER + 100;

// The weights add up to 1000, so the result stays within 0 to 255.
int Luma(COLORREF c) { return (GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114) / 1000; }

// The black skin's text colour 91 is its background colour 50: the lines would not show.
COLORREF LineColour(COLORREF back, COLORREF text) {
    // With a background of luma 0 and a text of luma 50 the gap is under 64, so the dark
    // background gets light grey instead.
    if (std::abs(Luma(back) - Luma(text)) >= 64) return text;
    return Luma(back) < 128 ? RGB(0xE0, 0xE0, 0xE0) : RGB(0x30, 0x30, 0x30);
}
}  // namespace

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
ON_MESSAGE(kCloseMsg, &CAboutDlg::OnCloseButton)
END_MESSAGE_MAP()

namespace {
// The dialog's own layout: the window alone, its controls made in code.
void RegisterAboutDlgLayout() {
    // The static initialiser runs once per process, so opening the box again does not register the
    // layout again.
    static const bool once = [] {
        const std::string layout = "DIALOG 0 0 352 89 0x80C808C0\n";
        platform::Resource::Register(platform::ResType::Dialog, 100, std::vector<std::uint8_t>(layout.begin(), layout.end()));
        return true;
    }();
    (void)once;
}
}  // namespace

// The comma operator registers the layout before the base constructor receives its id; the
// constructor body would be too late for that.
CAboutDlg::CAboutDlg() : CDialog((RegisterAboutDlgLayout(), 100)) {
    m_font.CreateFont(12, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 32, u"宋体");
    m_defaultSize = CSize(352, 89);  // 235 x 55 dialog units
}

CString CAboutDlg::VersionLine() {
    const CString ini = platform::PathJoin(GetAppDir(), u"config/zpsvr.ini");
    // Each number falls back to 1 separately, so a missing file gives 1.1.1.
    const int major = static_cast<int>(GetPrivateProfileIntW(u"Version", u"Major", 1, ini.GetString()));
    const int minor = static_cast<int>(GetPrivateProfileIntW(u"Version", u"Minor", 1, ini.GetString()));
    const int third = static_cast<int>(GetPrivateProfileIntW(u"Version", u"ThirdVer", 1, ini.GetString()));
    CString line;
    line.Format(u"version：%d.%d.%d", major, minor, third);
    return line;
}

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    RegisterSkinImages();
    // The caption of the layout's title bar, which the user drags the box by.
    SetWindowText(CClientConfig::GetText(TEXT_ABOUT_TIP));
    // The layout's own lines, when it has them, then the version from the configuration.
    if (CWnd* s = GetDlgItem(4079)) s->GetWindowText(m_strLine1);
    if (CWnd* s = GetDlgItem(4084)) s->GetWindowText(m_strLine2);
    if (m_strLine2.IsEmpty())
        if (auto notice = platform::Resource::FindString(4084)) m_strLine2 = *notice;
    m_strLine1 = VersionLine();
    CRect okRect(0, 0, 50, 14);
    MapDialogRect(&okRect);
    for (int id : {4079, 4084, IDOK})
        if (CWnd* c = GetDlgItem(id)) {
            if (id == IDOK) {
                c->GetWindowRect(&okRect);
                ScreenToClient(&okRect);
            }
            // OnPaint draws the lines and m_btnClose replaces OK, so visible originals would show
            // twice.
            c->ShowWindow(SW_HIDE);
        }
    auto* cm = CColorManager::GetInstance();
    CRect rc;
    GetClientRect(&rc);
    // Only the size of okRect counts here: in a client area 352 wide, a button 75 wide spans x 275
    // to 350.
    const CRect button(rc.right - 2 - okRect.Width(), 2, rc.right - 2, 2 + okRect.Height());
    m_btnClose.Create(u"OK", button, this, IDOK, kCloseMsg);
    m_btnClose.m_image.SetImage(CUserUsageHabit::GetInstance()->m_nTheme == 1 ? 640u : 645u, 3, 1, u"png");
    m_btnClose.m_crBack = cm->GetColor(50);
    m_btnClose.m_crText = cm->GetColor(91);
    return TRUE;
}

LRESULT CAboutDlg::OnCloseButton(WPARAM, LPARAM) {
    EndDialog(IDOK);
    return 0;
}

// Claims the erase as done, since OnPaint fills the whole client area; erasing first could
// flicker.
BOOL CAboutDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CAboutDlg::OnPaint() {
    CPaintDC paintDc(this);
    CRect rc;
    GetClientRect(&rc);
    // Declared after paintDc, so it is destroyed first, while its target still exists.
    CMemDCLy dc(&paintDc, rc);
    auto* cm = CColorManager::GetInstance();
    dc.FillSolidRect(&rc, cm->GetColor(50));
    // An edge of its own, or the box melts into a dark main window where nothing frames it.
    CBrush edge(LineColour(cm->GetColor(50), cm->GetColor(177)));
    dc.FrameRect(&rc, &edge);
    dc.SetTextColor(LineColour(cm->GetColor(50), cm->GetColor(91)));
    dc.SetBkMode(TRANSPARENT);
    CFont* old = dc.SelectObject(&m_font);
    const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
    CRect line1(rc.left + 62, rc.top + 20, rc.left + 212, rc.top + 45);
    CRect line2(rc.left + 62, rc.top + 50, rc.left + 212, rc.top + 75);
    dc.DrawText(m_strLine1, &line1, format);
    dc.DrawText(m_strLine2, &line2, format);
    // Puts the former font back so that m_font is not left selected in the context.
    dc.SelectObject(old);
}

void ShowAboutDialog() {
    CAboutDlg dlg;
    dlg.DoModal();
}
