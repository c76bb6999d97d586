/*
 * Lets the user choose, per page tab, which columns are shown and in what order, by moving
 * captions between a selected and an available list. SetPages has to run before DoModal: it copies
 * the pages and fills both caption arrays, and OnInitDialog then takes the selected captions out
 * of the available ones. From there the two list controls hold the working state of the current
 * tab, and each move is read back into the arrays at once, so changing tabs loses nothing. A row
 * is known only by its caption until ApplyColumns turns captions back into column ids and writes
 * the store.
 */
#include "dlg/EditColumn.h"

#include <algorithm>

#include "core/StockPublic.h"
#include "core/TraceLog.h"
#include "dlg/DialogShowHook.h"
#include "dlg/SkinMessageBox.h"
#include "lang/TextRes.h"
#include "platform/Dc.h"
#include "platform/DialogTemplate.h"
#include "platform/Resource.h"

namespace {

// The static initialiser registers the layout once per process, however many dialogs are built.
// The constructor calls this inside the argument of its base class, so the layout is known before
// CDialog receives the id.
void RegisterEditColumnLayout() {
    static const bool once = [] {
        // Dialog 177 (337 x 243 dialog units) in pixels.
        const std::string layout =
            "DIALOG 0 0 505 395 0x90C800C8\n"
            "CONTROL Static 1051 20 40 70 20 0x50000000\n"
            "CONTROL Edit 1000 95 36 160 24 0x50810080\n"
            "CONTROL Static 1052 20 68 120 20 0x50000000\n"
            "CONTROL Static 2046 290 68 120 20 0x50000000\n"
            "CONTROL Button 981 210 130 80 26 0x50010000\n"
            "CONTROL Button 978 210 166 80 26 0x50010000\n"
            "CONTROL Button 1010 210 214 80 26 0x50010000\n"
            "CONTROL Button 1011 210 250 80 26 0x50010000\n"
            "CONTROL Button 1 150 350 90 28 0x50010001\n"
            "CONTROL Button 2 265 350 90 28 0x50010000\n";
        platform::Resource::Register(platform::ResType::Dialog, CEditColumn::IDD,
                                     std::vector<std::uint8_t>(layout.begin(), layout.end()));
        return true;
    }();
    (void)once;
}

// The message map repeats these ids as literals; a change here has to be made there too, or the
// tab and list notices no longer arrive.
constexpr UINT kTabId = 933, kSelectedId = 1014, kAvailableId = 992;
constexpr UINT kEditColumnButtons[] = {981, 978, 1010, 1011};
const char16_t* const kAmountRefusal = u"手数不允许编辑";

}  // namespace

BEGIN_MESSAGE_MAP(CEditColumn, CDialog)
ON_BN_CLICKED(981, &CEditColumn::OnAddColumn)
ON_BN_CLICKED(978, &CEditColumn::OnRemoveColumn)
ON_BN_CLICKED(1010, &CEditColumn::OnColumnUp)
ON_BN_CLICKED(1011, &CEditColumn::OnColumnDown)
ON_NOTIFY(TCN_SELCHANGE, 933, &CEditColumn::OnTabChanged)
ON_NOTIFY(NM_CLICK, 1014, &CEditColumn::OnSelectedListClick)
ON_NOTIFY(NM_CLICK, 992, &CEditColumn::OnAvailableListClick)
END_MESSAGE_MAP()

CEditColumn::CEditColumn(CWnd* parent, int currentPage) : CDialog((RegisterEditColumnLayout(), IDD), parent), m_nCurrent(currentPage) {}

INT_PTR CEditColumn::DoModal() {
    if (!DialogShowHook<CEditColumn>::MayRun()) return IDCANCEL;
    return CDialog::DoModal();
}

// Gives 0 for a tab without a page, and CaptionToId then searches the captions of key 0.
int CEditColumn::PageKey(int tab) const {
    const auto it = m_pages.find(tab);
    return it == m_pages.end() ? 0 : it->second.key;
}

// The map is ordered by index, so the pages with the highest indexes go first: of 0 to 12, pages
// 12 and 11 are dropped. The available captions still include the selected ones after this call.
void CEditColumn::SetPages(std::map<int, tagPAGEITEM> pages) {
    // A strip has room for 11 tabs here; further pages are left out.
    while (pages.size() > static_cast<std::size_t>(kMaxTabs)) pages.erase(std::prev(pages.end()));
    m_pages = std::move(pages);
    LoadAvailableCaptions();
    LoadSelectedCaptions();
}

