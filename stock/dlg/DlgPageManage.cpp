/*
 * Runs one dialog over the saved pages in two modes: save mode stores the current page under a
 * typed name, list mode reorders, deletes and picks the default. FillPageList copies the host's
 * pages plus a made-up system page into m_items, and ShowList writes m_items to the list box row
 * for row, so a list index is also an index into m_items. Up and Down change m_items only, and
 * OnConfirm hands that order to the host. Delete and Default act on the host at once, so leaving
 * by Cancel does not undo them. Without a host the saving operations return false.
 */
#include "dlg/DlgPageManage.h"

#include <algorithm>

#include "core/UserUsageHabit.h"
#include "dlg/FileNoticeText.h"
#include "dlg/SkinMessageBox.h"
#include "lang/TextRes.h"
#include "platform/DamagedFiles.h"
#include "platform/Dc.h"
#include "platform/DialogTemplate.h"
#include "platform/Headless.h"
#include "platform/MessageBox.h"
#include "platform/ListBox.h"
#include "platform/MessageQueue.h"
#include "platform/OwnerDraw.h"
#include "platform/Resource.h"

namespace {

CDlgPageManage::ShowHook g_dlgPageManageHook;

// These ids must agree with the control ids written in the layout text below; a control that is
// not found by its id is skipped in silence by the code that uses it.
constexpr UINT kNameLabel = 1049, kNameEdit = 997, kListLabel = 1050, kList = 998, kUp = 996, kDown = 1012,
               kDelete = 1008, kDefault = 2017;

// Runs its body once per process through the static initialiser, however many dialogs are built.
void RegisterDlgPageManageLayout() {
    static const bool once = [] {
        const std::string layout =
            "DIALOG 0 0 420 260 0x90C800C8\n"
            "CONTROL Static 1049 12 14 84 20 0x50000000\n"
            "CONTROL Edit 997 100 10 308 22 0x50810080\n"
            "CONTROL Static 1050 12 42 220 20 0x50000000\n"
            "CONTROL ListBox 998 12 64 230 146 0x50A10051\n"
            "CONTROL Button 996 252 64 156 26 0x50010000\n"
            "CONTROL Button 1012 252 96 156 26 0x50010000\n"
            "CONTROL Button 1008 252 128 156 26 0x50010000\n"
            "CONTROL Button 2017 252 160 156 26 0x50010000\n"
            "CONTROL Button 1 248 222 76 26 0x50010001\n"
            "CONTROL Button 2 332 222 76 26 0x50010000\n";
        platform::Resource::Register(platform::ResType::Dialog, CDlgPageManage::IDD,
                                     std::vector<std::uint8_t>(layout.begin(), layout.end()));
        return true;
    }();
    (void)once;
}

// These texts are compared as well as shown: the system page and the reserved names are recognised
// by their wording in the interface language, not by an id.
CString Text(UINT id) { return CTextRes::GetInstance()->LoadStringW(id, 1); }

// The page saved under its name. The user asked for it: a failure is told each time, with the file
// and the system's reason when the disk refused it, even when that file was told before.
bool SaveNamedPage(IPageHost& host, const CString& name, int index, HWND owner) {
    // Stands before the save so that its scope covers the save; its notes are read only after a
    // failure.
    platform::TellWriteFailuresHere told;
    if (host.SavePageLayout(name, index, 0, nullptr)) return true;
    CString text = Text(18776);
    if (!told.Notes().empty()) text += u"\n\n" + FileNotesText(told.Notes());
    SkinMessageBox(text, 0, owner);
    return false;
}

// "Delete page X?" as a sentence of the interface language: English and Vietnamese set the
// name apart from the words after it, and the question ends in one mark.
CString DeleteQuestion(const CString& name) {
    // With the name "A" and a trimmed tail of "now?", English gives "A now?" and other languages
    // but Vietnamese give "Anow?". A tail that is only "?" gets no space in front in any language.
    const int lang = CTextRes::GetInstance()->GetLangType();
    CString tail = Text(18756);
    tail.Trim();
    CString question = Text(18752) + name;
    if ((lang == LANG_ENG || lang == LANG_VIE) && !tail.IsEmpty() && tail != u"?") question += u" ";
    question += tail;
    // The empty test has to come first, since the second test reads the last character of the
    // tail.
    if (tail.IsEmpty() || tail[tail.GetLength() - 1] != u'?') question += u"?";
    return question;
}

// The user's setting that keeps the system page's row in the list.
constexpr const char16_t* kPageSection = u"PageManage";
constexpr const char16_t* kSystemPageRow = u"SystemPageRow";

}  // namespace

