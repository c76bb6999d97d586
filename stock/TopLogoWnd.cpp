/*
 * Runs the right part of the title strip: window buttons, account switch, trade button and an
 * advertising banner. Each button sends its own message to this window, where WindowProc finds its
 * index and OnButton acts on the frame, two parents up. LayoutRect is the one source of positions
 * for buttons, banner and hit tests. m_nBannerKind and m_strBannerLink, set by ShowAdPicture,
 * decide what is painted and whether the banner can be clicked. PreTranslateMessage takes presses
 * on free areas before the mouse handlers see them.
 */
#include "TopLogoWnd.h"

#include "FrameSkin.h"
#include "TitlBar.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/GeneralLog.h"
#include "core/LangPublic.h"
#include "core/TraceLog.h"
#include "core/UserUsageHabit.h"
#include "data/DataBase.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"
#include "platform/Cursor.h"
#include "platform/Menu.h"
#include "platform/PaintDc.h"
#include "platform/ShellExecute.h"
#include "web/AdPictureMgr.h"

namespace {
// Pictures of the buttons: white skin, black skin; the maximise button has its restore pair.
constexpr UINT kWhite[] = {666, 667, 668, 663, 688};
// Both tables are indexed by button code, so their order must follow the codes. The account button
// shows text and is passed over before the lookup.
constexpr UINT kBlack[] = {5672, 5669, 5670, 664, 687};
constexpr UINT kRestoreWhite = 665, kRestoreBlack = 5671;

// The comparison is exact, so the scheme has to be in lower case.
bool IsWebLink(const CString& link) { return link.Left(7) == u"http://" || link.Left(8) == u"https://"; }
}  // namespace

std::function<void()>& CTopLogoWnd::MiniModeHandler() {
    // Empty until the title bar assigns it; OnButton calls whatever is stored at that moment.
    static std::function<void()> handler;
    return handler;
}

CTopLogoWnd::CTopLogoWnd() { m_font.CreateFont(13, 0, 0, 0, 400, 0, 1, 0, 136, 0, 0, 2, 32, u"Arial"); }

CTopLogoWnd::~CTopLogoWnd() {
    // Destroyed here while the object is still a CTopLogoWnd, so that WM_DESTROY reaches this
    // class's WindowProc and the language registration is removed.
    if (GetSafeHwnd()) DestroyWindow();
    // The downloaded banner picture belongs to this window.
    if (!m_strBannerFile.IsEmpty()) DeleteFileW(m_strBannerFile);
}

BOOL CTopLogoWnd::Create(CWnd* parent) {
    if (!CWnd::Create(u"KvzTopLogo", u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP, CRect(0, 0, 0, 0), parent, 1))
        return FALSE;
    CLangPublic::GetInstance()->AddWnd(m_hWnd);
    for (int b = 0; b < BTN_COUNT; ++b) {
        CPngButtonEx& btn = m_buttons[b];
        btn.Create(u"", CRect(0, 0, 25, 25), this, kIds[b], kMessages[b]);
        btn.m_pFont = &m_font;
    }
    CPngButtonEx& account = m_buttons[BTN_ACCOUNT];
    account.m_crPressedBack = RGB(90, 157, 204);
    ApplySkin(FrameWhiteSkin());
    UpdateAccountButtonText();
    // Hidden only until the first OnSize, which shows every button that has a window.
    account.ShowWindow(SW_HIDE);
    // Keeps the background fill in OnPaint from painting over the buttons.
    ModifyStyle(0, WS_CLIPCHILDREN);
    return TRUE;
}

