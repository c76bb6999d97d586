/*
 * Lets the user edit the keys of the configured hot keys in a grid, with a help page behind a
 * second tab. OnInitDialog makes one row for each HotKeyRecord and keeps the record's pointer in
 * that row, so the records must outlive the dialog. An edited cell travels from OnNotify to
 * EndEdit, which normalises the text through ValidateKeyText and refuses a key another row holds.
 * OnOK alone copies the cells back into the records, which is why Cancel has nothing to undo.
 * OnSize computes the tab and content rectangles that painting and mouse handling share.
 */
#include "DlgHotKey.h"

#include <string>
#include <vector>

#include "controls/MemDCLy.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/ConfigBlobs.h"
#include "core/LangPublic.h"
#include "core/TraceLog.h"
#include "core/UserUsageHabit.h"
#include "dlg/SkinMessageBox.h"
#include "grid/GridDefs.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"
#include "platform/DialogTemplate.h"
#include "platform/Headless.h"
#include "platform/MessageQueue.h"
#include "platform/PaintDc.h"
#include "platform/Resource.h"

namespace {

// One hook for every dialog of this class. DoModal and OnInitDialog both test it, and an empty one
// means the dialog runs without it.
CDlgHotKey::ShowHook g_hook;

// The static initialiser runs its lambda on the first call only, so creating further dialogs does
// not register the template again.
void RegisterDlgHotKeyLayout() {
    static const bool once = [] {
        // 520 x 380: the tab strip, the grid or help page, OK and Cancel.
        const std::string layout =
            "DIALOG 0 0 520 380 0x90C800C8\n"
            "CONTROL SysTabControl32 1027 0 0 10 10 0x40000000\n"
            "CONTROL Button 1 300 340 70 20 0x40010001\n"
            "CONTROL Button 2 380 340 70 20 0x40010000\n"
            "CONTROL Static 2034 15 35 490 305 0x40000000\n";
        platform::Resource::Register(platform::ResType::Dialog, CDlgHotKey::IDD,
                                     std::vector<std::uint8_t>(layout.begin(), layout.end()));
        return true;
    }();
    (void)once;
}

// Colour kind k of the skin is colour k - 2 of the colour manager's set.
COLORREF Kind(int k) { return CColorManager::GetInstance()->GetColor(k - 2); }

bool OneOf(const CString& s, std::initializer_list<const char16_t*> list) {
    for (const char16_t* x : list)
        if (s == x) return true;
    return false;
}

// Takes F1 to F9 by the two-character branch and F10 to F12 by the three-character one; F0, F01
// and F13 fail. The text must be in upper case already.
bool IsFunctionKey(const CString& s) {
    if (s.GetLength() == 2) return s[0] == u'F' && s[1] >= u'1' && s[1] <= u'9';
    if (s.GetLength() == 3) return s[0] == u'F' && s[1] == u'1' && s[2] >= u'0' && s[2] <= u'2';
    return false;
}

bool IsDigitOrLetter(const CString& s) {
    return s.GetLength() == 1 && ((s[0] >= u'0' && s[0] <= u'9') || (s[0] >= u'A' && s[0] <= u'Z'));
}

// The order of the pages follows the language numbers. A language outside 1 to 3 gets the first
// page, so the index stays inside the array.
CString HelpPage() {
    static const char16_t* const kPages[] = {u"htmlpage/hotkeyhelppage.html", u"htmlpage/hotkeyhelppage_tr.html",
                                              u"htmlpage/hotkeyhelppage_en.html", u"htmlpage/hotkeyhelppage_vi.html"};
    const int lang = CLangPublic::GetInstance()->GetLang();
    return platform::PathJoin(GetAppDir(), kPages[lang >= 1 && lang <= 3 ? lang : 0]);
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgHotKey, CDialog)
ON_MESSAGE(CDlgHotKey::kOkMsg, &CDlgHotKey::OnOkButton)
ON_MESSAGE(CDlgHotKey::kCancelMsg, &CDlgHotKey::OnCancelButton)
ON_MESSAGE(WM_HTMLVIEW_OPENURL, &CDlgHotKey::OnHelpLink)
END_MESSAGE_MAP()

void CDlgHotKey::SetShowHook(ShowHook hook) { g_hook = std::move(hook); }

// The comma expression registers the template before the base constructor receives the id, which a
// call in the constructor body would be too late to do.
CDlgHotKey::CDlgHotKey(CWnd* parent) : CDialog((RegisterDlgHotKeyLayout(), IDD), parent) {}

// Works on a copy, so a refused text is left as the caller passed it. Valid are an empty text, F1
// to F12 or ESC alone, CTRL, ALT or SHIFT with a digit, letter or function key, and a digit or
// letter with ENTER. For example " ctrl + f5 " becomes "CTRL+F5" and "a+enter" becomes "A+ENTER",
// while "A+CTRL" and "F5+ENTER" are refused.
bool CDlgHotKey::ValidateKeyText(CString& text) {
    CString t = text;
    t.Trim();
    t.MakeUpper();
    if (t.IsEmpty()) {
        text = t;
        return true;
    }
    // Only the first plus splits the text. "CTRL+SHIFT+A" therefore leaves "SHIFT+A" on the right,
    // which is no single key, so two modifiers are refused.
    const int plus = t.Find(u'+');
    if (plus < 0) {
        if (!IsFunctionKey(t) && t != u"ESC") return false;
        text = t;
        return true;
    }
    CString left = t.Left(plus), right = t.Mid(plus + 1);
    left.Trim();
    right.Trim();
    if (left.IsEmpty() || right.IsEmpty()) return false;
    if (OneOf(left, {u"CTRL", u"ALT", u"SHIFT"})) {
        if (!IsDigitOrLetter(right) && !IsFunctionKey(right)) return false;
    } else if (right != u"ENTER" || !IsDigitOrLetter(left)) {
        return false;
    }
    text = left + u"+" + right;
    return true;
}

INT_PTR CDlgHotKey::DoModal() {
    // With no window system and no hook, nobody could end the modal loop.
    if (!g_hook && platform::IsHeadless()) return IDCANCEL;
    return CDialog::DoModal();
}

BOOL CDlgHotKey::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(LANG_TEXT(15792));
    m_font.CreateFont(13, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 32, u"宋体");
    // The template's tab strip and buttons stay hidden: OnPaint draws the tabs, and m_btnOk and
    // m_btnCancel stand in for the two buttons.
    for (UINT id : {1027u, 1u, 2u})
        if (CWnd* c = GetDlgItem(id)) c->ShowWindow(SW_HIDE);

