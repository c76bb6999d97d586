// Command targets and the light message map. A class lists the messages it handles between
// BEGIN_MESSAGE_MAP and END_MESSAGE_MAP; lookups walk the map of the class, then its base's.
// The common window messages (WM_PAINT, WM_SIZE, mouse, keys ...) need no entry: they reach the
// CWnd virtual handlers (OnPaint, OnSize ...) directly, so the ON_WM_xxx() entries are empty.
#pragma once

#include "platform/WinUser.h"

#define afx_msg

class CCmdTarget;
class CCmdUI;

namespace platform {

enum class MapKind : UINT {
    End,
    Message,      // ON_MESSAGE: any message id
    Command,      // ON_COMMAND / ON_COMMAND_RANGE / ON_CONTROL / ON_BN_CLICKED ...
    Notify,       // ON_NOTIFY / ON_NOTIFY_RANGE
    UpdateUI,     // ON_UPDATE_COMMAND_UI
    ReflectCmd,   // ON_CONTROL_REFLECT(_EX): a control's own WM_COMMAND notification
    ReflectNotify // ON_NOTIFY_REFLECT(_EX): a control's own WM_NOTIFY notification
};

// One handler. The adapter returns whether the message was handled; "_EX" handlers decide it.
struct MsgMapEntry {
    MapKind kind;
    UINT message;  // message id for Message; notification code for the others
    UINT idFirst;
    UINT idLast;
    BOOL (*call)(CCmdTarget* target, UINT id, WPARAM wParam, LPARAM lParam, LRESULT* result);
};

struct MsgMap {
    const MsgMap* (*base)();
    const MsgMapEntry* entries;
};

}  // namespace platform

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;
    // Routes a command (nCode = notification code, CN_COMMAND for menus) or an update-UI request
    // (CN_UPDATE_COMMAND_UI, pExtra = CCmdUI*) or a notification (CN_NOTIFY, pExtra = the
    // notify record) through the message map. Frames override it to route on to their views.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo);

    // Looks a message up in the map chain of the object's class; true when an entry handled it.
    BOOL DispatchMapMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    BOOL DispatchMapEntry(platform::MapKind kind, UINT code, UINT id, WPARAM wParam, LPARAM lParam,
                          LRESULT* result);

protected:
    static const platform::MsgMap* GetThisMessageMap();
    virtual const platform::MsgMap* GetMessageMap() const { return GetThisMessageMap(); }
};

constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;
constexpr int CN_NOTIFY = 0x4E;  // carries WM_NOTIFY; pExtra points to a platform::NotifyInfo

namespace platform {
struct NotifyInfo {
    NMHDR* header;
    LRESULT* result;
};
}  // namespace platform

// The state of one menu item or control while a window asks who enables or checks it.
class CCmdUI {
public:
    UINT m_nID = 0;
    UINT m_nIndex = 0;
    HMENU m_hMenu = nullptr;
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;
    virtual ~CCmdUI() = default;
    virtual void Enable(BOOL on = TRUE);
    virtual void SetCheck(int check = 1);
    virtual void SetRadio(BOOL on = TRUE) { SetCheck(on ? 1 : 0); }
    virtual void SetText(LPCWSTR text);
    void ContinueRouting() { m_bContinueRouting = TRUE; }
    BOOL DoUpdate(CCmdTarget* target);
};

#define DECLARE_MESSAGE_MAP()                                    \
protected:                                                       \
    static const ::platform::MsgMap* GetThisMessageMap();        \
    const ::platform::MsgMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                            \
    const ::platform::MsgMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const ::platform::MsgMap* theClass::GetThisMessageMap() {                             \
        using ThisClass = theClass;                                                       \
        using TheBaseClass = baseClass;                                                   \
        static const ::platform::MsgMapEntry entries[] = {
#define END_MESSAGE_MAP()                                                                  \
    {::platform::MapKind::End, 0, 0, 0, nullptr}};                                        \
    static const ::platform::MsgMap map{&TheBaseClass::GetThisMessageMap, &entries[0]};   \
    return &map;                                                                          \
    }

