/*
 * Lets the user sort formulas into two lists by editing flags on private copies. LoadCopies clones
 * the store's records, FillLists puts each candidate in the list its flag selects, and the button
 * commands change flags and then refill. The mode decides through Flag, SetFlag and ModeCopies
 * which flag and which copies count, so m_bCustom must be set before the dialog starts. Rows carry
 * no pointer: the name before the first bracket leads back to the copy. OnOK carries the flags to
 * the store's records by name, while leaving in another way drops the copies.
 */
#include "dlg/DlgZhibiaoSetting.h"

#include <string>

#include "controls/MemDCLy.h"
#include "core/ColorManager.h"
#include "core/UserUsageHabit.h"
#include "data/Data.h"
#include "dlg/DialogShowHook.h"
#include "dlg/FormulaDialogLook.h"
#include "dlg/SkinMessageBox.h"
#include "formula/CFormularContent.h"
#include "lang/TextRes.h"
#include "platform/CtrlTypes.h"
#include "platform/DialogTemplate.h"
#include "platform/PaintDc.h"
#include "platform/Resource.h"

namespace {

using DlgZhibiaoSettingHook = DialogShowHook<CDlgZhibiaoSetting>;
using formuladlg::Kind;
constexpr UINT kDlgZhibiaoSettingOkMsg = WM_USER + 111;
constexpr UINT kDlgZhibiaoSettingCancelMsg = WM_USER + 112;

// Ties a button to its label in each mode and to the message it raises. WindowProc switches on the
// same message numbers, so a change here needs the matching case there.
struct DlgZhibiaoSettingButtonSpec {
    UINT id;
    int customText, favouriteText;
    UINT msg;
};
constexpr DlgZhibiaoSettingButtonSpec kDlgZhibiaoSettingButtons[] = {
    {CDlgZhibiaoSetting::kSearchId, 12109, 12109, WM_USER + 113},
    {CDlgZhibiaoSetting::kShowAllId, 12133, 12153, WM_USER + 114},
    {CDlgZhibiaoSetting::kShowId, 12137, 12157, WM_USER + 115},
    {CDlgZhibiaoSetting::kHideId, 12141, 12161, WM_USER + 116},
    {CDlgZhibiaoSetting::kHideAllId, 12117, 12117, WM_USER + 117},
    {CDlgZhibiaoSetting::kRestoreId, 12121, 12121, WM_USER + 118},
    {IDOK, 9230, 9230, kDlgZhibiaoSettingOkMsg},
    {IDCANCEL, 9234, 9234, kDlgZhibiaoSettingCancelMsg},
};

void RegisterDlgZhibiaoSettingLayout() {
    // The static's initialiser runs once however many dialogs are constructed, so the template is
    // registered a single time.
    static const bool once = [] {
        const std::string l =
            "DIALOG 0 0 600 420 0x90C800C8\n"
            "CONTROL Static 736 12 14 80 20 0x50000200\n"
            "CONTROL Edit 737 94 12 150 22 0x50810080\n"
            "CONTROL Button 738 252 11 80 24 0x40010000\n"
            "CONTROL Static 739 12 46 230 20 0x50000200\n"
            "CONTROL Static 740 358 46 230 20 0x50000200\n"
            "CONTROL SysListView32 741 12 68 230 300 0x50014819\n"
            "CONTROL SysListView32 742 358 68 230 300 0x50014809\n"
            "CONTROL Button 743 252 110 96 24 0x40010000\n"
            "CONTROL Button 744 252 150 96 24 0x40010000\n"
            "CONTROL Button 745 252 190 96 24 0x40010000\n"
            "CONTROL Button 746 252 230 96 24 0x40010000\n"
            "CONTROL Button 747 12 382 96 26 0x40010000\n"
            "CONTROL Button 1 398 382 90 26 0x40010001\n"
            "CONTROL Button 2 498 382 90 26 0x40010000\n";
        platform::Resource::Register(platform::ResType::Dialog, CDlgZhibiaoSetting::IDD,
                                     std::vector<std::uint8_t>(l.begin(), l.end()));
        return true;
    }();
    (void)once;
}

}  // namespace