    // The grid and the help view share the content area (laid out in OnSize); the help view takes
    // the place of its placeholder.
    CRect place(15, 35, 505, 340);
    if (CWnd* holder = GetDlgItem(kHelpId)) {
        // GetWindowRect answers in screen coordinates, while the grid and the help view are placed
        // in those of the dialog. Without the placeholder the fixed rectangle above is used.
        holder->GetWindowRect(&place);
        ScreenToClient(&place);
    }
    m_grid.Create(place, this, kGridId);
    m_grid.SetListMode(TRUE);
    m_grid.SetColumnCount(2);
    m_grid.SetFixedRowCount(1);
    m_grid.SetFixedColumnCount(0);
    m_grid.SetNumericRange(-1e30f, 1e30f);
    LOGFONT lf{};
    m_font.GetLogFont(&lf);
    m_grid.SetFont(&lf);
    const UINT titles[2] = {15568, 15576};
    for (int c = 0; c < 2; ++c) {
        m_grid.SetItemText(0, c, LANG_TEXT(titles[c]).GetString());
        m_grid.SetItemFormat(0, c, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        m_grid.SetItemFont(0, c, &lf);
        m_grid.SetItemFgColour(0, c, Kind(91));
        // The grid's own header face is light: the skin's strip colour keeps the light titles of
        // the black skin readable.
        m_grid.SetItemBkColour(0, c, Kind(92));
    }
    m_grid.SetRowHeight(0, 25);
    m_grid.SetColumnWidth(0, 240);
    m_grid.SetColumnWidth(1, 248);
    m_grid.SetGridBkColor(Kind(96));

    // Row 0 is the header, so the records start at row 1; the loops in EndEdit and OnOK count on
    // that.
    for (HotKeyRecord* r : CConfig::GetInstance()->GetHotKeyList()) {
        const int row = m_grid.InsertRow(CString(r->name).GetString());
        m_grid.SetItemText(row, 1, CString(r->key).GetString());
        // OnOK finds the record to write through this pointer, so rows and records need not keep
        // the same order.
        m_grid.SetItemData(row, 0, reinterpret_cast<LPARAM>(r));
        // The action's name cannot be edited; only the key column can.
        m_grid.SetItemState(row, 0, m_grid.GetItemState(row, 0) | GVIS_READONLY);
        for (int c = 0; c < 2; ++c) {
            m_grid.SetItemBkColour(row, c, Kind(96));
            m_grid.SetItemFgColour(row, c, Kind(100));
            m_grid.SetItemFont(row, c, &lf);
        }
        m_grid.SetRowHeight(row, 23);
    }
    m_grid.ShowWindow(SW_SHOW);

    // If the view cannot take over the placeholder, it is created as a new child in the same
    // place. A missing page is logged and the dialog still opens.
    if (!m_help.CreateFromCtrl(kHelpId, this)) m_help.CreateView(place, this, kHelpId);
    m_strHelpPage = HelpPage();
    if (!m_help.Navigate(m_strHelpPage)) WriteLog(LOG_LEVEL_WARNING, u"hot-key help page missing: %s", m_strHelpPage.GetString());
    m_help.ShowWindow(SW_HIDE);

    const bool white = CUserUsageHabit::GetInstance()->m_nTheme == 1;
    // The buttons report by private messages, which the message map leads to OnOkButton and
    // OnCancelButton. The rectangle given here only sets the size for the start; OnSize moves them
    // into place.
    auto setUp = [&](CPngButtonEx& b, UINT text, UINT id, UINT msg, UINT whiteImage, UINT blackImage) {
        b.Create(LANG_TEXT(text).GetString(), CRect(0, 0, 70, 20), this, id, msg);
        b.m_image.SetImage(white ? whiteImage : blackImage, 3, 1, u"png");
        b.m_pFont = &m_font;
        b.m_crBack = Kind(50);
        b.m_crText = Kind(91);
    };
    setUp(m_btnOk, 9230, IDOK, kOkMsg, 640, 645);
    setUp(m_btnCancel, 9234, IDCANCEL, kCancelMsg, 641, 644);
    // Posted, so the layout runs after this function is done and all children exist. The zero
    // sizes do no harm, because OnSize reads the client rectangle itself.
    PostMessage(WM_SIZE, 0, 0);
    if (g_hook) {
        // The lambda keeps the handle instead of this. When it runs it looks the dialog up again,
        // and does nothing if the handle no longer belongs to one or the hook has been cleared.
        const HWND self = m_hWnd;
        platform::RunOnUiThread([self] {
            if (auto* dlg = dynamic_cast<CDlgHotKey*>(CWnd::FromHandle(self)); dlg && g_hook) g_hook(*dlg);
        });
    }
    return TRUE;
}

void CDlgHotKey::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    CRect rc;
    GetClientRect(&rc);
    const int w = rc.Width(), h = rc.Height();
    // Language 3 gets wider tabs. In a client area of 520 x 380 the tabs normally span 15 to 75
    // and 75 to 135, the content is (15, 35, 505, 340), and the buttons stand at x 350 and 430, y
    // 350.
    const int tab = CLangPublic::GetInstance()->GetLang() == 3 ? 100 : 60;
    m_rcTab[0] = CRect(15, 10, 15 + tab, 35);
    m_rcTab[1] = CRect(15 + tab, 10, 15 + 2 * tab, 35);
    m_rcContent = CRect(15, 35, w - 15, h - 40);
    // A size message can come before OnInitDialog has created the children, hence the handle
    // tests.
    if (m_grid.GetSafeHwnd()) {
        m_grid.MoveWindow(&m_rcContent);
        m_grid.Invalidate();
    }
    if (m_help.GetSafeHwnd()) m_help.MoveWindow(&m_rcContent);
    if (m_btnOk.GetSafeHwnd()) m_btnOk.MoveWindow(w - 170, h - 30, 70, 20);
    if (m_btnCancel.GetSafeHwnd()) m_btnCancel.MoveWindow(w - 90, h - 30, 70, 20);
    Invalidate();
}

