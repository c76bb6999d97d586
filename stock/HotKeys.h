// Hot keys: every key press of the user-interface thread passes here before it is dispatched.
// A key combination on the user's hot-key list runs its action; other keys go on to the active
// business window, and letters and digits open the keyboard wizard. The main frame supplies what
// the hot keys need of it through IHotKeyHost.
#pragma once

#include "platform/CString.h"
#include "platform/Wnd.h"
#include "views/BusinessWnd.h"

// What the main frame, the business views and the keyboard wizard offer the hot keys.
class IHotKeyHost {
public:
    virtual ~IHotKeyHost() = default;
    virtual CWnd* GetMainWnd() = 0;
    virtual CWnd* GetFloatingToolbar() = 0;
    // The active business window and its kind (BusinessWndKind); null when none.
    virtual CWnd* GetActiveBusinessWnd(int* kind) = 0;
    // Keys aimed at this window stay with the business window (its own input fields).
    virtual bool IsBusinessInput(CWnd* business, int kind, HWND target) = 0;
    // The keyboard wizard popup; null when it does not exist.
    virtual CWnd* GetKeyWizard() = 0;
    // The popup's flag: it has consumed an Enter key.
    virtual int* GetKeyWizardEnterFlag() = 0;
    virtual void OpenKeyWizard(wchar_t ch) = 0;
    // The K-line view's chart layout.
    virtual int GetChartLayout(CWnd* view) = 0;
    virtual void SetChartLayout(CWnd* view, int layout) = 0;
    // The main view runs one of its commands directly.
    virtual void RunMainViewCommand(UINT id) = 0;
    virtual HWND GetActiveWindow() { return ::GetActiveWindow(); }
};

// The process's host (set by the main frame when it is created, cleared when it goes).
void SetHotKeyHost(IHotKeyHost* host);
IHotKeyHost* GetHotKeyHost();

// The text of one key press: "CTRL", "SHIFT", "ALT" held, then the key name ("F4", "CTRL+1",
// "CTRL+SHIFT+A", "CTRL+PAGE UP"); empty when the key has no name and nothing is held.
CString GetHotKeyText(UINT vk, LPARAM keyData);
// Runs one hot-key action.
void ExecuteHotKey(int action, IHotKeyHost& host);
// The hot-key pre-translation of one message; TRUE swallows it, FALSE lets the framework go on.
BOOL TranslateHotKey(MSG* msg, IHotKeyHost& host);
