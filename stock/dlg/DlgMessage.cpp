#include "dlg/DlgMessage.h"

#include <algorithm>

#include "controls/ImageHelpers.h"
#include "controls/MemDCLy.h"
#include "controls/SkinImages.h"
#include "core/ColorManager.h"
#include "lang/TextRes.h"
#include "platform/Headless.h"
#include "platform/LayeredWindow.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/PaintDc.h"
#include "platform/Resource.h"

namespace {
constexpr UINT kFirstMsg = WM_USER + 228;
constexpr UINT kSecondMsg = WM_USER + 229;
constexpr UINT kFirstId = 1;
constexpr UINT kSecondId = 2011;
constexpr int kMsgWidth = 700;
constexpr int kMsgBodyTop = 30;
constexpr int kMsgLineBand = 20;
// Beyond the lines: the body's top and the buttons' row.
constexpr int kMsgChrome = 100;
constexpr int kMsgOneLineWithPicture = 140;
// A one-line text's window is 15 pixels wider than the text on each side.
constexpr int kMsgTextMargin = 30;
CDlgMessage::ShowHook g_showHook;

UINT MessagePictureOfStyle(UINT style) {
    switch (style & 0x30) {
    case 0x10: return 501;
    case 0x20: return 502;
    case 0x30: return 499;
    default: return 0;
    }
}

// The dialog's own layout: the window alone, its controls made in code.
void RegisterDlgMessageLayout() {
    static const bool once = [] {
        const std::string layout = "DIALOG 0 0 279 151 0x80C808C0\n";
        platform::Resource::Register(platform::ResType::Dialog, 700, std::vector<std::uint8_t>(layout.begin(), layout.end()));
        return true;
    }();
    (void)once;
}
}  // namespace

BEGIN_MESSAGE_MAP(CDlgMessage, CDialog)
ON_MESSAGE(kFirstMsg, &CDlgMessage::OnFirst)
ON_MESSAGE(kSecondMsg, &CDlgMessage::OnSecond)
END_MESSAGE_MAP()

void CDlgMessage::SetShowHook(ShowHook hook) { g_showHook = std::move(hook); }

COLORREF CDlgMessage::Kind(int kind) { return CColorManager::GetInstance()->GetColor(kind - 2); }

CDlgMessage::CDlgMessage(CWnd* parent, LPCWSTR firstButton, LPCWSTR secondButton)
    : CDialog((RegisterDlgMessageLayout(), 700), nullptr), m_pParent(parent) {
    m_strCaption = LANG_TEXT(10441);
    if (firstButton && secondButton) {
        m_strFirst = firstButton;
        m_strSecond = secondButton;
        m_bCustomTexts = true;
    } else {
        m_strFirst = LANG_TEXT(9230);
        m_strSecond = LANG_TEXT(9234);
    }
    m_defaultSize = CSize(kMsgWidth, m_nHeight);
    m_textFont.CreateFont(13, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 32, u"宋体");
}

CDlgMessage::~CDlgMessage() = default;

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

UINT CDlgMessage::PictureId() const { return MessagePictureOfStyle(m_nStyle); }

Gdiplus::Image* CDlgMessage::Picture(UINT id) {
    if (!id) return nullptr;
    for (auto& [have, image] : m_pictures)
        if (have == id) return image.get();
    Gdiplus::Image* image = nullptr;
    if (!LoadPngFromResource(id, &image)) image = nullptr;
    std::unique_ptr<Gdiplus::Image> kept(image);
    if (kept && (kept->GetLastStatus() != Gdiplus::Ok || kept->GetWidth() == 0)) kept.reset();
    m_pictures.emplace_back(id, std::move(kept));
    return m_pictures.back().second.get();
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
    return CDialog::DoModal();
}

int CDlgMessage::LineWidth(CDC& dc, const CString& line) const {
    return static_cast<int>(dc.GetTextExtent(line).cx);
}

