#include "platform/Dialog.h"
#include "platform/WinApp.h"

#include <QApplication>
#include <QWidget>

#include "platform/CtrlTypes.h"
#include "platform/DialogTemplate.h"
#include "platform/Keyboard.h"
#include "platform/MessageQueue.h"
#include "platform/SysColor.h"
#include "platform/qt/GdiData.h"
#include "platform/detail/WndWidget.h"

namespace {

using platform::gdi::ToQColor;

HWND TopLevelOf(HWND h) {
    CWnd* w = CWnd::FromHandle(h);
    CWnd* top = w ? w->GetTopLevelParent() : nullptr;
    return top ? top->m_hWnd : nullptr;
}

bool IsPushButton(HWND h) {
    CWnd* w = CWnd::FromHandle(h);
    if (!w || w->GetClassName().CompareNoCase(u"Button") != 0) return false;
    const DWORD type = w->GetStyle() & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

// The control Tab (or Shift+Tab) reaches from `from` in its window's focus order: the next one
// that takes the focus by Tab, shown and enabled, as the toolkit itself picks it; null for none.
QWidget* NextTabStop(QWidget* from, bool forward) {
    if (!from) return nullptr;
    QWidget* top = from->window();
    QWidget* w = from;
    for (int guard = 0; guard < 100000; ++guard) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == from) return nullptr;
        if (w->window() != top || w->focusProxy()) continue;
        if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus) continue;
        if (w->isVisibleTo(top) && w->isEnabled()) return w;
    }
    return nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog() = default;

CDialog::CDialog(UINT idTemplate, CWnd* parent) : m_nIDHelp(idTemplate), m_pParentWnd(parent) {}

CDialog::~CDialog() {
    // A modal loop still waiting on this object must not outlive it.
    if (m_continueModal) EndModalLoop(IDCANCEL);
}

BOOL CDialog::CreateDialogWindow(CWnd* parent, bool modal) {
    m_modal = modal;
    if (!parent) parent = m_pParentWnd;
    const HWND owner = parent ? TopLevelOf(parent->m_hWnd) : nullptr;

    platform::DialogTemplate tmpl;
    const bool haveTemplate = m_nIDHelp != 0 && platform::DialogTemplate::Load(m_nIDHelp, tmpl);
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    CRect rc(0, 0, m_defaultSize.cx, m_defaultSize.cy);
    CString caption;
    if (haveTemplate) {
        style = tmpl.style & ~WS_VISIBLE;
        rc = CRect(tmpl.x, tmpl.y, tmpl.x + tmpl.cx, tmpl.y + tmpl.cy);
        caption = tmpl.caption;
    }
    if (!CreateEx(WS_EX_DLGMODALFRAME | (haveTemplate ? tmpl.exStyle : 0), u"#32770", caption.GetString(), style,
                  rc.left, rc.top, rc.Width(), rc.Height(), owner, nullptr, nullptr))
        return FALSE;
    const HWND self = m_hWnd;
    if (auto* w = platform::detail::WidgetOf(self)) w->SetBackground(ToQColor(GetSysColor(COLOR_BTNFACE)));
    if (haveTemplate && !tmpl.CreateControls(this)) {
        DestroyWindow();
        return FALSE;
    }
    const BOOL focusDefault = static_cast<BOOL>(::SendMessage(self, WM_INITDIALOG, 0, 0));
    if (!IsWindow(self)) return FALSE;
    if (!haveTemplate || (tmpl.style & DS_CENTER) || modal) {
        if (!haveTemplate || !(tmpl.style & DS_ABSALIGN)) CenterWindow(parent ? parent->GetTopLevelParent() : nullptr);
    }
    if (focusDefault) {
        // The first control that takes the tab key gets the focus, as the dialog manager does.
        for (CWnd* c = GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT)) {
            if ((c->GetStyle() & (WS_TABSTOP | WS_VISIBLE | WS_DISABLED)) == (WS_TABSTOP | WS_VISIBLE)) {
                c->SetFocus();
                break;
            }
        }
    }
    if (!modal && haveTemplate && (tmpl.style & WS_VISIBLE)) ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CDialog::Create(UINT idTemplate, CWnd* parent) {
    m_nIDHelp = idTemplate;
    if (parent) m_pParentWnd = parent;
    // A modeless dialog made without a parent belongs to the main window, as the framework makes
    // it: it stays above the main window when that is clicked or brought forward.
    if (!parent && !m_pParentWnd)
        if (CWnd* main = AfxGetMainWnd(); main && main != this && ::IsWindow(main->GetSafeHwnd())) parent = main;
    return CreateDialogWindow(parent, false);
}

