// The small status panel the session window shows when it is shown: a caption bar with the title,
// five text items and two image buttons, the trade window below it and a line that tells what
// the trading channel is doing.
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/LoginDlg.h"
#include "controls/SkinButton.h"
#include "controls/SkinImages.h"
#include "core/ColorManager.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"
#include "platform/Bitmap.h"
#include "platform/Brush.h"
#include "platform/Dc.h"
#include "platform/Font.h"
#include "platform/ImageList.h"
#include "platform/PaintDc.h"
#include "platform/Rgn.h"
#include "platform/MessageQueue.h"
#include "platform/WinApp.h"
#include "platform/WindowRgn.h"

namespace {

// COLORREF keeps its bytes as 0x00BBGGRR, so kHotText 0x00FFFF is full red plus full green, which
// is yellow, and kPanelBack has red D4, green D0 and blue C7.
constexpr COLORREF kPanelBack = 0xC7D0D4;
constexpr COLORREF kCaptionBack = 0xA54932;
constexpr COLORREF kItemText = 0xFFFFFF;
constexpr COLORREF kHotText = 0x00FFFF;
constexpr COLORREF kPressedText = 0x80FF00;
constexpr UINT kReconnectButtonId = 1521;
constexpr int kReconnectWidth = 69;
constexpr int kReconnectHeight = 23;

// Slots of the item rectangles: the close box first, then items 11 to 16.
int SlotOf(int item) {
    // The close box takes slot 0 and items 11 to 16 take slots 1 to 6. Other values give -1, which
    // must be tested before it is used as an index; LayoutPanel indexes without a test because it
    // passes only the named items.
    if (item == CGoldTraderDlg::PANEL_CLOSE) return 0;
    if (item >= CGoldTraderDlg::PANEL_POSITIONS && item <= CGoldTraderDlg::PANEL_WINDOW_MODE) return item - 10;
    return -1;
}

}  // namespace

// Members are destroyed in reverse order of declaration, so the reconnect button goes before
// buttonBitmap, the bitmap handed to it. Keep that order when adding members.
struct CGoldTraderDlg::PanelResources {
    CFont boldFont;
    CFont underlineFont;
    CImageList closeImages;
    CImageList modeImages;
    CBitmap buttonBitmap;
    CSkinButton reconnect;
    CBitmap scrollBarBitmap;  // selected into the skinned scroll bar's memory DC
};

void CGoldTraderDlg::PanelDeleter::operator()(PanelResources* p) const {
    // The memory DC goes before the bitmap it holds.
    if (p) ReleaseScrollBarDC();
    delete p;
}

// Builds the resources once; later calls return at the first line. The button and the first layout
// need a window handle, so the window has to exist when the first call is made.
void CGoldTraderDlg::CreatePanelResources() {
    if (m_pPanel) return;
    RegisterSkinImages();
    m_pPanel.reset(new PanelResources);
    PanelResources& r = *m_pPanel;
    r.boldFont.CreateFont(13, 0, 0, 0, 700, 0, 0, 0, 136, 0, 0, 0, 0, u"宋体");
    r.underlineFont.CreateFont(12, 0, 0, 0, 400, 0, 1, 0, 136, 0, 0, 0, 0, u"宋体");
    // The skinned scroll bar's bitmap from the program folder (the grey colours hold without it).
    const CString scrollBarFile = GetAppDir() + u"ScrollBar.bmp";
    r.scrollBarBitmap.Attach(static_cast<HBITMAP>(LoadImageW(scrollBarFile.GetString(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE)));
    InitScrollBarDC(&r.scrollBarBitmap, 1);
    CBitmap bmp;
    // Three 16x16 images with white as the mask colour. PaintPanel picks them by index: 0 normal,
    // 1 hot, 2 pressed.
    r.closeImages.Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 3);
    if (bmp.LoadBitmap(33522)) r.closeImages.Add(&bmp, static_cast<COLORREF>(0xFFFFFF));
    // The same CBitmap loads the next strip, so the first one is let go before that.
    bmp.DeleteObject();
    // Six images in two groups of three: 0 to 2 while window mode is on, 3 to 5 while it is off,
    // each in the order normal, hot, pressed.
    r.modeImages.Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 6);
    if (bmp.LoadBitmap(450)) r.modeImages.Add(&bmp, static_cast<COLORREF>(0xFFFFFF));
    if (GetSafeHwnd()) {
        r.reconnect.Create(LANG_TEXT(8264), CRect(0, 0, kReconnectWidth, kReconnectHeight), this, kReconnectButtonId,
                           WM_TRADE_RECONNECT_NOW);
        if (r.buttonBitmap.LoadBitmap(33527)) r.reconnect.SetImage(r.buttonBitmap, 0, 0, 0);
        r.reconnect.m_crText = 0x00FFFF;
        r.reconnect.m_crDisabledText = 0x808080;
        // The button starts hidden; UpdateReconnectButton shows it according to m_bReconnectShown.
        r.reconnect.ShowWindow(SW_HIDE);
        CRect rc;
        GetClientRect(&rc);
        LayoutPanel(rc.Width(), rc.Height());
    }
}

