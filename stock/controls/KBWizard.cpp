/*
 * Shows a list of candidates under a search line and reports a choice to the parent window. A
 * change of the edit text runs Search, which asks the m_search callback for entries, refills the
 * list and picks a row. The arrow keys move that selection, and Return or a double click sends the
 * notify message, after which the choice can be read through the GetCurSel methods. Create has to
 * succeed first, since searching and selecting work on the child controls it makes.
 */
#include "controls/KBWizard.h"

#include "platform/PaintDc.h"

BEGIN_MESSAGE_MAP(CKBWizard, CWnd)
ON_EN_CHANGE(CKBWizard::kEditId, &CKBWizard::OnEditChange)
ON_NOTIFY(NM_CLICK, CKBWizard::kListId, &CKBWizard::OnListClick)
ON_NOTIFY(NM_DBLCLK, CKBWizard::kListId, &CKBWizard::OnListDblClk)
END_MESSAGE_MAP()

CKBWizard::CKBWizard() { m_font.CreateFont(12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0x20, u"宋体"); }

CKBWizard::~CKBWizard() {
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CKBWizard::Create(const RECT& rect, CWnd* parent) {
    if (!CreateEx(0, u"KvzKBWizard", u"", 0x56002800, rect, parent, 1200)) return FALSE;
    m_rectCreate = rect;
    m_pNotify = parent;
    m_nNotifyMsg = kNotifyMessage;
    CRect rc;
    GetClientRect(&rc);
    CRect listRect = rc;
    listRect.bottom -= 18;
    if (!m_list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_NOCOLUMNHEADER | LVS_OWNERDRAWFIXED |
                           LVS_SHOWSELALWAYS | LVS_SINGLESEL | LVS_REPORT,
                       listRect, this, kListId))
        return FALSE;
    // Sub-item images and hidden labels have no effect here: the rows draw no images.
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    // The controls borrow the font handle without copying it, so m_font has to live as long as
    // they do.
    m_list.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font.GetSafeHandle()), TRUE);
    m_list.SetBkColor(kEditBack);
    m_list.ShowWindow(SW_SHOW);
    if (m_images.Create(10, 10, ILC_COLOR24 | ILC_MASK, 0, 6)) {
        // Image indexes follow this order, with 166 last; a bitmap that fails to load is skipped
        // and moves the later ones down by one.
        for (UINT id : {167u, 168u, 169u, 170u, 171u, 166u}) {
            CBitmap bmp;
            if (bmp.LoadBitmap(id)) m_images.Add(&bmp, RGB(0xFF, 0x00, 0xFF));
        }
        m_list.SetImageList(&m_images, 1);  // LVSIL_SMALL
    }
    m_list.InsertColumn(0, u"ID", LVCFMT_LEFT, 60);
    m_list.InsertColumn(1, u"名称", LVCFMT_LEFT, 80);
    CRect editRect = rc;
    editRect.top = editRect.bottom - 18;
    if (!m_edit.Create(WS_CHILD | WS_VISIBLE | ES_UPPERCASE, editRect, this, kEditId)) return FALSE;
    m_edit.ShowWindow(SW_SHOW);
    m_edit.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font.GetSafeHandle()), TRUE);
    // The host sizes the wizard once, before the controls exist: lay them out now (the search
    // line on top inside the frame's margin, the list under it).
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    return TRUE;
}

void CKBWizard::SetEditText(const CString& text) {
    // The edit's change notification runs the search.
    m_edit.SetWindowText(text.GetString());
    const int n = text.GetLength();
    m_edit.SetSel(n, n);
    m_edit.SetFocus();
}

void CKBWizard::OnEditChange() { Search(); }

HBRUSH CKBWizard::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    // The search line is black on white in either skin, inside the frame's margin.
    if (dc && wnd == &m_edit && (ctlColor == CTLCOLOR_EDIT || ctlColor == CTLCOLOR_STATIC)) {
        // The brush is still used after this method returns, so it is made once and kept in a
        // member.
        if (!m_brEdit.GetSafeHandle()) m_brEdit.CreateSolidBrush(kEditBack);
        dc->SetTextColor(kEditText);
        dc->SetBkColor(kEditBack);
        return static_cast<HBRUSH>(m_brEdit.GetSafeHandle());
    }
    return CWnd::OnCtlColor(dc, wnd, ctlColor);
}

