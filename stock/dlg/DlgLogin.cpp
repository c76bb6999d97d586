// The login window itself: controls, regions, pictures, drawing, language and saved accounts.
#include "dlg/DlgLogin.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>

#include "core/ClientConfig.h"
#include "core/GeneralLog.h"
#include "core/LangPublic.h"
#include "core/PasswordCipher.h"
#include "core/TraceLog.h"
#include "data/Data.h"
#include "data/State.h"
#include "dlg/DlgSetWeb.h"
#include "dlg/LoginHost.h"
#include "dlg/LoginWebServices.h"
#include "dlg/MainIcon.h"
#include "dlg/SkinMessageBox.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"
#include "platform/Cursor.h"
#include "platform/DebugOutput.h"
#include "platform/DialogTemplate.h"
#include "platform/GdiPlus.h"
#include "platform/LayeredWindow.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/OpenLink.h"
#include "platform/PaintDc.h"
#include "platform/Resource.h"
#include "platform/SystemInfo.h"
#include "platform/Utf.h"
#include "controls/MemDCLy.h"
#include "controls/TextFitter.h"

namespace {

// Template 231 in pixels (374 x 202 dialog units of "MS Shell Dlg" 8); the window is then sized
// to its background picture. An application window: the first window of a start and of every
// re-login, a window of its own on the taskbar though the hidden main window owns it.
void RegisterDlgLoginLayout() {
    // Runs once per process, called from the constructor's initialiser before the base class gets
    // the id. The positions in it are provisional for the boxes that PlaceControls moves.
    static const bool once = [] {
        const std::string layout =
            "DIALOG 0 0 520 310 0x820A0000 0x40000\n"
            "CONTROL ComboBox 890 300 98 120 200 0x50210042\n"
            "CONTROL Edit 1076 300 141 120 23 0x508100A0\n"
            "CONTROL Button 896 300 173 65 16 0x50010003\n"
            "CONTROL ComboBox 4052 300 85 120 100 0x40010003\n"
            "CONTROL Static 4072 220 283 85 20 0x40000000\n"
            "CONTROL Static 4073 315 283 85 20 0x40000000\n"
            "CONTROL Static 4074 410 283 85 20 0x40000000\n"
            "CONTROL Static 4075 0 0 10 10 0x40000000\n"
            "CONTROL Static 4076 0 0 10 10 0x40000000\n"
            "CONTROL Static 4077 0 0 10 10 0x40000000\n"
            "CONTROL Edit 986 0 0 10 10 0x40000080\n";
        platform::Resource::Register(platform::ResType::Dialog, CDlgLogin::IDD,
                                     std::vector<std::uint8_t>(layout.begin(), layout.end()));
        return true;
    }();
    (void)once;
}

// These sizes serve when no background picture could be loaded; otherwise the window takes the
// picture's size. The fixed coordinates in LayoutClassic and LayoutNew are made for them.
constexpr int kClassicWidth = 520, kClassicHeight = 310;
constexpr int kNewWidth = 654, kNewHeight = 400;
// Magenta is the see-through colour twice over: as the window's colour key and in the
// TransparentBlt calls. Anything painted in exactly this colour on the window becomes a hole.
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kClassicText = RGB(55, 47, 23);
constexpr COLORREF kClassicTip = RGB(230, 10, 10);
constexpr COLORREF kNewTip = RGB(254, 104, 104);
constexpr COLORREF kLinkText = RGB(57, 63, 63);
constexpr COLORREF kLinkHover = RGB(136, 136, 136);
constexpr COLORREF kNewLinkText = RGB(142, 193, 255);
constexpr COLORREF kNewRememberText = RGB(222, 231, 255);
constexpr COLORREF kNewPasswordText = RGB(62, 77, 119);

// Accepts regular files only; an empty path or a directory counts as missing, which sends the
// callers to their fallback.
bool FileExists(const CString& path) {
    struct stat st {};
    return !path.IsEmpty() && ::stat(platform::Utf16ToUtf8(path.view()).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The number is the language number used throughout this class, also as the index of m_bmpFlags.
// An unknown number reads as simplified Chinese.
CString LanguageName(int lang) {
    switch (lang) {
    case 1: return u"繁體";
    case 2: return u"English";
    case 3: return LANG_TEXT(27010);
    default: return u"简体";
    }
}

}  // namespace

int (*CDlgLogin::s_random)() = [] { return std::rand(); };
// Below zero the configuration chooses the look; 0 forces the classic one and any positive value
// the new one. It is read in the constructor, so a change affects windows made later.
int CDlgLogin::s_newBackground = -1;

BEGIN_MESSAGE_MAP(CDlgLogin, CDialog)
ON_MESSAGE(WM_LOGIN_CLICK, &CDlgLogin::OnLoginClick)
ON_MESSAGE(WM_LOGIN_RETRY, &CDlgLogin::OnRetryRequest)
ON_MESSAGE(WM_LOGIN_TRADE_REPORT, &CDlgLogin::OnTradeReport)
ON_MESSAGE(WM_LOGIN_SERVER_REPLY, &CDlgLogin::OnServerReply)
ON_MESSAGE(WM_MOBILE_LOGIN_RESULT, &CDlgLogin::OnPhoneLoginResult)
ON_MESSAGE(WM_LOGIN_DELETE_ACCOUNT, &CDlgLogin::OnDeleteAccount)
ON_CBN_SELCHANGE(890, &CDlgLogin::OnAccountSelected)
ON_CBN_EDITCHANGE(890, &CDlgLogin::OnAccountEdited)
ON_BN_CLICKED(896, &CDlgLogin::OnRememberClick)
END_MESSAGE_MAP()

CDlgLogin::CDlgLogin(CWnd* parent) : CDialog((RegisterDlgLoginLayout(), IDD), parent) {
    // Settled once here. Layout, pictures, fonts and the place where the remember mark is kept all
    // follow this flag.
    m_bNewBk = s_newBackground >= 0 ? s_newBackground != 0 : CClientConfig::IsNewLoginBk();
    m_bOnlySimplified = CClientConfig::GetInt(u"FUNCCTL", u"onlychsimple", 0) != 0;
    // An installation limited to simplified Chinese is pinned to language 0, whatever language is
    // set. ApplyLanguage and ReloadTexts apply the same rule.
    m_nLangShown = m_bOnlySimplified ? 0 : CLangPublic::GetInstance()->GetLang();
    m_strImgDir = GetAppDir() + u"img/";
    CreateFonts();
}

// The window is destroyed here, while the derived object and its members still exist: OnDestroy of
// this class can still run, and the controls let go of fonts and bitmaps that are freed after this
// body.
CDlgLogin::~CDlgLogin() {
    for (int i = 0; i < m_strPassword.GetLength(); ++i) m_strPassword.SetAt(i, u'\0');
    if (GetSafeHwnd()) DestroyWindow();
    if (m_hMainIcon) ::DestroyIcon(m_hMainIcon);
    delete m_pEditBrush;
}

// Undoes the registrations OnInitDialog made. The handle is taken first and the work is done
// before the base call, while the window still exists; a handle left behind would go on being sent
// notifications after the window is gone.
void CDlgLogin::OnDestroy() {
    const HWND self = GetSafeHwnd();
    KillTimer(TIMER_DOMAIN_CYCLE);
    KillLoginTimers();
    StopTimer(TIMER_LOGIN_RETRY);
    CLangPublic::GetInstance()->RemoveWnd(self);
    CData::GetInstance()->RemoveWnd(self);
    CData::GetInstance()->GetDict().RemoveWnd(self);
    CState::GetInstance()->RemoveWnd(self);
    CDialog::OnDestroy();
}

// Called from the constructor, so the fonts exist before OnInitDialog hands them out. Controls are
// given just the handle through WM_SETFONT, so the fonts have to be members that outlast the
// controls.
void CDlgLogin::CreateFonts() {
    m_fontBig.CreateFont(30, 0, 0, 0, 700, 0, 0, 0, 136, 0, 0, 0, 0, u"微软雅黑");
    m_fontNewButton.CreateFont(28, 0, 0, 0, 700, 0, 0, 0, 136, 0, 0, 0, 0, u"微软雅黑");
    m_fontNewDialog.CreateFont(22, 0, 0, 0, 700, 0, 0, 0, 1, 0, 0, 0, 0, u"Arial");
    m_fontNewPassword.CreateFont(22, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
    m_fontButton.CreateFont(14, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 0, 0, u"宋体");
    m_fontTip.CreateFont(13, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 0, 0, u"宋体");
    m_fontText.CreateFont(12, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 0, 0, u"宋体");
    m_fontTextBold.CreateFont(12, 0, 0, 0, 700, 0, 0, 0, 136, 0, 0, 0, 0, u"宋体");
}

// The first run, inside the base OnInitDialog, attaches the control members, so they can be used
// right after it. Later UpdateData(FALSE) writes the two strings into the boxes, so callers set
// the strings first.
void CDlgLogin::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, 890, m_comboAccount);
    DDX_Control(pDX, 1076, m_editPassword);
    DDX_Control(pDX, 896, m_checkRemember);
    DDX_Control(pDX, 4052, m_comboEnv);
    DDX_CBString(pDX, 890, m_strAccount);
    DDX_Text(pDX, 1076, m_strPassword);
}

// Missing pictures are no error. The classic background tries the configured file and then the one
// in the img folder, while the new look has a single file; a bitmap without a handle makes the
// drawing code paint a plain substitute.
void CDlgLogin::LoadImages() {
    const CString back = m_bNewBk ? m_strImgDir + u"new_login_bk.bmp" : CClientConfig::GetPicPath(PIC_LOGIN_BK);
    CString file = back;
    if (!m_bNewBk && !FileExists(file)) file = m_strImgDir + u"login-bk.bmp";
    if (FileExists(file)) m_bmpBack.LoadFromFile(file);
    CString minFile = CClientConfig::GetPicPath(PIC_LOGIN_MIN), closeFile = CClientConfig::GetPicPath(PIC_LOGIN_CLOSE);
    if (!FileExists(minFile)) minFile = m_strImgDir + u"login-min.bmp";
    if (!FileExists(closeFile)) closeFile = m_strImgDir + u"login-close.bmp";
    if (FileExists(minFile)) m_bmpMin.LoadFromFile(minFile);
    if (FileExists(closeFile)) m_bmpClose.LoadFromFile(closeFile);
    // The index is the language number, so the order here must agree with LanguageName: 2 is
    // English, and 3 goes with text 27010.
    static const UINT kFlags[4] = {261, 260, 259, 139};
    for (int i = 0; i < 4; ++i)
        if (platform::Resource::Exists(platform::ResType::Bitmap, kFlags[i])) m_bmpFlags[i].LoadBitmap(kFlags[i]);
    if (platform::Resource::Exists(platform::ResType::Bitmap, 358)) m_bmpLangFrame.LoadBitmap(358);
}

// Draws a picture, or one state out of a strip of states, scaled into dest. A srcHeight of 0 takes
// the full height. It returns false when the file is missing or cannot be decoded, so that the
// caller can draw something else.
bool CDlgLogin::DrawPicture(CDC& dc, const char16_t* file, const CRect& dest, int srcTop, int srcHeight) {
    const CString path = m_strImgDir + file;
    std::unique_ptr<Gdiplus::Image> img(FileExists(path) ? Gdiplus::Image::FromFile(path.GetString()) : nullptr);
    if (!img || img->GetLastStatus() != Gdiplus::Ok) return false;
    const int w = static_cast<int>(img->GetWidth());
    const int h = srcHeight > 0 ? srcHeight : static_cast<int>(img->GetHeight());
    Gdiplus::Graphics g(&dc);
    g.DrawImage(img.get(), Gdiplus::Rect(dest.left, dest.top, dest.Width(), dest.Height()), 0, srcTop, w, h,
                Gdiplus::UnitPixel);
    return true;
}

BOOL CDlgLogin::OnInitDialog() {
    CDialog::OnInitDialog();
    int major = 0, minor = 0;
    platform::GetSystemVersion(&major, &minor);
    // Packs both numbers into one: 6.1 becomes 6 * 65536 + 1 = 393217. DrawTip divides by 65536 to
    // get the major number back.
    m_nOsVersion = major * 65536 + minor;
    // The domain cycle's timer lives on the service-domain manager's hidden window.
    ILoginWebServices::Get()->ArmDomainTimer();

    // Owned by this object and released in the destructor.
    m_hMainIcon = LoadMainIcon();
    SetIcon(m_hMainIcon, TRUE);
    LoadImages();
    BITMAP bm{};
    // The picture decides the window's size, so at the end of this function the layout is computed
    // from the client area it leads to.
    const bool haveBack = m_bmpBack.GetSafeHandle() && m_bmpBack.GetBitmap(&bm);
    const int width = haveBack ? bm.bmWidth : (m_bNewBk ? kNewWidth : kClassicWidth);
    const int height = haveBack ? bm.bmHeight : (m_bNewBk ? kNewHeight : kClassicHeight);
    MoveWindow(0, 0, width, height);

    // The new look paints its own mark in region 13 and keeps its state in m_bRememberMark, so the
    // real check box is hidden.
    if (m_bNewBk) m_checkRemember.ShowWindow(SW_HIDE);

    // Comes before the captions below are fetched: LANG_TEXT reads from the language library that
    // this call switches.
    ApplyLanguage(m_nLangShown);
    CenterWindow();
    // The layered style has to be on the window before its attributes can be set. With
    // LWA_COLORKEY alone the alpha of 0 is not used, so the window does not turn invisible.
    ModifyStyleEx(0, WS_EX_LAYERED);
    SetLayeredWindowAttributes(GetSafeHwnd(), kMagenta, 0, LWA_COLORKEY);

    CLangPublic::GetInstance()->AddWnd(GetSafeHwnd());
    SetWindowText(CClientConfig::GetText(TEXT_MAIN_TITLE));

    m_checkRemember.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_fontText.GetSafeHandle()), TRUE);
    m_checkRemember.SetWindowText(LANG_TEXT(12886));
    FitRememberBox();
    CConfig* config = CConfig::GetInstance();
    // A provisional choice: if there are saved accounts, LoadSavedAccounts below replaces the name
    // and the mark with those of the first one.
    if (config->m_nLastRealCheck) {
        m_strAccount = config->m_strLastRealName;
        m_checkRemember.SetCheck(1);
        m_bRememberMark = 1;
    } else {
        m_strAccount.Empty();
        m_checkRemember.SetCheck(0);
    }

    const CRect none(0, 0, 0, 0);
    // Created with an empty rectangle; PlaceControls later moves it into region 14.
    m_btnLogin.Create(LANG_TEXT(8264), none, this);
    m_btnLogin.m_nNotifyMsg = WM_LOGIN_CLICK;
    CString loginPng = m_strImgDir + (m_bNewBk ? u"login-btn2.png" : u"login-btn.png");
    if (!FileExists(loginPng)) loginPng = m_strImgDir + u"black/login_btn.png";
    m_btnLogin.SetImage(loginPng, 4, 1);
    // A pointer to the window's own background bitmap, not a copy, so that bitmap has to live as
    // long as the button.
    m_btnLogin.m_pGround = &m_bmpBack;
    // White text needs its picture under it; without one the text keeps the classic colour.
    m_btnLogin.m_crText = m_bNewBk && FileExists(loginPng) ? RGB(255, 255, 255) : kClassicText;
    m_btnLogin.m_crDisabledText = RGB(160, 160, 160);
    m_btnLogin.m_pFont = m_bNewBk ? &m_fontNewButton : &m_fontButton;
    m_btnCancel.Create(LANG_TEXT(23436), none, this);
    m_btnCancel.m_nNotifyMsg = WM_LOGIN_CANCEL;
    m_btnCancel.m_crText = kClassicText;
    m_btnCancel.ShowWindow(SW_HIDE);  // the close region ends the program; the button has no place

    LoadAccountLabel();
    m_comboAccount.SetBmp(117);
    m_comboAccount.SetDeleteItemCallback(this, &CDlgLogin::DeleteItemCallback);
    // Lays the window out once more when the queue is next served. The zero sizes do not matter,
    // as the layout reads the client rectangle itself.
    PostMessage(WM_SIZE, 0, 0);

    m_popLang.Create(CRect(0, 0, 105, 26 * 2 + 4), this);
    m_popLang.m_crBack = RGB(255, 255, 255);
    m_popLang.m_crHover = RGB(237, 237, 237);
    m_popLang.m_crText = RGB(85, 85, 85);
    m_popLang.m_crFrame = RGB(140, 204, 199);
    m_popLang.m_nItemHeight = 26;
    m_popLang.m_nWidth = 105;
    m_popLang.m_pFont = &m_fontText;
    m_popLang.m_pOwner = this;
    m_popLang.m_nNotifyMsg = WM_LOGIN_LANG;
    // Row 0 is language 2 and row 1 is language 3. OnLangSelected turns a row into a language by
    // adding 2, so the two must change together.
    m_popLang.AddItem(u"English", m_bmpFlags[2].GetSafeHandle() ? 1 : 0, &m_bmpFlags[2]);
    m_popLang.AddItem(LANG_TEXT(27010), m_bmpFlags[3].GetSafeHandle() ? 1 : 0, &m_bmpFlags[3]);
    m_popLang.ShowWindow(SW_HIDE);

    // Off unless configured. The answer comes later as WM_LOGIN_AD_READY, and the picture is drawn
    // in region 21 of the new look.
    if (CClientConfig::GetInt(u"source", u"LoginEnable", 0)) {
        m_bAdEnabled = true;
        ILoginWebServices::Get()->StartAdvertisement(GetSafeHwnd());
    }
    // Fills the account and password strings, which the UpdateData(FALSE) near the end writes into
    // the boxes.
    LoadSavedAccounts();

    // Loads the animation without showing it; ShowLoginProgress makes its window when a login
    // starts.
    m_gif.LoadFromFile(ProgressFile().GetString());

    // From here on, notifications may arrive, so this comes after the controls have been attached
    // and the buttons made. OnDestroy takes the window out again.
    CData::GetInstance()->AddWnd(GetSafeHwnd());
    CData::GetInstance()->GetDict().AddWnd(GetSafeHwnd());
    CState::GetInstance()->AddWnd(GetSafeHwnd());

    for (UINT id : {4072u, 4073u, 4074u, 4075u, 4076u, 4077u})
        if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->ShowWindow(SW_HIDE);
    if (CWnd* w = GetDlgItem(4072)) w->SetWindowText(LANG_TEXT(12041));
    if (CWnd* w = GetDlgItem(4074)) w->SetWindowText(LANG_TEXT(12045));
    m_comboEnv.ShowWindow(SW_HIDE);

    // Real buttons are made if both pictures exist. Otherwise DrawWindowMarks paints the marks
    // into regions 0 and 1, which cover the same 34-pixel squares.
    if (m_bNewBk && FileExists(m_strImgDir + u"btn-min.png") && FileExists(m_strImgDir + u"btn-close.png")) {
        const CRect r(width - 77, 8, width - 43, 42);
        m_btnMin.Create(u"", r, this);
        m_btnMin.SetDlgCtrlID(7480);
        m_btnMin.m_nNotifyMsg = 0;
        m_btnMin.SetImage(m_strImgDir + u"btn-min.png", 3, 1);
        m_btnClose.Create(u"", CRect(width - 43, 8, width - 9, 42), this);
        m_btnClose.SetDlgCtrlID(7482);
        m_btnClose.m_nNotifyMsg = 0;
        m_btnClose.SetImage(m_strImgDir + u"btn-close.png", 3, 1);
        m_btnMin.m_pGround = m_btnClose.m_pGround = &m_bmpBack;
    }
    if (m_bNewBk) {
        m_editPassword.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_fontNewPassword.GetSafeHandle()), TRUE);
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_fontNewDialog.GetSafeHandle()), TRUE);
        m_comboAccount.SetCustomArrowPng(m_strImgDir + u"cmb_arrow.png");
    }
    // Each saved account's row carries its delete button, in either look.
    m_comboAccount.SetItemClosePng(m_strImgDir + u"cmb_close.png");
    m_editPassword.SetPasswordChar(u'*');
    // The strings go into the boxes, and then the layout runs again, since the buttons created
    // above got no place from the earlier ones.
    UpdateData(FALSE);
    ApplyLayout();
    return TRUE;
}