// The comma expression registers the template before the base constructor receives IDD; the
// constructor's body would be too late for that order.
CDlgZhibiaoSetting::CDlgZhibiaoSetting(CWnd* parent) : CDialog((RegisterDlgZhibiaoSettingLayout(), IDD), parent) {
    m_font.CreateFont(13, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 0, 0, u"宋体");
}

CDlgZhibiaoSetting::~CDlgZhibiaoSetting() = default;

bool CDlgZhibiaoSetting::Run(bool custom) {
    CDlgZhibiaoSetting dlg;
    dlg.m_bCustom = custom;
    return dlg.DoModal() == IDOK;
}

INT_PTR CDlgZhibiaoSetting::DoModal() {
    // A refusal by the hook is reported as a cancel, so Run returns false and no copy is loaded.
    if (!DlgZhibiaoSettingHook::MayRun()) return IDCANCEL;
    return CDialog::DoModal();
}

// Name "MA", group "G" and description "D" give "MA(G)D". CopyOfRow and MoveSelected cut the name
// at the first bracket, so this layout must change together with them.
CString CDlgZhibiaoSetting::RowText(const CFormularContent* r) {
    CString s;
    s.Format(u"%s(%s)%s", r->name.GetString(), r->group.GetString(), r->description.GetString());
    return s;
}

bool CDlgZhibiaoSetting::Flag(const CFormularContent* r) const {
    return m_bCustom ? r->IsCustomShown() : r->data.frequentlyUsed != 0;
}

void CDlgZhibiaoSetting::SetFlag(CFormularContent* r, bool on) const {
    if (m_bCustom) r->SetCustomShown(on);
    else r->data.frequentlyUsed = on ? 1 : 0;
}

// Returns a new vector of borrowed pointers. The records belong to m_copies, so the pointers die
// at the next LoadCopies.
const std::vector<CFormularContent*> CDlgZhibiaoSetting::ModeCopies() const {
    if (m_bCustom) return m_customCopies;
    std::vector<CFormularContent*> all;
    for (const auto& c : m_copies) all.push_back(c.get());
    return all;
}

// Reads "MA" out of "MA(G)D" and returns the first copy of the mode with that name, or null if
// none has it. A row text without a bracket counts as a name in full.
CFormularContent* CDlgZhibiaoSetting::CopyOfRow(const CString& rowText) const {
    const int bracket = rowText.Find(u'(');
    const CString name = bracket < 0 ? rowText : rowText.Left(bracket);
    for (CFormularContent* c : ModeCopies())
        if (c->name == name) return c;
    return nullptr;
}

// Replaces all copies, and with them any flag changes not yet confirmed. asLoaded takes the
// store's second list, which Restore uses; opening the dialog takes the list that OnOK later
// writes to.
void CDlgZhibiaoSetting::LoadCopies(bool asLoaded) {
    // These are raw pointers into m_copies, so they go before the records they point to.
    m_customCopies.clear();
    m_copies.clear();
    auto& store = CData::GetInstance()->GetKLineData();
    CFormularList& list = asLoaded ? store.GetFormularList2() : store.GetFormularList();
    list.ForEach([&](CFormularContent& r) {
        auto copy = std::make_unique<CFormularContent>();
        copy->CopyFrom(&r);
        if (!copy->data.isSystem) m_customCopies.push_back(copy.get());
        // Moving the unique_ptr leaves the record where it is on the heap, so the pointer just
        // stored in m_customCopies stays valid, also when the vector grows.
        m_copies.push_back(std::move(copy));
    });
}

