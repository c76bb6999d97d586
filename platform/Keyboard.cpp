/*
 * Emulates the Windows keyboard calls on top of Qt. Key and mouse events are recorded by
 * NoteKeyEvent and NoteMouseButtons in two tables indexed by virtual key, one for held keys and
 * one for toggles, and GetKeyState and GetAsyncKeyState read them back. QtKeyToVk supplies the
 * virtual keys for Qt key codes. Separately, a fixed table of scan codes serves MapVirtualKeyW and
 * GetKeyNameTextW, which do not touch the recorded state.
 */
#include "platform/Keyboard.h"

#include <QGuiApplication>
#include <array>
#include <atomic>
#include <string_view>

#include "platform/detail/WndWidget.h"

namespace {

// Held keys and buttons. Each flag is atomic by itself, but an update of several flags is not one
// step, so a reader on another thread can see it half done.
std::array<std::atomic<bool>, 256> g_down{};
// Lock states. NoteKeyEvent changes only the Caps, Num and Scroll Lock entries; they start as off
// whatever the real keyboard shows.
std::array<std::atomic<bool>, 256> g_toggled{};

// One physical key. Lookups go through the table from the top and take the first match, so the
// order of rows matters where a scan code appears twice.
struct KeyName {
    UINT vk;
    UINT scan;
    bool extended;
    const char16_t* name;
};

// Scan codes of the PC keyboard (set 1) with the names Windows gives them.
constexpr KeyName kKeys[] = {
    {VK_ESCAPE, 0x01, false, u"Esc"},      {'1', 0x02, false, u"1"},           {'2', 0x03, false, u"2"},
    {'3', 0x04, false, u"3"},              {'4', 0x05, false, u"4"},           {'5', 0x06, false, u"5"},
    {'6', 0x07, false, u"6"},              {'7', 0x08, false, u"7"},           {'8', 0x09, false, u"8"},
    {'9', 0x0A, false, u"9"},              {'0', 0x0B, false, u"0"},           {VK_OEM_MINUS, 0x0C, false, u"-"},
    {VK_OEM_PLUS, 0x0D, false, u"="},      {VK_BACK, 0x0E, false, u"Backspace"}, {VK_TAB, 0x0F, false, u"Tab"},
    {'Q', 0x10, false, u"Q"},              {'W', 0x11, false, u"W"},           {'E', 0x12, false, u"E"},
    {'R', 0x13, false, u"R"},              {'T', 0x14, false, u"T"},           {'Y', 0x15, false, u"Y"},
    {'U', 0x16, false, u"U"},              {'I', 0x17, false, u"I"},           {'O', 0x18, false, u"O"},
    {'P', 0x19, false, u"P"},              {VK_OEM_4, 0x1A, false, u"["},      {VK_OEM_6, 0x1B, false, u"]"},
    {VK_RETURN, 0x1C, false, u"Enter"},    {VK_CONTROL, 0x1D, false, u"Ctrl"}, {'A', 0x1E, false, u"A"},
    {'S', 0x1F, false, u"S"},              {'D', 0x20, false, u"D"},           {'F', 0x21, false, u"F"},
    {'G', 0x22, false, u"G"},              {'H', 0x23, false, u"H"},           {'J', 0x24, false, u"J"},
    {'K', 0x25, false, u"K"},              {'L', 0x26, false, u"L"},           {VK_OEM_1, 0x27, false, u";"},
    {VK_OEM_7, 0x28, false, u"'"},         {VK_OEM_3, 0x29, false, u"`"},      {VK_SHIFT, 0x2A, false, u"Shift"},
    {VK_OEM_5, 0x2B, false, u"\\"},        {'Z', 0x2C, false, u"Z"},           {'X', 0x2D, false, u"X"},
    {'C', 0x2E, false, u"C"},              {'V', 0x2F, false, u"V"},           {'B', 0x30, false, u"B"},
    {'N', 0x31, false, u"N"},              {'M', 0x32, false, u"M"},           {VK_OEM_COMMA, 0x33, false, u","},
    {VK_OEM_PERIOD, 0x34, false, u"."},    {VK_OEM_2, 0x35, false, u"/"},      {VK_MULTIPLY, 0x37, false, u"Num *"},
    {VK_MENU, 0x38, false, u"Alt"},        {VK_SPACE, 0x39, false, u"Space"},  {VK_CAPITAL, 0x3A, false, u"Caps Lock"},
    {VK_F1, 0x3B, false, u"F1"},           {VK_F1 + 1, 0x3C, false, u"F2"},    {VK_F1 + 2, 0x3D, false, u"F3"},
    {VK_F1 + 3, 0x3E, false, u"F4"},       {VK_F1 + 4, 0x3F, false, u"F5"},    {VK_F1 + 5, 0x40, false, u"F6"},
    {VK_F1 + 6, 0x41, false, u"F7"},       {VK_F1 + 7, 0x42, false, u"F8"},    {VK_F1 + 8, 0x43, false, u"F9"},
    {VK_F1 + 9, 0x44, false, u"F10"},      {VK_NUMLOCK, 0x45, true, u"Num Lock"}, {VK_SCROLL, 0x46, false, u"Scroll Lock"},
    {VK_NUMPAD0 + 7, 0x47, false, u"Num 7"}, {VK_NUMPAD0 + 8, 0x48, false, u"Num 8"}, {VK_NUMPAD0 + 9, 0x49, false, u"Num 9"},
    {VK_SUBTRACT, 0x4A, false, u"Num -"},  {VK_NUMPAD0 + 4, 0x4B, false, u"Num 4"}, {VK_NUMPAD0 + 5, 0x4C, false, u"Num 5"},
    {VK_NUMPAD0 + 6, 0x4D, false, u"Num 6"}, {VK_ADD, 0x4E, false, u"Num +"}, {VK_NUMPAD0 + 1, 0x4F, false, u"Num 1"},
    {VK_NUMPAD0 + 2, 0x50, false, u"Num 2"}, {VK_NUMPAD0 + 3, 0x51, false, u"Num 3"}, {VK_NUMPAD0, 0x52, false, u"Num 0"},
    {VK_DECIMAL, 0x53, false, u"Num Del"}, {VK_F1 + 10, 0x57, false, u"F11"}, {VK_F1 + 11, 0x58, false, u"F12"},
    // Extended keys share scan codes with the keypad; bit 24 of lParam tells them apart.
    {VK_DIVIDE, 0x35, true, u"Num /"},     {VK_HOME, 0x47, true, u"Home"},     {VK_UP, 0x48, true, u"Up"},
    {VK_PRIOR, 0x49, true, u"Page Up"},    {VK_LEFT, 0x4B, true, u"Left"},     {VK_RIGHT, 0x4D, true, u"Right"},
    {VK_END, 0x4F, true, u"End"},          {VK_DOWN, 0x50, true, u"Down"},     {VK_NEXT, 0x51, true, u"Page Down"},
    {VK_INSERT, 0x52, true, u"Insert"},    {VK_DELETE, 0x53, true, u"Delete"}, {VK_RCONTROL, 0x1D, true, u"Right Ctrl"},
    {VK_RMENU, 0x38, true, u"Right Alt"},  {VK_APPS, 0x5D, true, u"Application"},
};

// Keeps every index inside the 256-entry tables, even for odd input: 0x110 becomes 0x10 and -1
// becomes 0xFF.
UINT Normalise(int vk) { return static_cast<UINT>(vk) & 0xFF; }

}  // namespace