void CDlgHotKey::OnMouseMove(UINT flags, CPoint point) {
    m_nHoverTab = m_rcTab[0].PtInRect(point) ? 0 : (m_rcTab[1].PtInRect(point) ? 1 : -1);
    CDialog::OnMouseMove(flags, point);
}

void CDlgHotKey::OnLButtonUp(UINT flags, CPoint point) {
    // PtInRect leaves out the right edge, so the column where the tabs meet belongs to the second
    // one alone.
    if (m_rcTab[0].PtInRect(point)) SelectTab(0);
    else if (m_rcTab[1].PtInRect(point)) SelectTab(1);
    CDialog::OnLButtonUp(flags, point);
}

// The tab must be 0 or 1: OnPaint uses it as an index into m_rcTab, and another value would hide
// both pages.
void CDlgHotKey::SelectTab(int tab) {
    if (tab == m_nActiveTab) return;
    m_nActiveTab = tab;
    m_grid.ShowWindow(tab == 0 ? SW_SHOW : SW_HIDE);
    m_help.ShowWindow(tab == 1 ? SW_SHOW : SW_HIDE);
    Invalidate();
}

void CDlgHotKey::OnPaint() {
    CPaintDC paintDc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paintDc, rc);
    // OnEraseBkgnd clears nothing, so this fill has to cover the whole client area.
    dc.FillSolidRect(&rc, Kind(50));
    dc.FillSolidRect(15, m_rcTab[0].top, m_rcTab[1].right - 15, m_rcTab[0].Height(), Kind(92));
    dc.FillSolidRect(&m_rcTab[m_nActiveTab], Kind(93));
    CFont* old = dc.SelectObject(&m_font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(Kind(91));
    const UINT texts[2] = {15460, 15464};
    for (int i = 0; i < 2; ++i) {
        CRect t = m_rcTab[i];
        dc.DrawText(LANG_TEXT(texts[i]), &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    dc.SelectObject(old);
    const COLORREF line = Kind(168);
    // The frame is one pixel larger than the content on each side; drawn inside it, the grid or
    // the help view would cover the lines.
    CRect frame = m_rcContent;
    frame.InflateRect(1, 1);
    dc.FillSolidRect(frame.left, frame.top, frame.Width(), 1, line);
    dc.FillSolidRect(frame.left, frame.bottom - 1, frame.Width(), 1, line);
    dc.FillSolidRect(frame.left, frame.top, 1, frame.Height(), line);
    dc.FillSolidRect(frame.right - 1, frame.top, 1, frame.Height(), line);
    dc.FillSolidRect(m_rcTab[0].left, m_rcTab[0].top, m_rcTab[1].right - m_rcTab[0].left, 1, line);
    dc.FillSolidRect(m_rcTab[0].left, m_rcTab[0].top, 1, m_rcTab[0].Height(), line);
    dc.FillSolidRect(m_rcTab[1].left, m_rcTab[1].top, 1, m_rcTab[1].Height(), line);
    dc.FillSolidRect(m_rcTab[1].right, m_rcTab[1].top, 1, m_rcTab[1].Height(), line);
}

int CDlgHotKey::EndEdit(int row, const CString& typed) {
    CString text = typed;
    if (!ValidateKeyText(text)) {
        SkinMessageBox(LANG_TEXT(19576), 0, m_hWnd);
        return -1;
    }
    for (int r = 1; r < m_grid.GetRowCount(); ++r) {
        // The edited row already holds the typed text and would otherwise be found as its own
        // duplicate.
        if (r == row) continue;
        if (m_grid.GetItemText(r, 1) == text) {
            SkinMessageBox(LANG_TEXT(26240), 0, m_hWnd);
            return -1;
        }
    }
    // The normal form replaces the typed text, so a later edit is compared with "CTRL+A" and not
    // with "ctrl + a".
    m_grid.SetItemText(row, 1, text.GetString());
    m_grid.SetModified(row, 1);
    return 1;
}

BOOL CDlgHotKey::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* nm = reinterpret_cast<const GV_NOTIFY*>(lParam);
    if (nm && nm->hdr.idFrom == kGridId && static_cast<int>(nm->hdr.code) == GVN_ENDLABELEDIT) {
        // The grid holds the typed text already and puts the old one back on a refusal.
        const LRESULT r = nm->iColumn == 1 && nm->iRow >= 1 ? EndEdit(nm->iRow, m_grid.GetItemText(nm->iRow, 1)) : -1;
        if (result) *result = r;
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, result);
}

// Walks the rows and writes each key into the record its row points to. This changes the records
// in memory; nothing here saves them to disk.
void CDlgHotKey::OnOK() {
    for (int r = 1; r < m_grid.GetRowCount(); ++r) {
        auto* record = reinterpret_cast<HotKeyRecord*>(m_grid.GetItemData(r, 0));
        if (!record) continue;
        const CString key = m_grid.GetItemText(r, 1).Left(39);
        // The whole field is cleared first, so a shorter key leaves no tail of the old one. The
        // cut to 39 characters keeps a closing null as long as the field is longer than that.
        std::fill(std::begin(record->key), std::end(record->key), u'\0');
        std::copy(key.GetString(), key.GetString() + key.GetLength(), record->key);
    }
    EndDialog(IDOK);
}

void CDlgHotKey::OnCancel() { EndDialog(IDCANCEL); }

// Goes through OnOK, so the drawn button and the dialog's own OK command store the keys in the
// same way.
LRESULT CDlgHotKey::OnOkButton(WPARAM, LPARAM) {
    OnOK();
    return 0;
}

LRESULT CDlgHotKey::OnCancelButton(WPARAM, LPARAM) {
    OnCancel();
    return 0;
}

// A web link clicked in the help page: the help stays where it is; the link's copy is freed.
LRESULT CDlgHotKey::OnHelpLink(WPARAM, LPARAM lParam) {
    platform::TakePayload<std::string>(lParam);
    return 0;
}