void CDlgLogin::LoadAccountLabel() {
    // Traditional Chinese has a key of its own, but the plain key decides: if that one is empty,
    // the catalogue text is used even when the traditional one is filled.
    const CString key = m_nLangShown == 1 ? u"static-phone2" : u"static-phone";
    m_strAccountLabel = CClientConfig::GetString(u"login-text", key, u"");
    if (CClientConfig::GetString(u"login-text", u"static-phone", u"").IsEmpty()) m_strAccountLabel = LANG_TEXT(13551);
}

// ---------------------------------------------------------------------------------------------
// Regions and layout

void CDlgLogin::LayoutClassic() {
    CRect client;
    GetClientRect(&client);
    const int w = client.Width();
    // Region numbers are fixed roles used all over this class: 0 minimise, 1 close, 4 language, 9
    // and 10 the labels, 11 account box, 12 password box, 13 remember mark, 14 login button, 15
    // tip, 17 environment box, 18 to 20 the links, 21 the advertisement.
    m_rcRegions[0].SetRect(460, 10, 481, 31);
    m_rcRegions[1].SetRect(485, 10, 506, 31);
    m_rcRegions[2].SetRect(22, 116, 140, 144);
    m_rcRegions[3].SetRect(150, 116, 268, 144);
    // Measured from the right edge, so it follows the window's width: 340 to 415 in a window 520
    // wide.
    m_rcRegions[4].SetRect(w - 180, 30, w - 105, 53);
    m_rcRegions[5].SetRect(429, 141, 494, 164);
    m_rcRegions[6].SetRectEmpty();
    m_rcRegions[7].SetRect(32, 12, 244, 30);
    m_rcRegions[8].SetRect(49, 150, 365, 180);
    m_rcRegions[9].SetRect(200, 98, 300, 121);
    m_rcRegions[10].SetRect(200, 141, 300, 164);
    m_rcRegions[11].SetRect(300, 98, 420, 121);
    m_rcRegions[12].SetRect(300, 141, 420, 164);
    // To the password box's right edge and a little past: "Remember Password" reads whole.
    m_rcRegions[13].SetRect(300, 173, 430, 189);
    m_rcRegions[14].SetRect(241, 215, 434, 247);
    m_rcRegions[15].SetRect(200, 260, w - 5, 280);
    m_rcRegions[16].SetRect(200, 85, 300, 108);
    m_rcRegions[17].SetRect(300, 85, 420, 185);
    m_rcRegions[18].SetRect(315, 283, 400, 303);
    m_rcRegions[19].SetRect(220, 283, 305, 303);
    m_rcRegions[20].SetRect(410, 283, 495, 303);
    // Empty in the classic look, so it can be neither hit nor invalidated there.
    m_rcRegions[21].SetRectEmpty();
    m_rcNetSet.SetRect(435, 10, 456, 31);
}

