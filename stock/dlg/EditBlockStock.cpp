/*
 * Edits watch-list blocks in a two-list dialog, with a small second dialog that asks for a block
 * name. Products are edited in working copies, kept in m_copies under the store's block names; the
 * handlers change a copy and redraw the list from it, and OnConfirm writes the copies to the
 * store. Adding, deleting or renaming a block goes to the store at once, and its update message
 * then makes WindowProc refill the combo and choose a row. A combo row is turned into a block by
 * index, so combo and store must keep the same order.
 */
#include "dlg/EditBlockStock.h"

#include "dlg/JoinedText.h"
#include "dlg/ProductBlockList.h"

#include <algorithm>

#include "core/ClientConfig.h"
#include "core/TraceLog.h"
#include "data/Data.h"
#include "dlg/DialogShowHook.h"
#include "dlg/SkinMessageBox.h"
#include "dlg/WatchListUpload.h"
#include "lang/TextRes.h"
#include "platform/DialogTemplate.h"
#include "platform/MessageBox.h"
#include "platform/PaintDc.h"
#include "platform/Font.h"
#include "platform/Resource.h"
#include "platform/WinApp.h"

namespace {

// Both dialog constructors call this through a comma expression, so the layouts are registered
// before the base class receives the resource id. The static result makes the lambda run once,
// however many dialogs are built.
void RegisterEditBlockStockLayouts() {
    static const bool once = [] {
        // Dialog 176 (409 x 321 dialog units) in pixels.
        const std::string manager =
            "DIALOG 0 0 615 520 0x90C800C8\n"
            "CONTROL Static 2059 20 16 98 20 0x50000000\n"
            "CONTROL ComboBox 2060 120 12 140 200 0x50210003\n"
            "CONTROL Button 2057 267 10 96 26 0x50010000\n"
            "CONTROL Button 2058 267 42 96 26 0x50010000\n"
            "CONTROL Button 1229 267 74 96 26 0x50010000\n"
            "CONTROL Static 2049 20 50 240 20 0x50000000\n"
            "CONTROL Button 981 267 110 96 26 0x50010000\n"
            "CONTROL Button 978 267 146 96 26 0x50010000\n"
            "CONTROL Button 1009 267 182 96 26 0x50010000\n"
            "CONTROL Button 1010 267 240 96 26 0x50010000\n"
            "CONTROL Button 1011 267 276 96 26 0x50010000\n"
            "CONTROL Button 1013 267 312 96 26 0x50010000\n"
            "CONTROL Button 1012 267 348 96 26 0x50010000\n"
            "CONTROL Static 2061 366 16 126 20 0x50000000\n"
            "CONTROL ComboBox 993 494 12 106 300 0x50210003\n"
            "CONTROL Static 2048 370 50 80 20 0x50000000\n"
            "CONTROL Edit 1001 450 46 150 24 0x50810080\n"
            "CONTROL Static 2050 370 80 200 20 0x50000000\n"
            "CONTROL Static 2062 20 440 580 20 0x50000000\n"
            "CONTROL Button 2065 200 472 90 28 0x50010000\n"
            "CONTROL Button 2066 320 472 90 28 0x50010000\n"
            "CONTROL Button 975 267 400 96 26 0x40010000\n"
            "CONTROL Button 2002 0 0 10 10 0x40010000\n"
            "CONTROL Button 2003 0 0 10 10 0x40010000\n"
            "CONTROL Edit 986 0 0 10 10 0x40810080\n"
            "CONTROL Static 2047 0 0 10 10 0x40000000\n";
        platform::Resource::Register(platform::ResType::Dialog, CEditBlockStock::IDD,
                                     std::vector<std::uint8_t>(manager.begin(), manager.end()));
        // Dialog 371 (186 x 90 dialog units) in pixels.
        const std::string name =
            "DIALOG 0 0 280 146 0x90C800C8\n"
            "CONTROL Static 1051 20 30 60 20 0x50000000\n"
            "CONTROL Edit 986 80 26 180 24 0x50810080\n"
            "CONTROL Button 1 50 90 80 28 0x50010001\n"
            "CONTROL Button 2 150 90 80 28 0x50010000\n";
        platform::Resource::Register(platform::ResType::Dialog, CDlgEditBlockName::IDD,
                                     std::vector<std::uint8_t>(name.begin(), name.end()));
        return true;
    }();
    (void)once;
}

// Products of each available block by its market key, read once per process (again while the
// market has none yet).
struct CacheSlot {
    std::vector<std::int32_t> ids;
    bool loaded = false;
};
std::map<std::uint32_t, CacheSlot> g_cache;

// Compared with the store's name as it stands, so it must not be translated; ShownBlockName
// supplies the caption in the user's language.
const char16_t* const kHeld = u"持有品种";
bool IsHeld(const CString& name) { return name == kHeld; }
// The default block under its name in any language (the store made it under the first language's).
bool IsDefault(const CString& name) { return name == LANG_TEXT(13764) || CZiXuan::IsDefaultBlockName(name); }
// The default and held blocks in the interface language; the store keeps their own names.
CString ShownBlockName(const CString& name) {
    // The result is for display. Lookups in the store and in m_copies need the stored name, which
    // GetCurBlockName returns.
    if (IsDefault(name)) return LANG_TEXT(25788);
    if (IsHeld(name)) return LANG_TEXT(25784);
    return name;
}

// A label whose text is wider than its place (a longer language, a wider font) takes the room it
// needs from the control after it on its row, whose right edge stays.
void FitLabel(CWnd* dlg, UINT labelId, UINT nextId) {
    CWnd* label = dlg->GetDlgItem(static_cast<int>(labelId));
    CWnd* next = dlg->GetDlgItem(static_cast<int>(nextId));
    if (!label || !next) return;
    CString text;
    label->GetWindowText(text);
    CClientDC dc(label);
    // A fresh DC holds the system font, so the label's own font is selected for measuring.
    // WM_GETFONT gives null when the control uses the system font, and then the DC stays as it is.
    CFont* font = CFont::FromHandle(reinterpret_cast<HFONT>(label->SendMessage(WM_GETFONT)));
    CFont* old = font && font->GetSafeHandle() ? dc.SelectObject(font) : nullptr;
    const int need = static_cast<int>(dc.GetTextExtent(text).cx) + 2;
    if (old) dc.SelectObject(old);
    CRect l, n;
    label->GetWindowRect(&l);
    next->GetWindowRect(&n);
    dlg->ScreenToClient(&l);
    dlg->ScreenToClient(&n);
    if (need <= l.Width()) return;
    const int gap = n.left - l.right;
    // The neighbour keeps at least 40 pixels. With a label at 20..118 and a combo at 120..260 the
    // gap is 2: a need of 130 ends the label at 150 and starts the combo at 152, while a need of
    // 300 stops at 260 - 40 - 2 = 218.
    const int right = std::min(l.left + need, n.right - 40 - gap);
    label->MoveWindow(l.left, l.top, right - l.left, l.Height());
    next->MoveWindow(right + gap, n.top, n.right - right - gap, n.Height());
}

}  // namespace

