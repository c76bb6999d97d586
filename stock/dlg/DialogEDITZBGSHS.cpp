/*
 * Fills a tree from the formula function table and gives back the picked entry's name line and
 * help. The tree holds one sorted folder of functions, then the category folders in table order.
 * Each function item carries its table index as item data, which OnSelChanged uses to find the
 * help. Only items below a folder enable OK, and double click and Enter in the tree go through
 * that same state.
 */
#include "dlg/DialogEDITZBGSHS.h"

#include <string>

#include "dlg/DialogShowHook.h"
#include "dlg/FormulaFunctionTable.h"
#include "dlg/KlineTreeCtl.h"
#include "dlg/SkinMessageBox.h"
#include "lang/TextRes.h"
#include "platform/CtrlTypes.h"
#include "platform/DataExchange.h"

namespace {

using DialogEDITZBGSHSHook = DialogShowHook<CDialogEDITZBGSHS>;
constexpr int kFolderImage = 1;
constexpr int kFunctionImage = 3;

const std::string kDialogEDITZBGSHSLayout =
    "DIALOG 0 0 560 400 0x90C800C8\n"
    "CONTROL SysTreeView32 1001 10 10 250 380 0x50810027\n"
    "CONTROL Edit 1000 270 10 280 340 0x50A00844\n"
    "CONTROL Button 1 370 362 85 26 0x40010001\n"
    "CONTROL Button 2 465 362 85 26 0x40010000\n";

}  // namespace

CDialogEDITZBGSHS::CDialogEDITZBGSHS(CWnd* parent) : CFormulaDialog(IDD, kDialogEDITZBGSHSLayout, parent) {}

INT_PTR CDialogEDITZBGSHS::DoModal() {
    if (!DialogEDITZBGSHSHook::MayRun()) return IDCANCEL;
    return CDialog::DoModal();
}

void CDialogEDITZBGSHS::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, static_cast<int>(kHelpId), m_strHelp);
}

BOOL CDialogEDITZBGSHS::OnInitDialog() {
    CDialog::OnInitDialog();
    LocalizeFormulaFunctionTable();
    m_tree.SubclassDlgItem(kTreeId, this);
    const auto& table = FormulaFunctionTable();
    // Kind -1 marks a category heading. The tree and the buttons are set up only when the table
    // opens with one.
    if (table[0].kind == -1) {
        if (CImageList* images = CKlineTreeCtl::SharedImages()) m_tree.SetImageList(images, 0);
        HTREEITEM all = m_tree.InsertItem(LANG_TEXT(19572).GetString(), kFolderImage, kFolderImage);
        // Folders carry 0, the index of the first heading, so selecting one shows that entry's
        // help.
        m_tree.SetItemData(all, 0);
        for (int e = 0; e < kFormulaFunctionShown; ++e) {
            const auto& entry = table[static_cast<std::size_t>(e)];
            // This folder takes entries of kind 0 only, while the second pass lists every entry
            // that is not a heading.
            if (entry.kind != 0) continue;
            HTREEITEM item = m_tree.InsertItem(entry.nameLine.GetString(), kFunctionImage, kFunctionImage, all);
            m_tree.SetItemData(item, static_cast<DWORD_PTR>(e));
        }
        // Sorts this folder alone. The items keep their table index as data, so their new order
        // does not disturb the help lookup.
        m_tree.SortChildren(all);
        HTREEITEM category = nullptr;
        for (int e = 0; e < kFormulaFunctionShown; ++e) {
            const auto& entry = table[static_cast<std::size_t>(e)];
            if (entry.kind == -1) {
                // The heading becomes the parent of the entries after it. With headings at 0 and
                // 3, entries 1 and 2 go below the first and entry 4 below the second.
                category = m_tree.InsertItem(entry.nameLine.GetString(), kFolderImage, kFolderImage);
                m_tree.SetItemData(category, 0);
                continue;
            }
            HTREEITEM item = m_tree.InsertItem(entry.nameLine.GetString(), kFunctionImage, kFunctionImage,
                                               category ? category : TVI_ROOT);
            m_tree.SetItemData(item, static_cast<DWORD_PTR>(e));
        }
        MakeOkCancel(9230, 9234);
        m_btnOk.EnableWindow(FALSE);
        SetWindowText(LANG_TEXT(16088));
    }
    DialogEDITZBGSHSHook::Schedule(this);
    return TRUE;
}

void CDialogEDITZBGSHS::OnSelChanged() {
    HTREEITEM item = m_tree.GetSelectedItem();
    if (!item) return;
    // Folders stand at the top level, so having a parent marks a function.
    const bool function = m_tree.GetParentItem(item) != nullptr;
    m_btnOk.EnableWindow(function ? TRUE : FALSE);
    if (!function) m_btnOk.Invalidate();
    m_strChosen = m_tree.GetItemText(item);
    const DWORD_PTR data = m_tree.GetItemData(item);
    // The index is checked before it is used on the table; otherwise the previous help stays.
    if (data < static_cast<DWORD_PTR>(kFormulaFunctionShown)) m_strHelp = FormulaFunctionTable()[data].help;
    // Copies m_strHelp into the help edit through DoDataExchange.
    UpdateData(FALSE);
}

void CDialogEDITZBGSHS::OkIfEnabled() {
    if (m_btnOk.IsWindowEnabled()) OnOK();
}

void CDialogEDITZBGSHS::OnOK() {
    // m_strChosen stays empty until an item has been selected.
    if (m_strChosen.IsEmpty()) {
        SkinMessageBox(LANG_TEXT(18704).GetString());
        return;
    }
    EndDialog(IDOK);
}

BOOL CDialogEDITZBGSHS::PreTranslateMessage(MSG* msg) {
    // Enter in the tree is consumed here even when OK is disabled, so the dialog's default button
    // handling does not see it.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && msg->hwnd == m_tree.GetSafeHwnd()) {
        OkIfEnabled();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

BOOL CDialogEDITZBGSHS::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr && hdr->idFrom == kTreeId) {
        if (hdr->code == TVN_SELCHANGED) OnSelChanged();
        if (hdr->code == NM_DBLCLK || hdr->code == NM_RETURN) OkIfEnabled();
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}