// The lines of the text and the window's size for them. A line too wide for the screen is broken
// at its last blank (or character) that fits, so that no text is cut.
CSize CDlgMessage::LayOut() {
    m_lines.clear();
    CClientDC dc(this);
    CFont* old = dc.SelectObject(&m_textFont);
    std::vector<CString> pieces;
    for (int start = 0; start <= m_strText.GetLength();) {
        int end = m_strText.Find(u'\n', start);
        if (end < 0) end = m_strText.GetLength();
        CString piece = m_strText.Mid(start, end - start);
        piece.TrimRight(u"\r");
        if (!piece.IsEmpty()) pieces.push_back(piece);
        start = end + 1;
    }
    RECT area{0, 0, 1920, 1080};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
    const int maxWidth = std::max<int>(kMsgWidth, area.right - area.left - 40);
    // A picture before a widened line keeps its room on both sides, so the line stays centred.
    Gdiplus::Image* picture = Picture(PictureId());
    const int pictureRoom = picture ? 2 * (static_cast<int>(picture->GetWidth()) + 2) : 0;
    const int maxLine = maxWidth - kMsgTextMargin - pictureRoom;
    int widest = 0;
    for (CString piece : pieces) {
        while (LineWidth(dc, piece) > maxLine) {
            int cut = 1;
            while (cut < piece.GetLength() && LineWidth(dc, piece.Left(cut + 1)) <= maxLine) ++cut;
            const int blank = piece.Left(cut + 1).ReverseFind(u' ');
            if (blank > 0) cut = blank;
            m_lines.push_back(piece.Left(cut));
            widest = std::max(widest, LineWidth(dc, piece.Left(cut)));
            piece = piece.Mid(cut);
            piece.TrimLeft(u' ');
        }
        if (!piece.IsEmpty()) {
            widest = std::max(widest, LineWidth(dc, piece));
            m_lines.push_back(piece);
        }
    }
    dc.SelectObject(old);
    m_nBlockWidth = widest;
    // A one-line text wider than the box widens it; so does a long line among several, which
    // would otherwise be cut at the box's edge.
    const int width = std::min(maxWidth, std::max(kMsgWidth, widest + kMsgTextMargin + pictureRoom));
    const int lines = static_cast<int>(m_lines.size());
    int height = lines == 1 && PictureId() ? kMsgOneLineWithPicture : lines * kMsgLineBand + kMsgChrome;
    height = std::min<int>(height, std::max<int>(kMsgOneLineWithPicture, area.bottom - area.top - 40));
    return CSize(width, height);
}

BOOL CDlgMessage::OnInitDialog() {
    CDialog::OnInitDialog();
    RegisterSkinImages();
    SetWindowText(m_strCaption);
    const bool white = CColorManager::GetInstance()->m_nSkin == 1;
    // A yes/no question reads "Yes" and "No" unless the caller named the buttons.
    if ((m_nStyle & MB_TYPEMASK) == MB_YESNO && !m_bCustomTexts) {
        m_strFirst = LANG_TEXT(18400);
        m_strSecond = LANG_TEXT(18404);
    }
    auto setUp = [&](CPngButtonEx& b, const CString& text, UINT id, UINT msg) {
        b.Create(text.GetString(), CRect(0, 0, 0, 0), this, id, msg);
        b.m_image.SetImage(white ? 640 : 645, 3, 1, u"png");
        b.m_crBack = Kind(50);
        b.m_crText = Kind(91);
        b.m_pFont = &m_textFont;
    };
    setUp(m_btnFirst, m_strFirst, kFirstId, kFirstMsg);
    setUp(m_btnSecond, m_strSecond, kSecondId, kSecondMsg);
    const CSize size = LayOut();
    m_nWidth = size.cx;
    m_nHeight = size.cy;
    MoveWindow(0, 0, m_nWidth, m_nHeight);
    CenterWindow(m_pParent);
    CRect rc;
    GetClientRect(&rc);
    PlaceButtons(rc.Width(), rc.Height());
    if (g_showHook) {
        // After the modal loop has started, so the hook can end it.
        const HWND self = m_hWnd;
        platform::RunOnUiThread([self] {
            if (auto* dlg = dynamic_cast<CDlgMessage*>(CWnd::FromHandle(self)); dlg && g_showHook) g_showHook(*dlg);
        });
    }
    return TRUE;
}

