/*
 * Draws a row of command buttons built from numbered configuration entries and posts the clicked
 * button's command id to the parent window. LoadButtons fills the button list, Layout turns
 * captions into rectangles, and FitButtons moves what does not fit into the overflow map that
 * ShowMoreMenu later lists. Painting and hit testing both read the stored rectangles and hidden
 * flags, so a change of captions, buttons or width has to go through Layout or FitButtons before
 * the repaint. A separate picture button with its own tooltip is laid over one of the drawn
 * buttons and is moved along with it.
 */
#include "ZPToolBar.h"

#include <memory>

#include "FrameSkin.h"
#include "controls/ImageHelpers.h"
#include "controls/TradeDraw.h"
#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/GeneralLog.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"
#include "platform/Dc.h"
#include "platform/Menu.h"
#include "platform/PaintDc.h"

CZPToolBar* g_pZPToolBar = nullptr;

namespace {
constexpr int kImageSize = 15;
constexpr int kTextLeft = 26;
constexpr int kMoreWidth = 30;
CString Key(const char16_t* name, int n) {
    CString k;
    k.Format(u"%s%d", name, n);
    return k;
}
// Language comes before entry number with no separator: name "buttonname", language 1, entry 2
// gives "buttonname12".
CString Key2(const char16_t* name, int lang, int n) {
    CString k;
    k.Format(u"%s%d%d", name, lang, n);
    return k;
}
}  // namespace

CZPToolBar::CZPToolBar() {
    g_pZPToolBar = this;
    m_font.CreateFont(-12, 0, 0, 0, 400, 0, 0, 0, 134, 0, 0, 2, 32, u"宋体");
}

CZPToolBar::~CZPToolBar() {
    // The window goes first, while the members its message handlers use still exist. The images
    // need an explicit release because Button holds plain pointers and has no destructor.
    if (GetSafeHwnd()) DestroyWindow();
    ReleaseImages();
    // The pointer is cleared only if it still refers to this object, so a bar constructed later
    // keeps its registration.
    if (g_pZPToolBar == this) g_pZPToolBar = nullptr;
}

int CZPToolBar::Create(CWnd* parent) {
    if (!CWnd::Create(u"KvzToolBar", u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                      CRect(0, 0, 0, kHeight), parent, 0xE801))
        return 0;
    // Set before LoadButtons, which picks each button's picture file by this flag.
    m_bWhite = FrameWhiteSkin();
    // The trade windows' shared fonts and pictures, made once for the whole program.
    CTradeDraw::Create();
    m_btnPicture.Create(u"    More", CRect(0, 0, 0, 0), this, kPictureButtonId, kPictureButtonMsg);
    m_bmpPicture[0].LoadBitmap(126);
    m_bmpPicture[1].LoadBitmap(127);
    m_htmlTip.Create(this);
    LoadButtons();
    // 33428 is never shown on this bar.
    if (int i = FindButton(ID_TOOLBAR_HIDDEN); i >= 0) m_buttons[static_cast<std::size_t>(i)].hidden = true;
    ApplySkin(m_bWhite);
    PlacePictureButton();
    return 1;
}

// The result indexes the four captions of a Button, so a language type outside 0 to 3 falls back
// to 0.
int CZPToolBar::Lang() const {
    const int lang = CTextRes::GetInstance()->GetLangType();
    return lang >= 0 && lang <= 3 ? lang : 0;
}

void CZPToolBar::ReleaseImages() {
    for (Button& b : m_buttons) {
        delete b.image;
        b.image = nullptr;
    }
}

// Replaces the pictures of all buttons with those of one skin. A button whose path is empty or
// whose file does not load keeps a null image, and OnPaint then draws its caption alone.
void CZPToolBar::LoadImages(bool white) {
    ReleaseImages();
    for (Button& b : m_buttons) {
        const CString& path = white ? b.imageWhite : b.imageBlack;
        if (path.IsEmpty()) continue;
        Gdiplus::Image* image = nullptr;
        // The loader can hand back an object that GDI+ marks as failed, so the status is checked
        // too. A rejected image is deleted here, since no button takes ownership of it.
        if (LoadImageFromFile(path, &image) && image && image->GetLastStatus() == Gdiplus::Ok) b.image = image;
        else delete image;
    }
}

