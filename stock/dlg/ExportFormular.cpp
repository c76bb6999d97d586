/*
 * Shows the formulas in a tree with check boxes, displays the texts of the selected one, and
 * exports the checked ones on OK, with a password if wanted. Selection and checks are separate:
 * the selection only fills the fields on the right, while the export works from the checks. The
 * fields and the members meet in DoDataExchange, so handlers set members and call
 * UpdateData(FALSE) to show them, and OnOK calls UpdateData(TRUE) before it uses them.
 */
#include "dlg/ExportFormular.h"

#include <algorithm>
#include <string>

#include "dlg/DialogShowHook.h"
#include "dlg/SkinMessageBox.h"
#include "formula/CFormularContent.h"
#include "formula/FormularFile.h"
#include "lang/TextRes.h"
#include "platform/CtrlTypes.h"
#include "platform/DataExchange.h"
#include "platform/PaintDc.h"

namespace {

using ExportFormularHook = DialogShowHook<CExportFormular>;

// Static 1001 only marks the place of the tree. It and the buttons 1 and 2 lack the visible bit
// 0x10000000, and the three lower edits are read-only.
const std::string kExportFormularLayout =
    "DIALOG 0 0 600 430 0x90C800C8\n"
    "CONTROL Static 1001 10 10 260 370 0x40000000\n"
    "CONTROL Button 1086 285 12 18 20 0x50010003\n"
    "CONTROL Static 1054 305 12 200 20 0x50000200\n"
    "CONTROL Edit 1000 305 36 150 22 0x508100A0\n"
    "CONTROL Button 1087 285 64 18 20 0x50010003\n"
    "CONTROL Static 1055 305 64 200 20 0x50000200\n"
    "CONTROL Edit 1002 285 94 300 22 0x50810880\n"
    "CONTROL Edit 1230 285 122 300 80 0x50A00804\n"
    "CONTROL Edit 1004 285 208 300 172 0x50A00804\n"
    "CONTROL Button 1 400 392 85 26 0x40010001\n"
    "CONTROL Button 2 495 392 85 26 0x40010000\n";

}  // namespace

CExportFormular::CExportFormular(CWnd* parent) : CFormulaDialog(IDD, kExportFormularLayout, parent) {}

// A refusal by the hook reads as Cancel to the caller, and no window is created.
INT_PTR CExportFormular::DoModal() {
    if (!ExportFormularHook::MayRun()) return IDCANCEL;
    return CDialog::DoModal();
}

void CExportFormular::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, static_cast<int>(kPasswordId), m_strPassword);
    DDX_Text(pDX, static_cast<int>(kDescriptionId), m_strDescription);
    DDX_Text(pDX, static_cast<int>(kExplanationId), m_strExplanation);
    DDX_Text(pDX, static_cast<int>(kTextId), m_strText);
    DDX_Check(pDX, static_cast<int>(kSetPasswordId), m_bSetPassword);
    DDX_Check(pDX, static_cast<int>(kFullEncryptId), m_bFullEncrypt);
}

BOOL CExportFormular::OnInitDialog() {
    CDialog::OnInitDialog();
    CRect place;
    // The tree takes over both the rectangle and the id of the static, which is destroyed first so
    // that GetDlgItem and OnNotify find a single control under that id.
    if (CWnd* w = GetDlgItem(static_cast<int>(kTreeId))) {
        w->GetWindowRect(&place);
        ScreenToClient(&place);
        w->DestroyWindow();
    }
    m_tree.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_CHECKBOXES |
                      TVS_SHOWSELALWAYS,
                  place, this, kTreeId);
    m_tree.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font.GetSafeHandle()), TRUE);
    m_tree.Build(true, kTreeByGroup);
    if (HTREEITEM first = m_tree.GetRootItem()) m_tree.EnsureVisible(first);

    MakeOkCancel(9230, 9234);
    SetWindowText(LANG_TEXT(19916));
    if (CWnd* s = GetDlgItem(static_cast<int>(kSetPasswordLabelId))) s->SetWindowText(LANG_TEXT(19904));
    if (CWnd* s = GetDlgItem(static_cast<int>(kFullEncryptLabelId))) s->SetWindowText(LANG_TEXT(19908));
    // The labels are measured with their final texts, so this has to follow the SetWindowText
    // calls above.
    FitLabels();
    ExportFormularHook::Schedule(this);
    return TRUE;
}

