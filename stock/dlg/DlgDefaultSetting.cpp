/*
 * Lets the user pick skin, chart layout and rise/fall colours from pictures, either as a page
 * inside another dialog or as a popup. OnInitDialog creates the picks and checks those that match
 * the stored habits. A click arrives as a private message that WindowProc turns into Pick, which
 * changes only the check marks. Nothing is stored until ApplyChoices runs, from the popup's OK
 * button or from the host of the page. m_bPopup must be set before the window is created, since
 * styles, size and painting depend on it.
 */
#include "dlg/DlgDefaultSetting.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/UserUsageHabit.h"
#include "dlg/LoginHost.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"
#include "platform/DialogTemplate.h"
#include "platform/PaintDc.h"
#include "platform/Resource.h"
#include "platform/WinApp.h"

namespace {

void RegisterDlgDefaultSettingLayouts() {
    static const bool once = [] {
        // 649: a child page of 400 x 240; 646: the popup, 256 x 147 dialog units in pixels.
        const std::string page = "DIALOG 0 0 400 240 0x40000000\n";
        const std::string first = "DIALOG 0 0 384 239 0x80000000\n";
        platform::Resource::Register(platform::ResType::Dialog, CDlgDefaultSetting::IDD,
                                     std::vector<std::uint8_t>(page.begin(), page.end()));
        platform::Resource::Register(platform::ResType::Dialog, 646, std::vector<std::uint8_t>(first.begin(), first.end()));
        return true;
    }();
    (void)once;
}

COLORREF DlgDefaultSettingKind(int k) { return CColorManager::GetInstance()->GetColor(k - 2); }

struct PickSpec {
    const char16_t* image;
    UINT text;  // 0: none
};
// Ordered by pick index, which also fixes each pick's control id, message and rectangle.
const PickSpec kPickSpecs[CDlgDefaultSetting::kPicks] = {
    {u"white-skin-setting.png", 0}, {u"black-skin-setting.png", 0}, {u"chart1.png", 12065},
    {u"chart2.png", 12069},         {u"chart4.png", 12073},         {u"redup.png", 12077},
    {u"reddown.png", 12081}};

// The group of a pick: skin 0-1, layout 2-4, colours 5-6.
void GroupOf(int i, int& first, int& last) {
    if (i <= 1) first = 0, last = 1;
    else if (i <= 4) first = 2, last = 4;
    else first = 5, last = 6;
}

}  // namespace

CDlgDefaultSetting::CDlgDefaultSetting(CWnd* parent, UINT templateId) : CDialog((RegisterDlgDefaultSettingLayouts(), templateId), parent) {
    m_font.CreateFont(12, 0, 0, 0, 400, 0, 0, 0, 134, 0, 0, 0, 0, u"宋体");
}

// Destroying the window here, while this class is still in place, lets its own WindowProc see
// WM_DESTROY and take the handle off CConfig's list.
CDlgDefaultSetting::~CDlgDefaultSetting() {
    if (GetSafeHwnd()) DestroyWindow();
}

int CDlgDefaultSetting::PickWidth(int lang) const { return lang == 3 ? 100 : lang == 2 ? 80 : 62; }

BOOL CDlgDefaultSetting::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_bPopup) ModifyStyle(WS_CHILD, WS_POPUP);
    else ModifyStyle(WS_POPUP, WS_CHILD);
    // Paired with RemoveWnd on WM_DESTROY, so that the list does not keep a dead handle.
    CConfig::GetInstance()->AddWnd(GetSafeHwnd());
    const CString img = GetAppDir() + u"img/";
    for (int i = 0; i < kPicks; ++i) {
        CPngCheckBox& p = m_picks[i];
        // Each pick sends its own message: pick 4 has id 4005 and sends WM_USER + 305, from which
        // WindowProc gets index 4 back.
        p.Create(kPickSpecs[i].text ? LANG_TEXT(kPickSpecs[i].text) : CString(), CRect(0, 0, 0, 0), this, kFirstPickId + i,
                 WM_USER + 301 + i);
        p.m_image.SetImage(img + kPickSpecs[i].image, 2, 0, u"png");
        p.m_pFont = &m_font;
        if (i >= 5) p.ShowWindow(SW_HIDE);  // the colour picks keep their state but stay hidden
    }
    m_btnOk.Create(LANG_TEXT(m_bPopup ? 9230 : 18392), CRect(0, 0, 0, 0), this, kOkId, WM_DEFAULTSETTING_OK);
    m_btnOk.m_pFont = &m_font;
    m_btnOk.ShowWindow(m_bPopup ? SW_SHOW : SW_HIDE);
    ApplySkin();
    int theme = 0, chart = 0, colours = 0;
    CUserUsageHabit::GetInstance()->ReadDefaultMode(&theme, &chart, &colours);
    // Exactly one pick of each group starts checked. A non-zero theme checks pick 0, white; a
    // chart value outside 0 to 2 falls back to pick 2, the first layout.
    m_picks[theme ? 0 : 1].m_bChecked = 1;
    m_picks[2 + (chart >= 0 && chart <= 2 ? chart : 0)].m_bChecked = 1;
    m_picks[colours ? 5 : 6].m_bChecked = 1;
    const int lang = CTextRes::GetInstance()->GetLangType();
    // The popup grows only for languages 2 and 3, whose layout picks are wider; for the others it
    // keeps the size of its template.
    if (!m_bPopup) MoveWindow(0, 0, 400, 240);
    else if (lang == 2) MoveWindow(0, 0, 400, 240);
    else if (lang == 3) MoveWindow(0, 0, 530, 240);
    // The template may already have the final size, so no size change would place the picks:
    // they are placed here.
    CRect client;
    GetClientRect(&client);
    OnSize(SIZE_RESTORED, client.Width(), client.Height());
    CenterWindow();
    return TRUE;
}

