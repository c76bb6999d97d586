// Synthetic input for tests: delivers the same Qt events a person's mouse and keyboard would,
// to the widget behind a window, so the whole translation into messages is exercised.
#pragma once

#include <string>
#include <vector>

#include "platform/CString.h"
#include "platform/WinUser.h"

namespace platform::testinput {

enum class Mouse { Press, Release, DoubleClick, Move };
enum class Button { None, Left, Right, Middle };
// held: MK_LBUTTON/MK_RBUTTON/MK_MBUTTON/MK_SHIFT/MK_CONTROL after the event.
void SendMouse(HWND hWnd, Mouse action, Button button, POINT client, UINT held = 0);
// What Qt delivers for one double click: press, release, press, double-click, release.
void SendDoubleClick(HWND hWnd, POINT client);
void SendClick(HWND hWnd, POINT client);
// A left click as the window system delivers it: a control that takes the focus on a click gets
// the keyboard focus before the press reaches it (SendClick leaves the focus where it is).
void SendUserClick(HWND hWnd, POINT client);
void SendWheel(HWND hWnd, int delta, POINT client);
void SendLeave(HWND hWnd);

// Data dragged over the window from another program, as the desktop's drag and drop delivers it:
// local files (paths) and/or text, entering, moving over, dropped on or leaving the window at a
// point. Answers the drop effect the window took (DROPEFFECT_MOVE 2, COPY 1, LINK 4; 0 refused).
enum class Drag { Enter, Move, Drop, Leave };
DWORD SendDrag(HWND hWnd, Drag stage, POINT client, const std::vector<CString>& files, const CString& text = CString());

constexpr DWORD kShift = 1;
constexpr DWORD kCtrl = 2;
constexpr DWORD kAlt = 4;
constexpr DWORD kKeypad = 8;
// A key by its VK_* code; text is what the key types (null: nothing).
void SendKey(HWND hWnd, UINT vk, bool down, LPCWSTR text = nullptr, DWORD mods = 0);
// Press and release, typing text.
void TypeKey(HWND hWnd, UINT vk, LPCWSTR text = nullptr, DWORD mods = 0);
// Presses and releases a key in the toolkit's own dialog that has the keyboard (a message box, the
// print dialog); false while there is none, or it is not the active window yet.
bool TypeKeyIntoToolkitDialog(UINT vk);
// Presses and releases a key as the keyboard does: into the window the window system has focused,
// where the toolkit routes it; false while no window of the program has the keyboard.
bool TypeKeyIntoFocusedWindow(UINT vk);
// Types each character of text into the focused part of the window (controls included).
void TypeText(HWND hWnd, LPCWSTR text);

// The window system asks the top-level window to close, as its close box (or the window
// manager's Alt+F4) does.
void CloseFromWindowSystem(HWND hWnd);

// The toolkit told of no active window, as a display without a window manager can leave it (after
// a menu or a window closed, or a click it did not turn into an activation).
void ForgetActiveWindow();

// The window the window system is told a top-level window stands above (its WM_TRANSIENT_FOR
// on X, which a window manager keeps it over); null when none is told.
HWND TransientParentOf(HWND hWnd);

// What the window system is told a top-level window is (_NET_WM_WINDOW_TYPE on X): a window of its
// own, a dialog or a tool (utility) window.
enum class WindowKind { None, Normal, Dialog, Tool, Other };
WindowKind WindowKindOf(HWND hWnd);
// Whether a taskbar is let list the window (on X, no _NET_WM_STATE_SKIP_TASKBAR), as it was told
// when the window last showed.
bool ListedOnTaskbar(HWND hWnd);

// A top-level window as the X server holds it, read back from the server (what a window manager
// and a taskbar read), not what the toolkit was asked: its _NET_WM_WINDOW_TYPE (the first of the
// standard types it lists, as a window manager picks), its WM_TRANSIENT_FOR, its _NET_WM_STATE atoms' names and the largest picture of its
// _NET_WM_ICON. `read` is false off X (the offscreen platform) or before the window has its own.
struct XWindowFacts {
    bool read = false;
    bool viewable = false;       // mapped, and all its ancestors (on the screen)
    std::string type;            // "_NET_WM_WINDOW_TYPE_NORMAL", ...; empty when none is set
    bool transient = false;      // WM_TRANSIENT_FOR names a window
    HWND transientFor = nullptr; // the program's window it names, when it is one
    std::vector<std::string> states;
    int iconWidth = 0, iconHeight = 0;  // 0 when no icon is set
    int iconColours = 0;         // distinct colours of its visible pixels (a blank picture has one at most)
};
XWindowFacts XWindowFactsOf(HWND hWnd);

// How many beeps the process has made so far (MessageBeep): what a person hears of a refusal.
int BeepCount();

// The window system's own dialog the program waits on (the print preview, a file or printer
// dialog; not one of the program's windows), by its title; empty when none is open.
CString SystemDialogTitle();
// Escape typed into that dialog, as a person closes it; false when none is open.
bool EscapeSystemDialog();

}  // namespace platform::testinput
