// The standard control classes behind the window class names ("Edit", "Button" ...): each makes
// the Qt control of a new window and installs the class behaviour (messages such as EM_SETSEL,
// notifications to the parent). Internal to the platform layer.
#pragma once

#include <QIcon>
#include <QString>

#include "platform/CString.h"
#include "platform/detail/WndWidget.h"

class CImageList;

namespace platform::detail {

struct ControlClass {
    const char16_t* name;
    WndWidget* (*make)(HWND hwnd, QWidget* parent, WndState* st);
    // Runs once the new window is in the table, before WM_CREATE (child windows of the control).
    void (*created)(HWND hwnd) = nullptr;
};

// The class of that name (case-insensitive), or null for a class of the program's own.
const ControlClass* FindControlClass(const CString& name);

// A new window object of the wrapper class of a standard control ("Edit" -> CEdit ...), so the
// usual (CEdit*)GetDlgItem(id) of dialog code points at a real CEdit; null for other classes.
CWnd* MakeControlObject(const CString& className);

// A host widget with a Qt control inside; the control follows the window's WM_SETFONT and the
// parent's WM_CTLCOLOR* answer (ctlColorMsg 0: none).
WndWidget* MakeHost(HWND hwnd, QWidget* parent, QWidget* inner, UINT ctlColorMsg);

// Notifications to the parent: WM_COMMAND with the code, WM_NOTIFY with a header filled here.
// Both do nothing while st->muteNotify is set.
void NotifyCommand(HWND ctrl, UINT code);
LRESULT NotifyParent(HWND ctrl, UINT code, NMHDR* hdr);

QString ToQ(const CString& s);
QString ToQ(LPCWSTR s);
CString FromQ(const QString& s);
// WM_GETTEXT into a caller's buffer of max characters; returns the characters copied.
LRESULT CopyOut(const QString& text, WPARAM max, LPARAM buffer);

// The common part of every control's class procedure: WM_SETFONT/WM_GETFONT.
bool CommonControlMessage(HWND hwnd, UINT msg, WPARAM w, LPARAM l, LRESULT& result);

// Mutes parent notifications for one programmatic change.
class Mute {
public:
    explicit Mute(HWND h);
    ~Mute();
    Mute(const Mute&) = delete;
    Mute& operator=(const Mute&) = delete;

private:
    HWND m_h;
};

// One image of an image list as an icon for a Qt item (masked parts transparent); null icon
// for a missing list or index.
QIcon ImageListIcon(CImageList* list, int index);

// Class makers, one per control source file.
WndWidget* MakeEdit(HWND, QWidget*, WndState*);
WndWidget* MakeButton(HWND, QWidget*, WndState*);
WndWidget* MakeStatic(HWND, QWidget*, WndState*);
WndWidget* MakeComboBox(HWND, QWidget*, WndState*);
void ComboBoxCreated(HWND);
WndWidget* MakeListBox(HWND, QWidget*, WndState*);
WndWidget* MakeListView(HWND, QWidget*, WndState*);
WndWidget* MakeTreeView(HWND, QWidget*, WndState*);
WndWidget* MakeRichEdit(HWND, QWidget*, WndState*);
WndWidget* MakeScrollBar(HWND, QWidget*, WndState*);
WndWidget* MakeUpDown(HWND, QWidget*, WndState*);
WndWidget* MakeMonthCal(HWND, QWidget*, WndState*);
WndWidget* MakeToolTip(HWND, QWidget*, WndState*);
WndWidget* MakeTabControl(HWND, QWidget*, WndState*);
WndWidget* MakeDateTimePicker(HWND, QWidget*, WndState*);

}  // namespace platform::detail