void CKBWizard::Search() {
    CString text;
    m_edit.GetWindowText(text);
    text.MakeUpper();
    if (text.IsEmpty()) {
        if (CWnd* parent = GetParent()) parent->ShowWindow(SW_HIDE);
        return;
    }
    m_list.SetRedraw(FALSE);
    m_list.DeleteAllItems();
    std::vector<KBWizardEntry> entries;
    int found = 0;
    if (m_search) m_search(text, entries, found);
    for (const KBWizardEntry& e : entries) {
        const int row = m_list.InsertItem(m_list.GetItemCount(), e.first.GetString());
        m_list.SetItemText(row, 1, e.second.GetString());
        // Widening through intptr_t keeps the sign, so a data value of -1 reads back as -1.
        m_list.SetItemData(row, static_cast<DWORD_PTR>(static_cast<std::intptr_t>(e.data)));
    }
    if (m_list.GetItemCount() > 0) m_list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    // The callback's found count, not the number of rows, picks the width: 13 gives 102, 14 gives
    // 86.
    m_list.SetColumnWidth(1, found < 14 ? 102 : 86);
    m_list.SetRedraw(TRUE);
    // The first row is already selected; a row whose ID equals the upper-cased text exactly takes
    // over, and the first such row wins.
    for (int i = 0; i < m_list.GetItemCount(); ++i) {
        if (m_list.GetItemText(i, 0) == text) {
            SelectEntry(i);
            break;
        }
    }
    m_list.Invalidate(TRUE);
}

int CKBWizard::Selected() const { return m_list.GetNextItem(-1, LVNI_SELECTED); }

// Indexes out of range wrap round: with 5 rows, 5 selects row 0 and -1 selects row 4.
void CKBWizard::SelectEntry(int index) {
    const int count = m_list.GetItemCount();
    if (count == 0) return;
    if (index >= count) index = 0;
    if (index < 0) index = count - 1;
    for (int i = m_list.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = m_list.GetNextItem(i, LVNI_SELECTED))
        m_list.SetItemState(i, 0, LVIS_SELECTED);
    m_list.SetItemState(index, LVIS_SELECTED, LVIS_SELECTED);
    m_list.EnsureVisible(index, TRUE);
}

// -1 stands both for no selection and for an entry whose data is -1; other non-zero data, such as
// 7, gives 1.
int CKBWizard::GetCurSelKind() const {
    const int sel = Selected();
    if (sel < 0) return -1;
    const int data = static_cast<int>(static_cast<std::intptr_t>(m_list.GetItemData(sel)));
    return data == 0 ? 0 : (data == -1 ? -1 : 1);
}

int CKBWizard::GetCurSelData() const {
    const int sel = Selected();
    return sel < 0 ? 0 : static_cast<int>(static_cast<std::intptr_t>(m_list.GetItemData(sel)));
}

// Empty for an entry of kind 1 as well as for no selection, so such an entry is identified by
// GetCurSelData instead.
CString CKBWizard::GetCurSelText() const {
    const int sel = Selected();
    if (sel < 0 || GetCurSelKind() == 1) return CString();
    return m_list.GetItemText(sel, 0);
}

void CKBWizard::Notify(WPARAM how) {
    if (m_pNotify && m_pNotify->GetSafeHwnd()) m_pNotify->SendMessage(m_nNotifyMsg, how, 0);
}

BOOL CKBWizard::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN) {
        const int sel = Selected();
        switch (msg->wParam) {
        case VK_UP:
            // Row 0 and no selection both pass -1, which SelectEntry wraps to the last row.
            // Returning TRUE keeps the key from the focused control, so the edit's caret stays
            // put.
            SelectEntry(sel <= 0 ? -1 : sel - 1);
            return TRUE;
        case VK_DOWN:
            SelectEntry(sel < 0 ? 0 : sel + 1);
            return TRUE;
        case VK_RETURN: Notify(VK_RETURN); break;
        default: break;
        }
    }
    return CWnd::PreTranslateMessage(msg);
}

void CKBWizard::OnListClick(NMHDR*, LRESULT*) { m_list.SetFocus(); }

void CKBWizard::OnListDblClk(NMHDR*, LRESULT*) {
    // The parent is hidden before Notify, because the message is sent synchronously and its
    // handler should find the window already gone from the screen.
    if (CWnd* parent = GetParent()) parent->ShowWindow(SW_HIDE);
    Notify();
}

void CKBWizard::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    if (!m_edit.GetSafeHwnd() || !m_list.GetSafeHwnd()) return;
    CRect rc;
    GetClientRect(&rc);
    // For a client area of 200 x 150 the edit is 198 x 16 at (1, 1) and the list 200 x 132 from y
    // = 18; the colour OnPaint fills in shows as a one-pixel frame round the edit.
    m_edit.MoveWindow(rc.left + 1, rc.top + 1, rc.Width() - 2, 16);
    m_list.MoveWindow(rc.left, rc.top + 18, rc.Width(), rc.Height() - 18);
}

void CKBWizard::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, kFrame);
}