INT_PTR CDialog::DoModal() {
    if (m_hWnd || !platform::IsUiThread()) return -1;
    m_nModalResult = -1;
    // Set before the window exists so EndDialog inside OnInitDialog ends the dialog at once.
    m_continueModal = true;
    // A dialog asked for without an owner belongs to the window the user is in over the main
    // window, as the framework's safe owner makes it: the main window's last active popup (an order
    // window whose OK was refused, a formula editor), or the main window itself. The window that
    // happens to be active is no owner while the main window shows: where no window manager runs,
    // that is often none, or a passing window (the login's) that hides and takes the dialog with
    // it below the main window.
    CWnd* parent = m_pParentWnd;
    HWND owner = parent ? TopLevelOf(parent->m_hWnd) : nullptr;
    if (!parent) {
        if (CWnd* main = AfxGetMainWnd(); main && main != this && main->GetSafeHwnd() && main->IsWindowVisible())
            owner = ::GetLastActivePopup(TopLevelOf(main->m_hWnd));
        else if (CWnd* active = CWnd::GetActiveWindow(); active && active != this)
            owner = TopLevelOf(active->m_hWnd);
        parent = CWnd::FromHandle(owner);
    }
    // A window held by a modal dialog hands the ownership to that dialog, as the framework's
    // safe owner does: a question asked over the main window while the user is in a dialog belongs
    // to the dialog, which it holds and hands the keyboard back to.
    if (owner && !::IsWindowEnabled(owner)) {
        if (CWnd* popup = CWnd::FromHandle(::GetLastActivePopup(owner)); popup && popup->m_hWnd != owner) {
            parent = popup;
            owner = popup->m_hWnd;
        }
    }
    // The window at the root of the owner's chain (the main window under an order window) is held
    // too while the dialog shows, as the framework holds it.
    HWND root = owner;
    for (HWND up = owner ? ::GetParent(owner) : nullptr; up && up != owner; up = ::GetParent(up)) root = up;
    // The window the user was in (another modal dialog above a disabled owner, say) gets the
    // keyboard back at the end, as Win32 gives it to the next window that takes input.
    const HWND previous = ::GetActiveWindow();
    if (!CreateDialogWindow(parent, true)) {
        m_continueModal = false;
        return -1;
    }
    const bool disableRoot = root && root != owner && ::IsWindowEnabled(root);
    if (disableRoot) ::EnableWindow(root, FALSE);
    const bool disableOwner = owner && ::IsWindowEnabled(owner);
    if (disableOwner) ::EnableWindow(owner, FALSE);
    const HWND self = m_hWnd;
    if (m_continueModal) {
        ShowWindow(SW_SHOW);
        RunModalLoop();
    }
    m_continueModal = false;
    // The owner comes back before the dialog goes, so the activation returns to it.
    if (disableOwner) ::EnableWindow(owner, TRUE);
    if (disableRoot && ::IsWindow(root)) ::EnableWindow(root, TRUE);
    if (IsWindow(self)) {
        ShowWindow(SW_HIDE);
        DestroyWindow();
    }
    if (previous && previous != self && IsWindow(previous) && ::IsWindowEnabled(previous) && ::IsWindowVisible(previous))
        ::SetForegroundWindow(previous);
    else if (IsWindow(owner))
        ::SetForegroundWindow(owner);
    return m_nModalResult;
}