void CDlgLogin::LayoutNew() {
    CRect client;
    GetClientRect(&client);
    const int w = client.Width();
    // Starts from the classic table, so a region not set again below, such as 17, keeps its
    // classic place.
    LayoutClassic();
    m_rcRegions[0].SetRect(w - 77, 8, w - 43, 42);
    m_rcRegions[1].SetRect(w - 43, 8, w - 9, 42);
    m_rcRegions[4].SetRect(w - 170, 35, w - 70, 58);
    m_rcRegions[9].SetRect(130, 151, 150, 174);
    m_rcRegions[10].SetRect(130, 210, 150, 233);
    m_rcRegions[11].SetRect(166, 149, 484, 174);
    m_rcRegions[12].SetRect(170, 208, 470, 233);
    m_rcRegions[13].SetRect(166, 252, 326, 268);
    m_rcRegions[14].SetRect(165, 279, 485, 329);
    // For a window 654 wide this is 102 - 80 = 22, and the tip line runs from 22 to 632.
    const int left = (w - 450) / 2 - 80;
    m_rcRegions[15].SetRect(left, 336, left + 610, 336 + 24);
    m_rcRegions[18].SetRect(165, 366, 310, 386);
    m_rcRegions[19].SetRect(360, 366, 505, 386);
    m_rcRegions[20].SetRect(494, 212, 619, 242);
    m_rcRegions[21].SetRect(7, 60, 647, 120);
    // Level with the minimise button and clear of the language region below.
    m_rcNetSet.SetRect(w - 105, 12, w - 83, 34);
}

int CDlgLogin::HitRegion(CPoint point) const {
    // Regions overlap, and the lowest number wins. In the classic look the point (320, 150) lies
    // in both 8 and 12 and gives 8. Adding or moving a region can therefore hide a later one.
    for (int i = 0; i < kRegionCount; ++i)
        if (m_rcRegions[i].PtInRect(point)) return i;
    return -1;
}

// The regions come first, as the controls and the globe's tooltip are placed by them. Runs on each
// size message and at the end of OnInitDialog.
void CDlgLogin::ApplyLayout() {
    if (m_bNewBk) LayoutNew();
    else LayoutClassic();
    PlaceControls();
    SetFitTip(this, 3, &m_rcNetSet, LANG_TEXT(7813));
}

void CDlgLogin::OpenNetworkSettings() {
    GENERAL_LOG("[login] network settings opened");
    CDlgSetWeb::Open(this, true);
}

