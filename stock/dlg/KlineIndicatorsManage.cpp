/*
 * Runs a dialog in which the user browses stored formulas in a tree, marks favourites, and
 * creates, edits, deletes, imports or exports them. The caption picks one of three modes, and
 * OnInitDialog lays out the controls for that mode over a template registered from code. Button
 * clicks arrive as WM_COMMAND or as private messages, and both routes end in Act. Selection
 * changes flow through OnTreeSelChanged into m_pSelected, which gates editing. The tree holds the
 * count of favourite sub-chart formulas, and the handlers here adjust it whenever they flip
 * frequentlyUsed. The caption has to be set before DoModal.
 */
#include "dlg/KlineIndicatorsManage.h"

#include <algorithm>
#include <string>

#include "controls/MemDCLy.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/UserUsageHabit.h"
#include "dlg/DialogShowHook.h"
#include "dlg/ExportFormular.h"
#include "dlg/SkinMessageBox.h"
#include "formula/CFormularContent.h"
#include "formula/FormularFile.h"
#include "formula/FormularGroup.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"
#include "platform/CommonDialogs.h"
#include "platform/CtrlTypes.h"
#include "platform/DialogTemplate.h"
#include "platform/PaintDc.h"
#include "platform/Resource.h"

namespace {

using KlineIndicatorsManageHook = DialogShowHook<CKlineIndicatorsManage>;
using M = CKlineIndicatorsManage;

// WindowProc tells the senders apart by message number alone, so this value must stay different
// from the button messages, WM_USER + 111 to 118.
constexpr UINT kKlineIndicatorsManageTabMsg = WM_USER + 100;
constexpr int kVietnamese = 3;
constexpr DWORD kKlineIndicatorsManageFileFlags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | 0x2000;  // 0x2000: create prompt

// One row per skin button: control id, text number and the private message it sends. The table
// drives creation and both dispatch routes, so a new button needs a row here, a place in the
// layout and a case in Act.
struct KlineIndicatorsManageButtonSpec {
    UINT id;
    int text;
    UINT msg;
};
// In the order of their messages.
constexpr KlineIndicatorsManageButtonSpec kKlineIndicatorsManageButtons[] = {{M::kCloseId, 15960, WM_USER + 111},    {M::kQuitId, 16404, WM_USER + 112},
                                   {M::kFavouriteId, 15996, WM_USER + 113}, {M::kModifyId, 15988, WM_USER + 114},
                                   {M::kNewId, 15984, WM_USER + 115},       {M::kDeleteId, 15992, WM_USER + 116},
                                   {M::kImportId, 16008, WM_USER + 117},    {M::kExportId, 16000, WM_USER + 118}};

// The static initialiser registers the template on the first call only; later calls do nothing.
void RegisterKlineIndicatorsManageLayout() {
    static const bool once = [] {
        // The ids 1226, 1001 and 994 are written out here and must match kTabId, kTreeId and
        // kNoteId, because OnInitDialog finds the places by those constants.
        std::string layout = "DIALOG 0 0 440 480 0x90C800C8\n";
        layout += "CONTROL Static 1226 10 10 300 24 0x40000000\n";
        layout += "CONTROL Static 1001 10 40 300 330 0x40000000\n";
        layout += "CONTROL Edit 994 10 380 300 80 0x50A00804\n";
        // Top edges of the buttons. Neighbours are 34 apart and each is 26 high, which leaves 8
        // between them; the last two stand apart at 300 and 334.
        const std::pair<UINT, int> places[] = {{M::kNewId, 40},    {M::kModifyId, 74}, {M::kDeleteId, 108},
                                               {M::kFavouriteId, 142}, {M::kExportId, 176}, {M::kImportId, 210},
                                               {M::kCloseId, 300}, {M::kQuitId, 334}};
        for (const auto& [id, y] : places)
            layout += "CONTROL Button " + std::to_string(id) + " 330 " + std::to_string(y) + " 90 26 0x40010000\n";
        platform::Resource::Register(platform::ResType::Dialog, CKlineIndicatorsManage::IDD,
                                     std::vector<std::uint8_t>(layout.begin(), layout.end()));
        return true;
    }();
    (void)once;
}

COLORREF KlineIndicatorsManageKind(int k) { return CColorManager::GetInstance()->GetColor(k); }

// Gives a child's rectangle in the dialog's client coordinates, the system in which children are
// created and moved. A missing child yields a default rectangle.
CRect ChildRect(CWnd* dlg, UINT id) {
    CRect rc;
    if (CWnd* w = dlg->GetDlgItem(static_cast<int>(id))) {
        w->GetWindowRect(&rc);
        dlg->ScreenToClient(&rc);
    }
    return rc;
}

}  // namespace

