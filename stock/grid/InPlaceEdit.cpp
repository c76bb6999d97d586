/*
 * Runs the edit window that lies over a grid cell while its text is changed. The constructor
 * builds it and notes the key that opened it, which TypeFirstChar enters later. Typed characters
 * are filtered in OnChar or TypeChar; the resulting text is judged in OnTextChanged, reached
 * through the reflected EN_CHANGE. m_bSettingText marks the editor's own changes, which skip that
 * judgement. Tab, Enter, Escape, leaving arrow keys and loss of focus lead to EndEdit, which
 * reports to the grid and closes the window. PostNcDestroy then deletes the object, so it must
 * come from new.
 */
#include "grid/InPlaceEdit.h"

#include <algorithm>

#include "controls/NumSpinCtrl.h"
#include "grid/GridCtrl.h"
#include "outside/control/NumberBoxRefusal.h"
#include "platform/DecimalText.h"
#include "platform/Keyboard.h"
#include "platform/MessageBox.h"
#include "platform/PaintDc.h"

namespace {

// One editor ends at a time: ending sends the notification, which may end editing again.
bool g_ending = false;

constexpr DWORD kUdsAlignRight = 0x0004;
constexpr DWORD kUdsArrowKeys = 0x0020;
constexpr DWORD kUdsHotTrack = 0x0100;
constexpr DWORD kWsExNoParentNotify = 0x00000004;
constexpr UINT kEditImeChar = 0x0286;
}  // namespace

CInPlaceEdit::CInPlaceEdit(CWnd* parent, const CRect& rect, DWORD style, UINT id, int row, int col,
                           const CString& initText, UINT firstChar, BOOL spin, UINT spinId)
    : m_nRow(row), m_nCol(col), m_sInitText(initText), m_bExitOnArrows(firstChar != VK_LBUTTON), m_Rect(rect) {
    const DWORD s = style | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_GROUP | ES_AUTOHSCROLL;
    if (!Create(s, rect, parent, id)) return;
    ModifyStyleEx(0, WS_EX_CLIENTEDGE | kWsExNoParentNotify);

    if (spin) {
        m_pSpin = new CNumSpinCtrl;
        // The spin is a child of the same parent as the editor, not of the editor. If it cannot be
        // created the pointer returns to null and the edit goes on without arrows.
        if (!m_pSpin->Create(WS_CHILD | WS_VISIBLE | kUdsAlignRight | kUdsArrowKeys | kUdsHotTrack, rect, parent, spinId)) {
            delete m_pSpin;
            m_pSpin = nullptr;
        } else {
            m_pSpin->ModifyStyleEx(0, kWsExNoParentNotify);
            m_pSpin->SetBuddy(this);
            m_pSpin->SetRange32(0, 100000);
            m_pSpin->UpdateRange();
            m_pSpin->CSpinButtonCtrl::SetPos(0);
            // The arrows sit at the right end of the cell, the edit keeps the rest of it.
            const int arrows = std::min(16, static_cast<int>(rect.Width()) / 3);
            // A cell 30 pixels wide gives 10 to the arrows and 20 to the edit; from 48 pixels on
            // the arrows take their full 16.
            MoveWindow(CRect(rect.left, rect.top, rect.right - arrows, rect.bottom));
            m_pSpin->MoveWindow(CRect(rect.right - arrows, rect.top, rect.right, rect.bottom));
        }
    }

    if (CWnd* grid = GetParent()) {
        const LRESULT font = grid->SendMessage(WM_GETFONT, 0, 0);
        SendMessage(WM_SETFONT, static_cast<WPARAM>(font), 0);
    }
    // Written as the editor's own change, so the entry rules do not run on it. m_sLastText is
    // therefore filled by hand; a first refused change goes back to it.
    SetTextOwn(initText);
    m_sLastText = initText;
    SetFocus();

    m_nStartKey = firstChar;
    // Keys that merely open the cell or move about (the range holds the page, Home, End and arrow
    // keys) leave m_nFirstChar at 0. Others wait there, because the numeric options are set only
    // after construction.
    if (firstChar != VK_LBUTTON && firstChar != VK_RETURN && firstChar != VK_TAB && firstChar != VK_SPACE &&
        !(firstChar >= VK_PRIOR && firstChar <= VK_DOWN))
        m_nFirstChar = firstChar;
    SelectForStart();
}

// With everything selected, the first typed character replaces the old text. Backspace needs the
// caret at the end instead, so that TypeFirstChar takes off one character: "125" becomes "12".
void CInPlaceEdit::SelectForStart() {
    const int length = GetWindowTextLength();
    switch (m_nStartKey) {
    // Opened by a double click or Enter: the caret after the text, to add to it or take from it.
    case VK_LBUTTON:
    case VK_RETURN:
    case VK_BACK: SetSel(length, length); return;
    default: SetSel(0, -1); return;
    }
}