void CDlgPageManage::SetShowHook(ShowHook hook) { g_dlgPageManageHook = std::move(hook); }

// A parent that is not an IPageHost gives a null host, which is why the methods below test m_pHost
// before they use it.
CDlgPageManage::CDlgPageManage(CWnd* parent, int mode)
    : CDlgPageManage(parent, dynamic_cast<IPageHost*>(parent), mode) {}

// The comma expression registers the layout before the base class is given IDD, so the template is
// there by the time the dialog is created.
CDlgPageManage::CDlgPageManage(CWnd* parent, IPageHost* host, int mode)
    : CDialog((RegisterDlgPageManageLayout(), IDD), parent), m_nMode(mode), m_pHost(host) {}

INT_PTR CDlgPageManage::DoModal() {
    if (!g_dlgPageManageHook && platform::IsHeadless()) return IDCANCEL;
    return CDialog::DoModal();
}

// Sets up the controls for the mode first, then fills the list. FillPageList needs the list box,
// so it has to follow the base call.
BOOL CDlgPageManage::OnInitDialog() {
    CDialog::OnInitDialog();
    auto set = [this](UINT id, UINT text) {
        if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->SetWindowText(Text(text));
    };
    if (m_nMode == kSaveMode) {
        for (UINT id : {kUp, kDown, kDelete})
            if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->ShowWindow(SW_HIDE);
        // With Delete and the arrows hidden, the button moves below the list. It spans 12 to 238
        // across and so ends short of OK, which the layout puts at 248.
        if (CWnd* w = GetDlgItem(kDefault)) w->MoveWindow(12, 222, 226, 26);
        set(IDOK, 18392);
        set(IDCANCEL, 15776);
        SetWindowText(Text(16520));
    } else {
        // In list mode the edit only shows the name of the selected row; OnConfirm does not read
        // it there.
        if (CWnd* w = GetDlgItem(kNameEdit)) w->EnableWindow(FALSE);
        if (CWnd* w = GetDlgItem(IDCANCEL)) w->ShowWindow(SW_HIDE);
        set(IDOK, 15960);
        set(kUp, 15920);
        set(kDown, 15924);
        set(kDelete, 15916);
        SetWindowText(Text(15944));
    }
    set(kNameLabel, 15948);
    set(kListLabel, 15956);
    set(kDefault, 18432);
    FillPageList();
    // CheckPageName refuses this very name, so in save mode the user has to type another before OK
    // goes through.
    if (m_pHost && m_pHost->GetPageName() == Text(18308)) set(kNameEdit, 18308);
    if (g_dlgPageManageHook) {
        const HWND self = m_hWnd;
        // The task carries the window handle instead of the object pointer and looks the dialog up
        // when it runs, so a dialog that has gone by then is passed over. The hook is tested again
        // because it may have been cleared meanwhile.
        platform::RunOnUiThread([self] {
            if (auto* dlg = dynamic_cast<CDlgPageManage*>(CWnd::FromHandle(self)); dlg && g_dlgPageManageHook) g_dlgPageManageHook(*dlg);
        });
    }
    return TRUE;
}

// Rebuilds m_items from the host, which throws away moves made with Up and Down that are not
// confirmed yet. OnDelete and OnSetDefault therefore edit m_items in place instead of calling
// this.
void CDlgPageManage::FillPageList() {
    m_items.clear();
    _LayoutInfo system;
    system.name = Text(18312);
    bool anyDefault = false;
    if (m_pHost)
        for (const _LayoutInfo& info : m_pHost->GetPageList()) anyDefault = anyDefault || info.nFlag == 1;
    // The system page is the default exactly when no page of the host carries the flag, so the
    // list does not open without a default.
    system.nFlag = anyDefault ? 0 : 1;
    if (m_pHost)
        for (const _LayoutInfo& info : m_pHost->GetPageList()) m_items.push_back(info);
    // The system page stands where the user last put it (first until he moves it).
    const int row = std::clamp(CUserUsageHabit::GetInstance()->ReadInt(kPageSection, kSystemPageRow, 0), 0,
                               static_cast<int>(m_items.size()));
    // The clamp keeps the insert position valid when pages have gone since the row was stored: a
    // stored 5 with 3 pages left becomes 3, which is the end of the list.
    m_items.insert(m_items.begin() + row, system);
    ShowList();
}