// The comma expression registers the template before the base class receives IDD, so the template
// is there by the time the dialog is created.
CKlineIndicatorsManage::CKlineIndicatorsManage(CWnd* parent) : CDialog((RegisterKlineIndicatorsManageLayout(), IDD), parent) {
    m_strCaption = LANG_TEXT(13286);
    m_font.CreateFont(13, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 0, 0, u"宋体");
}

INT_PTR CKlineIndicatorsManage::DoModal() {
    // A refusal looks like a cancelled dialog to the caller, and no window is created.
    if (!KlineIndicatorsManageHook::MayRun()) return IDCANCEL;
    return CDialog::DoModal();
}

// The mode is worked out from the caption at each call and is not stored. The comparison uses the
// current language's texts, so the caption must come from the same LANG_TEXT numbers; any other
// caption means kNormal.
CKlineIndicatorsManage::Mode CKlineIndicatorsManage::GetMode() const {
    if (m_strCaption == LANG_TEXT(16396)) return kAddFavourite;
    if (m_strCaption == LANG_TEXT(16408)) return kDeleteFavourite;
    return kNormal;
}

void CKlineIndicatorsManage::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    // UpdateData(FALSE) copies m_strNote into the note box, so handlers change the string first
    // and then call it.
    DDX_Text(pDX, static_cast<int>(kNoteId), m_strNote);
}

BOOL CKlineIndicatorsManage::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(m_strCaption);
    const Mode mode = GetMode();
    // The template's placeholders give the places; the visible controls are our own.
    std::map<UINT, CRect> places;
    // The places must be read before the placeholders are destroyed below.
    for (const KlineIndicatorsManageButtonSpec& b : kKlineIndicatorsManageButtons) places[b.id] = ChildRect(this, b.id);
    const CRect tabPlace = ChildRect(this, kTabId), treePlace = ChildRect(this, kTreeId);
    // Destroying the placeholders frees their ids, so that later lookups by id reach the controls
    // created below.
    for (UINT id : {kTabId, kTreeId})
        if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->DestroyWindow();
    for (const KlineIndicatorsManageButtonSpec& b : kKlineIndicatorsManageButtons)
        if (CWnd* w = GetDlgItem(static_cast<int>(b.id))) w->DestroyWindow();

    m_tab.Create(u"KvzTabBar", u"", 0x56002800, tabPlace, this, kTabId);
    m_tab.m_nNotifyMsg = kKlineIndicatorsManageTabMsg;
    m_tab.UseSkinColours();
    m_tree.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS, treePlace,
                  this, kTreeId);
    m_tree.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font.GetSafeHandle()), TRUE);

    const bool white = CUserUsageHabit::GetInstance()->m_nTheme == 1;
    // The Vietnamese texts need buttons 40 pixels wider; they keep their gap from the tree and
    // the dialog grows to the right to hold them.
    if (CTextRes::GetInstance()->GetLangType() == kVietnamese) {
        // Taking the layout numbers as pixels: the tree ends at 310 and the buttons span 330 to
        // 420, so gap is 20. Inflating gives 310 to 440, and the shift by 20 gives 330 to 460. The
        // window then grows by 460 + 20 - 440 = 40.
        const int gap = places[kNewId].left - treePlace.right;
        int right = 0;
        for (auto& [id, rc] : places) {
            rc.InflateRect(20, 0);
            rc.OffsetRect(std::max(0, treePlace.right + gap - rc.left), 0);
            right = std::max(right, static_cast<int>(rc.right));
        }
        CRect client, window;
        GetClientRect(&client);
        GetWindowRect(&window);
        window.right += std::max(0, right + gap - static_cast<int>(client.right));
        MoveWindow(&window);
    }
    for (const KlineIndicatorsManageButtonSpec& b : kKlineIndicatorsManageButtons) {
        const CRect rc = places[b.id];
        // operator[] creates the button inside the map. Map entries do not move when others are
        // added, so the reference and the window's object stay valid.
        CPngButtonEx& button = m_buttons[b.id];
        button.Create(LANG_TEXT(b.text).GetString(), rc, this, b.id, b.msg);
        button.m_image.SetImage(white ? 640u : 645u, 3, 1, u"png");
        button.m_pFont = &m_font;
        button.m_crBack = KlineIndicatorsManageKind(48);
        button.m_crText = KlineIndicatorsManageKind(89);
    }

    int layout = kTreeByGroup;
    if (mode == kNormal) {
        // The tabs are added in the order of FormularTreeLayout, because OnTabChanged uses the tab
        // index directly as the layout.
        for (int text : {15968, 15972, 15976, 15980}) m_tab.AddItem(LANG_TEXT(text).GetString(), TRUE);
    } else {
        layout = mode == kAddFavourite ? kTreeAll : kTreeFavourites;
        m_tab.AddItem(LANG_TEXT(mode == kAddFavourite ? 15972 : 15976).GetString(), TRUE);
        // Delete stays visible in delete mode, where it is the main action; the other buttons in
        // this list are hidden in both reduced modes.
        for (UINT id : {kNewId, kModifyId, kImportId, kExportId, kFavouriteId, kDeleteId})
            if (!(mode == kDeleteFavourite && id == kDeleteId)) Button(id).ShowWindow(SW_HIDE);
        const CRect newPlace = places[kNewId];
        // The mode's main button takes the place of New with a text of its own, and Quit goes 50
        // below it. Only the position and text change: the id still selects the action in Act.
        CPngButtonEx& moved = Button(mode == kAddFavourite ? kCloseId : kDeleteId);
        moved.SetWindowText(LANG_TEXT(mode == kAddFavourite ? 16400 : 15916));
        moved.MoveWindow(&newPlace);
        CRect quit = newPlace;
        quit.OffsetRect(0, 50);
        Button(kQuitId).MoveWindow(&quit);
        // The note is cut off.
        CRect note = ChildRect(this, kNoteId), window;
        GetWindowRect(&window);
        // The window loses the note's height plus a margin of 12.
        window.bottom -= note.Height() + 12;
        MoveWindow(&window);
    }
    m_tree.Build(false, layout);
    m_tab.SetCurSel(0);
    // Selecting the first item raises TVN_SELCHANGED, which fills the note and sets the buttons
    // through OnTreeSelChanged.
    if (HTREEITEM first = m_tree.GetRootItem()) m_tree.SelectItem(first);
    KlineIndicatorsManageHook::Schedule(this);
    return TRUE;
}

