#include "grid/InPlaceList.h"

#include <algorithm>

#include "core/ColorManager.h"
#include "grid/GridCtrl.h"
#include "platform/Keyboard.h"
#include "platform/PaintDc.h"
#include "platform/SysColor.h"

CInPlaceList::CInPlaceList(CWnd* parent, const CRect& rect, DWORD style, UINT id, int row, int col, COLORREF,
                           COLORREF, const std::vector<CString>& items, const CString& initText, UINT firstChar)
    : m_sInitText(initText), m_nRow(row), m_nCol(col) {
    // The trade combo box's own form: numbers of two decimals from 0 to 9999, painted in the skin.
    m_bNumeric = 1;
    m_bDecimal = 1;
    m_nMaxDecimals = 2;
    m_dMax = 9999.0;
    m_dMin = 0.0;
    m_bLetters = 0;
    m_bDropDown = 1;
    m_bSkinned = 1;
    CColorManager* colours = CColorManager::GetInstance();
    SetColors(colours->GetColor(40), colours->GetColor(41), colours->GetColor(42));

    const int height = rect.Height();
    CRect dropRect = rect;
    dropRect.bottom += m_nNumLines * height + ::GetSystemMetrics(SM_CYHSCROLL);
    if (!Create(style | WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | CBS_AUTOHSCROLL, dropRect, parent, id)) return;
    for (const CString& s : items) AddString(s.GetString());
    if (parent) SendMessage(WM_SETFONT, static_cast<WPARAM>(parent->SendMessage(WM_GETFONT, 0, 0)), 0);
    SetItemHeight(-1, static_cast<UINT>(std::max(height, 1)));
    SetDroppedWidth(static_cast<UINT>(GetCorrectDropWidth()));
    const int at = FindStringExact(-1, initText.GetString());
    m_bSettingText = 1;
    if (at >= 0)
        SetCurSel(at);
    else
        SetWindowText(initText.GetString());
    m_bSettingText = 0;
    GetWindowText(m_strLast);
    // The focus goes to the box (its edit part) before the list opens: the open list then holds
    // the toolkit's focus without taking it from the edit.
    if (!IsDropList()) m_edit.SubclassWindow(::GetDlgItem(m_hWnd, IDC_COMBO_EDIT));
    SetFocus();
    ShowDropDown(TRUE);
    if (IsDropList() || !m_edit.GetSafeHwnd()) return;
    const int len = GetWindowTextLength();
    if (firstChar == VK_LBUTTON || firstChar == VK_RETURN) {
        SetEditSel(len, len);
        return;
    }
    if (firstChar >= VK_PRIOR && firstChar <= VK_DOWN) {
        SetEditSel(0, -1);
        return;
    }
    if (firstChar == VK_BACK)
        SetEditSel(len, len);
    else
        SetEditSel(0, -1);
    // Typed into the edit part at once, so it goes through the box's typing rules like any key.
    m_edit.SendMessage(WM_CHAR, firstChar, 1);
}

CInPlaceList::~CInPlaceList() = default;

int CInPlaceList::GetCorrectDropWidth() {
    CClientDC dc(this);
    CFont* font = CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT, 0, 0)));
    CFont* old = font ? dc.SelectObject(font) : nullptr;
    int width = 0;
    for (int i = 0; i < GetCount(); ++i) {
        CString s;
        GetLBText(i, s);
        width = std::max<int>(width, dc.GetTextExtent(s).cx);
    }
    width += ::GetSystemMetrics(SM_CXVSCROLL) + dc.GetTextExtent(CString(u"0")).cx;
    if (old) dc.SelectObject(old);
    return std::min(width, 200);
}

LRESULT CInPlaceList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
    // Alt-key characters are menu keys, never text of the cell.
    if (message == WM_SYSCHAR) return 0;
    return CTradeCombobox::WindowProc(message, wParam, lParam);
}

void CInPlaceList::LeaveToGrid() {
    const HWND self = GetSafeHwnd();
    if (CWnd* grid = GetParent()) grid->SetFocus();
    if (::IsWindow(self)) EndEdit();
}

void CInPlaceList::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
    const bool move = ch == VK_PRIOR || ch == VK_NEXT || ch == VK_DOWN || ch == VK_UP || ch == VK_RIGHT || ch == VK_LEFT;
    if (move && (m_bExitOnArrows || (::GetKeyState(VK_CONTROL) & 0x8000))) {
        m_nLastChar = ch;
        LeaveToGrid();
        return;
    }
    CTradeCombobox::OnKeyDown(ch, repeat, flags);
}

void CInPlaceList::OnKeyUp(UINT ch, UINT repeat, UINT flags) {
    if (ch == VK_ESCAPE) {
        m_bSettingText = 1;
        SetWindowText(m_sInitText.GetString());
        m_bSettingText = 0;
    }
    if (ch == VK_TAB || ch == VK_RETURN || ch == VK_ESCAPE) {
        m_nLastChar = ch;
        LeaveToGrid();
        return;
    }
    CTradeCombobox::OnKeyUp(ch, repeat, flags);
}

void CInPlaceList::OnChar(UINT ch, UINT repeat, UINT flags) {
    // A drop-list holds the keys itself: these end the edit on their key-up, and a Tab must not
    // move the focus on before that.
    if (ch == VK_TAB || ch == VK_RETURN || ch == VK_ESCAPE) return;
    CTradeCombobox::OnChar(ch, repeat, flags);
}

BOOL CInPlaceList::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_COMMAND) {
        const UINT code = HIWORD(wParam);
        if (code == CBN_DROPDOWN) {
            // The entries may have changed since the last drop: the width follows them each time.
            SetDroppedWidth(static_cast<UINT>(GetCorrectDropWidth()));
            return FALSE;
        }
        if (code == CBN_KILLFOCUS) {
            // The listener hears of it first; then a list with an edit part ends editing whenever
            // the edit loses the focus, a drop-list unless the focus stays in its own window.
            const HWND self = GetSafeHwnd();
            CTradeCombobox::OnChildNotify(message, wParam, lParam, result);
            if (!::IsWindow(self)) return TRUE;
            const HWND focus = ::GetFocus();
            if (IsDropList() && (focus == self || ::IsChild(self, focus))) return TRUE;
            EndEdit();
            return TRUE;
        }
    }
    return CTradeCombobox::OnChildNotify(message, wParam, lParam, result);
}

void CInPlaceList::EndEdit() {
    if (m_bEnded || !GetSafeHwnd()) return;
    m_bEnded = true;
    CString text;
    GetWindowText(text);
    if (CWnd* grid = GetParent()) {
        GV_DISPINFO info{};
        info.hdr.hwndFrom = GetSafeHwnd();
        info.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
        info.hdr.code = static_cast<UINT>(GVN_ENDLABELEDIT);
        info.item.mask = GVIF_TEXT | GVIF_PARAM;
        info.item.row = m_nRow;
        info.item.col = m_nCol;
        info.item.strText = text;
        info.item.lParam = static_cast<LPARAM>(m_nLastChar);
        grid->SendMessage(WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
    }
    if (GetSafeHwnd()) PostMessage(WM_CLOSE, 0, 0);
}

void CInPlaceList::Abandon() {
    m_bEnded = true;
    if (GetSafeHwnd()) DestroyWindow();
}

void CInPlaceList::PostNcDestroy() { delete this; }
