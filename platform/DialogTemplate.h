// Dialog layouts from our own resource files (resource type DIALOG), in pixels:
//
//   # comment
//   DIALOG <x> <y> <cx> <cy> <style> [<exstyle>] ["caption"]
//   CONTROL <class> <id> <x> <y> <cx> <cy> <style> [<exstyle>] ["text"]
//
// Styles are numbers (0x... accepted). Classes are the standard ones ("Button", "Edit",
// "Static", "ComboBox", "ListBox", "SysListView32", "SysTreeView32", "RichEdit20W",
// "ScrollBar", "msctls_updown32", "SysMonthCal32") or any class registered below. Texts shown
// to the user are normally set by the dialog from the text catalogue in OnInitDialog.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/CString.h"
#include "platform/WinUser.h"

class CWnd;

constexpr DWORD DS_ABSALIGN = 0x01;
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_CENTER = 0x0800;

namespace platform {

struct DialogItem {
    CString className;
    UINT id = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    CString text;
};

struct DialogTemplate {
    int x = 0, y = 0, cx = 0, cy = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    CString caption;
    std::vector<DialogItem> items;

    // The layout of a DIALOG resource; false (logged) when missing or malformed.
    static bool Load(UINT id, DialogTemplate& out);
    static bool Parse(const std::string& text, DialogTemplate& out, std::string* error = nullptr);
    // Creates the controls as children of the dialog; false when one could not be made.
    bool CreateControls(CWnd* dialog) const;
};

// Makes the window object of a control class for dialog layouts; the object is owned by its
// window (deleted with it) until a DDX_Control or SubclassDlgItem binds a member to it.
using ControlFactory = std::function<CWnd*()>;
void RegisterControlClass(const CString& className, ControlFactory factory);

}  // namespace platform
