#include "dlg/DlgMessage.h"

#include "platform/Resource.h"

#include "controls/ImageHelpers.h"
#include "controls/MemDCLy.h"
#include "core/ColorManager.h"
#include "lang/TextRes.h"
#include "platform/Headless.h"
#include "platform/LayeredWindow.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/PaintDc.h"

namespace {
constexpr UINT kFirstMsg = WM_USER + 111;
constexpr UINT kSecondMsg = WM_USER + 112;
constexpr UINT kFirstId = 1;
constexpr UINT kSecondId = 2;
constexpr int kDlgMessageWidth = 340;
constexpr int kDlgMessageHeight = 170;
// The body's text: 23 pixels in from each side, 55 from the top and 57 from the bottom (the
// buttons' row), a line to each band of 20 pixels.
constexpr int kTextSides = 2 * 23;
constexpr int kTextChrome = 55 + 57;
constexpr int kLineBand = 20;
// Widths a long text tries before the box grows taller.
constexpr int kWiderWidths[] = {kDlgMessageWidth, 420, 520, 640};
CDlgMessage::ShowHook g_showHook;
// The skin's colour kinds: 50 the body's ground, 91 its text (and the buttons' text).
COLORREF DlgMessageKind(int kind) { return CColorManager::GetInstance()->GetColor(kind - 2); }
}  // namespace

BEGIN_MESSAGE_MAP(CDlgMessage, IBaseSkinDialog)
ON_MESSAGE(kFirstMsg, &CDlgMessage::OnFirst)
ON_MESSAGE(kSecondMsg, &CDlgMessage::OnSecond)
END_MESSAGE_MAP()

void CDlgMessage::SetShowHook(ShowHook hook) { g_showHook = std::move(hook); }

namespace {
// The dialog's own layout: the window alone, its controls made in code.
void RegisterDlgMessageLayout() {
    static const bool once = [] {
        const std::string layout = "DIALOG 0 0 340 170 0x80C808C0\n";
        platform::Resource::Register(platform::ResType::Dialog, 700, std::vector<std::uint8_t>(layout.begin(), layout.end()));
        return true;
    }();
    (void)once;
}
}  // namespace

CDlgMessage::CDlgMessage(CWnd* parent, LPCWSTR firstButton, LPCWSTR secondButton)
    : IBaseSkinDialog((RegisterDlgMessageLayout(), 700), parent), m_pParent(parent) {
    m_strCaption = LANG_TEXT(10441);
    if (firstButton && secondButton) {
        m_strFirst = firstButton;
        m_strSecond = secondButton;
        m_bCustomTexts = true;
    } else {
        m_strFirst = LANG_TEXT(9230);
        m_strSecond = LANG_TEXT(9234);
    }
    m_defaultSize = CSize(kDlgMessageWidth, kDlgMessageHeight);
    m_textFont.CreateFont(14, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 32, u"宋体");
}

int CDlgMessage::FirstResult() const {
    switch (m_nStyle & MB_TYPEMASK) {
    case MB_YESNO:
    case MB_YESNOCANCEL: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;
    }
}

int CDlgMessage::SecondResult() const {
    switch (m_nStyle & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_RETRYCANCEL: return IDCANCEL;
    case MB_YESNO:
    case MB_YESNOCANCEL: return IDNO;
    default: return 0;
    }
}

INT_PTR CDlgMessage::DoModal() {
    if (!g_showHook && platform::IsHeadless()) {
        // Nobody can answer: take the default button, as the platform's message boxes do.
        return (m_nStyle & MB_DEFMASK) == MB_DEFBUTTON2 && SecondResult() ? SecondResult() : FirstResult();
    }
    // The box belongs to the window it is asked over, not to whichever window the toolkit takes
    // for the active one: after a click on a display without a window manager that may be none,
    // and a box owned by nothing goes below the windows raised after it.
    if (m_pParent && ::IsWindow(m_pParent->GetSafeHwnd())) m_pParentWnd = m_pParent;
    return IBaseSkinDialog::DoModal();
}

// The box's size for its text: every line shown, the box wider first and then taller, within
// the screen's work area.
CSize CDlgMessage::SizeForText() {
    if (m_strText.IsEmpty()) return CSize(kDlgMessageWidth, kDlgMessageHeight);
    RECT area{0, 0, 1920, 1080};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
    const int maxWidth = std::max<int>(kDlgMessageWidth, area.right - area.left - 40);
    const int maxHeight = std::max<int>(kDlgMessageHeight, area.bottom - area.top - 40);
    CClientDC dc(this);
    CFont* old = dc.SelectObject(&m_textFont);
    const UINT format = DT_CALCRECT | DT_EDITCONTROL | DT_NOPREFIX | DT_EXTERNALLEADING | DT_WORDBREAK;
    CRect one(0, 0, 1000, 0);
    const int lineHeight = std::max(1, dc.DrawText(u"Ag", 2, &one, format));
    auto linesAt = [&](int width) {
        CRect r(0, 0, width - kTextSides, 0);
        return (dc.DrawText(m_strText.GetString(), m_strText.GetLength(), &r, format) + lineHeight - 1) / lineHeight;
    };
    CSize size(kDlgMessageWidth, kDlgMessageHeight);
    for (const int width : kWiderWidths) {
        if (width > maxWidth && width != kDlgMessageWidth) break;
        size.cx = width;
        size.cy = std::max(kDlgMessageHeight, kTextChrome + kLineBand * linesAt(width));
        // Up to six lines read well at the narrowest width that holds them.
        if (size.cy <= kTextChrome + kLineBand * 6) break;
    }
    dc.SelectObject(old);
    size.cy = std::min(size.cy, maxHeight);
    return size;
}