void CEditColumn::LoadAvailableCaptions() {
    for (const auto& [index, page] : m_pages) {
        if (index < 0 || index >= kMaxTabs) continue;
        auto& avail = m_available[static_cast<std::size_t>(index)];
        avail.clear();
        for (const auto& [id, caption] : CStockPublic::GetInstance()->GetCaptionMap(page.key))
            if (!caption.IsEmpty()) avail.push_back(caption);
    }
}

// Every tab starts from the same list, the one under 0x080302, and only the wording follows the
// page's key. A column without a caption for that key still takes a row here, with empty text.
void CEditColumn::LoadSelectedCaptions() {
    CStockPublic* sp = CStockPublic::GetInstance();
    for (const auto& [index, page] : m_pages) {
        if (index < 0 || index >= kMaxTabs) continue;
        auto& sel = m_selected[static_cast<std::size_t>(index)];
        sel.clear();
        for (const ColumnEntry& e : *sp->GetListOfMarket(0x080302)) sel.push_back(sp->GetColumnCaption(e.id, page.key));
    }
}

// Takes out one match per selected caption, so that a column does not stand in both lists and
// cannot be added a second time.
void CEditColumn::RemoveSelectedFromAvailable(int tab) {
    auto& avail = m_available[static_cast<std::size_t>(tab)];
    for (const CString& c : m_selected[static_cast<std::size_t>(tab)]) {
        const auto it = std::find(avail.begin(), avail.end(), c);
        if (it != avail.end()) avail.erase(it);
    }
}

// The first id with this caption wins, so captions have to be unique within a page for the way
// back to be exact. Empty text is refused up front because the caption map can hold empty entries,
// and such a row would otherwise match one of them.
int CEditColumn::CaptionToId(int tab, const CString& caption) const {
    if (caption.IsEmpty()) return -1;
    for (const auto& [id, text] : CStockPublic::GetInstance()->GetCaptionMap(PageKey(tab)))
        if (text == caption) return id;
    return -1;
}

BOOL CEditColumn::OnInitDialog() {
    CDialog::OnInitDialog();
    m_tab.Create(WS_CHILD | WS_VISIBLE, CRect(10, 8, 495, 340), this, kTabId);
    for (const auto& [index, page] : m_pages) {
        if (index < 0 || index >= kMaxTabs) continue;
        m_tab.InsertItem(index, page.name);
        m_names[static_cast<std::size_t>(index)] = page.name;
    }
    // The selection must stay visible when a button takes the focus, since the button handlers act
    // on the selected rows.
    const DWORD listStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS;
    m_listSelected.Create(listStyle, CRect(20, 92, 200, 330), this, kSelectedId);
    m_listAvailable.Create(listStyle, CRect(300, 92, 480, 330), this, kAvailableId);
    for (CListCtrl* l : {&m_listSelected, &m_listAvailable}) {
        l->InsertColumn(0, u"", LVCFMT_LEFT, 100);
        l->SetExtendedStyle(LVS_EX_FULLROWSELECT);
    }
    m_editName.SubclassDlgItem(1000, this);
    // This has to come before SelectTab, which fills the list controls from these arrays.
    for (const auto& [index, page] : m_pages)
        if (index >= 0 && index < kMaxTabs) RemoveSelectedFromAvailable(index);
    SelectTab(m_nCurrent);
    auto label = [&](UINT id, UINT text, const char16_t* tail) {
        if (CWnd* w = GetDlgItem(id)) w->SetWindowText(LANG_TEXT(text) + tail);
    };
    label(1051, 15884, u"：");
    label(1052, 15888, u"：");
    label(2046, 15892, u"：");
    label(1010, 15920, u"");
    label(1011, 15924, u"");
    label(981, 15912, u"<-");
    label(978, 15916, u"->");
    label(IDOK, 18392, u"");
    label(IDCANCEL, 15776, u"");
    SetWindowText(LANG_TEXT(15864));
    DialogShowHook<CEditColumn>::Schedule(this);
    return TRUE;
}

// An index without a page is still stored as the current one, but the name field falls back to tab
// 0. SaveListToArray refuses such an index, so nothing is written for a page that does not exist.
void CEditColumn::SelectTab(int index) {
    const int count = static_cast<int>(std::min<std::size_t>(m_pages.size(), kMaxTabs));
    m_nCurrent = index;
    if (m_tab.GetSafeHwnd() && index >= 0 && index < count && m_tab.GetCurSel() != index) m_tab.SetCurSel(index);
    const int named = index >= 0 && index < count ? index : 0;
    if (m_editName.GetSafeHwnd()) m_editName.SetWindowText(m_names[static_cast<std::size_t>(named)]);
    FillLists();
}

