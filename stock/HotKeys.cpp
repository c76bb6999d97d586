/*
 * Turns key presses into hot-key actions, forwarded keys or keyboard-wizard input. TranslateHotKey
 * filters each message by active window and key type, builds the key's text and looks it up in the
 * configuration. A match goes to ExecuteHotKey, which posts a command or calls the host; other
 * keys may be posted to the active business window and may open the wizard. Posted keys carry an
 * lParam of 1, by which they are recognised when they pass through here again.
 */
#include "HotKeys.h"

#include "platform/ComboBox.h"
#include "platform/Edit.h"
#include "core/Config.h"
#include "grid/GridCtrl.h"
#include "platform/Keyboard.h"

namespace {

// Not owned; whoever sets it must clear it before the host is destroyed.
IHotKeyHost* g_hotKeysHost = nullptr;

// The high bit of GetKeyState means the key is down; the low bit is only the toggle state.
bool Held(int vk) { return (::GetKeyState(vk) & 0x8000) != 0; }

CString KeyName(UINT vk) {
    switch (vk) {
    case VK_ESCAPE: return u"ESC";
    case VK_END: return u"END";
    case VK_HOME: return u"HOME";
    case VK_LEFT: return u"LEFT";
    case VK_UP: return u"UP";
    case VK_RIGHT: return u"RIGHT";
    case VK_DOWN: return u"DOWN";
    case VK_INSERT: return u"INSERT";
    default: break;
    }
    CString s;
    // Digit and letter key codes equal their characters. Number pad keys get the same text as the
    // top row, so VK_NUMPAD5 gives "5" and one hot-key entry serves both. VK_F4 gives 3 + 1, "F4".
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) s.AppendChar(static_cast<char16_t>(vk));
    else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) s.AppendChar(static_cast<char16_t>('0' + vk - VK_NUMPAD0));
    else if (vk >= VK_F1 && vk <= VK_F12) s.Format(u"F%d", static_cast<int>(vk - VK_F1 + 1));
    return s;
}

// What action kinds do: post a command to the K-line view, to the main window.
enum class Target { View, Main };
struct ActionCommand {
    int action;
    Target target;
    UINT command;
};
// ExecuteHotKey searches this table first and stops at the match, so a number listed here never
// reaches its switch. Actions 30, 33, 37, 51 and 53 are absent because the switch handles them.
constexpr ActionCommand kCommands[] = {
    {1, Target::View, 33231},  {2, Target::View, 32891},  {3, Target::View, 50243},  {4, Target::View, 32890},
    {5, Target::View, 32889},  {6, Target::View, 32888},  {7, Target::View, 32892},  {8, Target::View, 50244},
    {9, Target::View, 50245},  {10, Target::View, 32896}, {11, Target::View, 32897}, {12, Target::View, 32898},
    {13, Target::View, 32899}, {15, Target::View, 32895}, {16, Target::Main, 32933}, {17, Target::View, 33324},
    {18, Target::View, 33325}, {19, Target::View, 33326}, {20, Target::View, 33327}, {21, Target::View, 33328},
    {22, Target::View, 33365}, {23, Target::View, 33370}, {24, Target::View, 33369}, {25, Target::View, 33371},
    {27, Target::Main, 33333}, {28, Target::Main, 33454}, {29, Target::View, 33442}, {34, Target::View, 33479},
    {35, Target::Main, 33237}, {38, Target::Main, 33722}, {39, Target::Main, 33723}, {40, Target::Main, 33226},
    {44, Target::Main, 33702}, {45, Target::Main, 33732}, {46, Target::Main, 33700}, {47, Target::Main, 33651},
    {50, Target::View, 33232}, {52, Target::Main, 33210}, {54, Target::Main, 32974}, {55, Target::View, 32975},
    {56, Target::View, 32976}, {57, Target::View, 32971},
};