void CInPlaceEdit::TypeFirstChar() {
    const UINT ch = m_nFirstChar;
    // Cleared before typing, so a second call types nothing and no member is touched after
    // TypeChar, which may close and delete the editor.
    m_nFirstChar = 0;
    if (ch) TypeChar(ch);
}

CInPlaceEdit::~CInPlaceEdit() {
    if (m_pSpin) {
        // The spin belongs to the parent's window, so it would stay on screen if it were not
        // destroyed here.
        if (m_pSpin->GetSafeHwnd()) m_pSpin->DestroyWindow();
        delete m_pSpin;
    }
}

void CInPlaceEdit::SetTextOwn(const CString& text) {
    // EN_CHANGE arrives while SetWindowText is still running, so the flag needs to be up for this
    // one call only.
    m_bSettingText = true;
    SetWindowText(text.GetString());
    m_bSettingText = false;
}

LRESULT CInPlaceEdit::SendToGrid(int code, const CString& text) {
    CWnd* grid = GetParent();
    // Without a parent the answer is 0, which the change check reads as consent, since only a
    // negative reply refuses.
    if (!grid) return 0;
    GV_DISPINFO info{};
    info.hdr.hwndFrom = GetSafeHwnd();
    info.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    info.hdr.code = static_cast<UINT>(code);
    info.item.mask = GVIF_TEXT | GVIF_PARAM;
    info.item.row = m_nRow;
    info.item.col = m_nCol;
    info.item.strText = text;
    // The key that ended the edit travels along, so the grid can tell Enter, Tab, Escape and the
    // arrows apart.
    info.item.lParam = static_cast<LPARAM>(m_nLastChar);
    return grid->SendMessage(WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
}

void CInPlaceEdit::TypeChar(UINT ch) {
    if (!GetSafeHwnd()) return;
    if (ch == VK_TAB || ch == VK_RETURN || ch == VK_ESCAPE) {
        OnChar(ch, 1, 0);
        return;
    }
    if (HeldBack(ch)) return;
    if (!CNumericEditRules::PassesFilter(ch, m_options, (GetStyle() & ES_NUMBER) != 0)) {
        Refuse();
        return;
    }
    if (ch == VK_BACK) {
        int start = 0, end = 0;
        GetSel(start, end);
        // With no selection, the character before the caret is selected and then removed. At the
        // start of the text the selection stays empty and nothing is deleted.
        if (start == end && start > 0) SetSel(start - 1, end);
        ReplaceSel(u"");
        return;
    }
    const char16_t text[2] = {m_options.numeric ? platform::AsDecimalPoint(static_cast<char16_t>(ch)) : static_cast<char16_t>(ch), 0};
    ReplaceSel(text);
}

LRESULT CInPlaceEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Claims Tab, Enter, Escape and the arrows, which dialog keyboard handling would otherwise
    // take before they reach OnKeyDown and OnChar.
    if (message == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
    if (message == kEditImeChar) {
        // Not passed on to the base, so the character is entered once and under the same filter as
        // a typed one.
        TypeChar(static_cast<UINT>(wParam));
        return 0;
    }
    return CEdit::WindowProc(message, wParam, lParam);
}

void CInPlaceEdit::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
    // Its character (0x01) never passes the entry rules, so the line edit would not see the key.
    if (ch == 'A' && (::GetKeyState(VK_CONTROL) & 0x8000)) {
        SetSel(0, -1);
        return;
    }
    const bool move = ch == VK_PRIOR || ch == VK_NEXT || ch == VK_LEFT || ch == VK_UP || ch == VK_RIGHT || ch == VK_DOWN;
    // An edit opened by the mouse keeps these keys for moving the caret unless Ctrl is down; one
    // opened by a key leaves the cell on them.
    if (move && (m_bExitOnArrows || (::GetKeyState(VK_CONTROL) & 0x8000))) {
        m_nLastChar = ch;
        LeaveToGrid();
        return;
    }
    CEdit::OnKeyDown(ch, repeat, flags);
}

void CInPlaceEdit::LeaveToGrid() {
    // Giving the grid the focus ends the edit, which may already have destroyed this editor.
    const HWND self = GetSafeHwnd();
    if (CWnd* grid = GetParent()) grid->SetFocus();
    // If the editor did not have the focus, no focus loss has ended the edit, so it is ended here.
    // The saved handle is tested because the object itself may be gone.
    if (::IsWindow(self)) EndEdit();
}