void CEditColumn::FillLists() {
    if (!m_listSelected.GetSafeHwnd()) return;
    m_listSelected.DeleteAllItems();
    m_listAvailable.DeleteAllItems();
    if (m_nCurrent < 0 || m_nCurrent >= kMaxTabs) return;
    int i = 0;
    for (const CString& c : m_selected[static_cast<std::size_t>(m_nCurrent)]) m_listSelected.InsertItem(i++, c);
    i = 0;
    for (const CString& c : m_available[static_cast<std::size_t>(m_nCurrent)]) m_listAvailable.InsertItem(i++, c);
}

// Both lists are read back together because a move changes both; the row order of the selected
// list becomes the column order.
void CEditColumn::SaveListToArray() {
    if (m_nCurrent < 0 || m_nCurrent >= static_cast<int>(std::min<std::size_t>(m_pages.size(), kMaxTabs))) return;
    auto read = [](const CListCtrl& l) {
        std::vector<CString> v;
        for (int i = 0; i < l.GetItemCount(); ++i) v.push_back(l.GetItemText(i, 0));
        return v;
    };
    m_selected[static_cast<std::size_t>(m_nCurrent)] = read(m_listSelected);
    m_available[static_cast<std::size_t>(m_nCurrent)] = read(m_listAvailable);
}

// Rows come in ascending order. The callers rely on it: front() is the topmost selected row, and
// walking backwards deletes from the bottom up.
std::vector<int> CEditColumn::SelectedRows(const CListCtrl& list) const {
    std::vector<int> rows;
    for (int i = list.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = list.GetNextItem(i, LVNI_SELECTED)) rows.push_back(i);
    return rows;
}

void CEditColumn::OnTabChanged(NMHDR*, LRESULT* result) {
    m_listSelected.DeleteAllItems();
    SelectTab(m_tab.GetCurSel());
    if (result) *result = 0;
}

void CEditColumn::OnAddColumn() {
    const std::vector<int> rows = SelectedRows(m_listAvailable);
    if (rows.empty()) return;
    // All rows are checked before the first one moves, so one amount column among them refuses the
    // whole action and leaves both lists as they were.
    for (int r : rows)
        if (IsAmount(m_nCurrent, m_listAvailable.GetItemText(r, 0))) {
            SkinMessageBox(kAmountRefusal);
            return;
        }
    std::vector<CString> moved;
    for (int r : rows) moved.push_back(m_listAvailable.GetItemText(r, 0));
    // Deleting from the bottom keeps the remaining indexes valid. With rows 1 and 3, deleting 1
    // first would turn row 3 into row 2.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) m_listAvailable.DeleteItem(*it);
    for (const CString& c : moved) m_listSelected.InsertItem(m_listSelected.GetItemCount(), c);
    SaveListToArray();
}

void CEditColumn::OnRemoveColumn() {
    std::vector<int> rows = SelectedRows(m_listSelected);
    if (rows.empty()) return;
    for (int r : rows)
        if (IsAmount(m_nCurrent, m_listSelected.GetItemText(r, 0))) {
            SkinMessageBox(kAmountRefusal);
            return;
        }
    // The list never becomes empty: with every row taken, the first stays.
    if (static_cast<int>(rows.size()) == m_listSelected.GetItemCount()) rows.erase(rows.begin());
    // The captions are collected only after the first row may have been spared, so a row that
    // stays is not also put in the available list.
    std::vector<CString> moved;
    for (int r : rows) moved.push_back(m_listSelected.GetItemText(r, 0));
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (m_listSelected.GetItemCount() > 1) m_listSelected.DeleteItem(*it);
    for (const CString& c : moved) m_listAvailable.InsertItem(m_listAvailable.GetItemCount(), c);
    SaveListToArray();
}

void CEditColumn::OnColumnUp() {
    const std::vector<int> rows = SelectedRows(m_listSelected);
    // The topmost selected row must be at 3 or lower down, so a move up never displaces rows 0 and
    // 1. The selection lands as one block: in A B C D E F with D and F selected, k is 3, the block
    // goes in at 2 and the result is A B D F C E.
    if (rows.empty() || rows.front() <= 2) return;
    const int k = rows.front();
    std::vector<CString> moved;
    for (int r : rows) moved.push_back(m_listSelected.GetItemText(r, 0));
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) m_listSelected.DeleteItem(*it);
    int at = k - 1;
    for (const CString& c : moved) {
        const int i = m_listSelected.InsertItem(at++, c);
        m_listSelected.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
    }
    SaveListToArray();
}

