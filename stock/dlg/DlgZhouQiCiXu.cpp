/*
 * Edits a copy of the configured periods in an owner-drawn list. Each row's item data is an index
 * into m_periods, which keeps its order while Move exchanges rows, so the list alone holds the new
 * order and m_periods holds the ticks. DrawItem hands each row to the dialog's DrawRow, and a
 * click in the tick area reaches ToggleAt through OnCommand. OnOK reads the rows from top to
 * bottom, resolves the indices and saves the result.
 */
#include "dlg/DlgZhouQiCiXu.h"

#include <string>

#include "dlg/DialogShowHook.h"
#include "lang/TextRes.h"
#include "platform/CtrlTypes.h"
#include "platform/DialogTemplate.h"
#include "platform/PaintDc.h"
#include "platform/Pen.h"
#include "platform/Resource.h"
#include "platform/SysColor.h"

namespace {

using DlgZhouQiCiXuHook = DialogShowHook<CDlgZhouQiCiXu>;
constexpr int kDlgZhouQiCiXuRowHeight = 18;

void RegisterDlgZhouQiCiXuLayout() {
    static const bool once = [] {
        const std::string l =
            "DIALOG 0 0 300 400 0x90C800C8\n"
            "CONTROL ListBox 1014 14 70 180 290 0x50A00151\n"
            "CONTROL Button 1010 206 70 80 26 0x50010000\n"
            "CONTROL Button 1011 206 104 80 26 0x50010000\n"
            "CONTROL Button 1 206 334 80 26 0x50010001\n";
        platform::Resource::Register(platform::ResType::Dialog, CDlgZhouQiCiXu::IDD,
                                     std::vector<std::uint8_t>(l.begin(), l.end()));
        return true;
    }();
    (void)once;
}

// The tick images: a box, ticked or empty.
void DrawTick(CDC* dc, int x, int y, bool ticked) {
    CRect box(x, y, x + CDlgZhouQiCiXu::kTickWidth, y + CDlgZhouQiCiXu::kTickWidth);
    dc->FillSolidRect(&box, RGB(255, 255, 255));
    CBrush frame;
    frame.CreateSolidBrush(RGB(28, 81, 128));
    dc->FrameRect(&box, &frame);
    if (!ticked) return;
    CPen pen(PS_SOLID, 2, RGB(33, 161, 33));
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(x + 3, y + 6);
    dc->LineTo(x + 5, y + 9);
    dc->LineTo(x + 10, y + 3);
    dc->SelectObject(old);
}

}  // namespace

void CPeriodOrderList::MeasureItem(LPMEASUREITEMSTRUCT mis) { mis->itemHeight = kDlgZhouQiCiXuRowHeight; }

void CPeriodOrderList::DrawItem(LPDRAWITEMSTRUCT dis) {
    // Windows passes an item ID of -1 for a list without items, which the cast turns into a
    // negative row.
    if (!m_pOwner || static_cast<int>(dis->itemID) < 0) return;
    CDC* dc = CDC::FromHandle(dis->hDC);
    m_pOwner->DrawRow(dc, CRect(dis->rcItem), static_cast<int>(dis->itemID), (dis->itemState & ODS_SELECTED) != 0);
}

CDlgZhouQiCiXu::CDlgZhouQiCiXu(CWnd* parent) : CDialog((RegisterDlgZhouQiCiXuLayout(), IDD), parent) {
    m_font.CreateFont(13, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 0, 0, u"宋体");
}

INT_PTR CDlgZhouQiCiXu::DoModal() {
    if (!DlgZhouQiCiXuHook::MayRun()) return IDCANCEL;
    return CDialog::DoModal();
}

// Gives a code without a configured name a visible placeholder, so its row is not blank.
CString CDlgZhouQiCiXu::NameOf(int code) {
    const CString name = CConfig::GetPeriodName(code);
    return name.IsEmpty() ? CString(u"未知周期") : name;
}

BOOL CDlgZhouQiCiXu::OnInitDialog() {
    CDialog::OnInitDialog();
    // Finds the key text that OnPaint puts into the hint. If several records have this id the last
    // one wins; without one the text stays empty.
    for (HotKeyRecord* r : CConfig::GetInstance()->GetHotKeyList())
        if (r && r->id == 34) m_strHotKey = r->key;
    m_periods = CConfig::GetInstance()->GetPeriods();
    // Set before the rows are added, because DrawItem draws nothing while the owner is null.
    m_list.m_pOwner = this;
    m_list.SubclassDlgItem(kListId, this);
    for (std::size_t i = 0; i < m_periods.size(); ++i) {
        if (m_periods[i].name.IsEmpty()) m_periods[i].name = NameOf(m_periods[i].code);
        const int row = m_list.AddString(m_periods[i].name.GetString());
        // Ties the row to its entry by index, not by position. The vector must therefore not be
        // reordered or shortened while the dialog is open.
        m_list.SetItemData(row, i);
    }
    SetWindowText(LANG_TEXT(26472));
    if (CWnd* w = GetDlgItem(IDOK)) w->SetWindowText(LANG_TEXT(15772));
    if (CWnd* w = GetDlgItem(static_cast<int>(kUpId))) w->SetWindowText(LANG_TEXT(15920));
    if (CWnd* w = GetDlgItem(static_cast<int>(kDownId))) w->SetWindowText(LANG_TEXT(15924));
    DlgZhouQiCiXuHook::Schedule(this);
    return TRUE;
}