void CDialog::EndDialog(int result) {
    if (m_modal) {
        EndModalLoop(result);
        return;
    }
    m_nModalResult = result;
    ShowWindow(SW_HIDE);
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    if (!IsWindow(m_hWnd)) return FALSE;
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return dx.Failed() ? FALSE : TRUE;
}

void CDialog::SetDefID(UINT id) { m_defId = id; }

DWORD CDialog::GetDefID() const { return MAKELONG(static_cast<WORD>(m_defId), DC_HASDEFID); }

void CDialog::GotoDlgCtrl(CWnd* ctrl) {
    if (ctrl) ctrl->SetFocus();
}

void CDialog::NextDlgCtrl() const {
    if (QWidget* w = GetQWidget())
        if (QWidget* next = NextTabStop(w->focusWidget(), true)) next->setFocus(Qt::TabFocusReason);
}

void CDialog::PrevDlgCtrl() const {
    if (QWidget* w = GetQWidget())
        if (QWidget* prev = NextTabStop(w->focusWidget(), false)) prev->setFocus(Qt::BacktabFocusReason);
}

void CDialog::MapDialogRect(LPRECT rect) const { ::MapDialogRect(m_hWnd, rect); }

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        LRESULT r = 0;
        if (OnWndMsg(message, wParam, lParam, &r)) return r;
        return OnInitDialog();
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) { return CWnd::OnCommand(wParam, lParam); }

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE: {
        CWnd::DefWindowProc(WM_NULL, 0, 0);  // marks the message as passed on
        const HWND cancel = ::GetDlgItem(m_hWnd, IDCANCEL);
        ::SendMessage(m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case DM_GETDEFID: return static_cast<LRESULT>(GetDefID());
    case DM_SETDEFID: SetDefID(static_cast<UINT>(wParam)); return TRUE;
    default: return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
    if (CWnd::PreTranslateMessage(pMsg)) return TRUE;
    return ::IsDialogMessage(m_hWnd, pMsg);
}

// ---- Win32 spellings ---------------------------------------------------------------------------

BOOL EndDialog(HWND hDlg, INT_PTR result) {
    auto* dlg = dynamic_cast<CDialog*>(CWnd::FromHandle(hDlg));
    if (!dlg) return FALSE;
    dlg->EndDialog(static_cast<int>(result));
    return TRUE;
}

namespace {

// Tab moves the focus to the next control before any control sees the key, so a control that
// refuses the tab character (a number box) cannot keep the focus with it. A control that asks
// for Tab keeps it; a dialog inside another window leaves the key to the window around it.
bool TabToNextControl(HWND hDlg, const MSG* msg) {
    if (::GetWindowLong(hDlg, GWL_STYLE) & WS_CHILD) return false;
    if (::GetKeyState(VK_CONTROL) < 0 || ::GetKeyState(VK_MENU) < 0) return false;
    if (msg->hwnd != hDlg) {
        const LRESULT code = ::SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
        if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) return false;
    }
    platform::detail::WndWidget* dialog = platform::detail::WidgetOf(hDlg);
    QWidget* focus = QApplication::focusWidget();
    if (!dialog || !focus || focus->window() != dialog->window()) return false;
    const bool back = ::GetKeyState(VK_SHIFT) < 0;
    if (QWidget* next = NextTabStop(focus, !back)) next->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    return true;
}

}  // namespace