#define PLATFORM_MAP_CALL(body)                                                         \
    [](CCmdTarget * t_, UINT id_, WPARAM w_, LPARAM l_, LRESULT * r_) -> BOOL {          \
        (void)id_;                                                                      \
        (void)w_;                                                                       \
        (void)l_;                                                                       \
        (void)r_;                                                                       \
        auto* self_ = static_cast<ThisClass*>(t_);                                      \
        body                                                                            \
    }

// LRESULT fn(WPARAM, LPARAM)
#define ON_MESSAGE(msg, fn) \
    {::platform::MapKind::Message, static_cast<UINT>(msg), 0, 0, PLATFORM_MAP_CALL(*r_ = (self_->*fn)(w_, l_); return TRUE;)},
// void fn()
#define ON_COMMAND(id, fn) \
    {::platform::MapKind::Command, 0, static_cast<UINT>(id), static_cast<UINT>(id), PLATFORM_MAP_CALL((self_->*fn)(); return TRUE;)},
// void fn(UINT id)
#define ON_COMMAND_RANGE(idFirst, idLast, fn)                                                                     \
    {::platform::MapKind::Command, 0, static_cast<UINT>(idFirst), static_cast<UINT>(idLast), \
     PLATFORM_MAP_CALL((self_->*fn)(id_); return TRUE;)},
// BOOL fn(UINT id): FALSE lets the command route on
#define ON_COMMAND_EX(id, fn) \
    {::platform::MapKind::Command, 0, static_cast<UINT>(id), static_cast<UINT>(id), PLATFORM_MAP_CALL(return (self_->*fn)(id_);)},
// void fn() for a control notification code
#define ON_CONTROL(code, id, fn) \
    {::platform::MapKind::Command, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), PLATFORM_MAP_CALL((self_->*fn)(); return TRUE;)},
#define ON_CONTROL_RANGE(code, idFirst, idLast, fn)                                                        \
    {::platform::MapKind::Command, static_cast<UINT>(code), static_cast<UINT>(idFirst), static_cast<UINT>(idLast), \
     PLATFORM_MAP_CALL((self_->*fn)(id_); return TRUE;)},
// void fn(CCmdUI*)
#define ON_UPDATE_COMMAND_UI(id, fn)                                                            \
    {::platform::MapKind::UpdateUI, 0, static_cast<UINT>(id), static_cast<UINT>(id),           \
     PLATFORM_MAP_CALL((self_->*fn)(reinterpret_cast<CCmdUI*>(l_)); return TRUE;)},
#define ON_UPDATE_COMMAND_UI_RANGE(idFirst, idLast, fn)                                        \
    {::platform::MapKind::UpdateUI, 0, static_cast<UINT>(idFirst), static_cast<UINT>(idLast), \
     PLATFORM_MAP_CALL((self_->*fn)(reinterpret_cast<CCmdUI*>(l_)); return TRUE;)},
// void fn(NMHDR*, LRESULT*)
#define ON_NOTIFY(code, id, fn)                                                                         \
    {::platform::MapKind::Notify, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), \
     PLATFORM_MAP_CALL((self_->*fn)(reinterpret_cast<NMHDR*>(l_), r_); return TRUE;)},
// void fn(UINT id, NMHDR*, LRESULT*)
#define ON_NOTIFY_RANGE(code, idFirst, idLast, fn)                                                           \
    {::platform::MapKind::Notify, static_cast<UINT>(code), static_cast<UINT>(idFirst), static_cast<UINT>(idLast), \
     PLATFORM_MAP_CALL((self_->*fn)(id_, reinterpret_cast<NMHDR*>(l_), r_); return TRUE;)},