void CGoldTraderDlg::UpdateReconnectButton() {
    if (!m_pPanel || !m_pPanel->reconnect.GetSafeHwnd()) return;
    CSkinButton& b = m_pPanel->reconnect;
    // A text id of 0 leaves the caption the button already has.
    if (m_nReconnectText) b.SetText(LANG_TEXT(m_nReconnectText));
    b.ShowWindow(m_bReconnectShown ? SW_SHOW : SW_HIDE);
}

void CGoldTraderDlg::RepaintPanel() {
    ++m_nPanelRepaints;
    // No background erase is asked for, since PaintPanel fills the whole client area itself.
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void CGoldTraderDlg::SetTradeLanguage(int code) {
    m_nTradeLang = code;
    m_tradeWnd.ChangeLange(LANG_TEXT(8228));
    // The item rectangles depend on the language (code 1 has its own set), so they are laid out
    // again. Without a window only the code is stored.
    if (GetSafeHwnd()) {
        CRect rc;
        GetClientRect(&rc);
        LayoutPanel(rc.Width(), rc.Height());
    }
}

// Mini mode moves no rectangle. It changes the text of the PANEL_MINI item and what the close box
// does, so a repaint is enough.
void CGoldTraderDlg::SetMiniMode(bool mini) {
    m_bMiniMode = mini;
    RepaintPanel();
}

// Stores the flag and lays out again within the present window size; ToggleWindowMode is the one
// that also resizes the window.
void CGoldTraderDlg::SetWindowMode(bool on) {
    m_bWindowMode = on;
    if (GetSafeHwnd()) {
        CRect rc;
        GetClientRect(&rc);
        LayoutPanel(rc.Width(), rc.Height());
    }
}

CRect CGoldTraderDlg::GetItemRect(int item) const {
    const int slot = SlotOf(item);
    return slot < 0 ? CRect() : m_rcItems[slot];
}

int CGoldTraderDlg::ItemAt(CPoint point) const {
    // The first match wins, and the order matters: with language 1 the positions item ends at w -
    // 179 while the account item starts at w - 184, so those shared 5 pixels go to positions.
    for (int item : {PANEL_CLOSE, PANEL_POSITIONS, PANEL_NEWS, PANEL_REPORTS, PANEL_ACCOUNT, PANEL_MINI, PANEL_WINDOW_MODE})
        if (GetItemRect(item).PtInRect(point)) return item;
    return PANEL_NONE;
}

// Only the PANEL_MINI item is placed from the left edge; the others hang from the right edge and
// move with the width. The rectangles set here serve both painting and hit testing.
void CGoldTraderDlg::LayoutPanel(int w, int h) {
    const bool english = m_nTradeLang == 1;
    m_rcItems[SlotOf(PANEL_CLOSE)] = CRect(w - 19, 4, w - 4, 19);
    m_rcItems[SlotOf(PANEL_WINDOW_MODE)] = CRect(w - 35, 4, w - 20, 19);
    m_rcItems[SlotOf(PANEL_NEWS)] = CRect(w - 80, 5, w - 40, 20);
    m_rcItems[SlotOf(PANEL_REPORTS)] = english ? CRect(w - 123, 5, w - 80, 20) : CRect(w - 125, 5, w - 85, 20);
    m_rcItems[SlotOf(PANEL_ACCOUNT)] = english ? CRect(w - 184, 5, w - 124, 20) : CRect(w - 170, 5, w - 130, 20);
    m_rcItems[SlotOf(PANEL_POSITIONS)] = english ? CRect(w - 239, 5, w - 179, 20) : CRect(w - 235, 5, w - 175, 20);
    m_rcItems[SlotOf(PANEL_MINI)] = english ? CRect(136, 5, 186, 20) : CRect(91, 5, 141, 20);
    m_rcTradeWnd = m_bWindowMode ? CRect(1, 22, 1 + (w - 5), 158) : CRect(1, 20, 1 + (w - 5), 86);
    if (m_tradeWnd.GetSafeHwnd()) m_tradeWnd.MoveWindow(&m_rcTradeWnd);
    // Example for a 501 x 90 client: bx = 249 - 33 = 216 and by = 34 + 9 = 43, so the button
    // covers 216,43 to 285,66.
    const int bx = (w - 2) / 2 - 33;
    const int by = (h - 21) / 2 + 9;
    m_rcReconnect = CRect(bx, by, bx + kReconnectWidth, by + kReconnectHeight);
    if (m_pPanel && m_pPanel->reconnect.GetSafeHwnd()) m_pPanel->reconnect.MoveWindow(&m_rcReconnect, FALSE);
    RepaintPanel();
}

void CGoldTraderDlg::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    // The window region is renewed at every size, because one left from a smaller size would clip
    // the grown window.
    if (GetSafeHwnd()) {
        CRgn rgn;
        rgn.CreateRectRgn(0, 0, cx, cy);
        SetWindowRgn(GetSafeHwnd(), rgn, FALSE);
    }
    LayoutPanel(cx, cy);
}