void CKlineIndicatorsManage::EnableRecordButtons(bool del, bool modify, bool favourite) {
    Button(kDeleteId).EnableWindow(del);
    Button(kModifyId).EnableWindow(modify);
    Button(kFavouriteId).EnableWindow(favourite);
    for (UINT id : {kDeleteId, kModifyId, kFavouriteId}) Button(id).Invalidate();
}

// The index counts only in normal mode; a reduced mode has a single tab with a fixed layout. The
// layout is kept in CurrentFormularTab so that an import can rebuild the same view.
void CKlineIndicatorsManage::OnTabChanged(int index) {
    const Mode mode = GetMode();
    const int layout = mode == kNormal ? index : mode == kAddFavourite ? kTreeAll : kTreeFavourites;
    CurrentFormularTab = layout;
    m_tree.Rebuild(layout);
    // An empty tree has no item to select, so the old note has to be cleared here.
    if (m_tree.GetCount() == 0) {
        m_strNote.Empty();
        UpdateData(FALSE);
    }
    if (!m_tree.GetSelectedItem()) EnableRecordButtons(false, false, false);
}

void CKlineIndicatorsManage::OnTreeSelChanged() {
    // OnImportFormular clears this flag while it runs, so selection changes raised in that time
    // are ignored.
    if (!m_bReady) return;
    if (m_tree.GetSelectedItem()) {
        // The record comes back null for a group item, which leads to the branch that disables all
        // three record buttons.
        m_tree.QuerySelection(nullptr, &m_pSelected);
        if (m_pSelected) {
            // A locked formula can't be modified, yet Delete stays enabled; DeleteFormular itself
            // refuses system formulas with a message.
            EnableRecordButtons(true, !m_pSelected->IsLocked(), true);
            // The button toggles, so its text follows the flag: 18800 for a favourite, 15996
            // otherwise.
            Button(kFavouriteId).SetWindowText(LANG_TEXT(m_pSelected->data.frequentlyUsed ? 18800 : 15996));
            m_strNote = m_pSelected->note1;
            m_strDescription = m_pSelected->description;
        } else {
            EnableRecordButtons(false, false, false);
            Button(kFavouriteId).SetWindowText(LANG_TEXT(15996));
            m_strNote.Empty();
            m_strDescription.Empty();
        }
    } else {
        m_pSelected = nullptr;
        Button(kDeleteId).EnableWindow(FALSE);
        Button(kModifyId).EnableWindow(FALSE);
        m_strNote.Empty();
        m_strDescription.Empty();
    }
    UpdateData(FALSE);
}