// Rectangles for the embedded page; the picks have fixed places and only the OK button follows the
// window size. With a pick width of 62 the layouts span 10-72, 75-137 and 140-202, three pixels
// apart.
void CDlgDefaultSetting::Layout(int w, int h) {
    const int pw = PickWidth(CTextRes::GetInstance()->GetLangType());
    m_rects[0].SetRect(22, 16, 191, 100);
    m_rects[1].SetRect(212, 16, 381, 100);
    m_rects[2].SetRect(10, 132, 10 + pw, 194);
    m_rects[3].SetRect(13 + pw, 132, 13 + 2 * pw, 194);
    m_rects[4].SetRect(16 + 2 * pw, 132, 16 + 3 * pw, 194);
    m_rects[5].SetRect(322, 132, 384, 194);
    m_rects[6].SetRect(260, 132, 322, 194);
    m_rects[7].SetRect(w - 104, h - 32, w - 14, h - 6);
}

void CDlgDefaultSetting::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    // The OK button is created after the picks, so once it has a window they can be moved too.
    if (!m_btnOk.GetSafeHwnd()) return;
    Layout(cx, cy);
    for (int i = 0; i < kPicks; ++i)
        m_picks[i].MoveWindow(m_rects[i].left, m_rects[i].top, m_rects[i].Width(), m_rects[i].Height());
    m_btnOk.MoveWindow(m_rects[7].left, m_rects[7].top, m_rects[7].Width(), m_rects[7].Height());
}

// Runs at start and again on WM_DATA_UPDATE, so it sets everything that depends on the skin, not
// just the differences.
void CDlgDefaultSetting::ApplySkin() {
    const bool white = CColorManager::GetInstance()->m_nSkin == 1;
    if (m_btnOk.GetSafeHwnd()) {
        m_btnOk.m_image.SetImage(GetAppDir() + (white ? u"img/white/default-setting-ok.png"
                                                      : u"img/black/default-setting-ok.png"),
                                 3, 1, u"png");
        m_btnOk.SetWindowText(LANG_TEXT(m_bPopup ? 9230 : 18392));
        m_btnOk.m_crText = DlgDefaultSettingKind(173);
    }
    for (int i = 2; i < kPicks; ++i) m_picks[i].m_crText = DlgDefaultSettingKind(173);
    // The pictures are partly see-through: under them lies the colour of their band.
    for (int i = 0; i < kPicks; ++i) m_picks[i].m_crBack = DlgDefaultSettingKind(i < 2 ? 170 : 171);
    if (GetSafeHwnd()) Invalidate();
}

// Works like a radio group: Pick(3) checks 3 and clears 2 and 4, leaving the skin and colour
// groups alone. Picks already in the wanted state are skipped and not redrawn, so choosing the
// selected one again changes nothing.
void CDlgDefaultSetting::Pick(int index) {
    if (index < 0 || index >= kPicks) return;
    int first = 0, last = 0;
    GroupOf(index, first, last);
    for (int i = first; i <= last; ++i) {
        const int want = i == index ? 1 : 0;
        if (m_picks[i].m_bChecked == want) continue;
        m_picks[i].m_bChecked = want;
        if (m_picks[i].GetSafeHwnd()) m_picks[i].Invalidate();
    }
}