// Rebuilds the list from nothing, so hidden flags and overflow from an earlier fit are lost.
// ReloadButtons follows it with FitButtons for that reason.
void CZPToolBar::LoadButtons() {
    ReleaseImages();
    m_buttons.clear();
    m_ids.clear();
    m_overflow.clear();
    m_bOverflow = 0;
    for (int i = 1;; ++i) {
        const int id = CClientConfig::GetServerInt(u"COMMONTOOLBAR", Key(u"buttonid", i));
        // Entries count up from 1 and the first missing or non-positive id ends the list, so a gap
        // in the numbering cuts off everything after it.
        if (id < 1) break;
        // A switched-off entry is skipped without ending the list. Positions in m_buttons can
        // therefore differ from entry numbers: with entry 2 off, entry 3 lands at index 1.
        if (CClientConfig::GetServerInt(u"COMMONTOOLBAR", Key(u"buttonshow", i)) == 0) continue;
        Button b;
        b.id = static_cast<UINT>(id);
        for (int lang = 0; lang < 4; ++lang)
            b.caption[lang] = CClientConfig::GetServerString(u"COMMONTOOLBAR", Key2(u"buttonname", lang, i)).Left(259);
        b.imageWhite = CClientConfig::GetToolbarImageWhite(i);
        b.imageBlack = CClientConfig::GetToolbarImageBlack(i);
        // The button is copied while its image pointer is still null. Pictures are loaded only
        // once the list is complete, so no two copies own the same image.
        m_buttons.push_back(b);
    }
    // The "More" button must stay last: FitButtons leaves the final element out of its loops and
    // sets its visibility through back().
    if (!m_buttons.empty()) {
        Button more;
        more.id = ID_TOOLBAR_MORE;
        more.hidden = true;
        m_buttons.push_back(more);
    }
    // GetButtonCount returns the size of m_ids but is used as the bound for m_buttons, so both
    // lists must keep the same length and order.
    for (const Button& b : m_buttons) m_ids.push_back(b.id);
    LoadImages(m_bWhite);
    Layout();
}

void CZPToolBar::ReloadButtons() {
    LoadButtons();
    FitButtons();
    PlacePictureButton();
    if (GetSafeHwnd()) Invalidate();
}

// Rebuilds the tooltip only when the picture button ends up visible. FitButtons calls
// MovePictureButton directly and so moves the button without touching the tooltip.
void CZPToolBar::PlacePictureButton() {
    if (MovePictureButton()) Generate();
}

bool CZPToolBar::MovePictureButton() {
    if (!m_btnPicture.GetSafeHwnd()) return false;
    const int i = FindButton(ID_TOOLBAR_PICTURE);
    if (i < 0 || !IsButtonVisible(i)) {
        m_btnPicture.ShowWindow(SW_HIDE);
        return false;
    }
    CRect r = GetButtonRect(i);
    r.top += 2;
    m_btnPicture.MoveWindow(&r);
    m_btnPicture.EnableButton(FALSE);
    m_btnPicture.ShowWindow(SW_SHOW);
    return true;
}

void CZPToolBar::Generate() {
    if (!m_htmlTip.GetSafeHwnd() || !m_btnPicture.GetSafeHwnd()) return;
    // Generate runs repeatedly on the same tooltip window, so the earlier tool is removed before
    // the new one is added.
    m_htmlTip.RemoveAllTools();
    SUPER_TOOLTIP_INFO info;
    info.pWnd = &m_btnPicture;
    info.nIDTool = kPictureToolId;
    info.nWidth = 212;
    info.strHeader.Empty();
    info.strFooter.Empty();
    static const char16_t* const kDefault =
        u"<br><br>交易回赠 &nbsp;&nbsp;&nbsp;入金优惠&nbsp;&nbsp;&nbsp;行情解读</br></br></br>更多精彩，扫码自动绑定微信即享";
    const CString key = CTextRes::GetInstance()->GetLangType() == 0 ? u"tooltip-text" : u"tooltip-text2";
    info.strBody = CClientConfig::GetString(u"wx", key, kDefault).Left(259);
    info.nPicture = 158;
    info.nValue1 = 112;
    info.nValue2 = 12345;
    info.rgbBegin = info.rgbMid = info.rgbEnd = 0xFFFFFF;
    if (CConfig::GetInstance()->m_bDemo) {
        m_htmlTip.m_strPicture = u"demo";
    } else {
        const CString path = GetAppDir() + u"wx2.bmp";
        // Without the file on disk the tooltip falls back to the "demo" picture, the one demo mode
        // uses as well.
        if (PathFileExistsW(path)) {
            m_htmlTip.m_strPicture = u"wx2";
            GENERAL_LOG(CString(u"[wxpic] Generate set filename wx2 ") + path);
        } else {
            m_htmlTip.m_strPicture = u"demo";
            GENERAL_LOG(CString(u"[wxpic] Generate file NOT exists. ") + path);
        }
    }
    m_htmlTip.SetDefaultSizes();
    m_htmlTip.AddTool(&info);
}