namespace platform::detail {

// Qt reports the character a key produced, while a virtual key names the key itself, so shifted
// and unshifted symbols are folded together by the US layout: both ';' and ':' give VK_OEM_1. The
// keypad modifier separates keys that share a Qt code.
UINT QtKeyToVk(int key, Qt::KeyboardModifiers mods, quint32) {
    const bool keypad = (mods & Qt::KeypadModifier) != 0;
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<UINT>('A' + (key - Qt::Key_A));
    // Qt's digit codes equal the ASCII ones: 5 on the main row gives '5', and on the keypad
    // VK_NUMPAD0 + 5.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return keypad ? VK_NUMPAD0 + (key - Qt::Key_0) : static_cast<UINT>(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + static_cast<UINT>(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Backtab, but it is the same key.
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return keypad ? VK_DECIMAL : VK_DELETE;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Clear: return VK_CLEAR;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return VK_MENU;
    case Qt::Key_Meta: return VK_LWIN;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_Space: return VK_SPACE;
    // Off the keypad, an asterisk is Shift+8 on the US layout, hence the '8' key.
    case Qt::Key_Asterisk: return keypad ? VK_MULTIPLY : static_cast<UINT>('8');
    case Qt::Key_Plus: return keypad ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Minus: return keypad ? VK_SUBTRACT : VK_OEM_MINUS;
    case Qt::Key_Slash: return keypad ? VK_DIVIDE : VK_OEM_2;
    case Qt::Key_Period: return keypad ? VK_DECIMAL : VK_OEM_PERIOD;
    case Qt::Key_Comma: return VK_OEM_COMMA;
    case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return VK_OEM_1;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return VK_OEM_7;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return VK_OEM_3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return VK_OEM_4;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return VK_OEM_6;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return VK_OEM_5;
    case Qt::Key_Question: return VK_OEM_2;
    case Qt::Key_Less: return VK_OEM_COMMA;
    case Qt::Key_Greater: return VK_OEM_PERIOD;
    case Qt::Key_Underscore: return VK_OEM_MINUS;
    default: break;
    }
    // Keys outside the list give 0, which NoteKeyEvent ignores.
    return 0;
}