// Stores the three choices and switches the skin in both CConfig and CColorManager, which each
// hold a copy. The two must agree, as windows read the skin from one or the other.
void CDlgDefaultSetting::ApplyChoices() {
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    const int theme = IsPicked(0) ? 1 : 0;
    habit->SetTheme(theme);
    CConfig::GetInstance()->m_nSkin = theme;
    CColorManager::GetInstance()->m_nSkin = theme;
    int mode = 0;
    if (IsPicked(2)) mode = 0;
    else if (IsPicked(3)) mode = 1;
    else if (IsPicked(4)) mode = 2;
    else habit->ReadDefaultMode(nullptr, &mode, nullptr);
    habit->SetChartMode(mode);
    habit->SetUpDownColorMode(IsPicked(5) ? 1 : 0);
    // The new theme is applied at once only to a main window that is on screen; during a login the
    // choices are just stored.
    if (ILoginHost::Get()->IsMainFrameVisible()) ILoginHost::Get()->ApplyTheme();
}

void CDlgDefaultSetting::OnCancel() {
    // An embedded page ignores cancel, which would otherwise close it inside its host.
    if (m_bPopup) CDialog::OnCancel();
}

BOOL CDlgDefaultSetting::PreTranslateMessage(MSG* msg) {
    // Neither Escape nor Enter closes the page or the popup.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_ESCAPE || msg->wParam == VK_RETURN)) return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

// Lets the popup be dragged by any spot outside the OK button and picks 0 to 4, by calling it a
// caption. The colour picks 5 and 6 are hidden, so their area drags as well.
LRESULT CDlgDefaultSetting::OnNcHitTest(CPoint screenPoint) {
    if (m_bPopup) {
        CPoint p = screenPoint;
        ScreenToClient(&p);
        bool inside = m_rects[7].PtInRect(p);
        for (int i = 0; i < 5 && !inside; ++i) inside = m_rects[i].PtInRect(p);
        if (!inside) return HTCAPTION;
    }
    return CDialog::OnNcHitTest(screenPoint);
}

// Claims the background as erased, because OnPaint fills the bands itself and a separate erase
// would flicker.
BOOL CDlgDefaultSetting::OnEraseBkgnd(CDC*) { return TRUE; }

// Paints an upper band behind the skin pictures and a lower one behind the layouts. The popup also
// gets a two-pixel frame, by which r is shrunk first, and a bottom strip with a hint beside the OK
// button.
void CDlgDefaultSetting::OnPaint() {
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    if (m_bPopup) {
        dc.Draw3dRect(&r, 0xCCC6BB, 0xCCC6BB);
        CRect inner = r;
        inner.DeflateRect(1, 1);
        dc.Draw3dRect(&inner, 0xCCC6BB, 0xCCC6BB);
        r.DeflateRect(2, 2);
    }
    dc.FillSolidRect(CRect(r.left + 1, r.top + 1, r.right - 1, 115), DlgDefaultSettingKind(170));
    dc.FillSolidRect(CRect(r.left + 1, 116, r.right - 1, m_bPopup ? r.bottom - 33 : r.bottom), DlgDefaultSettingKind(171));
    if (!m_bPopup) return;
    dc.FillSolidRect(CRect(r.left + 1, r.bottom - 32, r.right, r.bottom - 1), DlgDefaultSettingKind(172));
    dc.SetBkMode(TRANSPARENT);
    CFont* old = dc.SelectObject(&m_font);
    int x = 10;
    const struct {
        UINT text;
        COLORREF colour;
    } parts[] = {{12085, DlgDefaultSettingKind(173)}, {13282, 0xE99A25}, {12089, DlgDefaultSettingKind(173)}};
    // The hint is three texts in two colours, so each part is measured to find where the next
    // begins: a first part 60 pixels wide puts the second at 10 + 60 + 5 = 75.
    for (const auto& part : parts) {
        const CString t = LANG_TEXT(part.text);
        const CSize size = dc.GetTextExtent(t);
        dc.SetTextColor(part.colour);
        CRect tr(x, r.bottom - 23, x + size.cx, r.bottom - 2);
        dc.DrawText(t, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        x += size.cx + 5;
    }
    // The old font goes back before dc is destroyed, since m_font outlives this paint and must not
    // stay selected.
    dc.SelectObject(old);
}

LRESULT CDlgDefaultSetting::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_USER + 301 && message <= WM_USER + 307) {
        Pick(static_cast<int>(message - (WM_USER + 301)));
        return 0;
    }
    if (message == WM_DEFAULTSETTING_OK) {
        ApplyChoices();
        EndDialog(IDOK);
        return 0;
    }
    if (message == WM_DATA_UPDATE) {
        ApplySkin();
        return 0;
    }
    // The handle is taken off the list while it is still valid; the message then goes on to the
    // base as usual.
    if (message == WM_DESTROY) CConfig::GetInstance()->RemoveWnd(GetSafeHwnd());
    return CDialog::WindowProc(message, wParam, lParam);
}