BOOL CZPToolBar::PreTranslateMessage(MSG* msg) {
    // The pointer arriving on the picture button rebuilds its tip before the tip shows.
    if (msg && msg->message == WM_MOUSEMOVE && m_btnPicture.GetSafeHwnd() &&
        m_htmlTip.GetShownTool() != m_btnPicture.GetSafeHwnd()) {
        // The move may be addressed to the picture button or to the bar beneath it. The
        // coordinates are relative to the receiving window, so the hit test applies only when that
        // is the bar.
        const bool onPicture = msg->hwnd == m_btnPicture.GetSafeHwnd() ||
                               (msg->hwnd == m_hWnd && GetButtonId(HitButton(CPoint(msg->lParam))) == ID_TOOLBAR_PICTURE);
        if (onPicture) Generate();
    }
    if (m_htmlTip.GetSafeHwnd()) m_htmlTip.RelayEvent(msg);
    return CWnd::PreTranslateMessage(msg);
}

// ReloadButtons still loads pictures for the old skin; ApplySkin then loads them again for the
// current one.
void CZPToolBar::ReloadAll() {
    ReloadButtons();
    ApplySkin(CConfig::GetInstance()->IsWhiteSkin());
}

void CZPToolBar::ApplySkin(bool white) {
    // A kit style's bar may be light in the black skin or dark in the white one.
    if (FrameKitStyle()) white = CommandBarIsLight();
    m_bWhite = white;
    LoadImages(white);
    if (m_btnPicture.GetSafeHwnd()) {
        m_btnPicture.m_crRadioBack = CommandBarBackColour();
        m_btnPicture.m_crText = CommandBarTextColour();
        if (m_bmpPicture[white ? 1 : 0].GetSafeHandle())
            m_btnPicture.SetImage(static_cast<HBITMAP>(m_bmpPicture[white ? 1 : 0].GetSafeHandle()), 0, 0, 0);
        m_btnPicture.Invalidate();
    }
    if (GetSafeHwnd()) Invalidate();
}

// Caption widths depend on the language, so the fit is worked out again, which also refreshes the
// captions kept in the overflow map.
void CZPToolBar::ReloadTexts() {
    Layout();
    FitButtons();
    if (GetSafeHwnd()) Invalidate();
}

// Measures on a memory DC with the font OnPaint uses, so it works before the window exists and
// matches the drawn text.
int CZPToolBar::TextWidth(const CString& text) const {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont* old = dc.SelectObject(const_cast<CFont*>(&m_font));
    const int w = dc.GetTextExtent(text).cx;
    dc.SelectObject(old);
    return w;
}

// Places visible buttons left to right from x = 2; hidden ones get an empty rectangle and take no
// space. A 48-pixel caption gives a width of 78, so as the first button it spans 2 to 80.
void CZPToolBar::Layout() {
    int x = 2;
    const int lang = Lang();
    for (Button& b : m_buttons) {
        if (b.hidden) {
            b.rect = CRect();
            continue;
        }
        const int w = b.id == ID_TOOLBAR_MORE ? kMoreWidth : TextWidth(b.caption[lang]) + 30;
        b.rect = CRect(x, 0, x + w, kHeight);
        x += w;
    }
    for (Button& b : m_buttons)
        if (b.id == ID_TOOLBAR_MORE) m_rcMore = b.rect;
}