void CDlgMessage::PlaceButtons(int cx, int cy) {
    if (!m_btnFirst.GetSafeHwnd() || !m_btnSecond.GetSafeHwnd()) return;
    const int c = cx / 2, b = cy;
    if (SecondResult()) {
        m_btnFirst.MoveWindow(c - 78, b - 32, 73, 22);
        m_btnSecond.MoveWindow(c + 5, b - 32, 73, 22);
        m_btnSecond.ShowWindow(SW_SHOW);
    } else {
        m_btnFirst.MoveWindow(c - 37, b - 32, 73, 22);
        m_btnSecond.ShowWindow(SW_HIDE);
    }
}

void CDlgMessage::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    PlaceButtons(cx, cy);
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

// Esc answers as the second button does (Cancel 2, No); a box with one button answers 2.
void CDlgMessage::OnCancel() { EndDialog(SecondResult() ? SecondResult() : IDCANCEL); }

// Closing the window is an answer of its own: a caller asking OK or Cancel must not take it for
// either button.
void CDlgMessage::OnSysCommand(UINT id, LPARAM lParam) {
    if ((id & 0xFFF0) == SC_CLOSE) {
        EndDialog(kClosedResult);
        return;
    }
    CDialog::OnSysCommand(id, lParam);
}

HBRUSH CDlgMessage::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    if (ctlColor != CTLCOLOR_STATIC && ctlColor != CTLCOLOR_BTN) return CDialog::OnCtlColor(dc, wnd, ctlColor);
    const COLORREF ground = Kind(50);
    if (!m_bodyBrush.GetSafeHandle()) m_bodyBrush.CreateSolidBrush(ground);
    dc->SetTextColor(Kind(91));
    dc->SetBkColor(ground);
    return static_cast<HBRUSH>(m_bodyBrush.GetSafeHandle());
}

BOOL CDlgMessage::OnEraseBkgnd(CDC*) { return TRUE; }

CRect CDlgMessage::TextBlock() const {
    CRect rc;
    GetClientRect(&rc);
    const int left = rc.left + (rc.Width() - m_nBlockWidth) / 2;
    return CRect(left, rc.top + kMsgBodyTop, left + m_nBlockWidth, rc.bottom);
}

CRect CDlgMessage::PictureRect() const {
    auto* self = const_cast<CDlgMessage*>(this);
    Gdiplus::Image* image = self->Picture(PictureId());
    if (!image) return CRect();
    const CRect block = TextBlock();
    const int w = static_cast<int>(image->GetWidth()), h = static_cast<int>(image->GetHeight());
    return CRect(block.left - 2 - w, block.top, block.left - 2, block.top + h);
}

void CDlgMessage::OnPaint() {
    CPaintDC paintDc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paintDc, rc);
    dc.FillSolidRect(&rc, Kind(50));
    const CRect block = TextBlock();
    if (Gdiplus::Image* image = Picture(PictureId()); image && !PictureRect().IsRectEmpty()) {
        const CRect at = PictureRect();
        DrawImage(&dc, image, at.left, at.top);
    }
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(Kind(91));
    CFont* old = dc.SelectObject(&m_textFont);
    const bool onePictured = m_lines.size() == 1 && PictureId();
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const int top = block.top + (onePictured ? 8 : kMsgLineBand * static_cast<int>(i));
        CRect line(block.left, top, block.right + 1, top + kMsgLineBand);
        dc.DrawText(m_lines[i], &line, DT_SINGLELINE | DT_NOPREFIX);
    }
    dc.SelectObject(old);
    PaintBody(dc);
}
