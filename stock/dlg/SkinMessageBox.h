// How every part of the program shows a message to the user: the skinned message dialog, modal,
// returning the button pressed (IDOK, IDCANCEL, IDYES, IDNO).
#pragma once

#include <functional>

#include "platform/CString.h"
#include "platform/WinUser.h"

// Default caption; styles 0 (OK), 4 (Yes/No), 33 (OK/Cancel, question).
int SkinMessageBox(LPCWSTR text, UINT style = 0, HWND parent = nullptr);
// Given caption; styles 48 (warning), 49 (OK/Cancel, warning). Without a parent the box belongs
// to the active window, which a display without a window manager may not know: a question asked
// from a dialog names the dialog, so the box stays above it.
int SkinMessageBoxEx(LPCWSTR text, LPCWSTR caption, UINT style, HWND parent = nullptr);
// Two buttons with the given texts (style 4).
int SkinMessageBoxButtons(LPCWSTR text, LPCWSTR caption, HWND parent, LPCWSTR first, LPCWSTR second);
// The program's string 101 when OLE-style start-up services fail.
int ShowOleInitError();
// The gateway lost the session: the connection state drops to 0 and the main window shows the
// re-login dialog with the reason (nothing more without a main window).
void ShowReLoginDialog(CString reason);
// Where the re-login request goes (the main frame registers itself; null: no main window).
void SetReLoginHandler(std::function<void(const CString&)> handler);