// Rebuilds both lists from the flags, so each candidate appears in exactly one of them, in store
// order. Row numbers and selection are lost; callers that need a selection set it afterwards.
void CDlgZhibiaoSetting::FillLists() {
    // Redraw stays off until both lists are filled and coloured, which avoids showing the
    // half-built states.
    m_listAll.SetRedraw(FALSE);
    m_listShown.SetRedraw(FALSE);
    m_listAll.DeleteAllItems();
    m_listShown.DeleteAllItems();
    for (CFormularContent* c : ModeCopies()) {
        if (m_bCustom && c->data.isSystem) continue;
        CListCtrl& list = Flag(c) ? m_listShown : m_listAll;
        list.InsertItem(list.GetItemCount(), RowText(c).GetString());
    }
    const COLORREF back = Kind(48), text = Kind(89);
    for (CListCtrl* list : {&m_listAll, &m_listShown}) {
        list->SetBkColor(back);
        list->SetTextBkColor(back);
    }
    m_listAll.SetTextColor(text);
    m_listShown.SetTextColor(kShownTextColour);
    m_listAll.SetRedraw(TRUE);
    m_listShown.SetRedraw(TRUE);
}

BOOL CDlgZhibiaoSetting::OnInitDialog() {
    CDialog::OnInitDialog();
    // The list members have no window until they are attached here, after the base class call;
    // columns and rows can only follow.
    m_listAll.SubclassDlgItem(kAllListId, this);
    m_listShown.SubclassDlgItem(kShownListId, this);
    for (CListCtrl* list : {&m_listAll, &m_listShown}) {
        list->InsertColumn(0, u"", LVCFMT_LEFT, 400);
        list->SetExtendedStyle(LVS_EX_FULLROWSELECT);
    }
    LoadCopies(false);
    FillLists();
    m_listAll.SetFocus();
    if (m_listAll.GetItemCount() > 0) m_listAll.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);

    SetWindowText(LANG_TEXT(m_bCustom ? 10816 : 10820));
    // Must come before the button loop: it may move the search button, and the loop records the
    // place each button has at that moment.
    FitNameLabel();
    for (const DlgZhibiaoSettingButtonSpec& b : kDlgZhibiaoSettingButtons) {
        // A std::map keeps its elements at fixed addresses, so a button object already tied to a
        // window does not move when later ones are added.
        CPngButtonEx& button = m_buttons[b.id];
        if (CWnd* t = GetDlgItem(static_cast<int>(b.id))) {
            CRect rc;
            t->GetWindowRect(&rc);
            ScreenToClient(&rc);
            // Taken from the template's control before MakeButton puts the drawn button in; OnSize
            // moves the button back to this rectangle.
            m_places[b.id] = rc;
        }
        formuladlg::MakeButton(this, button, b.id, m_bCustom ? b.customText : b.favouriteText, b.msg, &m_font);
    }
    // There is nothing to restore in the custom mode; WindowProc ignores the button's message
    // there as well.
    if (m_bCustom) m_buttons[kRestoreId].ShowWindow(SW_HIDE);
    if (CWnd* w = GetDlgItem(740)) w->SetWindowText(LANG_TEXT(m_bCustom ? 12145 : 12165));
    if (CWnd* w = GetDlgItem(739)) w->SetWindowText(LANG_TEXT(m_bCustom ? 12149 : 12169));
    // Posted, not sent, so OnSize places the buttons after this handler has finished.
    PostMessage(WM_SIZE, 0, 0);
    DlgZhibiaoSettingHook::Schedule(this);
    // FALSE tells the dialog manager that the focus was already set, here to the list of
    // candidates.
    return FALSE;
}

void CDlgZhibiaoSetting::FitNameLabel() {
    CWnd* label = GetDlgItem(static_cast<int>(kNameLabelId));
    if (!label) return;
    const CString text = LANG_TEXT(12173);
    label->SetWindowText(text);
    // A label narrower than its text wraps and loses its first line above the field: widen it on
    // one line and move the field and the search button along.
    CClientDC dc(label);
    CFont* font = CFont::FromHandle(reinterpret_cast<HFONT>(label->SendMessage(WM_GETFONT)));
    CFont* old = font && font->GetSafeHandle() ? dc.SelectObject(font) : nullptr;
    // The 4 pixels are slack beside the text. A label 80 wide with a text of 96 needs 100, so the
    // label grows by 20 and the field and button move right by 20; with a shift of 0 or less
    // nothing moves.
    const int needed = dc.GetTextExtent(text).cx + 4;
    if (old) dc.SelectObject(old);
    CRect rc;
    label->GetWindowRect(&rc);
    ScreenToClient(&rc);
    const int shift = needed - rc.Width();
    if (shift <= 0) return;
    rc.right += shift;
    label->MoveWindow(&rc);
    for (UINT id : {kKeywordId, kSearchId})
        if (CWnd* w = GetDlgItem(static_cast<int>(id))) {
            CRect r;
            w->GetWindowRect(&r);
            ScreenToClient(&r);
            r.OffsetRect(shift, 0);
            w->MoveWindow(&r);
        }
}