// Appends to the caller's list without clearing it, so pass an empty one. Zero ids and ids the
// dictionary does not know are left out, and the result is true even when nothing was added.
bool GetBlockSymbolList(const CString& name, BlockSymbolList& out) {
    CZiXuan& zx = CData::GetInstance()->GetZiXuan();
    const int count = zx.GetBlockCount(name);
    for (int i = 0; i < count; ++i) {
        const std::int32_t id = zx.GetItemAt(name, i);
        if (id == 0) continue;
        BlockSymbol s;
        if (!CData::GetInstance()->GetDict().GetSymbolInfo(id, &s.info)) continue;
        s.id = id;
        // AppendProduct clears the same element, so products read from the store and products
        // added by hand have the same form.
        s.info.marketKey[3] = 0;
        out.push_back(std::move(s));
    }
    return true;
}

// ---- The name dialog ----

BEGIN_MESSAGE_MAP(CDlgEditBlockName, CDialog)
ON_EN_CHANGE(986, &CDlgEditBlockName::OnNameChanged)
END_MESSAGE_MAP()

CDlgEditBlockName::CDlgEditBlockName(CWnd* parent) : CDialog((RegisterEditBlockStockLayouts(), IDD), parent) {}

INT_PTR CDlgEditBlockName::DoModal() {
    // A refusal looks like a cancelled dialog, so the callers change nothing.
    if (!DialogShowHook<CDlgEditBlockName>::MayRun()) return IDCANCEL;
    return CDialog::DoModal();
}

BOOL CDlgEditBlockName::OnInitDialog() {
    CDialog::OnInitDialog();
    m_edit.SubclassDlgItem(986, this);
    SetWindowText(LANG_TEXT(m_nMode == 1 ? 25820 : 25816));
    // Mode 1 is a rename and starts from the old name. Setting the text raises EN_CHANGE, so the
    // name passes through OnNameChanged just as typed text does.
    if (m_nMode == 1) m_edit.SetWindowText(m_strOldName);
    if (CWnd* w = GetDlgItem(1051)) w->SetWindowText(LANG_TEXT(26148));
    // Has to follow the caption above, since the label is measured with its present text.
    FitLabel(this, 1051, 986);
    if (CWnd* w = GetDlgItem(IDOK)) w->SetWindowText(LANG_TEXT(18392));
    if (CWnd* w = GetDlgItem(IDCANCEL)) w->SetWindowText(LANG_TEXT(26156));
    DialogShowHook<CDlgEditBlockName>::Schedule(this);
    return TRUE;
}

namespace {
// One check shared by all name dialogs. The function-local static is built on first use, so
// SetPageNameCheck may run before this file's other globals are set up.
CDlgEditBlockName::PageNameCheck& PageNameCheckFn() {
    static CDlgEditBlockName::PageNameCheck check;
    return check;
}
// With no check installed the function object is empty, and calling it would throw, so it is
// tested first and no page name counts as taken.
bool PageNameTaken(const CString& name) { return PageNameCheckFn() && PageNameCheckFn()(name); }
}  // namespace

void CDlgEditBlockName::SetPageNameCheck(PageNameCheck check) { PageNameCheckFn() = std::move(check); }