// Rewrites the rows from m_items and puts the selection back by index, not by name. Callers that
// moved a page must select its new row afterwards. After the last row is deleted the old index
// equals the count, and nothing is selected.
void CDlgPageManage::ShowList() {
    auto* list = dynamic_cast<CListBox*>(GetDlgItem(kList));
    if (!list) return;
    const int sel = list->GetCurSel();
    list->ResetContent();
    for (const _LayoutInfo& info : m_items) list->AddString(info.nFlag == 1 ? info.name + Text(18304) : info.name);
    if (sel >= 0 && sel < list->GetCount()) list->SetCurSel(sel);
}

// The default page is written in blue with its mark; the selection in the system blue.
void CDlgPageManage::OnDrawItem(int id, DRAWITEMSTRUCT* dis) {
    if (static_cast<UINT>(id) != kList || !dis || dis->CtlType != ODT_LISTBOX) {
        CDialog::OnDrawItem(id, dis);
        return;
    }
    // An empty list box can ask for item -1, which as an unsigned number is larger than any size
    // and ends here.
    if (dis->itemID >= m_items.size()) return;
    CDC* dc = CDC::FromHandle(dis->hDC);
    if (!dc) return;
    const _LayoutInfo& page = m_items[dis->itemID];
    dc->FillSolidRect(&dis->rcItem, (dis->itemState & ODS_SELECTED) ? RGB(51, 153, 255) : RGB(255, 255, 255));
    const bool isDefault = page.nFlag == 1;
    const CString text = isDefault ? page.name + Text(18304) : page.name;
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(isDefault ? RGB(0, 0, 255) : RGB(0, 0, 0));
    RECT r = dis->rcItem;
    dc->DrawText(text, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

// Gives -1 for a missing list, no selection or a row beyond m_items, so a result of 0 or more may
// be used as an index straight away.
int CDlgPageManage::Selected() const {
    auto* list = dynamic_cast<CListBox*>(GetDlgItem(kList));
    const int sel = list ? list->GetCurSel() : -1;
    return sel >= 0 && sel < static_cast<int>(m_items.size()) ? sel : -1;
}

// Looks in the host's list, which leaves out the system page; CheckPageName has refused that name
// before OnConfirm asks here.
bool CDlgPageManage::PageExists(const CString& name) const {
    if (!m_pHost) return false;
    const auto& pages = m_pHost->GetPageList();
    return std::any_of(pages.begin(), pages.end(), [&](const _LayoutInfo& i) { return i.name == name; });
}

// Removes the database record, then the list entry. The host's list is read-only from here, so a
// changed copy is handed back whole. Neither the question nor the checks are made here; OnDelete
// does both first.
bool CDlgPageManage::DeletePage(const CString& name) {
    CDorvane::GetInstance()->DelUserLayoutBlobInfo(DB_CONFIG_LAYOUT, name);
    if (m_pHost) {
        std::list<_LayoutInfo> pages = m_pHost->GetPageList();
        pages.remove_if([&](const _LayoutInfo& i) { return i.name == name; });
        m_pHost->SetPageList(pages);
    }
    return true;
}

// Renames the entry where it stands, so the page keeps its place and index. OnConfirm passes the
// same name twice to overwrite a page; a delete by name after the save would then hit the newly
// saved one.
bool CDlgPageManage::ReplacePage(const CString& oldName, const CString& newName) {
    if (!m_pHost) return false;
    CDorvane::GetInstance()->DelUserLayoutBlobInfo(DB_CONFIG_LAYOUT, oldName);
    std::list<_LayoutInfo> pages = m_pHost->GetPageList();
    int index = 0;
    for (_LayoutInfo& i : pages) {
        if (i.name == oldName) {
            i.name = newName;
            index = i.nIndex;
            break;
        }
    }
    m_pHost->SetPageList(pages);
    return SaveNamedPage(*m_pHost, newName, index, m_hWnd);
}

// The limit counts the host's pages without the system page: with 99 there is room for one more,
// with 100 the name is refused.
bool CDlgPageManage::AddPage(const CString& name) {
    if (!m_pHost) return false;
    std::list<_LayoutInfo> pages = m_pHost->GetPageList();
    if (static_cast<int>(pages.size()) >= kMaxPages) {
        SkinMessageBox(Text(18784), 0, m_hWnd);
        return false;
    }
    const int index = static_cast<int>(pages.size());
    // The list is extended only after the save succeeded, so a failed save leaves no entry without
    // a page behind it.
    if (!SaveNamedPage(*m_pHost, name, index, m_hWnd)) return false;
    pages.push_back(_LayoutInfo{name, index, 0});
    m_pHost->SetPageList(pages);
    return true;
}

// The first rule that matches picks the message. The default mark is refused anywhere in a name
// because ShowList appends it for display and OnSetDefault cuts names off at it.
bool CDlgPageManage::CheckPageName(const CString& name) const {
    UINT refusal = 0;
    if (name.Find(Text(18304)) >= 0) refusal = 18332;
    else if (name == Text(18312)) refusal = 18760;
    else if (name == Text(18316) || name == u"最新页面" || name == u"最新頁面") refusal = 18336;
    else if (name == Text(18308)) refusal = 18340;
    else if (name.IsEmpty()) refusal = 18764;
    if (refusal) SkinMessageBox(Text(refusal), 0, m_hWnd);
    return refusal == 0;
}

// The order decides the message: the system page while it is the default is refused as the default
// (18320), otherwise as the system page (18324). The page now open is refused as well.
bool CDlgPageManage::CanDeletePage(const _LayoutInfo& page) const {
    UINT refusal = 0;
    if (page.nFlag == 1) refusal = 18320;
    else if (page.name == Text(18312)) refusal = 18324;
    else if (page.name == Text(18316)) refusal = 18328;
    else if (m_pHost && page.name == m_pHost->GetPageName()) refusal = 18748;
    if (refusal) SkinMessageBox(Text(refusal), 0, m_hWnd);
    return refusal == 0;
}

// Copies the chosen name to the edit. In save mode the user can confirm it as it is, which leads
// to the overwrite question, or change it, which leads to the question about replacing the chosen
// page.
void CDlgPageManage::OnSelChange() {
    const int sel = Selected();
    if (sel < 0) return;
    m_bChanged = true;
    if (CWnd* edit = GetDlgItem(kNameEdit)) {
        edit->SetWindowText(m_items[static_cast<std::size_t>(sel)].name);
        if (m_nMode == kSaveMode) edit->SetFocus();
    }
}

void CDlgPageManage::OnMoveUp() {
    const int sel = Selected();
    // Covers both no selection (-1) and the first row, which has nothing above it.
    if (sel <= 0) return;
    std::swap(m_items[static_cast<std::size_t>(sel)], m_items[static_cast<std::size_t>(sel - 1)]);
    ShowList();
    // ShowList has selected the old row again, so the selection is moved on to follow the page;
    // repeated clicks then carry the same page further.
    if (auto* list = dynamic_cast<CListBox*>(GetDlgItem(kList))) list->SetCurSel(sel - 1);
    m_bChanged = true;
}

void CDlgPageManage::OnMoveDown() {
    const int sel = Selected();
    if (sel < 0 || sel + 1 >= static_cast<int>(m_items.size())) return;
    std::swap(m_items[static_cast<std::size_t>(sel)], m_items[static_cast<std::size_t>(sel + 1)]);
    ShowList();
    if (auto* list = dynamic_cast<CListBox*>(GetDlgItem(kList))) list->SetCurSel(sel + 1);
    m_bChanged = true;
}

void CDlgPageManage::OnDelete() {
    const int sel = Selected();
    if (sel < 0) return;
    const _LayoutInfo page = m_items[static_cast<std::size_t>(sel)];
    if (!CanDeletePage(page)) return;
    const CString question = DeleteQuestion(page.name);
    if (SkinMessageBox(question, MB_YESNO, m_hWnd) != IDYES) return;
    DeletePage(page.name);
    // Erasing the one row keeps the unconfirmed order of the others.
    m_items.erase(m_items.begin() + sel);
    ShowList();
    if (m_pHost) m_pHost->RefreshMenuBar();
    m_bChanged = true;
}

void CDlgPageManage::OnSetDefault() {
    const int sel = Selected();
    if (sel < 0) {
        SkinMessageBox(Text(20052), 0, m_hWnd);
        return;
    }
    CString name = m_items[static_cast<std::size_t>(sel)].name;
    const int mark = name.Find(Text(18304));
    if (mark >= 0) name = name.Left(mark);
    name.Trim();
    // The host stores the choice at once, without waiting for OK.
    const bool found = m_pHost && m_pHost->SetDefaultPage(name);
    // The system page's record may stand anywhere after Up/Down: it is known by its name.
    const CString system = Text(18312);
    // With system, A and B in the list, choosing B with the host's consent gives the flags 0, 0,
    // 1. Choosing the system row when the host finds no page of that name gives 1, 0, 0.
    for (_LayoutInfo& i : m_items) i.nFlag = i.name == system ? (found ? 0 : 1) : (i.name == name ? 1 : 0);
    ShowList();
}

// List mode stores the order and closes. Save mode checks the name, settles by questions whether
// to overwrite, replace or add, and closes only after a successful save.
void CDlgPageManage::OnConfirm() {
    if (m_nMode == kListMode) {
        std::list<_LayoutInfo> order;
        int index = 1;
        // The stored order leaves the system page out; its place among the pages is kept apart,
        // so a page moved above it stays there after a restart.
        int systemRow = 0;
        // Counts the rows above the system page: for A, system, B the row is 1, and the order
        // stored below is A with index 1 and B with index 2.
        for (const _LayoutInfo& i : m_items) {
            if (i.name == Text(18312)) break;
            ++systemRow;
        }
        if (systemRow < static_cast<int>(m_items.size()))
            CUserUsageHabit::GetInstance()->WriteInt(kPageSection, kSystemPageRow, systemRow);
        for (const _LayoutInfo& i : m_items) {
            if (i.name == Text(18312)) continue;
            _LayoutInfo copy = i;
            copy.nIndex = index++;
            order.push_back(copy);
        }
        if (m_pHost) {
            m_pHost->SetPageList(order);
            m_pHost->RefreshMenuBar();
        }
        m_bChanged = true;
        EndDialog(IDOK);
        return;
    }
    CString name;
    if (CWnd* edit = GetDlgItem(kNameEdit)) edit->GetWindowText(name);
    name.Trim();
    // Kept before the check, so it holds the last name tried even when that name is refused.
    m_strName = name;
    if (!CheckPageName(name)) return;
    bool saved = false;
    if (PageExists(name)) {
        // No returns to the open dialog, so the user can type another name.
        if (SkinMessageBoxEx(Text(18768), Text(18772), MB_YESNO, m_hWnd) != IDYES) return;
        saved = ReplacePage(name, name);
    } else if (const int sel = Selected(); sel >= 0) {
        const CString chosen = m_items[static_cast<std::size_t>(sel)].name;
        CString question;
        question.Format(u"%s%s，%s。", Text(20212).GetString(), chosen.GetString(), Text(20220).GetString());
        if (SkinMessageBoxEx(question, Text(18772), MB_YESNO | MB_ICONQUESTION, m_hWnd) == IDYES) {
            // The row to be replaced must pass the same check, which keeps the system page and the
            // reserved names from being replaced.
            if (!CheckPageName(chosen)) return;
            saved = ReplacePage(chosen, name);
        } else {
            // No here means keep the chosen page and save under the new name beside it, not give
            // up.
            saved = AddPage(name);
        }
    } else {
        saved = AddPage(name);
    }
    // SaveNamedPage or AddPage has already told the reason; the dialog stays open for another try.
    if (!saved) return;
    m_bChanged = true;
    // The host takes the new name and drops the unsaved mark only now, when the page is stored.
    if (m_pHost) {
        m_pHost->SetPageName(name);
        m_pHost->SetPageUnsaved(false);
        m_pHost->RefreshMenuBar();
    }
    EndDialog(IDOK);
}

BOOL CDlgPageManage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    switch (id) {
        case kUp: OnMoveUp(); return TRUE;
        case kDown: OnMoveDown(); return TRUE;
        case kDelete: OnDelete(); return TRUE;
        case kDefault: OnSetDefault(); return TRUE;
        case kList:
            if (code == LBN_SELCHANGE) OnSelChange();
            return TRUE;
        // OnConfirm decides whether the dialog closes, so IDOK must not reach the base class.
        case IDOK: OnConfirm(); return TRUE;
        case IDCANCEL: EndDialog(IDCANCEL); return TRUE;
        default: break;
    }
    return CDialog::OnCommand(wParam, lParam);
}
