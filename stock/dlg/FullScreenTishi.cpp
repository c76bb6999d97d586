/*
 * Asks the user before full-screen mode starts and remembers whether to ask again.
 * AskBeforeFullScreen is the way in: it reads the stored mark, runs the dialog if needed and
 * stores the box's state after OK. The dialog reuses CDlgMessage for caption, picture and buttons,
 * overriding the layout methods with fixed places and adding the sentence and check box in
 * OnInitDialog. m_bAlwaysRemind carries the choice from the check box to the caller, so it can
 * still be read after the window has closed.
 */
#include "dlg/FullScreenTishi.h"

#include <algorithm>
#include <cstdlib>

#include "core/Config.h"
#include "core/GeneralLog.h"
#include "lang/TextRes.h"
#include "outside/dorvane/Dorvane.h"
#include "platform/MessageBox.h"
#include "platform/PaintDc.h"
#include "platform/Utf.h"

namespace {
constexpr int kBlobSize = 128;
constexpr const char16_t* kBlobName = u"fullscreen";
constexpr int kFullScreenHotKey = 40;
// The tip's layout in pixels: the window, the picture's place, where the sentence and the check
// box start, and the buttons' places.
constexpr int kTipWidth = 388;
constexpr int kTipHeight = 200;
constexpr int kTipPictureLeft = 28;
constexpr int kTipPictureTop = 36;
constexpr int kTipSentenceLeft = 94;
constexpr int kTipCheckLeft = 92;
constexpr int kTipCheckTop = 107;
constexpr int kTipButtonTop = 166;
constexpr int kTipOkLeft = 98;
constexpr int kTipCancelLeft = 254;
constexpr int kTipButtonWidth = 75;
constexpr int kTipButtonHeight = 23;
}  // namespace

BEGIN_MESSAGE_MAP(CFullScreenTishi, CDlgMessage)
ON_BN_CLICKED(CFullScreenTishi::kCheckId, &CFullScreenTishi::OnCheckClicked)
END_MESSAGE_MAP()

CFullScreenTishi::CFullScreenTishi(CWnd* parent) : CDlgMessage(parent) {
    m_strKey = u"F11";
    // There is no break, so the last matching record with a non-empty key wins; without a match
    // "F11" stays.
    for (HotKeyRecord* r : CConfig::GetInstance()->GetHotKeyList())
        if (r && r->id == kFullScreenHotKey && r->key[0]) m_strKey = CString(r->key);
    m_strCaption = LANG_TEXT(18772);
    m_nStyle = MB_OKCANCEL | MB_ICONQUESTION;
    // The template's dialog font: a 12-pixel cell, in which the Chinese sentence stands on one line.
    m_sentenceFont.CreateFont(12, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 32, u"宋体");
}

// Measures the three parts of the sentence before creating them, since the key's and second half's
// places depend on the widths. In a client area 388 wide, left is 94 and right 368; after two gaps
// of 6, the three widths may total 262 for one line.
BOOL CFullScreenTishi::OnInitDialog() {
    CDlgMessage::OnInitDialog();
    CRect rc;
    GetClientRect(&rc);
    // The sentence runs on one line; in Vietnamese (and in another language whose sentence would
    // run past the tip) the key and the second half stand on a second line under the first half.
    const CString first = LANG_TEXT(19848), second = LANG_TEXT(19860);
    CClientDC measure(this);
    // Measured in the font the labels are given below, otherwise the widths would not fit the
    // drawn text. The old font goes back before the DC is released.
    CFont* old = measure.SelectObject(&m_sentenceFont);
    auto width = [&](const CString& s) { return static_cast<int>(measure.GetTextExtent(s).cx) + 2; };
    const int wFirst = width(first), wKey = width(m_strKey), wSecond = width(second);
    measure.SelectObject(old);
    const int left = rc.left + kTipSentenceLeft, right = rc.right - 20, lineHeight = 20;
    const bool vietnamese = CTextRes::GetInstance()->GetLangType() == 3;
    const bool oneLine = !vietnamese && left + wFirst + 6 + wKey + 6 + wSecond <= right;
    // Two lines start higher, so that both stand above "always remind".
    const int top = rc.top + (oneLine ? 46 : 36);
    const int keyLeft = oneLine ? left + wFirst + 6 : left;
    const int keyTop = oneLine ? top : top + lineHeight + 2;
    auto place = [&](CStatic& s, const CString& text, int x, int y, int w, UINT id) {
        // A part that would pass the right edge is cut there rather than running out of the tip.
        s.Create(text, WS_CHILD | WS_VISIBLE | SS_LEFT, CRect(x, y, std::min<int>(x + w, right), y + lineHeight), this, id);
        s.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_sentenceFont.GetSafeHandle()), TRUE);
    };
    place(m_firstHalf, first, left, top, wFirst, kFirstHalfId);
    place(m_key, m_strKey, keyLeft, keyTop, wKey, kKeyId);
    place(m_secondHalf, second, keyLeft + wKey + 6, keyTop, wSecond, kSecondHalfId);
    // Keeps the box below the sentence. With two lines the key stands at 58, giving 82, so the
    // usual 107 still applies; the other value matters if the lines are moved down or made taller.
    const int checkTop = std::max<int>(rc.top + kTipCheckTop, keyTop + lineHeight + 4);
    m_chkAlwaysRemind.Create(LANG_TEXT(19864), WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX,
                             CRect(rc.left + kTipCheckLeft, checkTop, right, checkTop + 22), this, kCheckId);
    m_chkAlwaysRemind.SetCheck(m_bAlwaysRemind ? 1 : 0);
    return TRUE;
}