// Accepts digits, ASCII letters and UTF-16 units above 128, so Chinese text passes while spaces
// and punctuation such as "_" in "AB_1" do not. An empty name passes too, and the callers have to
// deal with it.
bool CDlgEditBlockName::IsValidName(const CString& name) {
    for (int i = 0; i < name.GetLength(); ++i) {
        const char16_t c = name.GetAt(i);
        const bool ok = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c > 128;
        if (!ok) return false;
    }
    return true;
}

CString CDlgEditBlockName::CutName(const CString& name) {
    // Twelve bytes of the double-byte code page the names were made for: an ASCII character
    // takes one, any other two, so a name holds 12 letters or 6 Chinese characters.
    int bytes = 0;
    for (int i = 0; i < name.GetLength(); ++i) {
        const char16_t c = name.GetAt(i);
        // Both halves of a surrogate pair are counted together as two bytes and the low half is
        // skipped, so the cut cannot fall inside a pair.
        const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < name.GetLength();
        const int w = c < 0x80 ? 1 : 2;
        // Cuts before the character that does not fit, even if a byte is left over: eleven letters
        // and a Chinese character would take 13, so the eleven letters remain.
        if (bytes + w > 12) return name.Left(i);
        bytes += w;
        if (pair) ++i;
    }
    return name;
}

void CDlgEditBlockName::OnNameChanged() {
    if (m_bCutting || !m_edit.GetSafeHwnd()) return;
    CString text;
    m_edit.GetWindowText(text);
    const CString cut = CutName(text);
    if (cut == text) return;
    // SetWindowText raises EN_CHANGE again and would re-enter this handler; the flag stops that.
    // It also moves the caret to the start, which is why SetSel puts it back behind the last
    // character.
    m_bCutting = true;
    m_edit.SetWindowText(cut);
    m_edit.SetSel(cut.GetLength(), cut.GetLength());
    m_bCutting = false;
}

void CDlgEditBlockName::OnOK() {
    CString name;
    if (m_edit.GetSafeHwnd()) m_edit.GetWindowText(name);
    // Stored before the checks, so GetBlockName can hold a refused name; it is meaningful only
    // after IDOK.
    m_strName = name;
    if (!IsValidName(name)) {
        SkinMessageBox(LANG_TEXT(25808));
        return;
    }
    // A name is taken by a block of the store, or by a tab of the board the user is looking at.
    const bool taken = !name.IsEmpty() && (CData::GetInstance()->GetZiXuan().BlockExists(name) || PageNameTaken(name));
    // In a rename the unchanged old name exists in the store by nature, so it is let through and
    // the caller treats it as no change. An empty name also reaches IDOK.
    if (taken && !(m_nMode == 1 && name == m_strOldName)) {
        SkinMessageBox(LANG_TEXT(25812));
        return;
    }
    EndDialog(IDOK);
}

// ---- The manager ----

BEGIN_MESSAGE_MAP(CEditBlockStock, CDialog)
ON_BN_CLICKED(981, &CEditBlockStock::OnAdd)
ON_BN_CLICKED(978, &CEditBlockStock::OnRemove)
ON_BN_CLICKED(975, &CEditBlockStock::OnAddAll)
ON_BN_CLICKED(1009, &CEditBlockStock::OnRemoveAll)
ON_BN_CLICKED(1010, &CEditBlockStock::OnMoveUp)
ON_BN_CLICKED(1011, &CEditBlockStock::OnMoveDown)
ON_BN_CLICKED(1013, &CEditBlockStock::OnMoveTop)
ON_BN_CLICKED(1012, &CEditBlockStock::OnMoveBottom)
ON_BN_CLICKED(2057, &CEditBlockStock::OnNewBlock)
ON_BN_CLICKED(2058, &CEditBlockStock::OnDeleteBlock)
ON_BN_CLICKED(1229, &CEditBlockStock::OnRenameBlock)
ON_BN_CLICKED(2065, &CEditBlockStock::OnConfirm)
ON_BN_CLICKED(2066, &CEditBlockStock::OnCancelButton)
ON_CBN_SELCHANGE(993, &CEditBlockStock::OnAvailBlockChanged)
ON_CBN_SELCHANGE(2060, &CEditBlockStock::OnBlockChanged)
ON_EN_CHANGE(1001, &CEditBlockStock::OnSearchChanged)
END_MESSAGE_MAP()

CEditBlockStock::CEditBlockStock(CWnd* parent) : CDialog((RegisterEditBlockStockLayouts(), IDD), parent) {}

CEditBlockStock::~CEditBlockStock() {
    if (GetSafeHwnd()) CData::GetInstance()->GetZiXuan().RemoveWnd(m_hWnd);
}

std::vector<CEditBlockStock::AvailableBlock> CEditBlockStock::AvailableBlocks() {
    // The product choosers' blocks of the client configuration: the broker's markets, named in
    // the interface language.
    std::vector<AvailableBlock> out;
    // The order of this list is the order of the combo rows, and AvailableKey maps a row back to
    // its key by position.
    for (const auto& [n, key] : CProductBlockList::ShownBlocks())
        out.push_back(AvailableBlock{key, CClientConfig::GetSelectBlockName(n)});
    return out;
}