void CTopLogoWnd::ApplySkin(bool white) {
    const COLORREF back = CaptionBackColour();
    // A kit style's strip may be light in the black skin or dark in the white one.
    if (FrameKitStyle()) white = CaptionIsLight();
    // The parent is the title bar and its parent the frame, whose zoomed state selects the restore
    // picture.
    const bool zoomed = GetParent() && GetParent()->GetParent() && GetParent()->GetParent()->IsZoomed();
    for (int b = 0; b < BTN_COUNT; ++b) {
        CPngButtonEx& btn = m_buttons[b];
        btn.m_crBack = back;
        if (b == BTN_ACCOUNT) {
            // White text would vanish on the white skin's light strip; the hover highlight keeps it.
            btn.m_crText = FrameKitStyle() ? CaptionTextColour() : white ? RGB(0x33, 0x33, 0x33) : RGB(0xFF, 0xFF, 0xFF);
            if (btn.GetSafeHwnd()) btn.Invalidate();
            continue;
        }
        UINT picture = white ? kWhite[b] : kBlack[b];
        if (b == BTN_MAX && zoomed) picture = white ? kRestoreWhite : kRestoreBlack;
        btn.m_image.SetImage(picture, 3, 1, u"png");
        if (btn.GetSafeHwnd()) btn.Invalidate();
    }
    if (GetSafeHwnd()) Invalidate();
}

void CTopLogoWnd::UpdateAccountButtonText() {
    CPngButtonEx& account = m_buttons[BTN_ACCOUNT];
    if (!account.GetSafeHwnd()) return;
    // The button names the current account type; the menu in ShowAccountMenu uses the same two
    // texts the other way round, to offer the other type.
    account.SetWindowText(LANG_TEXT(CConfig::GetInstance()->m_bDemo ? 7226 : 7222));
    account.Invalidate();
}

void CTopLogoWnd::UpdateAdPicture() {
    CString title, link, file;
    // With no picture to show, the present banner stays as it is.
    if (!CAdPictureMgr::GetInstance()->GetPicture(101, CConfig::GetInstance()->m_bDemo ? 1 : 0, title, link, file)) return;
    if (!PathFileExistsW(file)) return;
    ShowAdPicture(file, link);
}

void CTopLogoWnd::ShowAdPicture(const CString& file, const CString& link) {
    // Stored before loading, so the destructor deletes the file even if the picture is refused.
    m_strBannerFile = file;
    // A refused link does not stop the picture; the banner is shown but does not react to clicks.
    m_strBannerLink = IsWebLink(link) ? link : CString();
    if (!link.IsEmpty() && m_strBannerLink.IsEmpty()) WriteLog(LOG_LEVEL_WARNING, u"banner link refused (not http or https)");
    CRect rc;
    GetClientRect(&rc);
    // BTN_COUNT is no button; it selects the default case of LayoutRect, the banner's place.
    m_rcBanner = LayoutRect(BTN_COUNT, rc.Width(), rc.Height());
    // The ending is compared without regard to case, so "AD.GIF" goes to the gif control and
    // "ad.png" to the still one.
    const bool gif = file.GetLength() >= 4 && file.Right(4).CompareNoCase(u".gif") == 0;
    CSkinImage& control = gif ? static_cast<CSkinImage&>(m_gif) : m_still;
    if (!control.LoadFromFile(file) || !control.Create(m_hWnd, m_rcBanner.left, m_rcBanner.top, 210, 25)) {
        WriteLog(LOG_LEVEL_WARNING, u"banner picture refused: %s", file.GetString());
        // Kind 0 means no banner, which also switches off the hand cursor and the click.
        m_nBannerKind = 0;
        return;
    }
    control.m_strLink = m_strBannerLink;
    (gif ? static_cast<CSkinImage&>(m_still) : m_gif).Release();
    m_nBannerKind = gif ? 2 : 1;
    Invalidate();
}

// Positions count from the right edge. For w = 1000, close is 974 to 999, maximise 949 to 974,
// minimise 924 to 949, mini 899 to 924, account 779 to 894, trade 868 to 894 and the banner 535 to
// 745, the 210 pixels its control is created with.
CRect CTopLogoWnd::LayoutRect(int index, int w, int h) {
    switch (index) {
    case BTN_CLOSE: return CRect(w - 26, 0, w - 1, h);
    case BTN_MAX: return CRect(w - 51, 0, w - 26, h);
    case BTN_MIN: return CRect(w - 76, 0, w - 51, h);
    case BTN_MINI: return CRect(w - 101, 0, w - 76, h);
    case BTN_ACCOUNT: return CRect(w - 221, 0, w - 106, h);
    case BTN_TRADE: return CRect(w - 132, 0, w - 106, h);
    default: return CRect(w - 465, 0, w - 255, 25);
    }
}