// A key that belongs to a grid edit: typed into the in-place editor of a cell being edited (the
// editor, or its edit part, is a child of the grid), or a digit or point typed on a grid whose
// current cell is editable, which the grid takes to begin the edit. A letter there is a product
// code for the keyboard wizard: the cells edit lots, which take no letters.
bool IsGridEditKey(HWND target, UINT vk) {
    CWnd* wnd = CWnd::FromHandle(target);
    if (!wnd) return false;
    if (auto* grid = dynamic_cast<CGridCtrl*>(wnd)) {
        const bool number = (vk >= '0' && vk <= '9') || (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) || vk == VK_DECIMAL ||
                            vk == VK_OEM_PERIOD;
        const CCellID cell = grid->GetFocusCell();
        // The cell must be valid before it is asked whether it is editable; a grid without a focus
        // cell therefore gives false.
        return number && !grid->IsEditingCell() && grid->IsValid(cell) && grid->IsCellEditable(cell);
    }
    // Climbs from the target towards the grid, for example from an edit through its combo box. A
    // parent that is neither of these nor a grid ends the search, so an edit elsewhere in a dialog
    // does not count.
    for (CWnd* w = wnd; w; w = w->GetParent()) {
        if (auto* grid = dynamic_cast<CGridCtrl*>(w)) return w != wnd && grid->GetFocusCell().IsValid() && grid->IsEditingCell();
        if (!dynamic_cast<CComboBox*>(w) && !dynamic_cast<CEdit*>(w)) return false;
    }
    return false;
}

}  // namespace

void SetHotKeyHost(IHotKeyHost* host) { g_hotKeysHost = host; }
IHotKeyHost* GetHotKeyHost() { return g_hotKeysHost; }

// Modifiers are added in a fixed order, CTRL, SHIFT, ALT, because the result is looked up as text.
// Another order would miss the configured entry.
CString GetHotKeyText(UINT vk, LPARAM keyData) {
    CString text;
    const auto add = [&](const CString& part) {
        if (!text.IsEmpty()) text += u"+";
        text += part;
    };
    if (Held(VK_CONTROL)) add(u"CTRL");
    if (Held(VK_SHIFT)) add(u"SHIFT");
    if (Held(VK_MENU)) add(u"ALT");
    const CString name = KeyName(vk);
    if (!name.IsEmpty()) {
        add(name);
        return text;
    }
    // A key without a name of its own counts only with a modifier: Page Up alone gives an empty
    // text.
    if (text.IsEmpty()) return text;
    char16_t buf[64] = {};
    ::GetKeyNameText(static_cast<LONG>(keyData), buf, 64);
    CString system(buf);
    system.MakeUpper();
    if (system.IsEmpty()) {
        // Without the key data the name comes from the key itself.
        if (vk == VK_PRIOR) system = u"PAGE UP";
        else if (vk == VK_NEXT) system = u"PAGE DOWN";
        else if (vk == VK_RETURN) system = u"ENTER";
    }
    // Only these three system names are accepted. Other keys leave just the modifiers, so Ctrl
    // with Tab gives "CTRL".
    if (system == u"PAGE UP" || system == u"PAGE DOWN" || system == u"ENTER") add(system);
    return text;
}

void ExecuteHotKey(int action, IHotKeyHost& host) {
    int kind = 0;
    CWnd* business = host.GetActiveBusinessWnd(&kind);
    // A business window object without a live handle is treated as no window at all.
    if (business && !business->GetSafeHwnd()) business = nullptr;
    for (const ActionCommand& c : kCommands) {
        if (c.action != action) continue;
        if (c.target == Target::Main) {
            if (CWnd* main = host.GetMainWnd()) main->PostMessage(WM_COMMAND, c.command, 0);
        } else if (business && kind == BUSINESS_KLINE_VIEW) {
            business->PostMessage(WM_COMMAND, c.command, 0);
        }
        // A table match ends here even if nothing was posted, for instance a view command while no
        // K-line view is active.
        return;
    }
    switch (action) {
    case 30:
        // The lParam of 1 marks a posted key, so TranslateHotKey does not forward it again.
        if (business) business->PostMessage(WM_KEYDOWN, VK_RETURN, 1);
        break;
    case 33:
        if (business) business->PostMessage(WM_BUSINESSWND_CMD, 0, 0);
        break;
    case 37: host.RunMainViewCommand(33763); break;
    // The layout is set only when it differs, so repeating the key changes nothing.
    case 51:
        if (business && kind == BUSINESS_KLINE_VIEW && host.GetChartLayout(business) != 4)
            host.SetChartLayout(business, 4);
        break;
    case 53:
        if (CWnd* main = host.GetMainWnd()) main->PostMessage(WM_CLOSE, 0, 0);
        break;
    default: break;
    }
}