// The first matching condition decides: the state in m_state[0], then a running reconnect
// countdown, then the login form's own status, and last the kick reason. A kick-out therefore
// shows only when no reconnect is pending.
CString CGoldTraderDlg::GetStatusLineText() const {
    switch (m_state[0]) {
    case CS_LOGGEDIN:
        return LANG_TEXT(7925);
    case CS_CONNECTING:
        return LANG_TEXT(8248);
    case CS_CONNECTED:
        return LANG_TEXT(8252);
    default:
        break;
    }
    if (m_bReconnect) {
        CString text;
        text.Format(LANG_TEXT(8791).GetString(), m_nTradeCountdown);
        return text;
    }
    if (!m_bKickedOut) {
        const CLoginDlg* form = m_pLoginForm ? m_pLoginForm : CLoginDlg::GetInstance();
        return form ? form->GetStatusText() : CString();
    }
    return m_nKickReason == 2 ? LANG_TEXT(8244) : CString();
}

CString CGoldTraderDlg::GetLinkNotice() const { return m_bLinkLost && m_bReconnect ? GetStatusLineText() : CString(); }

void CGoldTraderDlg::PaintPanel(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    const int w = client.Width();
    dc->FillSolidRect(&client, kPanelBack);
    CBrush black(static_cast<COLORREF>(0));
    dc->FrameRect(&client, &black);
    const CRect caption(2, 2, w - 2, 21);
    dc->FillSolidRect(&caption, kCaptionBack);
    CBrush captionFrame(kPanelBack);
    dc->FrameRect(&caption, &captionFrame);
    dc->SetBkMode(TRANSPARENT);

    // The font returned by this first selection is the one put back at the end; the later switch
    // to the underlined font must not overwrite it.
    CFont* oldFont = m_pPanel ? dc->SelectObject(&m_pPanel->boldFont) : nullptr;
    dc->SetTextColor(kItemText);
    CRect title(5, 4, 125, 24);
    dc->DrawText(LANG_TEXT(8228), &title, DT_SINGLELINE | DT_LEFT | DT_NOPREFIX);

    if (m_pPanel) dc->SelectObject(&m_pPanel->underlineFont);
    struct TextItem {
        int item;
        int text;
    };
    const TextItem texts[] = {{PANEL_NEWS, 8236},
                              {PANEL_REPORTS, 8240},
                              {PANEL_ACCOUNT, 8316},
                              {PANEL_POSITIONS, 8232},
                              {PANEL_MINI, m_bMiniMode ? 11084 : 11080}};
    for (const TextItem& t : texts) {
        const bool hot = m_nHotItem == t.item;
        dc->SetTextColor(hot ? (m_bItemPressed ? kPressedText : kHotText) : kItemText);
        CRect rc = GetItemRect(t.item);
        dc->DrawText(LANG_TEXT(t.text), &rc, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    }
    if (m_pPanel) {
        const bool closeHot = m_nHotItem == PANEL_CLOSE;
        const int closeImage = closeHot ? (m_bItemPressed ? 2 : 1) : 0;
        m_pPanel->closeImages.Draw(dc, closeImage, GetItemRect(PANEL_CLOSE).TopLeft(), ILD_TRANSPARENT);
        const bool modeHot = m_nHotItem == PANEL_WINDOW_MODE;
        // Example: window mode off with the button held down gives 3 + 2 = 5; window mode on and
        // not hot gives 0.
        const int modeImage = (m_bWindowMode ? 0 : 3) + (modeHot ? (m_bItemPressed ? 2 : 1) : 0);
        m_pPanel->modeImages.Draw(dc, modeImage, GetItemRect(PANEL_WINDOW_MODE).TopLeft(), ILD_TRANSPARENT);
    }

    // The status line, between the caption and the reconnect button.
    dc->SetTextColor(0);
    // The line ends at the top of the reconnect button but stays at least 16 pixels high: in a 90
    // pixel high client it runs from 19 to 43.
    CRect status(1, 19, w - 1, std::max(19 + 16, m_rcReconnect.top));
    dc->DrawText(GetStatusLineText(), &status, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    if (oldFont) dc->SelectObject(oldFont);
}

void CGoldTraderDlg::OnPaint() {
    CPaintDC dc(this);
    PaintPanel(&dc);
}

LRESULT CGoldTraderDlg::OnNcHitTest(CPoint screenPoint) {
    CPoint pt = screenPoint;
    if (GetSafeHwnd()) ScreenToClient(&pt);
    CRect client;
    if (GetSafeHwnd()) GetClientRect(&client);
    const CRect band(1, 1, client.Width() - 1, 20);
    // Items must answer HTCLIENT, otherwise the system would treat them as caption and the client
    // mouse handlers would not get their moves and clicks.
    if (!band.PtInRect(pt) || ItemAt(pt) != PANEL_NONE) return HTCLIENT;
    // The caption band drags the window; an item it was hot over goes cold once.
    if (m_nHotItem != PANEL_NONE || m_bItemPressed) {
        m_nHotItem = PANEL_NONE;
        m_bItemPressed = false;
        RepaintPanel();
    }
    return HTCAPTION;
}

void CGoldTraderDlg::OnMouseMove(UINT flags, CPoint point) {
    const int item = ItemAt(point);
    if (item != m_nHotItem) {
        // A press belongs to the item it began on.
        m_nHotItem = item;
        m_bItemPressed = false;
        RepaintPanel();
    }
    CWnd::OnMouseMove(flags, point);
}

void CGoldTraderDlg::OnLButtonDown(UINT flags, CPoint point) {
    // The press goes to the item that OnMouseMove last made hot; the point itself is not tested
    // here.
    if (m_nHotItem != PANEL_NONE && SlotOf(m_nHotItem) >= 0) {
        m_bItemPressed = true;
        RepaintPanel();
    }
    CWnd::OnLButtonDown(flags, point);
}

void CGoldTraderDlg::OnLButtonUp(UINT flags, CPoint point) {
    // A click needs the release over the item that was pressed. It is worked out before the
    // pressed flag is cleared below.
    const bool click = m_bItemPressed && ItemAt(point) == m_nHotItem && m_nHotItem != PANEL_NONE;
    const int item = m_nHotItem;
    if (m_bItemPressed) {
        m_bItemPressed = false;
        RepaintPanel();
    }
    CWnd::OnLButtonUp(flags, point);
    if (!click) return;
    if (item == PANEL_CLOSE) {
        // In mini mode the panel stands for the program: its close box ends it.
        if (m_bMiniMode) {
            if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd()) ::PostMessageW(main->GetSafeHwnd(), WM_CLOSE, 0, 0);
        } else if (GetSafeHwnd()) {
            ShowWindow(SW_HIDE);
        }
        return;
    }
    if (item == PANEL_WINDOW_MODE) {
        ToggleWindowMode();
        return;
    }
    // Close and window mode are handled above; the five text items go to the hooks.
    m_hooks->OnPanelItemClicked(item);
}

void CGoldTraderDlg::ToggleWindowMode() {
    const bool was = m_bWindowMode;
    // The flag is set before the resize, since SetWindowPos can lead to OnSize and LayoutPanel
    // reads the flag to size the trade window.
    m_bWindowMode = !was;
    m_tradeWnd.SetWndMode(was ? 1 : 0);
    // The heights fit the trade window's bottom edge in LayoutPanel: 158 within 164 with window
    // mode on, 86 within 90 with it off.
    if (GetSafeHwnd()) SetWindowPos(nullptr, 0, 0, 501, m_bWindowMode ? 164 : 90, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowMode(m_bWindowMode);
}