// Works in two passes: hide from the first button that does not fit, then return overflowed
// buttons while room remains. Up to a client width of 225 it returns early and leaves the previous
// arrangement as it was.
void CZPToolBar::FitButtons() {
    if (!GetSafeHwnd() || m_buttons.empty()) return;
    CRect rc;
    GetClientRect(&rc);
    const int w = rc.Width();
    int available = w - 225;
    if (w - 50 < 65) available = w - 125;
    if (rc.IsRectEmpty() || available <= 0) return;
    const int m = kMoreWidth;
    const int lang = Lang();
    // Everything but the fixed hidden button shows first, so the rectangles are those of a full bar.
    for (Button& b : m_buttons) b.hidden = b.id == ID_TOOLBAR_HIDDEN || b.id == ID_TOOLBAR_MORE;
    m_overflow.clear();
    Layout();
    bool hiding = false;
    for (std::size_t i = 0; i + 1 < m_buttons.size(); ++i) {
        Button& b = m_buttons[i];
        if (b.id == ID_TOOLBAR_HIDDEN) continue;
        // Room for "More" is reserved at each step. With a width of 1000, available is 775: a
        // right edge of 745 stays, while 750 needs 780 and is hidden along with all buttons after
        // it.
        if (hiding || available < b.rect.right + m) {
            hiding = true;
            b.hidden = true;
            m_overflow[b.id] = b.caption[lang];
        }
    }
    Layout();
    // The map is ordered by command id, and the first entry that is too wide ends the pass even if
    // a later one is narrower. With available 775 and used 600, a 78-pixel button needs 108 and
    // returns, raising used to 708; a second one finds only 67 left and stays in the menu.
    int used = 0;
    for (std::size_t i = 0; i + 1 < m_buttons.size(); ++i) used += m_buttons[i].rect.Width();
    for (auto it = m_overflow.begin(); it != m_overflow.end();) {
        const int b = TextWidth(it->second) + 30;
        if (b + m >= available - used) break;
        if (int idx = FindButton(it->first); idx >= 0) m_buttons[static_cast<std::size_t>(idx)].hidden = false;
        used += b + m;
        it = m_overflow.erase(it);
    }
    m_bOverflow = m_overflow.empty() ? 0 : 1;
    m_buttons.back().hidden = m_bOverflow == 0;
    Layout();
    // The picture stays over its button when the captions or the width move it, or hides with it.
    MovePictureButton();
}

UINT CZPToolBar::GetButtonId(int index) const {
    return index >= 0 && index < GetButtonCount() ? m_buttons[static_cast<std::size_t>(index)].id : 0;
}

CString CZPToolBar::GetCaption(int index) const {
    return index >= 0 && index < GetButtonCount() ? m_buttons[static_cast<std::size_t>(index)].caption[Lang()]
                                                   : CString();
}

bool CZPToolBar::IsButtonVisible(int index) const {
    return index >= 0 && index < GetButtonCount() && !m_buttons[static_cast<std::size_t>(index)].hidden;
}

CRect CZPToolBar::GetButtonRect(int index) const {
    return index >= 0 && index < GetButtonCount() ? m_buttons[static_cast<std::size_t>(index)].rect : CRect();
}

// Returns the first match, or -1 when the command is not on the bar; callers test for the negative
// value before indexing.
int CZPToolBar::FindButton(UINT command) const {
    for (int i = 0; i < GetButtonCount(); ++i)
        if (m_buttons[static_cast<std::size_t>(i)].id == command) return i;
    return -1;
}

std::vector<UINT> CZPToolBar::GetOverflowIds() const {
    std::vector<UINT> ids;
    for (const auto& [id, caption] : m_overflow) ids.push_back(id);
    return ids;
}

int CZPToolBar::HitButton(CPoint client) const {
    for (int i = 0; i < GetButtonCount(); ++i) {
        const Button& b = m_buttons[static_cast<std::size_t>(i)];
        if (!b.hidden && b.rect.PtInRect(client)) return i;
    }
    return -1;
}

UINT CZPToolBar::ShowMoreMenu(CWnd* owner) {
    if (m_overflow.empty() || !owner) return 0;
    HMENU menu = CreatePopupMenu();
    const int lang = Lang();
    // Each entry shows its button's picture of the skin in force; the menu borrows them while it shows.
    std::vector<std::unique_ptr<CBitmap>> pictures;
    for (const auto& [id, caption] : m_overflow) {
        if (id == ID_TOOLBAR_MORE) continue;
        const int idx = FindButton(id);
        AppendMenuW(menu, MF_STRING, id, idx >= 0 ? m_buttons[static_cast<std::size_t>(idx)].caption[lang] : caption);
        if (idx < 0) continue;
        const Button& b = m_buttons[static_cast<std::size_t>(idx)];
        auto picture = std::make_unique<CBitmap>();
        if (!picture->LoadFromFile(m_bWhite ? b.imageWhite : b.imageBlack)) continue;
        SetMenuItemBitmaps(menu, id, MF_BYCOMMAND, *picture, *picture);
        pictures.push_back(std::move(picture));
    }
    CPoint at(m_rcMore.left, m_rcMore.bottom);
    ClientToScreen(&at);
    // TPM_RETURNCMD makes the call wait and return the chosen id instead of sending it, so the
    // command is posted below. Dismissing the menu gives 0 and posts nothing.
    const UINT cmd = static_cast<UINT>(
        ::TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD, at.x, at.y, 0, owner->GetSafeHwnd(), nullptr));
    DestroyMenu(menu);
    if (cmd) owner->PostMessage(WM_COMMAND, cmd, 0);
    return cmd;
}