// Key 0 stands for no market: it covers a row outside the list, including the -1 a combo returns
// with no selection, and FillAvailableList then leaves its list empty.
std::uint32_t CEditBlockStock::AvailableKey(int row) const {
    return row >= 0 && row < static_cast<int>(m_available.size()) ? m_available[static_cast<std::size_t>(row)].key : 0;
}

INT_PTR CEditBlockStock::DoModal() {
    if (!DialogShowHook<CEditBlockStock>::MayRun()) return IDCANCEL;
    return CDialog::DoModal();
}

BOOL CEditBlockStock::OnInitDialog() {
    CDialog::OnInitDialog();
    m_comboBlock.SubclassDlgItem(2060, this);
    m_comboAvail.SubclassDlgItem(993, this);
    m_editSearch.SubclassDlgItem(1001, this);
    // LVS_SHOWSELALWAYS keeps the selected rows visible while the focus is on a button or in the
    // search box, where the user acts on them.
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS;
    m_listSelected.Create(style, CRect(20, 72, 262, 432), this, 1014);
    m_listAvail.Create(style, CRect(370, 102, 600, 432), this, 988);
    for (CListCtrl* l : {&m_listSelected, &m_listAvail}) {
        l->InsertColumn(0, LANG_TEXT(26108), LVCFMT_LEFT, 80);
        l->InsertColumn(1, LANG_TEXT(26112), LVCFMT_LEFT, 120);
        l->SetExtendedStyle(LVS_EX_FULLROWSELECT);
    }
    // The block combo needs its rows and selection first, because InitLists calls OnBlockChanged,
    // which reads them.
    LoadBlocks();
    InitLists();
    const struct {
        UINT id, text;
        const char16_t* tail;
    } texts[] = {{2059, 26124, u""}, {2049, 26132, u""},  {981, 15912, u"<-"},  {978, 15916, u"->"},
                 {1009, 19832, u"->"}, {1010, 15920, u""}, {1011, 15924, u""}, {1013, 26116, u""},
                 {1012, 26120, u""}, {2061, 26128, u""},  {2048, 19844, u""},  {2050, 26136, u""},
                 {2062, 26140, u""}, {2065, 18392, u""},  {2066, 15776, u""},  {975, 19828, u"<-"},
                 {2002, 23268, u""}, {2003, 23264, u""}, {2057, 16400, u""}, {2058, 15916, u""},
                 {1229, 39960, u""}};
    // The tail is an arrow added after the translated caption, showing which way a product moves:
    // "<-" into the block's list on the left, "->" out of it.
    for (const auto& t : texts)
        if (CWnd* w = GetDlgItem(t.id)) w->SetWindowText(LANG_TEXT(t.text) + t.tail);
    // Runs after the captions are set, since it measures them, and before FitLabel, because it can
    // narrow the same labels and combos that FitLabel then divides up.
    FitButtonColumn();
    FitLabel(this, 2059, 2060);
    FitLabel(this, 2061, 993);
    FitLabel(this, 2048, 1001);
    SetWindowText(LANG_TEXT(26144));
    // Registers for the store's update messages. WindowProc answers them by refilling the combo
    // and the list, so those controls have to exist by now.
    CData::GetInstance()->GetZiXuan().AddWnd(m_hWnd);
    DialogShowHook<CEditBlockStock>::Schedule(this);
    return TRUE;
}

void CEditBlockStock::FitButtonColumn() {
    // The buttons between the lists share one width: wider when a caption needs it, taken from
    // the lists and labels on either side.
    static constexpr UINT kButtons[] = {2057, 2058, 1229, 981, 978, 1009, 1010, 1011, 1013, 1012, 975};
    int need = 0;
    for (UINT id : kButtons) {
        CWnd* b = GetDlgItem(static_cast<int>(id));
        if (!b) continue;
        CString text;
        b->GetWindowText(text);
        CClientDC dc(b);
        CFont* font = CFont::FromHandle(reinterpret_cast<HFONT>(b->SendMessage(WM_GETFONT)));
        CFont* old = font && font->GetSafeHandle() ? dc.SelectObject(font) : nullptr;
        // The widest caption decides, with 10 pixels added for the button's border.
        need = std::max(need, static_cast<int>(dc.GetTextExtent(text).cx) + 10);
        if (old) dc.SelectObject(old);
    }
    CWnd* first = GetDlgItem(2057);
    if (!first) return;
    // The first button stands for the whole column, as the layout gives them the same left edge
    // and width.
    CRect rc;
    first->GetWindowRect(&rc);
    ScreenToClient(&rc);
    if (need <= rc.Width()) return;
    // Grows evenly to both sides. For the column 267..363 and a need of 120, the centre is 315 and
    // the new edges are 255 and 375.
    const int centre = rc.CenterPoint().x, left = centre - need / 2, right = left + need;
    // Moves the left and right edges of a control and keeps its top and height. A negative edge
    // means that side stays where it is.
    auto place = [&](CWnd* w, int l, int r) {
        if (!w) return;
        CRect c;
        w->GetWindowRect(&c);
        ScreenToClient(&c);
        w->MoveWindow(l < 0 ? c.left : l, c.top, (r < 0 ? c.right : r) - (l < 0 ? c.left : l), c.Height());
    };
    for (UINT id : kButtons) place(GetDlgItem(static_cast<int>(id)), left, right);
    // Controls on the left give way at their right edge, and only if they come closer than 4
    // pixels. With the column at 255, the list ending at 262 is cut back to 251.
    for (CWnd* w : {static_cast<CWnd*>(&m_listSelected), GetDlgItem(2049), GetDlgItem(2060)}) {
        CRect c;
        if (!w) continue;
        w->GetWindowRect(&c);
        ScreenToClient(&c);
        if (c.right > left - 4) place(w, -1, left - 4);
    }
    // The mirror case: the left edge moves and the right edge stays, so with the column ending at
    // 375 the list starting at 370 begins at 379.
    for (CWnd* w : {static_cast<CWnd*>(&m_listAvail), GetDlgItem(2061), GetDlgItem(2048), GetDlgItem(2050)}) {
        CRect c;
        if (!w) continue;
        w->GetWindowRect(&c);
        ScreenToClient(&c);
        if (c.left < right + 4) place(w, right + 4, -1);
    }
}