// Toggles the favourite flag of the selected formula and keeps the count, button text and tree
// item in step. A group item only brings up a message.
void CKlineIndicatorsManage::OnSetFavourite() {
    HTREEITEM item = m_tree.GetSelectedItem();
    if (!item) return;
    CFormularContent* r = nullptr;
    m_tree.QuerySelection(nullptr, &r);
    if (!r) {
        SkinMessageBox(LANG_TEXT(18676).GetString());
        return;
    }
    const int layout = m_tree.m_nLayout;
    if (r->data.frequentlyUsed) {
        if (!m_tree.MayDropFavourite(r)) return;
        // Must be read before the flag is cleared, since IsFavouriteSubChart tests that flag.
        const bool sub = CKlineTreeCtl::IsFavouriteSubChart(r);
        r->data.frequentlyUsed = 0;
        if (layout == kTreeFavourites) {
            m_tree.DeleteItem(item);
            // The item no longer belongs in the favourites layout; the null keeps the relabelling
            // below from using a deleted handle.
            item = nullptr;
        }
        Button(kFavouriteId).SetWindowText(LANG_TEXT(15996));
        if (sub) --m_tree.FavouriteSubChartCount;
    } else {
        r->data.frequentlyUsed = 1;
        Button(kFavouriteId).SetWindowText(LANG_TEXT(18800));
        if (CKlineTreeCtl::IsFavouriteSubChart(r)) ++m_tree.FavouriteSubChartCount;
    }
    CConfig::GetInstance()->NotifyIndicatorsChanged();
    if (item && m_tree.SetItemText(item, CKlineTreeCtl::Label(r, layout, true).GetString())) {
        m_tree.SetItemColor(item, r->data.frequentlyUsed ? CKlineTreeCtl::kFavouriteColour : 0);
        m_tree.SetItemData(item, reinterpret_cast<DWORD_PTR>(r));
    }
}

// In delete-favourites mode this only clears the flag and the formula stays in the store. In the
// other modes DeleteFormular removes the formula itself.
void CKlineIndicatorsManage::OnDeleteFormular() {
    if (GetMode() != kDeleteFavourite) {
        m_tree.DeleteFormular();
        return;
    }
    HTREEITEM item = m_tree.GetSelectedItem();
    if (!item) {
        SkinMessageBox(LANG_TEXT(18676).GetString());
        return;
    }
    CFormularContent* r = nullptr;
    m_tree.QuerySelection(nullptr, &r);
    if (!r || !r->data.frequentlyUsed) return;
    if (!m_tree.MayDropFavourite(r)) return;
    // The count goes down while the flag is still set, because the test depends on it.
    if (CKlineTreeCtl::IsFavouriteSubChart(r)) --m_tree.FavouriteSubChartCount;
    r->data.frequentlyUsed = 0;
    m_tree.DeleteItem(item);
    CConfig::GetInstance()->NotifyIndicatorsChanged();
}

// In add mode this marks the selected formula and leaves the dialog open, so several can be added
// in a row. In the other modes it closes with IDOK.
void CKlineIndicatorsManage::OnOK() {
    if (GetMode() != kAddFavourite) {
        EndDialog(IDOK);
        return;
    }
    HTREEITEM item = m_tree.GetSelectedItem();
    if (!item) {
        SkinMessageBox(LANG_TEXT(18676).GetString());
        return;
    }
    CFormularContent* r = nullptr;
    m_tree.QuerySelection(nullptr, &r);
    if (!r) {
        SkinMessageBox(LANG_TEXT(18684).GetString());
        return;
    }
    // Stopping here keeps a formula that is already a favourite from being counted twice.
    if (r->data.frequentlyUsed) {
        SkinMessageBox(LANG_TEXT(18680).GetString());
        return;
    }
    r->data.frequentlyUsed = 1;
    if (CKlineTreeCtl::IsFavouriteSubChart(r)) ++m_tree.FavouriteSubChartCount;
    m_tree.SetItemText(item, CKlineTreeCtl::Label(r, kTreeAll, true).GetString());
    m_tree.SetItemColor(item, CKlineTreeCtl::kFavouriteColour);
    CConfig::GetInstance()->NotifyIndicatorsChanged();
}