BOOL IsDialogMessage(HWND hDlg, LPMSG msg) {
    if (!msg || !IsWindow(hDlg) || msg->message != WM_KEYDOWN) return FALSE;
    if (msg->hwnd != hDlg && !::IsChild(hDlg, msg->hwnd)) return FALSE;
    const UINT vk = static_cast<UINT>(msg->wParam);
    if (vk == VK_TAB) return TabToNextControl(hDlg, msg) ? TRUE : FALSE;
    if (vk != VK_RETURN && vk != VK_ESCAPE) return FALSE;
    // A control that wants the key (a multi-line edit, an open drop-down) keeps it.
    if (msg->hwnd != hDlg) {
        const LRESULT code = ::SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
        if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) return FALSE;
    }
    if (vk == VK_ESCAPE) {
        const HWND cancel = ::GetDlgItem(hDlg, IDCANCEL);
        ::SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return TRUE;
    }
    // Enter: a focused push button is pressed, anything else presses the default button.
    if (msg->hwnd != hDlg && IsPushButton(msg->hwnd)) {
        if (::IsWindowEnabled(msg->hwnd))
            ::SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(::GetDlgCtrlID(msg->hwnd)), BN_CLICKED),
                          reinterpret_cast<LPARAM>(msg->hwnd));
        return TRUE;
    }
    const LRESULT def = ::SendMessage(hDlg, DM_GETDEFID, 0, 0);
    const WORD id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : static_cast<WORD>(IDOK);
    const HWND button = ::GetDlgItem(hDlg, id);
    if (button && !::IsWindowEnabled(button)) return TRUE;
    ::SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    return TRUE;
}

BOOL MapDialogRect(HWND hDlg, LPRECT rect) {
    if (!rect || !IsWindow(hDlg)) return FALSE;
    // Base units of the 9-point dialog font the layouts were drawn with: 6 x 13 pixels.
    rect->left = MulDiv(rect->left, 6, 4);
    rect->right = MulDiv(rect->right, 6, 4);
    rect->top = MulDiv(rect->top, 13, 8);
    rect->bottom = MulDiv(rect->bottom, 13, 8);
    return TRUE;
}

UINT GetDlgItemTextW(HWND hDlg, int id, LPWSTR buf, int max) {
    if (buf && max > 0) buf[0] = 0;
    return static_cast<UINT>(::GetWindowTextW(::GetDlgItem(hDlg, id), buf, max));
}

BOOL SetDlgItemTextW(HWND hDlg, int id, LPCWSTR text) { return ::SetWindowTextW(::GetDlgItem(hDlg, id), text); }

UINT GetDlgItemInt(HWND hDlg, int id, BOOL* translated, BOOL isSigned) {
    if (translated) *translated = FALSE;
    CWnd* w = CWnd::FromHandle(::GetDlgItem(hDlg, id));
    if (!w) return 0;
    CString text;
    w->GetWindowText(text);
    text.Trim();
    bool ok = false;
    const QString q = QString::fromUtf16(text.GetString(), text.GetLength());
    UINT value = 0;
    if (isSigned) value = static_cast<UINT>(q.toInt(&ok));
    else value = q.toUInt(&ok);
    if (translated) *translated = ok ? TRUE : FALSE;
    return ok ? value : 0;
}

BOOL SetDlgItemInt(HWND hDlg, int id, UINT value, BOOL isSigned) {
    CString text;
    if (isSigned) text.Format(u"%d", static_cast<int>(value));
    else text.Format(u"%u", value);
    return ::SetDlgItemTextW(hDlg, id, text.GetString());
}

LRESULT SendDlgItemMessage(HWND hDlg, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessage(::GetDlgItem(hDlg, id), message, wParam, lParam);
}

BOOL CheckDlgButton(HWND hDlg, int id, UINT check) {
    const HWND h = ::GetDlgItem(hDlg, id);
    if (!h) return FALSE;
    ::SendMessage(h, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND hDlg, int id) {
    return static_cast<UINT>(::SendMessage(::GetDlgItem(hDlg, id), BM_GETCHECK, 0, 0));
}

BOOL CheckRadioButton(HWND hDlg, int first, int last, int check) {
    for (int id = first; id <= last; ++id) ::CheckDlgButton(hDlg, id, id == check ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}
