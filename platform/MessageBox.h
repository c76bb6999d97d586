// Message boxes. A box is modal: messages, timers and posted work keep running while it waits.
// With no window system to show it on (offscreen), and no test hook set, the box is not shown:
// its default button is the answer and a log line says so, so a headless run never hangs.
#pragma once

#include <functional>

#include "platform/CString.h"
#include "platform/WinUser.h"

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONSTOP = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_ICONMASK = 0xF0;
constexpr UINT MB_DEFBUTTON1 = 0x0;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_DEFMASK = 0xF00;
constexpr UINT MB_APPLMODAL = 0x0;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr UINT MB_SETFOREGROUND = 0x10000;
constexpr UINT MB_TOPMOST = 0x40000;

// Returns the id of the button pressed (IDOK, IDCANCEL, IDYES, IDNO ...).
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
inline int MessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    return MessageBoxW(owner, text, caption, type);
}
// Owned by the application's active window, with the application's caption.
int AfxMessageBox(LPCWSTR text, UINT type = MB_OK, UINT helpId = 0);
// The text is the program string of the id (Resource strings).
int AfxMessageBox(UINT idPrompt, UINT type = MB_OK, UINT helpId = static_cast<UINT>(-1));
BOOL MessageBeep(UINT type);

namespace platform {

struct MessageBoxRequest {
    HWND owner = nullptr;
    CString text;
    CString caption;
    UINT type = 0;
};

// Answers message boxes instead of showing them (tests). The hook returns the button id; 0 lets
// the box show as usual; kShowMessageBox shows it on the screen even without a display, where it
// waits like any box (a test that needs a box standing open). Returns the previous hook.
using MessageBoxHook = std::function<int(const MessageBoxRequest&)>;
constexpr int kShowMessageBox = -1;
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

// The button texts in the interface language (IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES,
// IDNO): the program sets them from its text catalogue when the language changes.
void SetMessageBoxButtonText(int id, const CString& text);
// The text set for a button, empty when Qt's own text is used.
CString GetMessageBoxButtonText(int id);
// The caption of boxes that give none (the program's title).
void SetMessageBoxDefaultCaption(const CString& caption);

// The answer a box of this type gives when nobody presses a button: its default button.
int DefaultMessageBoxAnswer(UINT type);

// How many message boxes are open (waiting for their answer) right now.
int OpenMessageBoxCount();
// How many of them stand on the screen (user-interface thread; the others are answered by a
// hook or by their default button without a display).
int ShownMessageBoxCount();

}  // namespace platform
