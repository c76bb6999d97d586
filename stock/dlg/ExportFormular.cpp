#include "dlg/ExportFormular.h"

#include <string>

#include "controls/MemDCLy.h"
#include "core/ColorManager.h"
#include "core/UserUsageHabit.h"
#include "dlg/DialogShowHook.h"
#include "dlg/SkinMessageBox.h"
#include "formula/CFormularContent.h"
#include "formula/FormularFile.h"
#include "lang/TextRes.h"
#include "platform/CtrlTypes.h"
#include "platform/DialogTemplate.h"
#include "platform/PaintDc.h"
#include "platform/Resource.h"

namespace {

using Hook = DialogShowHook<CExportFormular>;
constexpr UINT kOkMsg = WM_USER + 111;
constexpr UINT kCancelMsg = WM_USER + 112;

void RegisterLayout() {
    static const bool once = [] {
        const std::string layout =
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
        platform::Resource::Register(platform::ResType::Dialog, CExportFormular::IDD,
                                     std::vector<std::uint8_t>(layout.begin(), layout.end()));
        return true;
    }();
    (void)once;
}

COLORREF Kind(int k) { return CColorManager::GetInstance()->GetColor(k); }

}  // namespace

CExportFormular::CExportFormular(CWnd* parent) : CDialog((RegisterLayout(), IDD), parent) {
    m_font.CreateFont(13, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 0, 0, u"宋体");
}

INT_PTR CExportFormular::DoModal() {
    if (!Hook::MayRun()) return IDCANCEL;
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

    const bool white = CUserUsageHabit::GetInstance()->m_nTheme == 1;
    auto button = [&](CPngButtonEx& b, UINT id, int text, UINT msg) {
        CRect rc;
        if (CWnd* t = GetDlgItem(static_cast<int>(id))) {
            t->GetWindowRect(&rc);
            ScreenToClient(&rc);
            t->ShowWindow(SW_HIDE);
        }
        b.Create(LANG_TEXT(text).GetString(), rc, this, id, msg);
        b.m_image.SetImage(white ? 640u : 645u, 3, 1, u"png");
        b.m_pFont = &m_font;
        b.m_crText = Kind(89);
        b.m_crBack = Kind(48);
    };
    button(m_btnOk, IDOK, 9230, kOkMsg);
    button(m_btnCancel, IDCANCEL, 9234, kCancelMsg);
    SetWindowText(LANG_TEXT(19916));
    if (CWnd* s = GetDlgItem(1054)) s->SetWindowText(LANG_TEXT(19904));
    if (CWnd* s = GetDlgItem(1055)) s->SetWindowText(LANG_TEXT(19908));
    Hook::Schedule(this);
    return TRUE;
}

void CExportFormular::OnTreeSelChanged() {
    HTREEITEM item = m_tree.GetSelectedItem();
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
    if (!r) return;
    m_strDescription = r->description;
    m_strExplanation = r->note1;
    m_strText = GetExportSourceText(r);
    UpdateData(FALSE);
}

void CExportFormular::CheckDescendants(HTREEITEM item, BOOL check) {
    for (HTREEITEM c = m_tree.GetChildItem(item); c; c = m_tree.GetNextSiblingItem(c)) {
        m_tree.SetCheck(c, check);
        CheckDescendants(c, check);
    }
}

void CExportFormular::OnTreeClick() {
    CPoint pt;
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
    if (m_tree.ExportChecked(m_bSetPassword != 0, m_strPassword)) {
        EndDialog(IDOK);
        return;
    }
    SkinMessageBox(LANG_TEXT(19600).GetString());
}

BOOL CExportFormular::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr && hdr->idFrom == kTreeId) {
        if (hdr->code == TVN_SELCHANGED) OnTreeSelChanged();
        if (hdr->code == NM_CLICK) OnTreeClick();
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

LRESULT CExportFormular::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kOkMsg) {
        OnOK();
        return 0;
    }
    if (message == kCancelMsg) {
        OnCancel();
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

BOOL CExportFormular::OnEraseBkgnd(CDC*) { return TRUE; }

void CExportFormular::OnPaint() {
    CPaintDC paintDc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paintDc, rc);
    dc.FillSolidRect(&rc, Kind(48));
}

HBRUSH CExportFormular::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    if (ctlColor != CTLCOLOR_STATIC || !dc) return CDialog::OnCtlColor(dc, wnd, ctlColor);
    if (!m_brBack.GetSafeHandle()) m_brBack.CreateSolidBrush(Kind(48));
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(Kind(89));
    return static_cast<HBRUSH>(m_brBack.GetSafeHandle());
}