// Selects rows whose text begins with name and clears the others. With onlyFirst the loop still
// runs to the end after the first hit, because the later rows must lose their selection. The last
// match is scrolled into view, and without a match the focus stays where it was.
void CDlgZhibiaoSetting::SelectRowsStartingWith(CListCtrl& list, const CString& name, bool onlyFirst) {
    int last = -1;
    for (int i = 0; i < list.GetItemCount(); ++i) {
        const bool match = list.GetItemText(i, 0).Find(name) == 0 && !(onlyFirst && last >= 0);
        list.SetItemState(i, match ? LVIS_SELECTED | LVIS_FOCUSED : 0, LVIS_SELECTED | LVIS_FOCUSED);
        if (match) last = i;
    }
    if (last >= 0) {
        list.SetFocus();
        list.EnsureVisible(last, FALSE);
    }
}

void CDlgZhibiaoSetting::Search() {
    CString keyword;
    if (CWnd* w = GetDlgItem(static_cast<int>(kKeywordId))) w->GetWindowText(keyword);
    if (keyword.IsEmpty()) {
        SkinMessageBox(LANG_TEXT(12125).GetString());
        return;
    }
    // The keyword has to equal a complete name, apart from upper and lower case. The row lookup
    // below then uses the stored spelling, since Find compares exactly.
    CFormularContent* found = nullptr;
    for (const auto& c : m_copies)
        if (c->name.CompareNoCase(keyword) == 0) {
            found = c.get();
            break;
        }
    if (!found) {
        SkinMessageBox(LANG_TEXT(12129).GetString());
        return;
    }
    // The candidates are looked through before the shown formulas, and the first matching row ends
    // the search.
    for (CListCtrl* list : {&m_listAll, &m_listShown})
        for (int i = 0; i < list->GetItemCount(); ++i)
            if (list->GetItemText(i, 0).Find(found->name) == 0) {
                SelectRowsStartingWith(*list, found->name, true);
                return;
            }
}

void CDlgZhibiaoSetting::ShowAll() {
    // Counts the rows still waiting in the left list, not those already shown: 30 rows pass, 31
    // bring up the message and change nothing.
    if (m_listAll.GetItemCount() > kShowAllLimit) {
        SkinMessageBox(LANG_TEXT(26832).GetString());
        return;
    }
    for (CFormularContent* c : ModeCopies())
        if (!(m_bCustom && c->data.isSystem)) SetFlag(c, true);
    FillLists();
}

// Serves the two arrow commands and the double clicks: show picks the direction, and firstOnly
// limits the move to the first selected row. An empty selection leaves both lists as they are.
void CDlgZhibiaoSetting::MoveSelected(bool show, bool firstOnly) {
    CListCtrl& from = show ? m_listAll : m_listShown;
    CListCtrl& to = show ? m_listShown : m_listAll;
    // The row numbers are gathered first and the lists refilled only after all flags are set, as
    // FillLists makes every number stale.
    std::vector<int> rows;
    for (int i = from.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = from.GetNextItem(i, LVNI_SELECTED)) {
        rows.push_back(i);
        if (firstOnly) break;
    }
    if (rows.empty()) return;
    CString lastName;
    for (int row : rows) {
        const CString text = from.GetItemText(row, 0);
        const int bracket = text.Find(u'(');
        lastName = bracket < 0 ? text : text.Left(bracket);
        if (CFormularContent* c = CopyOfRow(text)) SetFlag(c, show);
    }
    FillLists();
    // Refilling cleared the selection, so the last moved formula is selected again in its new
    // list, where the user can move it straight back.
    SelectRowsStartingWith(to, lastName, false);
}