CSize CFullScreenTishi::LayOut() { return CSize(kTipWidth, kTipHeight); }

void CFullScreenTishi::PlaceButtons(int, int) {
    // Does nothing until both buttons have windows. The size passed in is ignored because the
    // tip's size is fixed.
    if (!m_btnFirst.GetSafeHwnd() || !m_btnSecond.GetSafeHwnd()) return;
    m_btnFirst.MoveWindow(kTipOkLeft, kTipButtonTop, kTipButtonWidth, kTipButtonHeight);
    m_btnSecond.MoveWindow(kTipCancelLeft, kTipButtonTop, kTipButtonWidth, kTipButtonHeight);
    m_btnSecond.ShowWindow(SW_SHOW);
}

CRect CFullScreenTishi::PictureRect() const {
    Gdiplus::Image* image = const_cast<CFullScreenTishi*>(this)->Picture(PictureId());
    // Without a picture the rectangle is empty; otherwise it takes the image's own size, unscaled.
    if (!image) return CRect();
    return CRect(kTipPictureLeft, kTipPictureTop, kTipPictureLeft + static_cast<int>(image->GetWidth()),
                 kTipPictureTop + static_cast<int>(image->GetHeight()));
}

HBRUSH CFullScreenTishi::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    HBRUSH brush = CDlgMessage::OnCtlColor(dc, wnd, ctlColor);
    // The key that brings the normal window back reads red.
    if (wnd == &m_key) dc->SetTextColor(RGB(255, 0, 0));
    return brush;
}

void CFullScreenTishi::OnCheckClicked() {
    // An auto check box has already toggled when the click is reported, so this reads the new
    // state.
    m_bAlwaysRemind = m_chkAlwaysRemind.GetCheck() ? 1 : 0;
}

void CFullScreenTishi::SetAlwaysRemind(bool on) {
    // SetCheck raises no click notification, so the member is set here as well. Before the window
    // exists the member alone is set, and OnInitDialog applies it to the box.
    if (m_chkAlwaysRemind.GetSafeHwnd()) m_chkAlwaysRemind.SetCheck(on ? 1 : 0);
    m_bAlwaysRemind = on ? 1 : 0;
}

// Reads the mark in two steps: a call without a buffer yields the size, a second one fetches the
// bytes. A missing, empty or unreadable blob means the tip is shown.
bool CFullScreenTishi::ShouldShow() {
    CDorvane* db = CDorvane::GetInstance();
    int size = 0;
    if (!db->LoadUserLayoutBlobInfo(DB_CONFIG_FULLSCREEN, kBlobName, nullptr, size) || size <= 0) return true;
    // The buffer is zero-filled and one byte longer than the blob, so atoi finds an end even if
    // the stored bytes have no terminator.
    std::string buf(static_cast<std::size_t>(std::max(size, kBlobSize)) + 1, '\0');
    int got = size;
    if (!db->LoadUserLayoutBlobInfo(DB_CONFIG_FULLSCREEN, kBlobName, reinterpret_cast<unsigned char*>(buf.data()), got))
        return true;
    return std::atoi(buf.c_str()) == 1;
}

bool CFullScreenTishi::StoreChoice(int alwaysRemind) {
    unsigned char blob[kBlobSize] = {};
    // The rest of the blob stays zero, so it reads back as the text "1" or "0".
    blob[0] = alwaysRemind ? '1' : '0';
    CDorvane* db = CDorvane::GetInstance();
    // The old record is removed first and the result reports the save alone. If the save then
    // fails and no record is left, ShouldShow answers true next time.
    db->DelUserLayoutBlobInfo(DB_CONFIG_FULLSCREEN, kBlobName);
    return db->SavUserLayoutBlobInfo(DB_CONFIG_FULLSCREEN, kBlobName, 0, 0, blob, kBlobSize) != 0;
}

bool CFullScreenTishi::AskBeforeFullScreen(CWnd* owner) {
    if (!ShouldShow()) return true;
    CFullScreenTishi tip(owner);
    // Cancel leaves before StoreChoice, so a box cleared and then cancelled is not remembered. A
    // failed store is merely logged and full screen still goes ahead.
    if (tip.DoModal() != IDOK) return false;
    if (!StoreChoice(tip.m_bAlwaysRemind)) GENERAL_LOG("[mainframe] full-screen tip choice not stored");
    return true;
}