void CDlgLogin::PlaceControls() {
    // A size message can arrive before a control has been created, so those without a window are
    // passed over.
    auto place = [](CWnd& wnd, const CRect& r) {
        if (wnd.GetSafeHwnd()) wnd.MoveWindow(r.left, r.top, r.Width(), r.Height());
    };
    place(m_comboAccount, m_rcRegions[11]);
    place(m_editPassword, m_rcRegions[12]);
    place(m_checkRemember, m_rcRegions[13]);
    place(m_btnLogin, m_rcRegions[14]);
    // The fixed height of 100 gives the drop-down list its room, so the region's own height is not
    // used.
    if (m_comboEnv.GetSafeHwnd()) m_comboEnv.MoveWindow(m_rcRegions[17].left, m_rcRegions[17].top, 120, 100);
    // These two statics share the places of the links in regions 19 and 20. They stay hidden, so
    // the links show.
    if (CWnd* w = GetDlgItem(4072)) place(*w, m_rcRegions[19]);
    if (CWnd* w = GetDlgItem(4074)) place(*w, m_rcRegions[20]);
    if (m_bNewBk) {
        CRect client;
        GetClientRect(&client);
        if (m_btnMin.GetSafeHwnd()) m_btnMin.MoveWindow(client.Width() - 77, 8, 34, 34);
        if (m_btnClose.GetSafeHwnd()) m_btnClose.MoveWindow(client.Width() - 43, 8, 34, 34);
    }
    if (m_gif.GetSafeHwnd()) {
        // The animation has a window just while a login runs, and must follow the layout if the
        // size changes meanwhile.
        const CPoint at = ProgressSpot();
        ::SetWindowPos(m_gif.GetSafeHwnd(), nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

CString CDlgLogin::ProgressFile() const { return GetAppDir() + (m_bNewBk ? u"linking2.gif" : u"linking.gif"); }

CPoint CDlgLogin::ProgressSpot() const {
    // Reads the regions in the new look, so the layout must have run: with them it gives 165 + 70
    // = 235 and 336 + 6 = 342.
    return m_bNewBk ? CPoint(m_rcRegions[14].left + 70, m_rcRegions[15].top + 6) : CPoint(240, 260);
}

void CDlgLogin::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    // The arguments are ignored; the layout asks for the client rectangle, which makes the posted
    // message with zero sizes usable.
    ApplyLayout();
}

// ---------------------------------------------------------------------------------------------
// Operations

void CDlgLogin::ShowLoginProgress(BOOL show) {
    // May be called without a window: the running flag is still kept, while the controls and the
    // redraw are skipped.
    const bool haveWnd = GetSafeHwnd() != nullptr;
    if (show) {
        for (int id : {4072, 4073, 4074})
            if (CWnd* w = haveWnd ? GetDlgItem(id) : nullptr) w->ShowWindow(SW_HIDE);
        // A repeated call during a running login finds the flag or the window set and does not
        // create a second animation.
        if (!m_bLoginRunning && haveWnd && !m_gif.GetSafeHwnd()) {
            // Its window plays the frames on its own timer, whatever the login's messages do.
            if (!m_gif.GetImage()) m_gif.LoadFromFile(ProgressFile().GetString());
            const CPoint at = ProgressSpot();
            m_gif.Create(GetSafeHwnd(), at.x, at.y, 0, 0);
        }
        m_bLoginRunning = 1;
        if (m_btnLogin.GetSafeHwnd()) m_btnLogin.EnableWindow(FALSE);
    } else {
        // The window goes with its frame timer; the picture is loaded again, ready for the next login.
        if (m_gif.GetSafeHwnd()) m_gif.LoadFromFile(ProgressFile().GetString());
        m_bLoginRunning = 0;
        // The environment statics show only with more than one environment (never here).
        for (int id : {4072, 4073, 4074})
            if (CWnd* w = haveWnd ? GetDlgItem(id) : nullptr) w->ShowWindow(SW_HIDE);
        if (m_btnLogin.GetSafeHwnd()) m_btnLogin.EnableWindow(TRUE);
    }
    // The inputs are locked while a login is under way, so the account and password cannot be
    // changed under it.
    const BOOL enable = m_bLoginRunning ? FALSE : TRUE;
    if (m_comboEnv.GetSafeHwnd()) m_comboEnv.EnableWindow(enable);
    if (m_comboAccount.GetSafeHwnd()) m_comboAccount.EnableWindow(enable);
    if (m_editPassword.GetSafeHwnd()) m_editPassword.EnableWindow(enable);
    // Links, tip and box grounds depend on the running flag, so the whole window is redrawn rather
    // than single regions.
    if (haveWnd) Invalidate();
}

// The text is kept even without a window and shows with the first paint after one exists.
void CDlgLogin::SetTipText(const CString& text, int kind) {
    m_strTip = text;
    m_nTipKind = kind;
    if (!GetSafeHwnd()) return;
    InvalidateRegion(15);
    if (m_bNewBk) {
        CRect strip(m_rcRegions[14].left, m_rcRegions[14].bottom, m_rcRegions[14].right, m_rcRegions[14].bottom + 30);
        InvalidateRect(&strip, FALSE);
    }
    // A long tip may take the room around its line.
    CRect room(m_rcRegions[15].left, std::min(m_rcRegions[15].top, m_rcRegions[14].bottom + 2), m_rcRegions[15].right,
               std::max(m_rcRegions[15].bottom, m_rcRegions[18].top - 1));
    InvalidateRect(&room, FALSE);
    if (m_btnLogin.GetSafeHwnd()) m_btnLogin.Invalidate();
}

void CDlgLogin::ReloadTexts() {
    SetWindowText(CClientConfig::GetText(TEXT_MAIN_TITLE));
    if (m_checkRemember.GetSafeHwnd()) m_checkRemember.SetWindowText(LANG_TEXT(12886));
    // The caption's width changes with the language, so the fitting size is worked out again.
    FitRememberBox();
    if (m_btnLogin.GetSafeHwnd()) m_btnLogin.SetWindowText(LANG_TEXT(8264));
    if (m_btnCancel.GetSafeHwnd()) m_btnCancel.SetWindowText(LANG_TEXT(23436));
    if (GetSafeHwnd()) SetFitTip(this, 3, &m_rcNetSet, LANG_TEXT(7813));
    // Set before LoadAccountLabel, which chooses its configuration key by the language shown.
    m_nLangShown = m_bOnlySimplified ? 0 : CLangPublic::GetInstance()->GetLang();
    LoadAccountLabel();
    // A language chosen elsewhere (the main window's menu) reaches the links too.
    LoadLinkTexts();
    if (GetSafeHwnd()) Invalidate();
    if (ILoginHost::Get()->HasTradeWindow()) ILoginHost::Get()->ChangeTradeLanguage();
}

void CDlgLogin::SetDemoChoice(BOOL demo) { m_nDemo = demo ? 1 : 0; }

void CDlgLogin::OnLangSelected(int index) {
    // -1 means that nothing was chosen. Row 0 gives 2, row 1 gives 3 and higher rows are held at
    // 3; a value below -1 gives simplified Chinese.
    if (index == -1) return;
    int lang = index + 2;
    if (lang > 3) lang = 3;
    if (index < -1) lang = 0;
    ApplyLanguage(lang);
    // The choice is kept for the next start.
    CLangPublic::GetInstance()->ChooseLang(m_nLangShown);
}

void CDlgLogin::ApplyLanguage(int lang) {
    m_nLangShown = m_bOnlySimplified ? 0 : lang;
    InvalidateRegion(4);
    // The texts fetched below depend on this switch, so it comes first. A failure is reported to
    // the debug output and the rest still runs.
    if (!CLangPublic::GetInstance()->SetLang(m_nLangShown)) OutputDebugStringW(u"加载语言库失败!");
    if (CWnd* w = GetSafeHwnd() ? GetDlgItem(4072) : nullptr) w->SetWindowText(LANG_TEXT(12041));
    if (CWnd* w = GetSafeHwnd() ? GetDlgItem(4074) : nullptr) w->SetWindowText(LANG_TEXT(12045));
    LoadLinkTexts();
    if (m_btnLogin.GetSafeHwnd()) m_btnLogin.SetWindowText(LANG_TEXT(8264));
    LoadAccountLabel();
    if (m_comboAccount.GetSafeHwnd()) m_comboAccount.Invalidate();
    if (m_editPassword.GetSafeHwnd()) m_editPassword.Invalidate();
    if (GetSafeHwnd()) Invalidate();
}

void CDlgLogin::LoadLinkTexts() {
    // The configured texts, else the catalogue's in the interface language of now.
    CString t1, t2;
    CClientConfig::GetRegDemoText(t1, t2);
    // Each pair holds the classic text first and the new look's second. The index is the link's
    // region less 18: demo registration, real registration, password.
    m_strLinks[0] = m_bNewBk ? t2 : t1;
    CClientConfig::GetRegRealText(t1, t2);
    m_strLinks[1] = m_bNewBk ? t2 : t1;
    CClientConfig::GetRegPwdText(t1, t2);
    m_strLinks[2] = m_bNewBk ? t2 : t1;
}

// Brings a window that had been faded or hidden after a login back to its starting state: the
// colour key again, the fade stopped, the inputs enabled and the window centred.
void CDlgLogin::ResetShowState() {
    if (!GetSafeHwnd()) return;
    SetLayeredWindowAttributes(GetSafeHwnd(), kMagenta, 0, LWA_COLORKEY);
    m_nFadeAlpha = 0;
    StopTimer(TIMER_LOGIN_FADE);
    if (m_comboAccount.GetSafeHwnd()) m_comboAccount.SetFocus();
    ShowLoginProgress(FALSE);
    CenterWindow();
}

void CDlgLogin::ShowForReLogin(const CString& message) {
    if (!GetSafeHwnd()) return;
    // A window still on screen keeps what the user typed and gets just the message; a hidden one
    // is first brought up to date with language, account kind and saved accounts.
    if (!IsWindowVisible()) {
        ResetShowState();
        ReloadTexts();
        SetDemoChoice(CConfig::GetInstance()->m_bDemo ? TRUE : FALSE);
        // Logins since the window was made saved their accounts: the list holds them all again,
        // the box keeping the account of the login that broke.
        RefreshSavedAccountList();
        // Refilling the list emptied the box, so the account is written back after it.
        UpdateData(FALSE);
        // The data exchange picks the first saved name the account begins with: the box shows the
        // account itself.
        CString shown;
        if (m_comboAccount.GetSafeHwnd()) m_comboAccount.GetWindowText(shown);
        if (m_comboAccount.GetSafeHwnd() && shown != m_strAccount) {
            // Selects the exact match, or nothing (-1) if the account is not saved. The text is
            // set afterwards, since a change of selection replaces what the box shows.
            m_comboAccount.SetCurSel(m_comboAccount.FindStringExact(-1, m_strAccount.GetString()));
            m_comboAccount.SetWindowText(m_strAccount);
        }
    }
    ShowWindow(SW_SHOW);
    if (m_comboAccount.GetSafeHwnd()) m_comboAccount.SetFocus();
    ShowLoginProgress(FALSE);
    // Comes after the progress has ended, because the tip is not painted while a login runs.
    SetTipText(message, 1);
}

void CDlgLogin::SetRegisterLoginInfo(const CString& lang, const CString& accountType, const CString& loginName,
                                     const CString& password) {
    // The two Chinese codes are compared without regard to case; any other code gives English.
    if (lang.CompareNoCase(u"zh_CN") == 0) ApplyLanguage(0);
    else if (lang.CompareNoCase(u"zh_TW") == 0) ApplyLanguage(1);
    else ApplyLanguage(2);
    CString type = accountType;
    type.MakeLower();
    // Only the first four letters count, after lowering: "REAL01" gives a real account, and
    // anything that does not start with "real", an empty text included, gives a demo one.
    m_nDemo = type.Left(4) == u"real" ? 0 : 1;
    m_strAccount = loginName;
    m_strPassword = password;
    if (m_comboAccount.GetSafeHwnd()) m_comboAccount.SetWindowText(loginName);
    if (m_editPassword.GetSafeHwnd()) m_editPassword.SetWindowText(password);
}

// Fills in the login without starting it; LoginWith does the same and then posts the click.
void CDlgLogin::TakeSwitchedLogin(const CString& account, const CString& password, BOOL demo) {
    m_nDemo = demo ? 1 : 0;
    m_strAccount = account;
    m_strPassword = password;
    if (m_comboAccount.GetSafeHwnd()) m_comboAccount.SetWindowText(account);
    if (m_editPassword.GetSafeHwnd()) m_editPassword.SetWindowText(password);
}

void CDlgLogin::LoginWith(const CString& account, const CString& password, BOOL demo) {
    m_nDemo = demo ? 1 : 0;
    if (m_comboAccount.GetSafeHwnd()) m_comboAccount.SetWindowText(account);
    if (m_editPassword.GetSafeHwnd()) m_editPassword.SetWindowText(password);
    m_strAccount = account;
    m_strPassword = password;
    // Posted, so the caller returns before the login begins, and the login takes the same path as
    // a click on the button.
    PostMessage(WM_LOGIN_CLICK, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// Saved accounts

void CDlgLogin::LoadSavedAccounts() {
    CConfig::GetInstance()->LoadSavedAccounts(m_accounts);
    if (!m_comboAccount.GetSafeHwnd()) return;
    m_comboAccount.ResetContent();
    for (const UserAccountInfo& a : m_accounts) m_comboAccount.AddString(a.name);
    // With nothing saved the focus goes to the account box, ready for typing, and the account
    // string is left as it was.
    if (m_accounts.empty()) {
        m_comboAccount.SetFocus();
        m_comboAccount.SetCurSel(-1);
        return;
    }
    m_comboAccount.SetCurSel(0);
    m_strAccount = m_accounts.front().name;
    // Called by hand, because selecting a row from code sends no selection notice; without it the
    // password and the remember mark would not follow.
    OnAccountSelected();
}

// Renews the list without choosing an account. Emptying the list also empties the box, so the
// caller has to write the account back, as ShowForReLogin does.
void CDlgLogin::RefreshSavedAccountList() {
    CConfig::GetInstance()->LoadSavedAccounts(m_accounts);
    if (!m_comboAccount.GetSafeHwnd()) return;
    m_comboAccount.ResetContent();
    for (const UserAccountInfo& a : m_accounts) m_comboAccount.AddString(a.name);
}

void CDlgLogin::OnAccountSelected() {
    // The old password is wiped and the mark cleared before the lookup, so an account without a
    // stored password does not inherit that of the one shown before.
    for (int i = 0; i < m_strPassword.GetLength(); ++i) m_strPassword.SetAt(i, u'\0');
    m_strPassword.Empty();
    if (m_editPassword.GetSafeHwnd()) m_editPassword.SetWindowText(u"");
    if (m_checkRemember.GetSafeHwnd()) m_checkRemember.SetCheck(0);
    m_bRememberMark = 0;
    const int sel = m_comboAccount.GetSafeHwnd() ? m_comboAccount.GetCurSel() : -1;
    if (sel >= 0) {
        CString name;
        // Reads the row from the list, as the box itself may still show the previous text while a
        // selection notice is handled.
        m_comboAccount.GetLBText(sel, name);
        m_strAccount = name;
        for (const UserAccountInfo& a : m_accounts) {
            if (a.name != name) continue;
            // The password is filled in if the account was saved with the mark and has an
            // encrypted text; otherwise the box stays empty.
            if (a.check && !a.encrypt.IsEmpty()) m_strPassword = DecryptPassword(a.encrypt);
            if (m_editPassword.GetSafeHwnd()) m_editPassword.SetWindowText(m_strPassword);
            if (m_checkRemember.GetSafeHwnd()) m_checkRemember.SetCheck(a.check ? 1 : 0);
            m_bRememberMark = a.check ? 1 : 0;
            m_nAccountStyle = a.style;
            // The first entry of that name decides; later ones of the same name are not looked at.
            break;
        }
    }
    if (GetSafeHwnd()) Invalidate();
}

// Once the name is edited, the password filled in for a saved account no longer belongs to it, so
// it is dropped. The remember mark stays as it is.
void CDlgLogin::OnAccountEdited() {
    for (int i = 0; i < m_strPassword.GetLength(); ++i) m_strPassword.SetAt(i, u'\0');
    m_strPassword.Empty();
    if (m_editPassword.GetSafeHwnd()) m_editPassword.SetWindowText(u"");
}

int CDlgLogin::DeleteItemCallback(CWnd* owner, CNewComboBox* box, int index, const CString&, DWORD_PTR) {
    // Posts instead of deleting here, so the combo box can finish handling its click before the
    // question opens and the row goes away.
    if (owner && owner->GetSafeHwnd() && box && index >= 0 && index < box->GetCount())
        owner->PostMessage(WM_LOGIN_DELETE_ACCOUNT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(box));
    return 0;
}

LRESULT CDlgLogin::OnDeleteAccount(WPARAM wParam, LPARAM) {
    const int index = static_cast<int>(wParam);
    // The index is checked again, since the list may have changed between the posting and the
    // arrival of the message.
    if (!m_comboAccount.GetSafeHwnd() || index < 0 || index >= m_comboAccount.GetCount()) return 0;
    CString name;
    m_comboAccount.GetLBText(index, name);
    CString question;
    question.Format(LANG_TEXT(13892).GetString(), name.GetString());
    if (SkinMessageBoxEx(question, LANG_TEXT(13888), MB_YESNO | MB_ICONWARNING) != IDYES) return 0;
    // The row leaves the list after the stored account is gone; if that fails, both stay.
    if (!CConfig::GetInstance()->RemoveSavedAccount(name)) return 0;
    m_comboAccount.DeleteOneItem(index);
    const int count = m_comboAccount.GetCount();
    if (count > 0) {
        // Moves to the row that took the deleted one's place, or to the new last one: deleting row
        // 2 of 3 leaves 2 rows and selects row 1, deleting row 0 selects the new row 0.
        m_comboAccount.SetCurSel(index < count ? index : count - 1);
    } else {
        m_comboAccount.SetCurSel(-1);
        m_comboAccount.SetWindowText(u"");
        m_editPassword.SetWindowText(u"");
    }
    m_comboAccount.GetWindowText(m_strAccount);
    m_editPassword.GetWindowText(m_strPassword);
    // The entries are read again before OnAccountSelected searches them. With no row left, that
    // call just clears the password and the mark.
    CConfig::GetInstance()->LoadSavedAccounts(m_accounts);
    OnAccountSelected();
    return 0;
}

void CDlgLogin::OnRememberClick() {
    CConfig* config = CConfig::GetInstance();
    const bool ticked = m_checkRemember.GetCheck() != 0;
    m_bRememberMark = ticked ? 1 : 0;
    // Demo and real logins have separate marks. Taking the tick away forgets the name at once;
    // setting it stores no name here.
    if (m_nDemo) {
        config->m_nLastDemoCheck = ticked ? 1 : 0;
        if (!ticked) config->m_strLastDemoName.Empty();
    } else {
        config->m_nLastRealCheck = ticked ? 1 : 0;
        if (!ticked) config->m_strLastRealName.Empty();
    }
}

BOOL CDlgLogin::IsRememberChecked() const {
    // In the new look the check box is hidden and its state is not kept up by clicks on region 13,
    // so the mark is what counts.
    if (m_bNewBk) return m_bRememberMark ? TRUE : FALSE;
    return m_checkRemember.GetSafeHwnd() && m_checkRemember.GetCheck() ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------------------------
// Mouse, keys and closing

void CDlgLogin::InvalidateRegion(int i) {
    // Accepts any number, so callers can pass -1 from HitRegion for "no region" without testing
    // it.
    if (GetSafeHwnd() && i >= 0 && i < kRegionCount && !m_rcRegions[i].IsRectEmpty())
        InvalidateRect(&m_rcRegions[i], FALSE);
}

LRESULT CDlgLogin::OnNcHitTest(CPoint screenPoint) {
    CPoint p = screenPoint;
    ScreenToClient(&p);
    const int region = HitRegion(p);
    // The top 40 pixels act as a caption, so the window can be dragged by its painted band.
    // Minimise, close and the globe are left out, as a caption hit would keep client mouse
    // messages from them.
    if (p.y >= 0 && p.y < 40 && region != 0 && region != 1 && !m_rcNetSet.PtInRect(p)) return HTCAPTION;
    return CDialog::OnNcHitTest(screenPoint);
}

bool CDlgLogin::IsLinkAt(CPoint point) const {
    const int region = HitRegion(point);
    if (region >= 18 && region <= 20) return true;
    // The advertisement counts as a link once it is enabled, has an address and its picture file
    // exists, so an empty area does not show the hand.
    return region == 21 && m_bAdEnabled && !m_strAdLink.IsEmpty() && FileExists(m_strAdFile);
}

BOOL CDlgLogin::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
    // Applies to the window's own face; over a child control the base decides.
    if (hitTest == HTCLIENT && wnd == this) {
        CPoint p;
        GetCursorPos(&p);
        ScreenToClient(&p);
        ::SetCursor(::LoadCursor(nullptr, IsLinkAt(p) ? IDC_HAND : IDC_ARROW));
        return TRUE;
    }
    return CDialog::OnSetCursor(wnd, hitTest, message);
}

void CDlgLogin::OnRegionClick(int region) {
    switch (region) {
    case 0: ShowWindow(SW_MINIMIZE); break;
    case 1: OnCancel(); break;
    case 13:
        // The new look has no visible check box, so the click turns the mark here. It is locked
        // while a login runs, as the other inputs are.
        if (m_bNewBk && !m_bLoginRunning) {
            m_bRememberMark = m_bRememberMark ? 0 : 1;
            InvalidateRegion(13);
        }
        break;
    case 18:
        // The page numbers do not follow the regions: 18 opens page 2, 19 opens page 1 and 20
        // opens page 3. The first two are held back during a login, the last is not.
        if (!m_bLoginRunning) ILoginWebServices::Get()->OpenPage(2);
        break;
    case 19:
        if (!m_bLoginRunning) ILoginWebServices::Get()->OpenPage(1);
        break;
    case 20: ILoginWebServices::Get()->OpenPage(3); break;
    case 21:
        if (m_bAdEnabled && !m_strAdLink.IsEmpty()) platform::OpenWebLink(m_strAdLink);
        break;
    default: break;
    }
}

// Finds the largest size from 12 down at which the text fits. Returns 12 if nothing needs
// shrinking or nothing can be measured, a smaller size if that fits, and 0 if even the smallest is
// too wide. For 12 the callers use m_fontText, as out may not have been made; for 0 out holds the
// smallest size and the text is offered as a tooltip.
int CDlgLogin::FitSize(const CString& text, int width, CFont& out) {
    if (text.IsEmpty() || width <= 0 || !GetSafeHwnd()) return 12;
    CDC* dc = GetDC();
    if (!dc) return 12;
    LOGFONTW lf{};
    m_fontText.GetLogFont(&lf);
    lf.lfHeight = 12;  // cell height, as the window's fonts are made
    const int fitting = CTextFitter::FittingSize(*dc, text, width, lf, 12, kSmallestFitSize);
    ReleaseDC(dc);
    lf.lfHeight = fitting ? fitting : kSmallestFitSize;
    // The font object is used again on each call, and it must be empty before a new font is
    // created in it.
    if (out.GetSafeHandle()) out.DeleteObject();
    out.CreateFontIndirect(&lf);
    return fitting;
}

// Replaces the tooltip of one owner and id. The ids are shared out by hand: 1 the remember box, 2
// the account label, 3 the globe, 4 the language name. A new caller needs an unused one.
void CDlgLogin::SetFitTip(CWnd* owner, UINT_PTR id, const CRect* rect, const CString& text) {
    if (!m_tipFit.GetSafeHwnd()) {
        // The tooltip window is made with the first text that needs it; without one there is
        // nothing to remove for an empty text.
        if (text.IsEmpty() || !m_tipFit.Create(this)) return;
        m_tipFit.Activate(TRUE);
    }
    // A tool per cut text; an empty text takes it out of use.
    m_tipFit.DelTool(owner, id);
    if (!text.IsEmpty()) m_tipFit.AddTool(owner, text.GetString(), rect, id);
}

void CDlgLogin::FitRememberBox() {
    if (!m_checkRemember.GetSafeHwnd()) return;
    const CString text = LANG_TEXT(12886);
    const CRect& r = m_rcRegions[13];
    // The box itself and its gap take 18 pixels of the region.
    const int size = FitSize(text, r.Width() - 18, m_fontRememberFit);
    // Size 12 means the ordinary font does; otherwise the fitted one is set, which after a result
    // of 0 is the smallest.
    m_checkRemember.SendMessage(WM_SETFONT,
                                reinterpret_cast<WPARAM>((size == 12 ? m_fontText : m_fontRememberFit).GetSafeHandle()), TRUE);
    SetFitTip(&m_checkRemember, 1, nullptr, size ? CString() : text);
}

BOOL CDlgLogin::PreTranslateMessage(MSG* msg) {
    // The tooltip control sees mouse messages because they are passed on here, before they are
    // dispatched.
    if (m_tipFit.GetSafeHwnd() && msg->message >= WM_MOUSEFIRST && msg->message <= 0x020E) m_tipFit.RelayEvent(msg);
    const HWND self = GetSafeHwnd();
    if (self && (msg->hwnd == self || ::IsChild(self, msg->hwnd))) {
        // A child's message carries coordinates of the child, so the point comes from the cursor;
        // for the window's own messages it is then replaced by the one in the message, read as
        // signed values, since it can be negative.
        CPoint p;
        GetCursorPos(&p);
        ScreenToClient(&p);
        // The window's own mouse messages carry their point.
        if (msg->hwnd == self && msg->message >= WM_MOUSEFIRST && msg->message <= WM_MBUTTONDBLCLK)
            p = CPoint(static_cast<short>(LOWORD(msg->lParam)), static_cast<short>(HIWORD(msg->lParam)));
        switch (msg->message) {
        case WM_MOUSEMOVE: {
            // The globe is lit only while the pointer is over it on the window itself: a move onto
            // a button beside it, or out of the window (told by the leave), puts it out.
            const bool overGlobe =
                msg->hwnd == self &&
                m_rcNetSet.PtInRect(CPoint(static_cast<short>(LOWORD(msg->lParam)), static_cast<short>(HIWORD(msg->lParam))));
            if (overGlobe != m_bNetHover) {
                m_bNetHover = overGlobe;
                InvalidateRect(&m_rcNetSet, FALSE);
                if (overGlobe) {
                    // A request for the leave message serves once, so it is made anew each time
                    // the pointer comes onto the globe.
                    TRACKMOUSEEVENT leave{sizeof(TRACKMOUSEEVENT), TME_LEAVE, self, 0};
                    TrackMouseEvent(&leave);
                }
            }
            const int hover = HitRegion(p);
            if (hover != m_nHover) {
                // The language area is redrawn when the pointer enters or leaves it, while the
                // minimise and close marks are redrawn on each change of region.
                if (hover == 4 || m_nHover == 4) InvalidateRegion(4);
                m_nHover = hover;
                InvalidateRegion(0);
                InvalidateRegion(1);
            }
            // The hand over the links, the arrow elsewhere on the window's own face.
            if (msg->hwnd == self) ::SetCursor(::LoadCursor(nullptr, IsLinkAt(p) ? IDC_HAND : IDC_ARROW));
            break;
        }
        case WM_MOUSELEAVE:
            if (msg->hwnd == self && m_bNetHover) {
                m_bNetHover = false;
                InvalidateRect(&m_rcNetSet, FALSE);
            }
            break;
        case WM_LBUTTONDOWN:
            // The list opens on the press, under the region's lower left corner, and a second
            // press closes it.
            if (msg->hwnd == self && HitRegion(p) == 4) {
                if (m_popLang.IsWindowVisible()) m_popLang.ShowAt(0, 0, 0);
                else m_popLang.ShowAt(1, m_rcRegions[4].left, m_rcRegions[4].bottom);
            }
            break;
        case WM_LBUTTONUP:
            // The globe is tested before the numbered regions, as it is not one of them, and the
            // message ends here.
            if (msg->hwnd == self &&
                m_rcNetSet.PtInRect(CPoint(static_cast<short>(LOWORD(msg->lParam)), static_cast<short>(HIWORD(msg->lParam))))) {
                OpenNetworkSettings();
                return TRUE;
            }
            if (msg->hwnd == self) {
                // Both the region left and the one reached are redrawn. The region under the
                // pointer at release decides the action.
                const int before = m_nHover;
                m_nHover = HitRegion(p);
                InvalidateRegion(before);
                InvalidateRegion(m_nHover);
                OnRegionClick(m_nHover);
            }
            break;
        case WM_KEYDOWN:
            // An open language list takes Escape and closes itself; only Escape on the window
            // itself is the window's cancel (which ends the program).
            if (msg->wParam == VK_ESCAPE && m_popLang.GetSafeHwnd() && m_popLang.IsWindowVisible()) {
                m_popLang.ShowAt(0, 0, 0);
                return TRUE;
            }
            // A key press repaints both boxes, apart from Return and while the language list is
            // open.
            if (msg->wParam != VK_RETURN && !m_popLang.IsWindowVisible()) {
                m_comboAccount.Invalidate();
                m_editPassword.Invalidate();
            }
            break;
        default: break;
        }
    }
    // The base turns Return and Escape into OnOK and OnCancel, so the keys not taken above still
    // act on the window.
    return CDialog::PreTranslateMessage(msg);
}

// Return takes the same path as the login button. The base is not called, as it would close the
// window.
void CDlgLogin::OnOK() { PostMessage(WM_LOGIN_CLICK, 0, 0); }

// Leaving the login window ends the whole program; the dialog is not merely closed.
void CDlgLogin::OnCancel() {
    GENERAL_LOG("[login] closed from the login window");
    ILoginHost::Get()->ExitApplication();
}

// ---------------------------------------------------------------------------------------------
// Drawing

BOOL CDlgLogin::OnEraseBkgnd(CDC*) { return TRUE; }

// Takes the brush the base chose and changes just the colours, by control id.
HBRUSH CDlgLogin::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    HBRUSH brush = CDialog::OnCtlColor(dc, wnd, ctlColor);
    if (!wnd) return brush;
    const int id = wnd->GetDlgCtrlID();
    if (id >= 4072 && id <= 4074) {
        dc->SetBkColor(RGB(255, 255, 255));
        dc->SetTextColor(kClassicText);
    } else if (id == 896) {
        dc->SetTextColor(kClassicText);
    } else if (id == 1076) {
        dc->SetBkColor(RGB(255, 255, 255));
        dc->SetTextColor(m_bNewBk ? kNewPasswordText : kClassicText);
    } else if (id == 986) {
        dc->SetBkColor(RGB(251, 246, 224));
    }
    return brush;
}

// Erasing is suppressed, so each look has to cover the full client area itself, with its picture
// or with plain fills.
void CDlgLogin::OnPaint() {
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    CMemDCLy dc(&paint, client);
    dc.SetBkMode(TRANSPARENT);
    if (m_bNewBk) DrawNew(dc, client);
    else DrawClassic(dc, client);
}

void CDlgLogin::DrawClassic(CDC& dc, const CRect& client) {
    if (m_bmpBack.GetSafeHandle()) {
        CDC mem;
        mem.CreateCompatibleDC(&dc);
        CBitmap* old = mem.SelectObject(&m_bmpBack);
        BITMAP bm{};
        m_bmpBack.GetBitmap(&bm);
        // Stretched to the client area, while DrawNew copies its picture unscaled.
        dc.StretchBlt(0, 0, client.Width(), client.Height(), &mem, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
        // The old bitmap goes back before the memory context is destroyed; a bitmap can be
        // selected into just one context at a time, and the next paint needs this one again.
        mem.SelectObject(old);
    } else {
        // Without the picture: a white body under a title band.
        dc.FillSolidRect(&client, RGB(255, 255, 255));
        dc.FillSolidRect(CRect(0, 0, client.Width(), 70), RGB(47, 103, 200));
        dc.FillSolidRect(CRect(0, client.Height() - 40, client.Width(), client.Height()), RGB(240, 240, 240));
        CRect frame = client;
        dc.Draw3dRect(&frame, RGB(160, 160, 160), RGB(160, 160, 160));
    }
    CFont* oldFont = dc.SelectObject(&m_fontText);
    dc.SetTextColor(kClassicText);
    CRect label = m_rcRegions[9];
    {
        const int size = FitSize(m_strAccountLabel, label.Width(), m_fontLabelFit);
        // Both a smaller fit and 0 select the fitted font; with 0 the ellipsis cuts the text and
        // the tooltip below carries it whole.
        CFont* before = size < 12 ? dc.SelectObject(&m_fontLabelFit) : nullptr;
        dc.DrawText(m_strAccountLabel, &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        if (before) dc.SelectObject(before);
        SetFitTip(this, 2, &label, size ? CString() : m_strAccountLabel);
    }
    label = m_rcRegions[10];
    dc.DrawText(LANG_TEXT(13555), &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    dc.SelectObject(oldFont);
    DrawLanguageArea(dc);
    DrawWindowMarks(dc);
    DrawNetSettingsMark(dc);
    // The links are left out during a login, matching the clicks on regions 18 and 19, which then
    // do nothing.
    if (!m_bLoginRunning) DrawLinks(dc);
    // While a login runs the animation's own window stands where the tip goes.
    if (!m_bLoginRunning) DrawTip(dc);
}

void CDlgLogin::DrawWindowMarks(CDC& dc) {
    // Minimise and close: pictures with magenta as see-through, or plain marks.
    for (int i = 0; i < 2; ++i) {
        const CRect& r = m_rcRegions[i];
        CBitmap& bmp = i == 0 ? m_bmpMin : m_bmpClose;
        if (bmp.GetSafeHandle()) {
            CDC mem;
            mem.CreateCompatibleDC(&dc);
            CBitmap* old = mem.SelectObject(&bmp);
            // The picture holds the normal state above the hovered one, each as high as the
            // region: in the classic look the hovered state starts at row 21.
            dc.TransparentBlt(r.left, r.top, r.Width(), r.Height(), &mem, 0, m_nHover == i ? r.Height() : 0, r.Width(),
                              r.Height(), kMagenta);
            mem.SelectObject(old);
        } else {
            // Without a picture, hovering shows as a filled ground, and the mark is drawn over it
            // with a pen.
            if (m_nHover == i) dc.FillSolidRect(&r, RGB(90, 140, 220));
            CPen pen(PS_SOLID, 2, RGB(255, 255, 255));
            CPen* oldPen = dc.SelectObject(&pen);
            if (i == 0) {
                dc.MoveTo(r.left + 5, r.top + r.Height() / 2 + 3);
                dc.LineTo(r.right - 5, r.top + r.Height() / 2 + 3);
            } else {
                dc.MoveTo(r.left + 5, r.top + 5);
                dc.LineTo(r.right - 5, r.bottom - 5);
                dc.MoveTo(r.right - 5, r.top + 5);
                dc.LineTo(r.left + 5, r.bottom - 5);
            }
            // The pen is local to this block, so the old one goes back before it is destroyed.
            dc.SelectObject(oldPen);
        }
    }
}

void CDlgLogin::DrawNetSettingsMark(CDC& dc) {
    // A globe: the outline, one meridian and the equator, in white over the caption band.
    const CRect& r = m_rcNetSet;
    if (r.IsRectEmpty()) return;
    if (m_bNetHover) dc.FillSolidRect(&r, m_bNewBk ? RGB(60, 80, 120) : RGB(90, 140, 220));
    CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
    CPen* oldPen = dc.SelectObject(&pen);
    // The empty brush keeps the ellipses hollow, so the background shows through the globe.
    CBrush* oldBrush = static_cast<CBrush*>(dc.SelectStockObject(NULL_BRUSH));
    const CRect globe(r.left + 3, r.top + 3, r.right - 3, r.bottom - 3);
    dc.Ellipse(&globe);
    // In the classic look the globe spans 438 to 453: its centre is 445, a quarter of its width is
    // 3, and the meridian runs from 442 to 449.
    const int cx = globe.CenterPoint().x, cy = globe.CenterPoint().y, rx = globe.Width() / 4;
    dc.Ellipse(cx - rx, globe.top, cx + rx + 1, globe.bottom);
    dc.MoveTo(globe.left, cy);
    dc.LineTo(globe.right, cy);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
}

void CDlgLogin::DrawNew(CDC& dc, const CRect& client) {
    if (m_bmpBack.GetSafeHandle()) {
        CDC mem;
        mem.CreateCompatibleDC(&dc);
        CBitmap* old = mem.SelectObject(&m_bmpBack);
        BITMAP bm{};
        m_bmpBack.GetBitmap(&bm);
        // Copied at its own size, which fits because OnInitDialog gave the window the size of this
        // picture.
        dc.BitBlt(0, 0, bm.bmWidth, bm.bmHeight, &mem, 0, 0, SRCCOPY);
        mem.SelectObject(old);
    } else {
        dc.FillSolidRect(&client, RGB(24, 36, 66));
        dc.FillSolidRect(CRect(0, 0, client.Width(), 50), RGB(16, 26, 50));
    }
    CFont* oldFont = dc.SelectObject(&m_fontText);
    dc.SetTextColor(kNewRememberText);
    // Labels: pictures when present, otherwise the first letters of the label texts.
    for (int i : {9, 10}) {
        const CString file = m_strImgDir + (i == 9 ? u"lable-account.png" : u"lable-pwd.png");
        std::unique_ptr<Gdiplus::Image> img(FileExists(file) ? Gdiplus::Image::FromFile(file.GetString()) : nullptr);
        if (img && img->GetLastStatus() == Gdiplus::Ok) {
            Gdiplus::Graphics g(&dc);
            // Drawn at the picture's natural size from the region's corner, not scaled to the
            // region.
            g.DrawImage(img.get(), m_rcRegions[i].left, m_rcRegions[i].top);
        }
    }
    // The boxes' grounds under the account and password boxes, grey while a login runs.
    for (int i : {11, 12}) {
        CRect ground = m_rcRegions[i];
        // The ground reaches 6 pixels past the box on each side: the account box at 166 to 484
        // gets a ground from 160 to 490.
        ground.InflateRect(6, 6);
        const bool account = i == 11;
        DrawPicture(dc, m_bLoginRunning ? (account ? u"cmb-bk-disable.png" : u"pwd-edit-bk-disable.png")
                                        : (account ? u"cmb-bk.png" : u"pwd-edit-bk.png"),
                    ground);
    }
    DrawLanguageArea(dc);
    // The painted marks stand in when the picture buttons could not be made; otherwise those
    // buttons cover the same places.
    if (!m_btnMin.GetSafeHwnd()) DrawWindowMarks(dc);
    DrawNetSettingsMark(dc);
    dc.SetTextColor(kNewLinkText);
    // Unlike the classic look, the links stay visible while a login runs.
    for (int i = 0; i < 3; ++i) {
        CRect r = m_rcRegions[18 + i];
        dc.DrawText(m_strLinks[i], &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    // Remember mark in region 13 with its text.
    CRect mark(m_rcRegions[13].left, m_rcRegions[13].top, m_rcRegions[13].left + 16, m_rcRegions[13].top + 16);
    // The picture's upper state is unticked, the lower ticked; drawn by hand without it.
    if (!DrawPicture(dc, u"checkbox.png", mark, m_bRememberMark ? 16 : 0, 16)) {
        dc.FillSolidRect(&mark, RGB(255, 255, 255));
        dc.Draw3dRect(&mark, RGB(160, 170, 190), RGB(160, 170, 190));
        if (m_bRememberMark) {
            CPen pen(PS_SOLID, 2, RGB(53, 153, 227));
            CPen* oldPen = dc.SelectObject(&pen);
            dc.MoveTo(mark.left + 3, mark.top + 8);
            dc.LineTo(mark.left + 6, mark.top + 12);
            dc.LineTo(mark.left + 13, mark.top + 4);
            dc.SelectObject(oldPen);
        }
    }
    dc.SetTextColor(kNewRememberText);
    // The text starts 22 pixels into the region, after the 16 of the mark and a gap of 6.
    CRect text(mark.right + 6, m_rcRegions[13].top, m_rcRegions[13].right, m_rcRegions[13].bottom);
    dc.DrawText(LANG_TEXT(12886), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    dc.SelectObject(oldFont);
    // While a login runs the animation's own window stands where the tip goes.
    if (!m_bLoginRunning) DrawTip(dc);
    // The file is tested at each paint, so a picture that has gone missing simply leaves the
    // background showing.
    if (m_bAdEnabled && FileExists(m_strAdFile)) {
        std::unique_ptr<Gdiplus::Image> img(Gdiplus::Image::FromFile(m_strAdFile.GetString()));
        if (img && img->GetLastStatus() == Gdiplus::Ok) {
            Gdiplus::Graphics g(&dc);
            g.DrawImage(img.get(), m_rcRegions[21].left, m_rcRegions[21].top, m_rcRegions[21].Width(),
                        m_rcRegions[21].Height());
        }
    }
}

void CDlgLogin::DrawLanguageArea(CDC& dc) {
    const CRect& r = m_rcRegions[4];
    // A number outside 0 to 3 would index past the four flags, so it falls back to the first.
    const int flag = m_nLangShown >= 0 && m_nLangShown <= 3 ? m_nLangShown : 0;
    int x = r.left + 4;
    if (!m_bNewBk && m_bmpLangFrame.GetSafeHandle()) {
        // The classic frame (bitmap 358): its upper state, the lower one while hovered.
        BITMAP bm{};
        m_bmpLangFrame.GetBitmap(&bm);
        // The frame picture holds two states of equal height, one above the other, so half its
        // height is one state.
        const int state = bm.bmHeight / 2;
        CDC mem;
        mem.CreateCompatibleDC(&dc);
        CBitmap* old = mem.SelectObject(&m_bmpLangFrame);
        dc.TransparentBlt(r.left, r.top, r.Width(), r.Height(), &mem, 0, m_nHover == 4 ? state : 0, bm.bmWidth, state,
                          kMagenta);
        mem.SelectObject(old);
    } else if (m_nHover == 4) {
        dc.Draw3dRect(&r, RGB(200, 200, 200), RGB(200, 200, 200));
    }
    if (m_bNewBk) {
        // The English flag for English and Chinese, the Vietnamese one for Vietnamese.
        const CRect spot(x, r.top + (r.Height() - 14) / 2, x + 20, r.top + (r.Height() - 14) / 2 + 14);
        // The name moves right by 24 pixels, 20 for the flag and 4 for the gap, only if the flag
        // was really drawn.
        if (DrawPicture(dc, m_nLangShown == 3 ? u"Login_VN_pc.png" : u"Login_EN_pc.png", spot)) x += 24;
    } else if (m_bmpFlags[flag].GetSafeHandle()) {
        BITMAP bm{};
        m_bmpFlags[flag].GetBitmap(&bm);
        CDC mem;
        mem.CreateCompatibleDC(&dc);
        CBitmap* old = mem.SelectObject(&m_bmpFlags[flag]);
        dc.TransparentBlt(x, r.top + (r.Height() - bm.bmHeight) / 2, bm.bmWidth, bm.bmHeight, &mem, 0, 0, bm.bmWidth,
                          bm.bmHeight, kMagenta);
        mem.SelectObject(old);
        x += bm.bmWidth + 4;
    }
    CRect text(x, r.top, r.right - 10, r.bottom);
    // A long name ("Tiếng Việt" beside its flag) is drawn smaller, or cut with a tooltip.
    const CString name = LanguageName(m_nLangShown);
    const int size = FitSize(name, text.Width(), m_fontLangFit);
    m_nLangNameSize = size;
    // A result of 0 also lands on the fitted font, which then holds the smallest size; the
    // ellipsis cuts the name and the tooltip shows it in full.
    CFont* oldFont = dc.SelectObject(size == 12 ? &m_fontText : &m_fontLangFit);
    SetFitTip(this, 4, &r, size ? CString() : name);
    dc.SetTextColor(m_bNewBk ? kNewRememberText : RGB(255, 255, 255));
    dc.DrawText(name, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    // The drop-down arrow: its picture on the new background, else drawn.
    const CRect arrow(r.right - 14, r.top + (r.Height() - 6) / 2, r.right - 4, r.top + (r.Height() - 6) / 2 + 6);
    if (!m_bNewBk || !DrawPicture(dc, u"Login_drop_down.png", arrow)) {
        const int ax = r.right - 9, ay = r.top + r.Height() / 2 - 1;
        // Four rows, each one pixel high, 7, 5, 3 and 1 wide, make a triangle pointing down in the
        // colour of the name.
        for (int i = 0; i < 4; ++i) dc.FillSolidRect(CRect(ax - 3 + i, ay + i, ax + 4 - i, ay + i + 1), dc.GetTextColor());
    }
    dc.SelectObject(oldFont);
}

void CDlgLogin::DrawLinks(CDC& dc) {
    CFont* oldFont = dc.SelectObject(&m_fontText);
    for (int i = 0; i < 3; ++i) {
        const int region = 18 + i;
        CRect r = m_rcRegions[region];
        const bool hover = m_nHover == region;
        dc.SetTextColor(hover ? kLinkHover : kLinkText);
        dc.DrawText(m_strLinks[i], &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (hover) {
            CSize size = dc.GetTextExtent(m_strLinks[i]);
            // The text is centred, so the underline starts at half the spare width: a text 65 wide
            // in a region of 85 is underlined from 10 pixels in.
            const int left = r.left + (r.Width() - size.cx) / 2;
            dc.FillSolidRect(CRect(left, r.top + 15, left + size.cx, r.top + 16), kLinkHover);
        }
    }
    // Separators between the three links.
    dc.FillSolidRect(CRect(m_rcRegions[19].right + 4, m_rcRegions[19].top + 5, m_rcRegions[19].right + 5,
                           m_rcRegions[19].bottom - 5),
                     kLinkText);
    // On screen the links stand in the order 19, 18, 20, with left edges 220, 315 and 410 in the
    // classic look, so the two bars come at 309 and 404.
    dc.FillSolidRect(CRect(m_rcRegions[18].right + 4, m_rcRegions[18].top + 5, m_rcRegions[18].right + 5,
                           m_rcRegions[18].bottom - 5),
                     kLinkText);
    dc.SelectObject(oldFont);
}

// Tries the message in its normal font on one line, then at falling sizes on one line or wrapped,
// and finally cuts it with an ellipsis. It works in the same room that SetTipText invalidates.
void CDlgLogin::DrawTip(CDC& dc) {
    if (m_strTip.IsEmpty()) return;
    CFont tipFont;
    CFont* font = &m_fontTip;
    if (m_bNewBk) {
        // The size is in tenths of a point, so 14 points. The second font is asked for from major
        // version 6 on.
        tipFont.CreatePointFont(140, m_nOsVersion / 65536 < 6 ? u"宋体" : u"微软雅黑");
        font = &tipFont;
    }
    CFont* oldFont = dc.SelectObject(font);
    dc.SetTextColor(m_bNewBk ? kNewTip : kClassicTip);
    CRect r = m_rcRegions[15];
    constexpr UINT kOneLine = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    if (dc.GetTextExtent(m_strTip).cx <= r.Width()) {
        dc.DrawText(m_strTip, &r, kOneLine);
        dc.SelectObject(oldFont);
        return;
    }
    // A long message (a failure with its error code) is drawn smaller, on one line or on two in
    // the free room between the login button and the links, so that it shows whole.
    const CRect room(r.left, std::min(r.top, m_rcRegions[14].bottom + 2), r.right,
                     std::max(r.bottom, m_rcRegions[18].top - 1));
    LOGFONTW lf{};
    font->GetLogFont(&lf);
    // A font's height is negative when it gives the character height, so the sign is dropped. The
    // classic tip font of 13 starts its search at 12.
    const int base = std::abs(static_cast<int>(lf.lfHeight));
    for (int h = base - 1; h >= kSmallestTipHeight; --h) {
        lf.lfHeight = -h;
        CFont smaller;
        smaller.CreateFontIndirect(&lf);
        dc.SelectObject(&smaller);
        // At each size a single line is preferred, and wrapping is tried before going smaller.
        if (dc.GetTextExtent(m_strTip).cx <= r.Width()) {
            dc.DrawText(m_strTip, &r, kOneLine);
            dc.SelectObject(oldFont);
            return;
        }
        CRect need(0, 0, room.Width(), 0);
        // Only measures: DT_CALCRECT grows the rectangle to the wrapped text. The width is checked
        // too, since one word longer than the line widens it.
        dc.DrawText(m_strTip, &need, DT_CALCRECT | DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
        if (need.Height() <= room.Height() && need.Width() <= room.Width()) {
            CRect out = room;
            // Centres the wrapped lines in the room by hand, because DT_VCENTER works for single
            // lines only.
            out.top += (room.Height() - need.Height()) / 2;
            out.bottom = out.top + need.Height();
            dc.DrawText(m_strTip, &out, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
            dc.SelectObject(oldFont);
            return;
        }
    }
    // Nothing fitted, so the normal font returns and the ellipsis marks the cut.
    dc.SelectObject(font);
    dc.DrawText(m_strTip, &r, kOneLine | DT_END_ELLIPSIS);
    dc.SelectObject(oldFont);
}

// ---------------------------------------------------------------------------------------------
// Messages without a map entry

LRESULT CDlgLogin::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DATA_UPDATE: return OnDataUpdate(wParam, lParam);
    // Sent by the cancel button and treated as a close of the window, which ends the program.
    case WM_LOGIN_CANCEL:
        OnCancel();
        return 0;
    case WM_LOGIN_LANG:
        OnLangSelected(static_cast<int>(wParam));
        return 0;
    case WM_SERVERLIST_TRADE:
    case WM_SERVERLIST_MARKET:
    case WM_SERVERLIST_ACCOUNT: return OnServerListReply(message, wParam, lParam);
    case WM_LOGIN_BIND_REAL:
    case WM_LOGIN_BIND_DEMO: return OnBindResult(wParam, lParam);
    case WM_LOGIN_SHOW_INPUTS:
        for (CWnd* w : {static_cast<CWnd*>(&m_comboAccount), static_cast<CWnd*>(&m_editPassword)})
            if (w->GetSafeHwnd()) w->ShowWindow(SW_SHOW);
        Invalidate();
        return 0;
    case WM_LOGIN_ACCOUNT_CHOSEN:
        OnAccountSelected();
        return 0;
    case WM_LOGIN_AD_READY:
        // Any other value than 100 is ignored. The call fills title, link and file, which IsLinkAt
        // and DrawNew then use.
        if (wParam == 100 && ILoginWebServices::Get()->GetLoginPicture(m_strAdTitle, m_strAdLink, m_strAdFile))
            InvalidateRegion(21);
        return 0;
    case WM_COMMAND:
        // Command 1086 chooses a real login and 1087 a demo one. During a login the choice is
        // ignored, but the command still ends here.
        if (LOWORD(wParam) == 1086 || LOWORD(wParam) == 1087) {
            if (!m_bLoginRunning) {
                m_nDemo = LOWORD(wParam) == 1087 ? 1 : 0;
                SetTipText(CString(), 0);
                Invalidate();
            }
            return 0;
        }
        // Other commands go on to the base, which brings them to the entries of the message map,
        // such as those of the account box.
        break;
    default: break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