BOOL CDlgMessage::OnInitDialog() {
    IBaseSkinDialog::OnInitDialog();
    LoadSharedResources();
    SetWindowText(m_strCaption);
    const CSize size = SizeForText();
    const int width = size.cx, height = size.cy;
    MoveWindow(0, 0, width, height);
    CenterWindow(m_pParent);
    const bool white = CColorManager::GetInstance()->m_nSkin == 1;
    const bool two = SecondResult() != 0;
    // A yes/no question reads "Yes" and "No" unless the caller named the buttons.
    if ((m_nStyle & MB_TYPEMASK) == MB_YESNO && !m_bCustomTexts) {
        m_strFirst = LANG_TEXT(18400);
        m_strSecond = LANG_TEXT(18404);
    }
    const int w = 76, h = 24, top = height - 7 - 12 - h;
    const int firstLeft = two ? width / 2 - 10 - w : (width - w) / 2;
    auto setUp = [&](CPngButtonEx& b, const CString& text, UINT id, UINT msg, UINT png, int left) {
        b.Create(text.GetString(), CRect(left, top, left + w, top + h), this, id, msg);
        b.m_image.SetImage(png, 3, 1, u"png");
        b.m_crBack = DlgMessageKind(50);
        b.m_crText = DlgMessageKind(91);
        b.m_pFont = &m_textFont;
    };
    setUp(m_btnFirst, m_strFirst, kFirstId, kFirstMsg, white ? 640 : 645, firstLeft);
    if (two) setUp(m_btnSecond, m_strSecond, kSecondId, kSecondMsg, white ? 641 : 644, width / 2 + 10);
    if (g_showHook) {
        // After the modal loop has started, so the hook can end it.
        const HWND self = m_hWnd;
        platform::RunOnUiThread([self] {
            if (auto* dlg = dynamic_cast<CDlgMessage*>(CWnd::FromHandle(self)); dlg && g_showHook) g_showHook(*dlg);
        });
    }
    return TRUE;
}

LRESULT CDlgMessage::OnFirst(WPARAM, LPARAM) {
    EndDialog(FirstResult());
    return 0;
}

LRESULT CDlgMessage::OnSecond(WPARAM, LPARAM) {
    EndDialog(SecondResult());
    return 0;
}

void CDlgMessage::OnOK() { EndDialog(FirstResult()); }

void CDlgMessage::OnCancel() { EndDialog(SecondResult() ? SecondResult() : FirstResult()); }

// The caption's close button answers like Cancel: a modal dialog must end, not only hide.
void CDlgMessage::OnLButtonUp(UINT flags, CPoint point) {
    if (m_bPressed && m_nHover == 0) {
        m_bPressed = 0;
        OnCancel();
        return;
    }
    IBaseSkinDialog::OnLButtonUp(flags, point);
}

HBRUSH CDlgMessage::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    if (ctlColor != CTLCOLOR_STATIC && ctlColor != CTLCOLOR_BTN) return IBaseSkinDialog::OnCtlColor(dc, wnd, ctlColor);
    const COLORREF ground = DlgMessageKind(50);
    if (!m_bodyBrush.GetSafeHandle()) m_bodyBrush.CreateSolidBrush(ground);
    dc->SetTextColor(DlgMessageKind(91));
    dc->SetBkColor(ground);
    return static_cast<HBRUSH>(m_bodyBrush.GetSafeHandle());
}

void CDlgMessage::OnPaint() {
    CPaintDC paintDc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paintDc, rc);
    DrawFrame(&dc, 0xC7D0D4, TRUE);
    // The body takes the skin's ground and text colours, as the buttons on it do.
    CRect body(rc.left + 7, rc.top + 45, rc.right - 7, rc.bottom - 7);
    dc.FillSolidRect(CRect(body.left + 1, body.top + 1, body.right - 1, body.bottom - 1), DlgMessageKind(50));
    CRect text(body.left + 16, body.top + 10, body.right - 16, body.bottom - 50);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(DlgMessageKind(91));
    CFont* old = dc.SelectObject(&m_textFont);
    DrawTextLines(&dc, m_strText, text);
    dc.SelectObject(old);
}
