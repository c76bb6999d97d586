#include "dlg/ExitMarket.h"

#include <algorithm>

#include "core/ColorManager.h"
#include "lang/TextRes.h"
#include "platform/MessageBox.h"
#include "platform/PaintDc.h"

namespace {
// The question's layout in pixels: the window, and the two buttons' places on it.
constexpr int kExitWidth = 312;
constexpr int kExitHeight = 132;
constexpr int kExitButtonTop = 99;
constexpr int kExitOkLeft = 68;
constexpr int kExitCancelLeft = 180;
constexpr int kExitButtonWidth = 75;
constexpr int kExitButtonHeight = 23;
constexpr int kExitPictureTop = 40;
}  // namespace

CExitMarket::CExitMarket(CWnd* parent) : CDlgMessage(parent) {
    m_strCaption = LANG_TEXT(16404);
    m_strText = LANG_TEXT(18408);
    m_nStyle = MB_OKCANCEL;
    m_questionFont.CreateFont(14, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 32, u"宋体");
}

bool CExitMarket::IsExitQuestion(const CDlgMessage& dlg) { return dynamic_cast<const CExitMarket*>(&dlg) != nullptr; }

BOOL CExitMarket::OnInitDialog() {
    CDlgMessage::OnInitDialog();
    // Its Cancel button has a picture of its own.
    m_btnSecond.m_image.SetImage(CColorManager::GetInstance()->m_nSkin == 1 ? 641 : 644, 3, 1, u"png");
    return TRUE;
}

// Closing the question keeps the program, as Cancel does.
void CExitMarket::OnSysCommand(UINT id, LPARAM lParam) {
    if ((id & 0xFFF0) == SC_CLOSE) {
        EndDialog(IDCANCEL);
        return;
    }
    CDialog::OnSysCommand(id, lParam);
}

// The fixed size, wider where the question in the interface language needs it.
CSize CExitMarket::LayOut() {
    CClientDC dc(this);
    CFont* old = dc.SelectObject(&m_questionFont);
    m_nQuestionWidth = static_cast<int>(dc.GetTextExtent(m_strText).cx);
    dc.SelectObject(old);
    Gdiplus::Image* image = Picture(kPicture);
    const int pictureWidth = image ? static_cast<int>(image->GetWidth()) : 0;
    // The picture stands at a third of the width less 5, the question 10 pixels after it; 15
    // pixels stay free after the question.
    const int need = (3 * (pictureWidth + 10 + m_nQuestionWidth + 15 - 5) + 1) / 2;
    return CSize(std::max(kExitWidth, need), kExitHeight);
}

void CExitMarket::PlaceButtons(int cx, int) {
    if (!m_btnFirst.GetSafeHwnd() || !m_btnSecond.GetSafeHwnd()) return;
    // A widened window keeps the pair centred as the fixed one has them.
    const int shift = (cx - kExitWidth) / 2;
    m_btnFirst.MoveWindow(kExitOkLeft + shift, kExitButtonTop, kExitButtonWidth, kExitButtonHeight);
    m_btnSecond.MoveWindow(kExitCancelLeft + shift, kExitButtonTop, kExitButtonWidth, kExitButtonHeight);
    m_btnSecond.ShowWindow(SW_SHOW);
}

CRect CExitMarket::PictureRect() const {
    auto* self = const_cast<CExitMarket*>(this);
    Gdiplus::Image* image = self->Picture(kPicture);
    CRect rc;
    GetClientRect(&rc);
    const int x = rc.left + rc.Width() / 3 - 5, y = rc.top + kExitPictureTop;
    if (!image) return CRect(x, y, x, y);
    return CRect(x, y, x + static_cast<int>(image->GetWidth()), y + static_cast<int>(image->GetHeight()));
}

CRect CExitMarket::QuestionRect() const {
    const CRect picture = PictureRect();
    const int x = picture.right + 10, y = picture.top + 6;
    return CRect(x, y, x + m_nQuestionWidth, y + 16);
}

void CExitMarket::PaintBody(CDC& dc) {
    CFont* old = dc.SelectObject(&m_questionFont);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(Kind(91));
    const CRect at = QuestionRect();
    dc.TextOut(at.left, at.top, m_strText);
    dc.SelectObject(old);
}