// Adds the rows in the order of GetBlockNames, which GetCurBlockName relies on; a sorted combo
// would select the wrong block. Existing copies must survive a refill, since they hold edits not
// yet confirmed.
void CEditBlockStock::FillBlockCombo() {
    m_comboBlock.ResetContent();
    for (const CString& name : CData::GetInstance()->GetZiXuan().GetBlockNames()) {
        m_comboBlock.AddString(ShownBlockName(name));
        // A block new to the dialog gets its working copy; the others keep theirs.
        if (m_copies.find(name) == m_copies.end()) {
            auto copy = std::make_unique<BlockSymbolList>();
            GetBlockSymbolList(name, *copy);
            m_copies[name] = std::move(copy);
        }
    }
}

void CEditBlockStock::LoadBlocks() {
    FillBlockCombo();
    m_comboBlock.SetCurSel(0);
}

void CEditBlockStock::InitLists() {
    if (CWnd* w = GetDlgItem(986)) w->SetWindowText(LANG_TEXT(13988));
    m_available = AvailableBlocks();
    for (const AvailableBlock& b : m_available) m_comboAvail.AddString(b.name);
    m_comboAvail.SetCurSel(0);
    // SetCurSel sends no CBN_SELCHANGE, so the handler is called by hand to set the buttons for
    // the first block.
    OnBlockChanged();
    FillSelectedList();
    FillAvailableList();
}

// Goes by row index and not by the combo text, because the text may be translated. An empty result
// means no row is selected or the row is past the store's present list, and the callers then do
// nothing.
CString CEditBlockStock::GetCurBlockName() const {
    const int sel = m_comboBlock.GetSafeHwnd() ? m_comboBlock.GetCurSel() : -1;
    const std::vector<CString> names = CData::GetInstance()->GetZiXuan().GetBlockNames();
    if (sel < 0 || sel >= static_cast<int>(names.size())) return CString();
    return names[static_cast<std::size_t>(sel)];
}

const BlockSymbolList* CEditBlockStock::WorkingCopy(const CString& name) const {
    const auto it = m_copies.find(name);
    return it == m_copies.end() ? nullptr : it->second.get();
}

// The list stays owned by m_copies. Null means that no block is selected or that it has no working
// copy, and the edit handlers return on it.
BlockSymbolList* CEditBlockStock::CurrentCopy() {
    const CString name = GetCurBlockName();
    if (name.IsEmpty()) return nullptr;
    const auto it = m_copies.find(name);
    return it == m_copies.end() ? nullptr : it->second.get();
}

void CEditBlockStock::EnableEdits(const CString& name) {
    const bool held = IsHeld(name);
    // Also switches the buttons back on when the user leaves the held block, so it has to come
    // before the default block's case below, which turns two of them off again.
    for (UINT id : {2058u, 1229u, 978u, 1009u, 981u})
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(!held);
    if (IsDefault(name))
        for (UINT id : {2058u, 1229u})
            if (CWnd* w = GetDlgItem(id)) w->EnableWindow(FALSE);
}

void CEditBlockStock::OnBlockChanged() {
    const CString name = GetCurBlockName();
    if (name.IsEmpty()) return;
    EnableEdits(name);
    FillSelectedList();
}

void CEditBlockStock::AddRow(CListCtrl& list, std::int32_t id, const SymbolInfo& info) {
    const int row = list.InsertItem(list.GetItemCount(), info.strCode);
    list.SetItemText(row, 1, info.strName);
    // The id goes through an unsigned 32-bit value so that a negative one is not sign-extended in
    // the pointer-sized item data. Readers cast back to int32: -5 is stored as 0xFFFFFFFB and
    // comes back as -5.
    list.SetItemData(row, static_cast<DWORD_PTR>(static_cast<std::uint32_t>(id)));
}

void CEditBlockStock::FillSelectedList() {
    m_listSelected.DeleteAllItems();
    if (const BlockSymbolList* copy = CurrentCopy())
        for (const BlockSymbol& s : *copy) AddRow(m_listSelected, s.id, s.info);
}