void CTopLogoWnd::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    for (int b = 0; b < BTN_COUNT; ++b) {
        if (!m_buttons[b].GetSafeHwnd()) continue;
        const CRect r = LayoutRect(b, cx, cy);
        m_buttons[b].MoveWindow(&r);
        m_buttons[b].ShowWindow(SW_SHOW);
        m_buttons[b].Invalidate();
    }
    m_rcBanner = LayoutRect(BTN_COUNT, cx, cy);
    // The trade-pane button lies over the right end of the account button.
    if (m_buttons[BTN_TRADE].GetSafeHwnd()) m_buttons[BTN_TRADE].BringWindowToTop();
    Invalidate();
}

void CTopLogoWnd::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, CaptionBackColour());
    // OnSize only records the banner's rectangle; the picture window itself is moved here, in the
    // repaint that OnSize asks for.
    if (m_nBannerKind == 1 && m_still.GetSafeHwnd()) {
        ::SetWindowPos(m_still.GetSafeHwnd(), nullptr, m_rcBanner.left, m_rcBanner.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        if (m_gif.GetSafeHwnd()) ::ShowWindow(m_gif.GetSafeHwnd(), SW_HIDE);
    } else if (m_nBannerKind == 2 && m_gif.GetSafeHwnd()) {
        ::SetWindowPos(m_gif.GetSafeHwnd(), nullptr, m_rcBanner.left, m_rcBanner.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        ::ShowWindow(m_gif.GetSafeHwnd(), SW_SHOW);
    }
}

void CTopLogoWnd::OnMouseMove(UINT flags, CPoint point) {
    if (!m_bTracking) m_bTracking = ::TrackMouseLeave(m_hWnd);
    if (m_nBannerKind && !m_strBannerLink.IsEmpty() && m_rcBanner.PtInRect(point)) ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
    CWnd::OnMouseMove(flags, point);
}

void CTopLogoWnd::OnLButtonDown(UINT flags, CPoint point) {
    // The link is empty unless ShowAdPicture accepted it as http or https, so a refused one is not
    // opened.
    if (m_nBannerKind && !m_strBannerLink.IsEmpty() && m_rcBanner.PtInRect(point)) {
        ShellExecuteW(m_hWnd, u"open", m_strBannerLink, nullptr, nullptr, SW_SHOWNORMAL);
        return;
    }
    CWnd::OnLButtonDown(flags, point);
}

bool CTopLogoWnd::InButtons(CPoint client) const {
    CRect rc;
    GetClientRect(&rc);
    // The trade button needs no entry, as its rectangle lies wholly inside the account button's.
    for (int b : {BTN_CLOSE, BTN_MAX, BTN_MIN, BTN_MINI, BTN_ACCOUNT})
        if (LayoutRect(b, rc.Width(), rc.Height()).PtInRect(client)) return true;
    return false;
}

// The free parts of the strip behave as a caption: a press drags the main window, a double click
// maximises or restores it.
BOOL CTopLogoWnd::PreTranslateMessage(MSG* msg) {
    // Messages for child windows pass through; only for this window's own are the coordinates
    // relative to it.
    if ((msg->message == WM_LBUTTONDOWN || msg->message == WM_LBUTTONDBLCLK) && msg->hwnd == m_hWnd) {
        const CPoint p(GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam));
        if (!InButtons(p) && !(m_nBannerKind && !m_strBannerLink.IsEmpty() && m_rcBanner.PtInRect(p))) {
            CWnd* frame = GetParent() ? GetParent()->GetParent() : nullptr;
            if (msg->message == WM_LBUTTONDBLCLK) {
                // Uses the maximise button's message, so a double click takes the same path
                // through OnButton, including the change of picture.
                PostMessage(kMessages[BTN_MAX], 0, 0);
                return TRUE;
            }
            if (frame) {
                CPoint screen = p;
                ClientToScreen(&screen);
                // A caption press needs screen coordinates; Windows then moves the frame as if its
                // own caption were held.
                frame->SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
            }
            return TRUE;
        }
    }
    return CWnd::PreTranslateMessage(msg);
}

