/*
 * Puts a name clash to the user and leaves the answer in m_nResult. The constructor registers the
 * button layout before the base class asks for it, OnInitDialog sets the captions and widens the
 * buttons to fit, and OnPaint places the question relative to the leftmost button. The caller sets
 * m_strName first and reads m_nResult afterwards, as the dialog's own result tells replacing from
 * skipping but not one clash from all of them.
 */
#include "dlg/DlgFormularFugai.h"

#include <algorithm>
#include <vector>

#include "dlg/DialogShowHook.h"
#include "lang/TextRes.h"
#include "platform/DialogTemplate.h"
#include "platform/Font.h"
#include "platform/PaintDc.h"
#include "platform/Resource.h"

namespace {

constexpr int kEnglish = 2;

// The static makes the registration happen once, however many of these dialogs are constructed.
void RegisterDlgFormularFugaiLayout() {
    static const bool once = [] {
        const std::string layout =
            "DIALOG 0 0 360 120 0x90C800C8\n"
            "CONTROL Button 3 25 80 72 24 0x50010000\n"
            "CONTROL Button 2063 105 80 72 24 0x50010001\n"
            "CONTROL Button 4 185 80 72 24 0x50010000\n"
            "CONTROL Button 2064 265 80 72 24 0x50010000\n";
        platform::Resource::Register(platform::ResType::Dialog, CDlgFormularFugai::IDD,
                                     std::vector<std::uint8_t>(layout.begin(), layout.end()));
        return true;
    }();
    (void)once;
}

bool English() { return CTextRes::GetInstance()->GetLangType() == kEnglish; }

}  // namespace

// The comma expression registers the layout before the base constructor receives its id; the
// constructor's body would be too late.
CDlgFormularFugai::CDlgFormularFugai(CWnd* parent) : CDialog((RegisterDlgFormularFugaiLayout(), IDD), parent) {
    m_font.CreatePointFont(100, u"宋体");
}

INT_PTR CDlgFormularFugai::DoModal() {
    // Nobody to answer: the import stops rather than replacing anything unasked.
    if (!DialogShowHook<CDlgFormularFugai>::MayRun()) {
        m_nResult = kClashSkipAll;
        return IDCANCEL;
    }
    return CDialog::DoModal();
}

BOOL CDlgFormularFugai::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(LANG_TEXT(20400));
    const std::pair<UINT, UINT> texts[] = {
        {kReplaceId, 20404}, {kReplaceAllId, 20408}, {kSkipId, 9234}, {kSkipAllId, 26552}};
    for (const auto& [id, text] : texts)
        if (CWnd* b = GetDlgItem(static_cast<int>(id))) b->SetWindowText(LANG_TEXT(text));
    // Measures the captions, so it has to follow the loop that sets them.
    FitButtons();
    DialogShowHook<CDlgFormularFugai>::Schedule(this);
    return TRUE;
}

// The answer is stored before EndDialog, as the caller reads it once DoModal returns.
BOOL CDlgFormularFugai::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
    case kReplaceId:
        m_nResult = kClashReplace;
        EndDialog(IDOK);
        return TRUE;
    case kReplaceAllId:
        m_nResult = kClashReplaceAll;
        EndDialog(IDOK);
        return TRUE;
    case kSkipId:
        m_nResult = kClashSkip;
        EndDialog(IDCANCEL);
        return TRUE;
    case kSkipAllId:
        m_nResult = kClashSkipAll;
        EndDialog(IDCANCEL);
        return TRUE;
    default: return CDialog::OnCommand(wParam, lParam);
    }
}

// Sets the answer anew, so closing means stop whatever m_nResult held before.
void CDlgFormularFugai::OnClose() {
    m_nResult = kClashSkipAll;
    CDialog::OnClose();
}

// A caption longer than its button (Vietnamese "Thay thế tất cả") widens all four alike, the row
// kept in its order and spacing, and the window with them.
void CDlgFormularFugai::FitButtons() {
    // Left to right as the layout places them.
    const UINT ids[] = {kReplaceAllId, kReplaceId, kSkipId, kSkipAllId};
    std::vector<CWnd*> buttons;
    int needed = 0;
    for (UINT id : ids) {
        CWnd* b = GetDlgItem(static_cast<int>(id));
        // With a button missing the row is left as the layout made it.
        if (!b) return;
        buttons.push_back(b);
        CString text;
        b->GetWindowText(text);
        CClientDC dc(b);
        // Measures in the button's own font, the one its caption is drawn with, and adds 16 pixels
        // for the edges.
        CFont* font = CFont::FromHandle(reinterpret_cast<HFONT>(b->SendMessage(WM_GETFONT)));
        CFont* old = font && font->GetSafeHandle() ? dc.SelectObject(font) : nullptr;
        needed = std::max(needed, static_cast<int>(dc.GetTextExtent(text).cx) + 16);
        if (old) dc.SelectObject(old);
    }
    CRect first, second;
    buttons[0]->GetWindowRect(&first);
    buttons[1]->GetWindowRect(&second);
    ScreenToClient(&first);
    ScreenToClient(&second);
    if (needed <= first.Width()) return;
    // The layout's gap is 105 - 97 = 8. If 100 pixels are needed, the lefts become 25, 133, 241
    // and 349.
    const int gap = second.left - first.right;
    int x = first.left;
    for (CWnd* b : buttons) {
        b->MoveWindow(x, first.top, needed, first.Height());
        x += needed + gap;
    }
    CRect client, window;
    GetClientRect(&client);
    GetWindowRect(&window);
    // Keeps the right margin equal to the left. In that example x ends at 457, so 457 - 8 + 25 =
    // 474 is wanted, and a client 360 wide grows by 114.
    const int wanted = x - gap + first.left;
    if (wanted > client.Width()) SetWindowPos(nullptr, 0, 0, window.Width() + wanted - client.Width(), window.Height(), SWP_NOMOVE | SWP_NOZORDER);
}

CString CDlgFormularFugai::QuestionLine() const {
    return LANG_TEXT(20392) + m_strName + (English() ? CString(u" already exists.") : LANG_TEXT(20396));
}

// Empty outside English, where the question is a single line.
CString CDlgFormularFugai::SecondLine() const { return English() ? CString(u"Would you like to replace it?") : CString(); }

void CDlgFormularFugai::OnPaint() {
    CPaintDC dc(this);
    CWnd* anchor = GetDlgItem(static_cast<int>(kReplaceAllId));
    if (!anchor) return;
    CRect button, client;
    anchor->GetWindowRect(&button);
    ScreenToClient(&button);
    GetClientRect(&client);
    CRect text(button.left - 15, 0, client.right, button.top - 20);
    // For a button at 80 to 120 less its margins, that is top 80 and height 24, the line spans 36
    // to 60; English moves it to 16 and puts the second line from 40 to 64.
    text.top = text.bottom - button.Height();
    if (English()) text.OffsetRect(0, -20);
    CFont* old = dc.SelectObject(&m_font);
    dc.SetTextColor(RGB(0, 0, 0));
    dc.SetBkMode(TRANSPARENT);
    CString line = QuestionLine();
    // DT_NOPREFIX shows an ampersand in a formula's name as it is, instead of underlining the next
    // letter.
    dc.DrawText(line, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (English()) {
        CString second = SecondLine();
        text.OffsetRect(0, text.Height());
        dc.DrawText(second, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    dc.SelectObject(old);
}