// Reflected notifications, handled by the control itself. void fn() / BOOL fn() (_EX: FALSE lets
// the parent see it too).
#define ON_CONTROL_REFLECT(code, fn) \
    {::platform::MapKind::ReflectCmd, static_cast<UINT>(code), 0, 0, PLATFORM_MAP_CALL((self_->*fn)(); return TRUE;)},
#define ON_CONTROL_REFLECT_EX(code, fn) \
    {::platform::MapKind::ReflectCmd, static_cast<UINT>(code), 0, 0, PLATFORM_MAP_CALL(return (self_->*fn)();)},
// void fn(NMHDR*, LRESULT*) / BOOL fn(NMHDR*, LRESULT*)
#define ON_NOTIFY_REFLECT(code, fn)                                  \
    {::platform::MapKind::ReflectNotify, static_cast<UINT>(code), 0, 0, \
     PLATFORM_MAP_CALL((self_->*fn)(reinterpret_cast<NMHDR*>(l_), r_); return TRUE;)},
#define ON_NOTIFY_REFLECT_EX(code, fn)                               \
    {::platform::MapKind::ReflectNotify, static_cast<UINT>(code), 0, 0, \
     PLATFORM_MAP_CALL(return (self_->*fn)(reinterpret_cast<NMHDR*>(l_), r_);)},

// Control notifications that MFC spells with their own macros.
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_CBN_CLOSEUP(id, fn) ON_CONTROL(CBN_CLOSEUP, id, fn)
#define ON_CBN_KILLFOCUS(id, fn) ON_CONTROL(CBN_KILLFOCUS, id, fn)
#define ON_CBN_SETFOCUS(id, fn) ON_CONTROL(CBN_SETFOCUS, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
#define ON_STN_CLICKED(id, fn) ON_CONTROL(STN_CLICKED, id, fn)

// The common window messages go to the CWnd virtual handlers; these entries only document intent.
#define ON_WM_CREATE()
#define ON_WM_DESTROY()
#define ON_WM_PAINT()
#define ON_WM_SIZE()
#define ON_WM_MOVE()
#define ON_WM_TIMER()
#define ON_WM_ERASEBKGND()
#define ON_WM_LBUTTONDOWN()
#define ON_WM_LBUTTONUP()
#define ON_WM_LBUTTONDBLCLK()
#define ON_WM_RBUTTONDOWN()
#define ON_WM_RBUTTONUP()
#define ON_WM_RBUTTONDBLCLK()
#define ON_WM_MBUTTONDOWN()
#define ON_WM_MBUTTONUP()
#define ON_WM_MOUSEMOVE()
#define ON_WM_MOUSEWHEEL()
#define ON_WM_MOUSELEAVE()
#define ON_WM_MOUSEHOVER()
#define ON_WM_SETCURSOR()
#define ON_WM_NCHITTEST()
#define ON_WM_KEYDOWN()
#define ON_WM_KEYUP()
#define ON_WM_SYSKEYDOWN()
#define ON_WM_CHAR()
#define ON_WM_SHOWWINDOW()
#define ON_WM_CAPTURECHANGED()
#define ON_WM_SETFOCUS()
#define ON_WM_KILLFOCUS()
#define ON_WM_CLOSE()
#define ON_WM_HSCROLL()
#define ON_WM_VSCROLL()
#define ON_WM_GETMINMAXINFO()
#define ON_WM_CTLCOLOR()
// A control colouring itself: override CWnd::ReflectCtlColor.
#define ON_WM_CTLCOLOR_REFLECT()
#define ON_WM_NCDESTROY()
#define ON_WM_SYSCOMMAND()
#define ON_WM_ACTIVATE()
#define ON_WM_DRAWITEM()
#define ON_WM_MEASUREITEM()
#define ON_WM_WINDOWPOSCHANGED()
#define ON_WM_WINDOWPOSCHANGING()
#define ON_WM_COPYDATA()
#define ON_WM_CONTEXTMENU()