void CInPlaceEdit::OnChar(UINT ch, UINT repeat, UINT flags) {
    if (ch == VK_TAB || ch == VK_RETURN) {
        m_nLastChar = ch;
        LeaveToGrid();
        return;
    }
    if (ch == VK_ESCAPE) {
        // Escape also ends in a normal report to the grid, but one that carries the text the edit
        // began with.
        SetTextOwn(m_sInitText);
        m_nLastChar = ch;
        LeaveToGrid();
        return;
    }
    if (HeldBack(ch)) return;
    if (!CNumericEditRules::PassesFilter(ch, m_options, (GetStyle() & ES_NUMBER) != 0)) {
        // A refused character is heard and shown; the text stays as it was.
        Refuse();
        return;
    }
    if (m_options.numeric && ch == u',') ReplaceSel(u".");  // the decimal point, as typed
    else CEdit::OnChar(ch, repeat, flags);

    // Grow with the text, up to the grid's right edge.
    CString text;
    // Read back from the window, because the change rules may already have replaced what was
    // typed.
    GetWindowText(text);
    CClientDC dc(this);
    CFont* font = CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT, 0, 0)));
    CFont* old = font ? dc.SelectObject(font) : nullptr;
    const int width = dc.GetTextExtent(text + u"  ").cx;
    if (old) dc.SelectObject(old);
    CRect rect;
    GetWindowRect(&rect);
    if (CWnd* grid = GetParent()) {
        // MoveWindow takes a child's position in its parent's client coordinates, while
        // GetWindowRect gives screen ones.
        grid->ScreenToClient(&rect);
        CRect client;
        grid->GetClientRect(&client);
        if (width > rect.Width()) {
            rect.right = std::min<LONG>(rect.left + width, client.right);
            MoveWindow(&rect);
        }
    }
}

BOOL CInPlaceEdit::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) {
        if (m_bSettingText) {
            SetFocus();
        } else {
            OnTextChanged();
        }
        return TRUE;
    }
    return CEdit::OnChildNotify(message, wParam, lParam, result);
}

void CInPlaceEdit::OnTextChanged() {
    CString text;
    GetWindowText(text);
    // Each text that gets as far as the owner's check is sent to the grid at once, and a negative
    // reply refuses it.
    auto outcome = CNumericEditRules::CheckChange(
        text, m_sLastText, m_options, [this](const CString& t) { return SendToGrid(GVN_NUMERICCHECK, t) >= 0; });
    // A text with too many decimals comes back cut and is judged again: with two allowed, "1.239"
    // becomes "1.23", and the second pass accepts it. The guard bounds the loop, as a negative
    // number of decimals would ask for another pass each time.
    for (int guard = 0; guard < 4; ++guard) {
        switch (outcome.kind) {
        case CNumericEditRules::Outcome::Refuse:
            SetTextOwn(m_sLastText);
            // A refused leading zero changes no value ("007" is 7): heard, and typing goes on.
            if (text.Left(2) == u"00") ::MessageBeep(MB_OK);
            else Refuse();
            return;
        case CNumericEditRules::Outcome::Keep: return;
        case CNumericEditRules::Outcome::Accept: break;
        case CNumericEditRules::Outcome::Replace:
            SetTextOwn(outcome.text);
            if (outcome.select) SetSel(0, -1);
            break;
        }
        // For a cut text this is still the earlier accepted text, so a refusal in the next pass
        // restores that and not the cut one.
        m_sLastText = outcome.last;
        if (outcome.emptyWindow) SetTextOwn(CString());
        if (!outcome.recheck) return;
        outcome = CNumericEditRules::CheckChange(outcome.text, m_sLastText, m_options, [this](const CString& t) {
            return SendToGrid(GVN_NUMERICCHECK, t) >= 0;
        });
    }
}

void CInPlaceEdit::Refuse() {
    const bool esNumber = (GetStyle() & ES_NUMBER) != 0;
    if (m_options.numeric || esNumber)
        RefuseTypedInNumberBox(m_hWnd, !esNumber && m_options.decimalPoint && m_options.decimals > 0);
    else
        ::MessageBeep(MB_OK);
}

bool CInPlaceEdit::HeldBack(UINT ch) {
    // Control characters pass even while typing is held, so Backspace still reaches the text.
    if (ch < 0x20 || ch == 0x7F || !platform::IsTypingRefused(m_hWnd)) return false;
    ::MessageBeep(MB_OK);
    return true;
}

void CInPlaceEdit::OnKillFocus(CWnd* newWnd) {
    CEdit::OnKillFocus(newWnd);
    // A click on the arrows must not end the edit, so the focus is taken straight back.
    if (m_pSpin && newWnd == m_pSpin) {
        SetFocus();
        return;
    }
    EndEdit();
}

void CInPlaceEdit::EndEdit() {
    if (g_ending || m_bEnded || !GetSafeHwnd()) return;
    g_ending = true;
    // Set before the report, because the grid's handler may move the focus and so call this again.
    // It also stops the focus loss during closing from reporting twice.
    m_bEnded = true;
    CString text;
    GetWindowText(text);
    SendToGrid(GVN_ENDLABELEDIT, text);
    g_ending = false;
    if (GetSafeHwnd()) SendMessage(WM_CLOSE, 0, 0);
}

void CInPlaceEdit::Abandon() {
    // Destroying the window can take the focus away, and without this mark OnKillFocus would
    // report the text after all.
    m_bEnded = true;
    if (GetSafeHwnd()) DestroyWindow();
}

void CInPlaceEdit::PostNcDestroy() { delete this; }