void CTopLogoWnd::OnButton(int button) {
    CWnd* frame = GetParent() ? GetParent()->GetParent() : nullptr;
    switch (button) {
    case BTN_MIN:
        if (frame) frame->SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
        break;
    case BTN_MAX:
        if (frame) {
            frame->SendMessage(WM_SYSCOMMAND, frame->IsZoomed() ? SC_RESTORE : SC_MAXIMIZE, 0);
            // SendMessage returns after the frame has changed state, so ApplySkin now reads the
            // new state and sets the matching maximise or restore picture.
            ApplySkin(CUserUsageHabit::GetInstance()->m_nTheme == 1);
        }
        break;
    case BTN_CLOSE:
        if (frame) frame->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case BTN_MINI:
        // Calling an empty std::function would throw, so it is tested first.
        if (MiniModeHandler()) MiniModeHandler()();
        else GENERAL_LOG("[mainframe] mini mode: no mini-mode window");
        break;
    case BTN_TRADE:
        if (CGoldTraderDlg* trader = CGoldTraderDlg::GetInstance()) trader->ShowTradePane();
        break;
    case BTN_ACCOUNT: ShowAccountMenu(); break;
    default: break;
    }
}

void CTopLogoWnd::ShowAccountMenu() {
    const bool demo = CConfig::GetInstance()->m_bDemo;
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, demo ? ID_SWITCH_TO_REAL : ID_SWITCH_TO_DEMO, LANG_TEXT(demo ? 7222 : 7226));
    CRect rc;
    GetClientRect(&rc);
    const CRect button = LayoutRect(BTN_ACCOUNT, rc.Width(), rc.Height());
    CPoint at(button.left, button.bottom);
    ClientToScreen(&at);
    ::TrackPopupMenu(menu, TPM_LEFTALIGN, at.x, at.y, 0, m_hWnd, nullptr);
    // TrackPopupMenu returns once the menu has closed, so it can be destroyed now; the choice
    // arrives separately as WM_COMMAND in WindowProc.
    DestroyMenu(menu);
}

LRESULT CTopLogoWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    for (int b = 0; b < BTN_COUNT; ++b)
        if (message == kMessages[b]) {
            OnButton(b);
            return 0;
        }
    if (message == WM_COMMAND && (LOWORD(wParam) == ID_SWITCH_TO_REAL || LOWORD(wParam) == ID_SWITCH_TO_DEMO)) {
        CGoldTraderDlg* trader = CGoldTraderDlg::GetInstance();
        if (LOWORD(wParam) == ID_SWITCH_TO_REAL) {
            WriteLog(LOG_LEVEL_EVENT, u"[realdemo] maindlg::switchaccountlogin 'demo->real' start");
            // The switch is logged even when there is no trader window to carry it out.
            if (trader) trader->SwitchDemoToReal();
        } else {
            WriteLog(LOG_LEVEL_EVENT, u"[realdemo] maindlg::switchaccountlogin 'real->demo' start");
            if (trader) trader->SwitchRealDemo();
        }
        return 0;
    }
    if (message == WM_DATA_UPDATE && wParam == 23) {
        UpdateAccountButtonText();
        Invalidate();
        return 0;
    }
    if (message == WM_MOUSELEAVE) {
        // Lets the next mouse move ask for a leave message again; the message then goes on to the
        // base class.
        m_bTracking = false;
        Invalidate();
    }
    // Matches AddWnd in Create and runs while m_hWnd is still valid.
    if (message == WM_DESTROY) CLangPublic::GetInstance()->RemoveWnd(m_hWnd);
    return CWnd::WindowProc(message, wParam, lParam);
}