// Has no limit like the one in ShowAll, and it clears the flag of every copy of the mode, whether
// shown or not.
void CDlgZhibiaoSetting::HideAll() {
    for (CFormularContent* c : ModeCopies()) SetFlag(c, false);
    FillLists();
}

void CDlgZhibiaoSetting::Restore() {
    m_listAll.DeleteAllItems();
    m_listShown.DeleteAllItems();
    // Only the copies are replaced, so a restore is still undone by cancelling; the store takes
    // the restored flags at OK.
    LoadCopies(true);
    FillLists();
    m_listAll.SetFocus();
    if (m_listAll.GetItemCount() > 0) m_listAll.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// Writes just the mode's flag to the record of the same name, not the rest of the copy. A record
// without a matching copy, such as a system formula in the custom mode, keeps its flag.
void CDlgZhibiaoSetting::OnOK() {
    const std::vector<CFormularContent*> copies = ModeCopies();
    CData::GetInstance()->GetKLineData().GetFormularList().ForEach([&](CFormularContent& r) {
        for (CFormularContent* c : copies)
            if (c->name == r.name) {
                SetFlag(&r, Flag(c));
                break;
            }
    });
    EndDialog(IDOK);
}

BOOL CDlgZhibiaoSetting::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr && hdr->code == NM_DBLCLK) {
        // A double click moves one row even if several are selected. The notification still goes
        // on to the base class.
        if (hdr->idFrom == kAllListId) MoveSelected(true, true);
        if (hdr->idFrom == kShownListId) MoveSelected(false, true);
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

LRESULT CDlgZhibiaoSetting::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kDlgZhibiaoSettingOkMsg: OnOK(); return 0;
        case kDlgZhibiaoSettingCancelMsg: OnCancel(); return 0;
        case WM_USER + 113: Search(); return 0;
        case WM_USER + 114: ShowAll(); return 0;
        case WM_USER + 115: MoveSelected(true, false); return 0;
        case WM_USER + 116: MoveSelected(false, false); return 0;
        case WM_USER + 117: HideAll(); return 0;
        case WM_USER + 118:
            if (!m_bCustom) Restore();
            return 0;
        default: return CDialog::WindowProc(message, wParam, lParam);
    }
}

// The buttons return to their recorded places whatever the new size is. Before OnInitDialog fills
// m_buttons, the loop has nothing to do.
void CDlgZhibiaoSetting::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    for (auto& [id, button] : m_buttons) {
        const auto it = m_places.find(id);
        if (it != m_places.end() && button.GetSafeHwnd()) button.MoveWindow(&it->second);
    }
}

void CDlgZhibiaoSetting::OnPaint() {
    CPaintDC paintDc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paintDc, rc);
    // OnEraseBkgnd reports the erasing as done, so the background has to be filled here.
    dc.FillSolidRect(&rc, Kind(48));
    CBrush frame;
    frame.CreateSolidBrush(Kind(166));
    for (CListCtrl* list : {&m_listAll, &m_listShown}) {
        if (!list->GetSafeHwnd()) continue;
        CRect box;
        list->GetWindowRect(&box);
        ScreenToClient(&box);
        // The frame lies one pixel outside the list, on the dialog's own surface: a list from x 12
        // to 242 gets a frame from 11 to 243.
        box.InflateRect(1, 1);
        dc.FrameRect(&box, &frame);
    }
}

HBRUSH CDlgZhibiaoSetting::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    // Other control types, or a missing device context, keep the base class's colours.
    if (ctlColor != CTLCOLOR_STATIC || !dc) return CDialog::OnCtlColor(dc, wnd, ctlColor);
    return formuladlg::StaticColour(dc, m_brBack);
}