void CEditBlockStock::FillAvailableList() {
    m_listAvail.DeleteAllItems();
    const std::uint32_t key = AvailableKey(m_nAvail);
    if (key == 0) return;
    // A reference into g_cache, so the ids fetched below are kept for the next fill.
    CacheSlot& slot = g_cache[key];
    if (!slot.loaded) {
        slot.ids.clear();
        CData::GetInstance()->GetFenLei().GetProductIds(key, slot.ids);
        slot.loaded = !slot.ids.empty();
    }
    for (std::int32_t id : slot.ids) {
        SymbolInfo info;
        // Ids the dictionary does not know are skipped here but stay cached, so a later fill can
        // still show them.
        if (id != 0 && CData::GetInstance()->GetDict().GetSymbolInfo(id, &info)) AddRow(m_listAvail, id, info);
    }
}

void CEditBlockStock::OnAvailBlockChanged() {
    m_nAvail = m_comboAvail.GetCurSel();
    m_editSearch.SetWindowText(u"");
    OnSearchChanged();
    // Needed even after OnSearchChanged, which refills the list for an empty text only if a search
    // was showing before.
    FillAvailableList();
}

void CEditBlockStock::OnSearchChanged() {
    CString text;
    if (m_editSearch.GetSafeHwnd()) m_editSearch.GetWindowText(text);
    if (text.IsEmpty()) {
        // m_strLastSearch tells whether the list shows search results. If it does not, an empty
        // box changes nothing and the refill is saved.
        if (!m_strLastSearch.IsEmpty()) {
            m_strLastSearch.Empty();
            FillAvailableList();
        }
        return;
    }
    m_strLastSearch = text;
    m_listAvail.DeleteAllItems();
    std::map<int, SymbolInfo*> found;
    // The chosen market is not passed on, and the results replace its products in the list until
    // the box is emptied.
    CData::GetInstance()->GetDict().SearchSymbols(text, found);
    for (const auto& [code, info] : found)
        if (info) AddRow(m_listAvail, info->nid, *info);
    // The rows keep the text and the id but no pointer to a record, so the records can go once the
    // rows are filled.
    for (auto& [code, info] : found) delete info;  // the search hands over heap records
    // Selects the first hit, so pressing Enter in the search box adds it straight away through
    // PreTranslateMessage and OnAdd.
    if (m_listAvail.GetItemCount() > 0) m_listAvail.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
}

// Rows come back in ascending order, so front() is the topmost one; the move handlers depend on
// that.
std::vector<int> CEditBlockStock::SelectedRows(const CListCtrl& list) const {
    std::vector<int> rows;
    for (int i = list.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = list.GetNextItem(i, LVNI_SELECTED)) rows.push_back(i);
    return rows;
}

CEditBlockStock::AddResult CEditBlockStock::AppendProduct(BlockSymbolList& copy, std::int32_t id) {
    SymbolInfo info;
    if (!CData::GetInstance()->GetDict().GetSymbolInfo(id, &info)) return AddResult::Skipped;
    // Tested before the limit, so a product already in a full block is passed over without a
    // notice.
    if (std::any_of(copy.begin(), copy.end(), [id](const BlockSymbol& s) { return s.id == id; })) return AddResult::Skipped;
    if (static_cast<int>(copy.size()) >= kMaxProducts) {
        // The notice is shown here, so a caller that gets Full has only to stop.
        SkinMessageBox(joined::LimitNotice(23412, kMaxProducts, 23416).GetString());
        return AddResult::Full;
    }
    info.marketKey[3] = 0;
    copy.push_back(BlockSymbol{id, info});
    return AddResult::Added;
}

void CEditBlockStock::OnAdd() {
    BlockSymbolList* copy = CurrentCopy();
    if (!copy) return;
    // A block that is already full gets its own message, whatever is selected. The limit can still
    // be reached inside the loop, where AppendProduct reports it.
    if (static_cast<int>(copy->size()) >= kMaxProducts) {
        CString text;
        text.Format(LANG_TEXT(26244).GetString(), kMaxProducts);
        SkinMessageBox(text);
        return;
    }
    bool added = false;
    for (int row : SelectedRows(m_listAvail)) {
        const AddResult r = AppendProduct(*copy, static_cast<std::int32_t>(m_listAvail.GetItemData(row)));
        // Stopping here keeps the notice from appearing again for each remaining row; products
        // added before it stay.
        if (r == AddResult::Full) break;
        added = added || r == AddResult::Added;
    }
    if (added) FillSelectedList();
}

void CEditBlockStock::OnAddAll() {
    BlockSymbolList* copy = CurrentCopy();
    if (!copy) return;
    // Takes the rows now listed, which are the search results while a search is showing.
    for (int row = 0; row < m_listAvail.GetItemCount(); ++row)
        if (AppendProduct(*copy, static_cast<std::int32_t>(m_listAvail.GetItemData(row))) == AddResult::Full) break;
    FillSelectedList();
}