// Sets both the shown and the remembered selection. A command not on the bar gives -1, which
// leaves no button marked.
void CZPToolBar::SetCheckedButton(UINT command) {
    m_nSelected = m_nRemembered = FindButton(command);
    if (GetSafeHwnd() && IsWindowVisible()) Invalidate();
}

void CZPToolBar::RestoreSelectedButton() {
    m_nSelected = m_nRemembered;
    if (GetSafeHwnd() && IsWindowVisible()) Invalidate();
}

void CZPToolBar::OnSize(UINT, int, int) {
    FitButtons();
    Invalidate();
}

void CZPToolBar::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, CommandBarBackColour());
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(CommandBarTextColour());
    CFont* old = dc.SelectObject(&m_font);
    const int lang = Lang();
    for (int i = 0; i < GetButtonCount(); ++i) {
        const Button& b = m_buttons[static_cast<std::size_t>(i)];
        if (b.hidden || b.rect.IsRectEmpty()) continue;
        // The selected button is painted like a pressed one, and this test comes first so that
        // hovering does not change its look.
        if ((i == m_nHover && m_bPressed) || i == m_nSelected) {
            CRect hot = b.rect;
            hot.DeflateRect(1, 3);
            dc.FillSolidRect(&hot, CommandBarPressedColour());
        } else if (i == m_nHover) {
            CRect hot = b.rect;
            hot.DeflateRect(1, 3);
            dc.FillSolidRect(&hot, CommandBarHotColour());
        }
        if (b.image) DrawImageStretch(&dc, b.image, b.rect.left + 4, b.rect.top + 7, b.rect.left + 4 + kImageSize,
                                      b.rect.top + 7 + kImageSize);
        if (b.id == ID_TOOLBAR_MORE) {
            CRect t = b.rect;
            dc.DrawText(CString(u"»"), &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            continue;
        }
        CRect t(b.rect.left + kTextLeft, b.rect.top, b.rect.right, b.rect.bottom);
        dc.DrawText(b.caption[lang], &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
    dc.SelectObject(old);
}

void CZPToolBar::OnMouseMove(UINT, CPoint point) {
    // Leave tracking is requested once per visit of the pointer; OnMouseLeave clears the flag so
    // that the next visit asks again.
    if (!m_bTracking) m_bTracking = ::TrackMouseLeave(m_hWnd);
    const int hover = HitButton(point);
    if (hover != m_nHover) {
        m_nHover = hover;
        Invalidate();
    }
}

void CZPToolBar::OnMouseLeave() {
    m_bTracking = false;
    m_nHover = -1;
    // Leaving the bar cancels a press, so coming back and releasing does not count as a click.
    m_bPressed = 0;
    Invalidate();
}

void CZPToolBar::OnLButtonDown(UINT, CPoint point) {
    m_nHover = HitButton(point);
    m_bPressed = 1;
    Invalidate();
}

void CZPToolBar::OnLButtonUp(UINT, CPoint point) {
    const int hit = HitButton(point);
    const bool click = m_bPressed && hit >= 0 && hit == m_nHover;
    m_bPressed = 0;
    // Only positions 12 to 17, counted from 0 with hidden buttons included, take the selection
    // mark. The remembered index is left alone, so RestoreSelectedButton can bring back the mark
    // set by SetCheckedButton.
    if (hit >= 12 && hit <= 17) m_nSelected = hit;
    Invalidate();
    if (!click) return;
    const UINT id = m_buttons[static_cast<std::size_t>(hit)].id;
    CWnd* owner = GetParent();
    if (!owner) return;
    // "More" comes back from the frame as ShowMoreMenu.
    owner->PostMessage(WM_COMMAND, id, 0);
}