void CEditColumn::OnColumnDown() {
    const std::vector<int> rows = SelectedRows(m_listSelected);
    if (rows.empty() || rows.front() >= m_listSelected.GetItemCount() - 1) return;
    const int k = rows.front();
    std::vector<CString> moved;
    for (int r : rows) moved.push_back(m_listSelected.GetItemText(r, 0));
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) m_listSelected.DeleteItem(*it);
    // The position counts in the shortened list, hence the limit. With rows 3 and 4 of five
    // selected, three remain and k + 1 is 4, so the block goes back at 3 and the order is
    // unchanged. With rows 1 and 2 it goes in at 2, one place lower.
    int at = std::min(k + 1, m_listSelected.GetItemCount());
    for (const CString& c : moved) {
        const int i = m_listSelected.InsertItem(at++, c);
        m_listSelected.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
    }
    SaveListToArray();
}

void CEditColumn::EnableButtons(bool on) {
    for (UINT id : kEditColumnButtons)
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on);
}

// One button speaks for all four, because EnableButtons switches them together.
bool CEditColumn::ButtonsEnabled() const {
    const CWnd* w = const_cast<CEditColumn*>(this)->GetDlgItem(981);
    return w && w->IsWindowEnabled();
}

// A single selected code, name or amount column locks all four buttons for the whole selection.
// Code and name are compared with the texts of the interface language, the amount column by its
// id.
void CEditColumn::OnSelectedListClick(NMHDR*, LRESULT* result) {
    const CString code = LANG_TEXT(14076), name = LANG_TEXT(14108);
    bool locked = false;
    for (int r : SelectedRows(m_listSelected)) {
        const CString c = m_listSelected.GetItemText(r, 0);
        locked = locked || c == code || c == name || IsAmount(m_nCurrent, c);
    }
    EnableButtons(!locked);
    if (result) *result = 0;
}

// The lock depends on the rows selected in the other list, not on the row just clicked.
void CEditColumn::OnAvailableListClick(NMHDR*, LRESULT* result) {
    bool locked = false;
    for (int r : SelectedRows(m_listSelected)) locked = locked || IsAmount(m_nCurrent, m_listSelected.GetItemText(r, 0));
    EnableButtons(!locked);
    if (result) *result = 0;
}

void CEditColumn::ApplyColumns() {
    CStockPublic* sp = CStockPublic::GetInstance();
    // This is a copy, so widths are looked up in the list as it was before the loop began to
    // write.
    const ColumnList old = *sp->GetListOfMarket(0x080302);
    for (const auto& [index, page] : m_pages) {
        if (index < 0 || index >= kMaxTabs) continue;
        ColumnList list;
        for (const CString& caption : m_selected[static_cast<std::size_t>(index)]) {
            // A row without a caption in this page's wording has no id here: it is left out.
            const int id = CaptionToId(index, caption);
            if (id < 0) continue;
            const auto it = std::find_if(old.begin(), old.end(), [id](const ColumnEntry& e) { return e.id == id; });
            // A column shown before keeps its width. A new one gets 80, or 140 for id 5.
            list.push_back(ColumnEntry{id, it != old.end() ? it->width : id == 5 ? 140 : 80});
        }
        // A page for which no caption resolved keeps the list it has in the store.
        if (list.empty()) continue;
        sp->DefaultListFor(page.key) = list;
        WriteLog(4, u"column list of 0x%x: %d columns", page.key, static_cast<int>(list.size()));
    }
}

BOOL CEditColumn::PreTranslateMessage(MSG* msg) {
    // Enter is swallowed for the whole dialog; otherwise it would press the default button and
    // confirm while the user is still in a field or list.
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

HBRUSH CEditColumn::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    const int id = wnd ? wnd->GetDlgCtrlID() : 0;
    if (dc && ctlColor == CTLCOLOR_STATIC && (id == 1051 || id == 1052 || id == 2046)) {
        // The brush is created on first use and kept as a member, because the returned handle must
        // outlive this call for the label to be painted with it.
        if (!m_brWhite.GetSafeHandle()) m_brWhite.CreateSolidBrush(0xFFFFFF);
        dc->SetBkMode(TRANSPARENT);
        return static_cast<HBRUSH>(m_brWhite.GetSafeHandle());
    }
    return CDialog::OnCtlColor(dc, wnd, ctlColor);
}