// Records one key event. The key's own flag is set first, then Shift, Ctrl and Alt are recomputed
// from the modifiers that came with the event, so a modifier released unnoticed is corrected by
// the next key event.
void NoteKeyEvent(UINT vk, bool down, Qt::KeyboardModifiers mods) {
    vk = Normalise(static_cast<int>(vk));
    if (!vk) return;
    // Flips a lock only when its key goes from up to down, so auto-repeat does not flip it again:
    // press, repeat, repeat, release changes it once. The test needs the old flag and must stay
    // before the store below.
    if (down && !g_down[vk] && (vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL)) g_toggled[vk] = !g_toggled[vk];
    g_down[vk] = down;
    // Keypad digits arrive only with NUM LOCK on; keypad navigation only with it off.
    if (down && vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) g_toggled[VK_NUMLOCK] = true;
    // On the press of a modifier key, the event's modifiers may not include that key yet, so the
    // press itself counts too.
    g_down[VK_SHIFT] = (mods & Qt::ShiftModifier) || (vk == VK_SHIFT && down);
    g_down[VK_CONTROL] = (mods & Qt::ControlModifier) || (vk == VK_CONTROL && down);
    g_down[VK_MENU] = (mods & Qt::AltModifier) || (vk == VK_MENU && down);
    // On release the modifiers may still include the key being let go, so these lines come last
    // and clear its flag.
    if (vk == VK_SHIFT && !down) g_down[VK_SHIFT] = false;
    if (vk == VK_CONTROL && !down) g_down[VK_CONTROL] = false;
    if (vk == VK_MENU && !down) g_down[VK_MENU] = false;
}

// Takes the full set of buttons now held, not a change: a button missing from the set is recorded
// as up.
void NoteMouseButtons(Qt::MouseButtons buttons) {
    g_down[VK_LBUTTON] = (buttons & Qt::LeftButton) != 0;
    g_down[VK_RBUTTON] = (buttons & Qt::RightButton) != 0;
    g_down[VK_MBUTTON] = (buttons & Qt::MiddleButton) != 0;
}

}  // namespace platform::detail

// Answers from the recorded events alone. The high bit means held and the low bit toggled, so Caps
// Lock held and on gives 0x8001, which is negative as a SHORT, and on but released gives 1.
SHORT GetKeyState(int vk) {
    UINT k = Normalise(vk);
    bool down = g_down[k];
    // Qt key codes are recorded without a side, so the left and right variants both report the
    // common key.
    if (k == VK_LSHIFT || k == VK_RSHIFT) down = g_down[VK_SHIFT];
    if (k == VK_LCONTROL || k == VK_RCONTROL) down = g_down[VK_CONTROL];
    if (k == VK_LMENU || k == VK_RMENU) down = g_down[VK_MENU];
    return static_cast<SHORT>((down ? 0x8000 : 0) | (g_toggled[k] ? 1 : 0));
}