void CEditBlockStock::OnRemove() {
    BlockSymbolList* copy = CurrentCopy();
    if (!copy) return;
    bool erased = false;
    // The row numbers stay good during the loop because products are erased from the copy by id,
    // and the list control is redrawn only afterwards.
    for (int row : SelectedRows(m_listSelected)) {
        const auto id = static_cast<std::int32_t>(m_listSelected.GetItemData(row));
        const auto it = std::find_if(copy->begin(), copy->end(), [id](const BlockSymbol& s) { return s.id == id; });
        if (it == copy->end()) continue;
        copy->erase(it);
        erased = true;
    }
    if (erased) FillSelectedList();
}

void CEditBlockStock::OnRemoveAll() {
    m_listSelected.DeleteAllItems();
    if (BlockSymbolList* copy = CurrentCopy()) {
        // Empties the working copy alone; the store keeps its products until OnConfirm.
        copy->clear();
        FillSelectedList();
    }
}

void CEditBlockStock::SelectRow(int row) {
    // The list allows several selected rows, so the old ones are cleared first. For a row out of
    // range nothing stays selected.
    for (int i = 0; i < m_listSelected.GetItemCount(); ++i) m_listSelected.SetItemState(i, 0, LVIS_SELECTED);
    if (row < 0 || row >= m_listSelected.GetItemCount()) return;
    m_listSelected.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    m_listSelected.EnsureVisible(row, FALSE);
}

void CEditBlockStock::OnMoveUp() {
    BlockSymbolList* copy = CurrentCopy();
    const std::vector<int> rows = SelectedRows(m_listSelected);
    // Only the topmost selected row is moved, and there is nothing to do if it is already the
    // first.
    if (!copy || rows.empty() || rows.front() == 0 || rows.front() >= static_cast<int>(copy->size())) return;
    const int k = rows.front();
    auto at = std::next(copy->begin(), k);
    const std::int32_t neighbour = std::prev(at)->id;
    // The neighbour is moved rather than the selected product. BlockSymbolList is a linked list,
    // so "at" stays valid when the node before it is erased. With A, B, C and k = 1, A is erased
    // and put back before C, giving B, A, C and row 0 selected.
    copy->erase(std::prev(at));
    BlockSymbol s{neighbour, {}};
    CData::GetInstance()->GetDict().GetSymbolInfo(neighbour, &s.info);
    copy->insert(std::next(at), s);
    FillSelectedList();
    SelectRow(k - 1);
}

void CEditBlockStock::OnMoveDown() {
    BlockSymbolList* copy = CurrentCopy();
    const std::vector<int> rows = SelectedRows(m_listSelected);
    if (!copy || rows.empty() || rows.front() + 1 >= static_cast<int>(copy->size())) return;
    const int k = rows.front();
    auto at = std::next(copy->begin(), k);
    const std::int32_t neighbour = std::next(at)->id;
    // The reverse of OnMoveUp: the product below is erased and put back in front of "at". With A,
    // B, C and k = 1, C goes before B, giving A, C, B and row 2 selected.
    copy->erase(std::next(at));
    BlockSymbol s{neighbour, {}};
    CData::GetInstance()->GetDict().GetSymbolInfo(neighbour, &s.info);
    copy->insert(at, s);
    FillSelectedList();
    SelectRow(k + 1);
}

void CEditBlockStock::OnMoveTop() {
    BlockSymbolList* copy = CurrentCopy();
    const std::vector<int> rows = SelectedRows(m_listSelected);
    if (!copy || rows.empty() || rows.front() == 0 || rows.front() >= static_cast<int>(copy->size())) return;
    auto at = std::next(copy->begin(), rows.front());
    // splice relinks the node within the same list without copying the product: with A, B, C and
    // row 2 selected the result is C, A, B.
    copy->splice(copy->begin(), *copy, at);
    FillSelectedList();
    SelectRow(0);
}

void CEditBlockStock::OnMoveBottom() {
    BlockSymbolList* copy = CurrentCopy();
    const std::vector<int> rows = SelectedRows(m_listSelected);
    // The last row is already at the bottom, so it is left alone.
    if (!copy || rows.empty() || rows.front() + 1 >= static_cast<int>(copy->size())) return;
    auto at = std::next(copy->begin(), rows.front());
    copy->splice(copy->end(), *copy, at);
    FillSelectedList();
    SelectRow(m_listSelected.GetItemCount() - 1);
}

void CEditBlockStock::OnNewBlock() {
    CZiXuan& zx = CData::GetInstance()->GetZiXuan();
    // Counts the names the store lists, not the working copies, which can include blocks deleted
    // since.
    if (static_cast<int>(zx.GetBlockNames().size()) >= kMaxBlocks) {
        SkinMessageBox(LANG_TEXT(25804));
        return;
    }
    CDlgEditBlockName dlg(AfxGetMainWnd());
    dlg.m_nMode = 0;
    if (dlg.DoModal() != IDOK || dlg.GetBlockName().IsEmpty()) return;
    // WindowProc reads m_nRestore when it refills the combo, and falls back to it when
    // m_strRestoreName is empty or not found.
    m_nRestore = m_comboBlock.GetCurSel();
    // The new block is the one the user goes on with.
    if (zx.AddBlock(dlg.GetBlockName()) == 0) m_strRestoreName = dlg.GetBlockName();
}