void CKlineIndicatorsManage::OnImportFormular() {
    m_bReady = false;
    // Exports are written as *.xj; files written as *.fnc by earlier versions are offered too.
    CFileDialog dlg(TRUE, nullptr, u"*.xj", kKlineIndicatorsManageFileFlags, u"*.xj;*.fnc||", this);
    // lpstrInitialDir only points at the text, so folder must live until DoModal has returned.
    const CString folder = GetAppDir();
    dlg.m_ofn.lpstrInitialDir = folder.GetString();
    if (dlg.DoModal() == IDOK && ImportFormulars(dlg.GetPathName(), true)) {
        UpdateFormularLanguage();
        // The tree is rebuilt only after a successful import, since its items hold record pointers
        // read from the store at build time.
        if (CurrentFormularTab >= 0) m_tree.Rebuild(CurrentFormularTab);
    }
    m_bReady = true;
}

void CKlineIndicatorsManage::OnExport() {
    CExportFormular dlg(this);
    dlg.DoModal();
}

// The single place where a button id becomes an action, shared by OnCommand and WindowProc.
void CKlineIndicatorsManage::Act(UINT id) {
    switch (id) {
    case kCloseId: OnOK(); break;
    case kQuitId: EndDialog(IDCANCEL); break;
    case kFavouriteId: OnSetFavourite(); break;
    case kModifyId:
        if (m_pSelected) m_tree.ModifyFormular();
        break;
    case kNewId: m_tree.NewFormular(); break;
    case kDeleteId: OnDeleteFormular(); break;
    case kImportId: OnImportFormular(); break;
    case kExportId: OnExport(); break;
    default: break;
    }
}

BOOL CKlineIndicatorsManage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    // A zero high word is a button click; other notifications, such as those of the note box, go
    // to the base class. Quit is left out because its id 2 is IDCANCEL, which the base class
    // handles.
    if (HIWORD(wParam) == 0)
        for (const KlineIndicatorsManageButtonSpec& b : kKlineIndicatorsManageButtons)
            if (b.id == id && id != kQuitId) {
                Act(id);
                return TRUE;
            }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CKlineIndicatorsManage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr && hdr->idFrom == kTreeId) {
        if (hdr->code == TVN_SELCHANGED) {
            OnTreeSelChanged();
            if (pResult) *pResult = 0;
            return TRUE;
        }
        // The reduced modes ignore a double click, and m_pSelected is null on a group item.
        if (hdr->code == NM_DBLCLK && GetMode() == kNormal && m_pSelected) m_tree.ModifyFormular();
        if (hdr->code == NM_RCLICK) {
            CPoint pt;
            GetCursorPos(&pt);
            m_tree.ScreenToClient(&pt);
            // A right click does not move a tree's selection by itself, so the item under the
            // pointer is selected here.
            if (HTREEITEM hit = m_tree.HitTest(pt)) m_tree.SelectItem(hit);
        }
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

BOOL CKlineIndicatorsManage::PreTranslateMessage(MSG* pMsg) {
    // Enter in the tree modifies (normal mode) and never reaches the dialog.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && pMsg->hwnd == m_tree.GetSafeHwnd()) {
        if (GetMode() == kNormal && m_pSelected) m_tree.ModifyFormular();
        // Passed on, Enter would become IDOK, which is kCloseId, and would run OnOK.
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

LRESULT CKlineIndicatorsManage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kKlineIndicatorsManageTabMsg) {
        OnTabChanged(static_cast<int>(wParam));
        return 1;
    }
    for (const KlineIndicatorsManageButtonSpec& b : kKlineIndicatorsManageButtons)
        if (b.msg == message) {
            Act(b.id);
            return 0;
        }
    return CDialog::WindowProc(message, wParam, lParam);
}

// Reports the background as erased, because OnPaint fills the whole client area; erasing first
// would flicker.
BOOL CKlineIndicatorsManage::OnEraseBkgnd(CDC*) { return TRUE; }

void CKlineIndicatorsManage::OnPaint() {
    CPaintDC paintDc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paintDc, rc);
    dc.FillSolidRect(&rc, KlineIndicatorsManageKind(48));
}

HBRUSH CKlineIndicatorsManage::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    if ((ctlColor != CTLCOLOR_STATIC && ctlColor != CTLCOLOR_EDIT) || !dc) return CDialog::OnCtlColor(dc, wnd, ctlColor);
    // The brush is a member because the system goes on using it after this returns. It is created
    // once and keeps the colour of that first use.
    if (!m_brBack.GetSafeHandle()) m_brBack.CreateSolidBrush(KlineIndicatorsManageKind(48));
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(KlineIndicatorsManageKind(89));
    return static_cast<HBRUSH>(m_brBack.GetSafeHandle());
}