// Combines the recorded state with what Qt reports at the moment of the call. The live answer can
// only add a held key, never clear a recorded one, and keys other than modifiers and the three
// mouse buttons rely on the record alone.
SHORT GetAsyncKeyState(int vk) {
    UINT k = Normalise(vk);
    bool down = g_down[k];
    // The live queries need an application; without one the recorded flags are the whole answer.
    if (QGuiApplication::instance()) {
        const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
        const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
        switch (k) {
        case VK_SHIFT:
        case VK_LSHIFT:
        case VK_RSHIFT: down = down || (mods & Qt::ShiftModifier); break;
        case VK_CONTROL:
        case VK_LCONTROL:
        case VK_RCONTROL: down = down || (mods & Qt::ControlModifier); break;
        case VK_MENU:
        case VK_LMENU:
        case VK_RMENU: down = down || (mods & Qt::AltModifier); break;
        case VK_LBUTTON: down = down || (buttons & Qt::LeftButton); break;
        case VK_RBUTTON: down = down || (buttons & Qt::RightButton); break;
        case VK_MBUTTON: down = down || (buttons & Qt::MiddleButton); break;
        default: break;
        }
    }
    return static_cast<SHORT>((down ? 0x8000 : 0) | (g_toggled[k] ? 1 : 0));
}

// Translates through the key table in both directions; an unknown code or an unsupported map type
// gives 0.
UINT MapVirtualKeyW(UINT code, UINT mapType) {
    if (mapType == MAPVK_VK_TO_VSC) {
        // The result does not carry the extended flag: VK_HOME gives 0x47, the same as keypad 7.
        for (const KeyName& k : kKeys)
            if (k.vk == code) return k.scan;
        return 0;
    }
    if (mapType == MAPVK_VSC_TO_VK) {
        // Extended rows are skipped, so a shared scan code goes to the plain key: 0x47 gives
        // keypad 7 and not Home, and 0x1D gives VK_CONTROL even if it came from VK_RCONTROL.
        for (const KeyName& k : kKeys)
            if (k.scan == code && !k.extended) return k.vk;
        return 0;
    }
    if (mapType == MAPVK_VK_TO_CHAR) {
        // Letters and digits have virtual keys equal to their character codes, so the code is the
        // answer.
        if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) return code;
        return 0;
    }
    return 0;
}

// Finds a key's name from the lParam of a key message: bits 16 to 23 hold the scan code and bit 24
// the extended flag. For example 0x01480000 gives "Up" and 0x00480000 gives "Num 8". Returns the
// length without the terminator.
int GetKeyNameTextW(LONG lParam, LPWSTR buf, int max) {
    if (!buf || max <= 0) return 0;
    // Terminated before the lookup, so an unknown key leaves an empty string.
    buf[0] = 0;
    const UINT scan = (static_cast<ULONG>(lParam) >> 16) & 0xFF;
    const bool ext = (static_cast<ULONG>(lParam) >> 24) & 1;
    const char16_t* name = nullptr;
    for (const KeyName& k : kKeys) {
        if (k.scan == scan && k.extended == ext) {
            name = k.name;
            break;
        }
    }
    // With no exact match the extended flag is dropped: keypad Enter, scan 0x1C with bit 24 set,
    // has no row of its own and is named "Enter".
    if (!name) {
        for (const KeyName& k : kKeys)
            if (k.scan == scan) {
                name = k.name;
                break;
            }
    }
    if (!name) return 0;
    const std::u16string_view v(name);
    // One place is kept for the terminator: "Page Up" with max 4 is cut to "Pag" and returns 3,
    // and max 1 gives an empty string and 0.
    const int n = std::min<int>(static_cast<int>(v.size()), max - 1);
    std::copy(v.begin(), v.begin() + n, buf);
    buf[n] = 0;
    return n;
}

// Writes one entry directly, without the modifier handling of NoteKeyEvent. For Shift, Ctrl and
// Alt pass the common key, since GetKeyState takes the held state of the sided keys from there;
// the next recorded key event recomputes these three from its modifiers.
void platform::SetKeyStateForTest(int vk, bool down, bool toggled) {
    const UINT k = Normalise(vk);
    g_down[k] = down;
    g_toggled[k] = toggled;
}