void CEditBlockStock::OnDeleteBlock() {
    const CString name = GetCurBlockName();
    // EnableEdits disables the button for these blocks too; the test here holds whatever state the
    // button is in.
    if (name.IsEmpty() || IsHeld(name) || IsDefault(name)) return;
    CString text;
    text.Format(LANG_TEXT(25824).GetString(), name.GetString());
    if (SkinMessageBoxEx(text, LANG_TEXT(25828), MB_OKCANCEL) != IDOK) return;
    // Chooses the block above the deleted one and is set before the store changes. For the first
    // row it becomes -1, which WindowProc turns into row 0.
    m_nRestore = m_comboBlock.GetCurSel() - 1;
    CData::GetInstance()->GetZiXuan().DeleteBlock(name);
}

void CEditBlockStock::OnRenameBlock() {
    const CString name = GetCurBlockName();
    if (name.IsEmpty() || IsHeld(name) || IsDefault(name)) return;
    CDlgEditBlockName dlg(AfxGetMainWnd());
    dlg.m_nMode = 1;
    dlg.m_strOldName = name;
    if (dlg.DoModal() != IDOK) return;
    const CString fresh = dlg.GetBlockName();
    CZiXuan& zx = CData::GetInstance()->GetZiXuan();
    // The name dialog accepts an empty or unchanged name, so both are sorted out here, and the
    // store is asked once more for a clash.
    if (fresh.IsEmpty() || fresh == name || zx.BlockExists(fresh)) return;
    m_nRestore = m_comboBlock.GetCurSel();
    if (zx.RenameBlock(name, fresh) == 0) {
        // The working copy goes with the name.
        auto it = m_copies.find(name);
        // OnConfirm looks copies up by the store's names, so edits left under the old name would
        // not be written. An existing copy under the new name is not replaced.
        if (it != m_copies.end() && m_copies.find(fresh) == m_copies.end()) {
            m_copies[fresh] = std::move(it->second);
            m_copies.erase(it);
        }
        m_strRestoreName = fresh;
    }
}

void CEditBlockStock::OnConfirm() {
    CZiXuan& zx = CData::GetInstance()->GetZiXuan();
    for (const CString& name : zx.GetBlockNames()) {
        m_removed.clear();
        const BlockSymbolList* copy = WorkingCopy(name);
        // A block whose notice has not come yet has no working copy: it keeps what it has.
        if (!copy) continue;
        // What the store holds now must be read before the calls below change it, since the
        // difference from the copy gives the products to remove. Stored 1, 2, 3 against a copy of
        // 3, 4 puts 1 and 2 into m_removed.
        BlockSymbolList stored;
        GetBlockSymbolList(name, stored);
        for (const BlockSymbol& s : stored)
            if (std::none_of(copy->begin(), copy->end(), [&](const BlockSymbol& c) { return c.id == s.id; })) m_removed.push_back(s);
        std::vector<std::int32_t> ids;
        for (const BlockSymbol& s : *copy) {
            zx.AddToBlock(name, s.id);
            ids.push_back(s.id);
        }
        // Passes the whole id list in the order of the copy, which carries over moves made in the
        // dialog. For an emptied copy it is skipped, and the removals below take out the stored
        // products.
        if (!ids.empty()) zx.SetBlockItems(name, ids);
        for (const BlockSymbol& s : m_removed) zx.RemoveFromBlock(name, s.id);
    }
    // Saved once after the last block, and before the upload is requested.
    zx.SaveBlocks();
    RequestWatchListUpload();
    EndDialog(IDOK);
}

// The working copies are dropped unwritten. Blocks added, deleted or renamed meanwhile are not
// undone, as those calls went to the store directly.
void CEditBlockStock::OnCancelButton() { EndDialog(IDCANCEL); }

LRESULT CEditBlockStock::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DATA_UPDATE && wParam == DU_ZIXUAN_BLOCKS) {
        FillBlockCombo();
        // The saved row may be -1 or past the end of the refilled combo, and then the first block
        // is shown.
        int sel = m_nRestore >= 0 && m_nRestore < m_comboBlock.GetCount() ? m_nRestore : 0;
        // A name takes precedence over the row, since a new or renamed block can stand anywhere in
        // the store's order. It is used once and then cleared, so later updates go by the row.
        if (!m_strRestoreName.IsEmpty()) {
            const std::vector<CString> names = CData::GetInstance()->GetZiXuan().GetBlockNames();
            const auto it = std::find(names.begin(), names.end(), m_strRestoreName);
            if (it != names.end()) sel = static_cast<int>(it - names.begin());
            m_strRestoreName.Empty();
        }
        m_comboBlock.SetCurSel(sel);
        // The buttons follow the block now shown (the held products cannot be deleted).
        OnBlockChanged();
        return 0;
    }
    // Other data updates do not concern this dialog and end here.
    if (message == WM_DATA_UPDATE) return 0;
    return CDialog::WindowProc(message, wParam, lParam);
}

// Enter is swallowed for the whole dialog, so the usual dialog handling cannot take it as a press
// of the default button. In the search box it adds the rows selected in the available list.
BOOL CEditBlockStock::PreTranslateMessage(MSG* msg) {
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        if (m_editSearch.GetSafeHwnd() && msg->hwnd == m_editSearch.GetSafeHwnd()) OnAdd();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}