BOOL TranslateHotKey(MSG* msg, IHotKeyHost& host) {
    CWnd* main = host.GetMainWnd();
    const HWND active = host.GetActiveWindow();
    if (!main || !main->GetSafeHwnd() || !active) return FALSE;
    CWnd* toolbar = host.GetFloatingToolbar();
    // Keys count only while the main window or its floating toolbar is active, so an open dialog
    // keeps its own keys.
    if (active != main->GetSafeHwnd() && !(toolbar && active == toolbar->GetSafeHwnd())) return FALSE;
    if (!main->IsWindowVisible()) return FALSE;
    const bool keyMessage = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN || msg->message == WM_KEYUP ||
                            msg->message == WM_SYSKEYUP || msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
    // Alt+R is swallowed in all six message types, press, release and character alike, before the
    // business window is even looked at.
    if (keyMessage && Held(VK_MENU) && (msg->wParam == 'R' || msg->wParam == 'r')) return TRUE;
    // Releases and characters stop here, so one key stroke does not trigger its action twice.
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
    int kind = 0;
    CWnd* business = host.GetActiveBusinessWnd(&kind);
    if (!business || !business->GetSafeHwnd()) return FALSE;
    if (host.IsBusinessInput(business, kind, msg->hwnd)) return FALSE;

    const UINT vk = static_cast<UINT>(msg->wParam);
    const CString text = GetHotKeyText(vk, msg->lParam);
    const int action = CConfig::GetInstance()->FindHotKeyId(text);
    bool gridEdit = false;
    // Zero means the text is no hot key. A matched action does not swallow the message by itself;
    // it still reaches the final return.
    if (action) {
        ExecuteHotKey(action, host);
    } else {
        CWnd* wizard = host.GetKeyWizard();
        bool handled = false;
        if (wizard && vk == VK_RETURN) {
            int* consumed = host.GetKeyWizardEnterFlag();
            // The wizard has already used this Enter. The flag is reset for the next one and the
            // message swallowed, so the business window does not act on it too.
            if (consumed && *consumed) {
                *consumed = 0;
                return TRUE;
            }
        }
        // Escape is not forwarded. An lParam of 1 marks a key posted from here; without this test
        // it would be posted again without end.
        if (vk == VK_ESCAPE || msg->lParam == 1) handled = true;
        CWnd* target = CWnd::FromHandle(msg->hwnd);
        // Up and Down aimed at a grid stay with that grid.
        if (!handled && dynamic_cast<CGridCtrl*>(target) && (vk == VK_UP || vk == VK_DOWN)) handled = true;
        if (!handled && IsGridEditKey(msg->hwnd, vk)) {
            // Remembered for the wizard test below, so a digit that begins a cell edit does not
            // also open the wizard.
            gridEdit = true;
            handled = true;
        }
        if (!handled) business->PostMessage(WM_KEYDOWN, msg->wParam, 1);
    }
    if (vk == VK_F1 + 9) return TRUE;  // F10: the menu bar is not activated
    // Comes after the lookup, so a hot key configured as ALT+F4 still runs before the system's
    // close key is swallowed.
    if (msg->message == WM_SYSKEYDOWN && text == u"ALT+F4") return TRUE;

    CWnd* wizard = host.GetKeyWizard();
    // A key that has run a hot key does not open the wizard as well.
    if (wizard && wizard->GetSafeHwnd() && !action) {
        const bool topRow = vk >= '0' && vk <= 'Z';
        const bool pad = vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9;
        if (topRow || pad) {
            const bool digit = vk >= '0' && vk <= '9';
            // Control and Alt combinations are not typed text, Shift with a digit gives a symbol,
            // and pad keys are digits only with Num Lock on, which the low bit of GetKeyState
            // tells.
            const bool blocked = Held(VK_CONTROL) || Held(VK_MENU) || (Held(VK_SHIFT) && digit) ||
                                 (pad && !(::GetKeyState(VK_NUMLOCK) & 1)) || gridEdit;
            // Pad keys are turned into digit characters, VK_NUMPAD7 into '7'; letters arrive as
            // their upper-case key code.
            if (!blocked) host.OpenKeyWizard(static_cast<wchar_t>(pad ? '0' + (vk - VK_NUMPAD0) : vk));
        }
    }
    return FALSE;
}