void CDlgZhouQiCiXu::DrawRow(CDC* dc, const CRect& rc, int row, bool selected) {
    const auto index = static_cast<std::size_t>(m_list.GetItemData(row));
    // A failed GetItemData returns LB_ERR, which is -1 and becomes a huge unsigned index, so this
    // test catches it too.
    if (index >= m_periods.size()) return;
    const PeriodItem& p = m_periods[index];
    // kTickArea is 39 / 2 + 2 = 21 in whole numbers, so the text and its selection colour begin 22
    // pixels from the row's left edge and the tick keeps a white ground.
    CRect text(rc.left + kTickArea + 1, rc.top, rc.right, rc.bottom - 1);
    dc->FillSolidRect(&text, selected ? RGB(51, 153, 255) : RGB(255, 255, 255));
    CRect tickArea(rc.left, rc.top, rc.left + kTickArea, rc.bottom);
    dc->FillSolidRect(&tickArea, RGB(255, 255, 255));
    DrawTick(dc, rc.left, rc.top + 1, p.shown != 0);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(0, 0, 0));
    CFont* old = dc->SelectObject(&m_font);
    dc->DrawText(p.name, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    dc->SelectObject(old);
}

void CDlgZhouQiCiXu::ToggleAt(int row, CPoint point) {
    // Clicks from x = 21 onwards only select the row; x = 20 is the last column that flips the
    // tick.
    if (row < 0 || row >= m_list.GetCount() || point.x >= kTickArea) return;
    const auto index = static_cast<std::size_t>(m_list.GetItemData(row));
    if (index >= m_periods.size()) return;
    m_periods[index].shown = m_periods[index].shown ? 0 : 1;
    m_list.Invalidate();
}

// Exchanges the selected row with its neighbour, and does nothing without a selection or at either
// end of the list.
void CDlgZhouQiCiXu::Move(int delta) {
    const int row = m_list.GetCurSel();
    const int other = row + delta;
    if (row < 0 || other < 0 || other >= m_list.GetCount()) return;
    CString a, b;
    m_list.GetText(row, a);
    m_list.GetText(other, b);
    const DWORD_PTR da = m_list.GetItemData(row), db = m_list.GetItemData(other);
    // Each delete is followed at once by an insert at the same place, so the other index stays
    // right. Moving B up in A, B, C gives A, C, then A, A, C, then A, C, and finally B, A, C.
    m_list.DeleteString(static_cast<UINT>(row));
    m_list.InsertString(row, b.GetString());
    m_list.SetItemData(row, db);
    m_list.DeleteString(static_cast<UINT>(other));
    m_list.InsertString(other, a.GetString());
    m_list.SetItemData(other, da);
    // The selection follows the moved period, so pressing the button again carries it further.
    m_list.SetCurSel(other);
}

// Rows with item data 2, 0, 1 are saved as entries 2, 0, 1 of m_periods. Unticked periods are
// saved as well, with shown at 0, and so keep their place in the order.
void CDlgZhouQiCiXu::OnOK() {
    std::vector<PeriodItem> order;
    for (int row = 0; row < m_list.GetCount(); ++row) {
        const auto index = static_cast<std::size_t>(m_list.GetItemData(row));
        if (index < m_periods.size()) order.push_back(m_periods[index]);
    }
    CConfig::GetInstance()->Periods() = order;
    CConfig::GetInstance()->SavePeriods();
    EndDialog(IDOK);
}

BOOL CDlgZhouQiCiXu::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == kUpId && code == BN_CLICKED) {
        Move(-1);
        return TRUE;
    }
    if (id == kDownId && code == BN_CLICKED) {
        Move(1);
        return TRUE;
    }
    if (id == kListId && code == LBN_SELCHANGE) {
        // The notification carries no position, so the cursor is read and converted to list
        // coordinates to tell a click on the tick from one on the name.
        CPoint pt;
        GetCursorPos(&pt);
        m_list.ScreenToClient(&pt);
        ToggleAt(m_list.GetCurSel(), pt);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CDlgZhouQiCiXu::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
    CRect list;
    m_list.GetWindowRect(&list);
    ScreenToClient(&list);
    // The hint fills the space above the list and follows its position: with the list's top at 70
    // it runs from 8 to 65.
    CRect hint(list.left, client.top + 8, list.right, list.top - 5);
    CString text;
    // The language text is itself the format string, so its placeholders have to fit the single
    // string argument.
    text.Format(LANG_TEXT(26468).GetString(), m_strHotKey.GetString());
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    CFont* old = dc.SelectObject(&m_font);
    dc.DrawText(text, &hint, DT_WORDBREAK | DT_VCENTER);
    dc.SelectObject(old);
}