// Widens both labels to the right edge of the description field and makes them taller where the
// translated text wraps. They are handled from top to bottom, and positions are read afresh each
// time, so the second label starts from where the first one pushed it.
void CExportFormular::FitLabels() {
    // The right column from top to bottom; the last field gives up the height the labels take.
    const UINT column[] = {kSetPasswordId, kSetPasswordLabelId, kPasswordId, kFullEncryptId, kFullEncryptLabelId,
                           kDescriptionId, kExplanationId, kTextId};
    CWnd* widest = GetDlgItem(static_cast<int>(kDescriptionId));
    if (!widest) return;
    CRect edge;
    widest->GetWindowRect(&edge);
    ScreenToClient(&edge);
    auto place = [this](UINT id) {
        CRect r;
        if (CWnd* w = GetDlgItem(static_cast<int>(id))) {
            w->GetWindowRect(&r);
            ScreenToClient(&r);
        }
        return r;
    };
    for (UINT labelId : {kSetPasswordLabelId, kFullEncryptLabelId}) {
        CWnd* label = GetDlgItem(static_cast<int>(labelId));
        if (!label) continue;
        CRect rc = place(labelId);
        rc.right = edge.right;
        CString text;
        label->GetWindowText(text);
        CClientDC dc(label);
        CFont* font = CFont::FromHandle(reinterpret_cast<HFONT>(label->SendMessage(WM_GETFONT)));
        CFont* old = font && font->GetSafeHandle() ? dc.SelectObject(font) : nullptr;
        // With DT_CALCRECT nothing is drawn: the width stays fixed and the height grows with the
        // wrapped lines. A text 32 high needs 36, so a label of height 20 gets a shift of 16; a
        // text up to 16 high gets none.
        CRect need(0, 0, rc.Width(), 0);
        dc.DrawText(text, &need, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
        if (old) dc.SelectObject(old);
        const int shift = std::max(0, need.Height() + 4 - rc.Height());
        rc.bottom += shift;
        label->MoveWindow(&rc);
        if (shift == 0) continue;
        // Its box stays level with the middle of the text.
        if (CWnd* box = GetDlgItem(static_cast<int>(labelId == kSetPasswordLabelId ? kSetPasswordId : kFullEncryptId))) {
            CRect b = place(labelId == kSetPasswordLabelId ? kSetPasswordId : kFullEncryptId);
            b.OffsetRect(0, rc.CenterPoint().y - b.CenterPoint().y);
            box->MoveWindow(&b);
        }
        bool below = false;
        // Only entries after the label in the column move, so the array must keep its order from
        // top to bottom. The last field moves its top edge alone, which keeps the bottom of the
        // column in place.
        for (UINT id : column) {
            if (id == labelId) {
                below = true;
                continue;
            }
            CWnd* w = GetDlgItem(static_cast<int>(id));
            if (!below || !w) continue;
            CRect r = place(id);
            r.top += shift;
            if (id != kTextId) r.bottom += shift;
            w->MoveWindow(&r);
        }
    }
}

void CExportFormular::OnTreeSelChanged() {
    HTREEITEM item = m_tree.GetSelectedItem();
    // Item data 0 marks a group, which has no texts of its own, so the fields are emptied.
    if (item && m_tree.GetItemData(item) == 0) {
        m_strPassword.Empty();
        m_strDescription.Empty();
        m_strExplanation.Empty();
        m_strText.Empty();
        UpdateData(FALSE);
        return;
    }
    CFormularContent* r = nullptr;
    m_tree.QuerySelection(nullptr, &r);
    // Without a formula behind the selection the fields stay as they are.
    if (!r) return;
    m_strDescription = r->description;
    m_strExplanation = r->note1;
    m_strText = GetExportSourceText(r);
    UpdateData(FALSE);
}

// Walks the whole subtree and gives each item below the given one the same state; the item itself
// is not touched.
void CExportFormular::CheckDescendants(HTREEITEM item, BOOL check) {
    for (HTREEITEM c = m_tree.GetChildItem(item); c; c = m_tree.GetNextSiblingItem(c)) {
        m_tree.SetCheck(c, check);
        CheckDescendants(c, check);
    }
}

void CExportFormular::OnTreeClick() {
    CPoint pt;
    // The click notice carries no position, so it is taken from the cursor. Only a hit on the box
    // of a group goes further; a click on its label just selects it, and a formula's box changes
    // that formula alone.
    GetCursorPos(&pt);
    m_tree.ScreenToClient(&pt);
    UINT flags = 0;
    HTREEITEM item = m_tree.HitTest(pt, &flags);
    if (!item || m_tree.GetItemData(item) != 0 || !(flags & TVHT_ONITEMSTATEICON)) return;
    // The click has already toggled the group's own box: its descendants follow it.
    CheckDescendants(item, m_tree.GetCheck(item));
}

void CExportFormular::OnOK() {
    if (!UpdateData(TRUE)) return;
    // The dialog closes only when the export succeeds. After a failure the message appears and the
    // dialog stays open with its checks and password, so the user can try again.
    if (m_tree.ExportChecked(m_bSetPassword != 0, m_strPassword)) {
        EndDialog(IDOK);
        return;
    }
    SkinMessageBox(LANG_TEXT(19600).GetString());
}

// Tree notices are picked out here by control id and still passed on to the base class, whose
// result is returned.
BOOL CExportFormular::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr && hdr->idFrom == kTreeId) {
        if (hdr->code == TVN_SELCHANGED) OnTreeSelChanged();
        if (hdr->code == NM_CLICK) OnTreeClick();
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}
