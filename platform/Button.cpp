/*
 * Implements the Windows button class on Qt widgets. MakeButton picks a Qt widget from the style's
 * type bits and installs ButtonProc as the window's class procedure, which translates button
 * messages into calls on that widget. Clicks travel the other way, from Qt's clicked signal to a
 * BN_CLICKED notification. Owner-drawn buttons have no inner Qt widget: ButtonProc tracks their
 * pushed state and asks the parent to paint them. CButton's methods mostly just send the matching
 * messages.
 */
#include "platform/Button.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "platform/MessageQueue.h"
#include "platform/OwnerDraw.h"
#include "platform/PaintDc.h"
#include "platform/SysColor.h"
#include "platform/detail/ControlClass.h"
#include "platform/qt/GdiData.h"

namespace platform::detail {

namespace {

// Gives 0 for a window without state, which is also the value of BS_PUSHBUTTON.
DWORD TypeOf(HWND h) {
    WndState* st = StateOf(h);
    return st ? (st->style & BS_TYPEMASK) : 0;
}

bool IsRadio(HWND h) {
    const DWORD t = TypeOf(h);
    return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON;
}

// The other radio buttons of the group of h: siblings from the last WS_GROUP before it to the
// next one after it.
void ClearGroup(HWND h) {
    // With siblings A (WS_GROUP), B, C and D (WS_GROUP), a click on C walks back to A, then
    // forward: A and B are unchecked, C is skipped and D ends the loop. Only automatic radio
    // buttons are touched.
    HWND first = h;
    while (!(::GetWindowLong(first, GWL_STYLE) & WS_GROUP)) {
        const HWND prev = ::GetWindow(first, GW_HWNDPREV);
        if (!prev) break;
        first = prev;
    }
    for (HWND s = first; s; s = ::GetWindow(s, GW_HWNDNEXT)) {
        if (s != first && (::GetWindowLong(s, GWL_STYLE) & WS_GROUP)) break;
        if (s != h && TypeOf(s) == BS_AUTORADIOBUTTON) ::SendMessage(s, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// Check boxes whose state only the program changes (BS_CHECKBOX, BS_3STATE) and the Windows
// order of an automatic three-state box: unchecked, checked, indeterminate.
class CheckBox : public QCheckBox {
public:
    CheckBox(bool automatic, bool threeState) : m_auto(automatic) { setTristate(threeState); }

protected:
    void nextCheckState() override {
        // Qt still emits clicked() after this returns, so the parent gets BN_CLICKED and can set
        // the check itself.
        if (!m_auto) return;
        if (!isTristate()) {
            QCheckBox::nextCheckState();
            return;
        }
        // Qt's own order goes from unchecked to partially checked first, so the base method cannot
        // be used for three states.
        const Qt::CheckState next = checkState() == Qt::Unchecked ? Qt::Checked
                                    : checkState() == Qt::Checked ? Qt::PartiallyChecked
                                                                  : Qt::Unchecked;
        setCheckState(next);
    }

private:
    bool m_auto;
};

class RadioButton : public QRadioButton {
public:
    // Qt's exclusivity knows nothing of WS_GROUP, and it refuses to uncheck the checked button of
    // a group, which would block BM_SETCHECK with BST_UNCHECKED.
    RadioButton(HWND h, bool automatic) : m_h(h), m_auto(automatic) { setAutoExclusive(false); }

protected:
    void nextCheckState() override {
        if (!m_auto) return;
        // Sets rather than toggles, so clicking a button that is already on leaves it on.
        setChecked(true);
        ClearGroup(m_h);
    }

private:
    HWND m_h;
    bool m_auto;
};

// Exists only for BS_OWNERDRAW buttons, so a non-null pointer to it also serves as the test for
// that type.
struct OwnerDrawState {
    bool pushed = false;
};

// Null for group boxes and owner-drawn buttons, whose inner widget is no QAbstractButton or is
// absent.
QAbstractButton* ButtonOf(HWND h) {
    WndWidget* w = WidgetOf(h);
    return w ? qobject_cast<QAbstractButton*>(w->Inner()) : nullptr;
}

// Has the parent draw the button by sending WM_DRAWITEM with the current state. The send is
// synchronous, so dc is still alive while the parent draws into it. A pushed button with the focus
// arrives as ODS_SELECTED | ODS_FOCUS.
void PaintOwnerDraw(HWND h, bool pushed) {
    WndState* st = StateOf(h);
    CWnd* wnd = CWnd::FromHandle(h);
    if (!st || !wnd) return;
    CPaintDC dc(wnd);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = st->id;
    dis.itemAction = ODA_DRAWENTIRE;
    if (pushed) dis.itemState |= ODS_SELECTED;
    if (!::IsWindowEnabled(h)) dis.itemState |= ODS_DISABLED;
    if (::GetFocus() == h) dis.itemState |= ODS_FOCUS;
    dis.hwndItem = h;
    dis.hDC = dc.m_hDC;
    wnd->GetClientRect(&dis.rcItem);
    if (IsWindow(st->parent)) ::SendMessage(st->parent, WM_DRAWITEM, st->id, reinterpret_cast<LPARAM>(&dis));
}

// Returns the message result and reports through handled whether the message ends here. The flag
// starts true, so a case that wants default processing must break out of the switch or clear it.
LRESULT ButtonProc(HWND h, UINT msg, WPARAM w, LPARAM l, bool& handled, std::shared_ptr<OwnerDrawState> od) {
    WndState* st = StateOf(h);
    if (!st) return 0;
    handled = true;
    LRESULT r = 0;
    if (CommonControlMessage(h, msg, w, l, r)) return r;
    QAbstractButton* b = ButtonOf(h);
    auto* group = WidgetOf(h) ? qobject_cast<QGroupBox*>(WidgetOf(h)->Inner()) : nullptr;
    switch (msg) {
    case WM_SETTEXT:
        st->text = CString(reinterpret_cast<LPCWSTR>(l) ? reinterpret_cast<LPCWSTR>(l) : u"");
        if (b) b->setText(ToQ(st->text));
        if (group) group->setTitle(ToQ(st->text));
        if (WndWidget* ww = st->widget) ww->update();
        return TRUE;
    case WM_GETTEXT: return CopyOut(ToQ(st->text), w, l);
    case WM_GETTEXTLENGTH: return st->text.GetLength();
    case BM_GETCHECK:
        if (auto* c = qobject_cast<QCheckBox*>(b)) {
            return c->checkState() == Qt::Checked ? BST_CHECKED
                   : c->checkState() == Qt::PartiallyChecked ? BST_INDETERMINATE
                                                             : BST_UNCHECKED;
        }
        // Covers radio buttons and push-like check boxes; a plain push button is not checkable and
        // reads as unchecked.
        return b && b->isCheckable() && b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK: {
        const Mute mute(h);
        if (auto* c = qobject_cast<QCheckBox*>(b)) {
            // BST_INDETERMINATE on a two-state box falls through to unchecked. Setting the state
            // does not emit clicked(), so the program's own change sends no BN_CLICKED.
            c->setCheckState(w == BST_CHECKED ? Qt::Checked
                             : w == BST_INDETERMINATE && c->isTristate() ? Qt::PartiallyChecked
                                                                         : Qt::Unchecked);
        } else if (b && b->isCheckable()) {
            b->setChecked(w == BST_CHECKED);
        }
        return 0;
    }
    case BM_CLICK:
        // click() reaches the parent through the clicked signal; an owner-drawn button has no such
        // signal and notifies directly.
        if (b) b->click();
        else if (od) NotifyCommand(h, BN_CLICKED);
        return 0;
    case BM_GETSTATE: {
        // Starts from the check value and adds flags: checked, pushed and focused gives 1 + 4 + 8
        // = 13.
        LRESULT s = ::SendMessage(h, BM_GETCHECK, 0, 0);
        if ((b && b->isDown()) || (od && od->pushed)) s |= BST_PUSHED;
        if (::GetFocus() == h) s |= BST_FOCUS;
        return s;
    }
    case BM_SETSTATE:
        if (b) b->setDown(w != 0);
        if (od) {
            od->pushed = w != 0;
            ::InvalidateRect(h, nullptr, FALSE);
        }
        return 0;
    case BM_SETSTYLE:
        // Replaces only the low 16 bits, which hold the button styles, and keeps the window styles
        // above them. The Qt widget chosen at creation stays the same.
        st->style = (st->style & ~0xFFFFu) | static_cast<DWORD>(w & 0xFFFF);
        if (auto* p = qobject_cast<QPushButton*>(b)) p->setDefault((w & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        return 0;
    case BM_SETIMAGE: {
        if (!b) return 0;
        // The handle is kept as a property so the previous one can be returned, 0 the first time.
        // Icons are registered as bitmaps, so one lookup serves both image types; a handle that is
        // not found clears the picture.
        const LRESULT old = b->property("kvzImage").value<qlonglong>();
        b->setProperty("kvzImage", static_cast<qlonglong>(l));
        if (auto bmp = gdi::LookupAs<gdi::BitmapData>(reinterpret_cast<HGDIOBJ>(l), gdi::Kind::Bitmap)) {
            b->setIcon(QIcon(QPixmap::fromImage(bmp->image)));
            b->setIconSize(bmp->image.size());
        } else {
            b->setIcon(QIcon());
        }
        return old;
    }
    case BM_GETIMAGE: return b ? static_cast<LRESULT>(b->property("kvzImage").value<qlonglong>()) : 0;
    case WM_GETDLGCODE: {
        const DWORD t = st->style & BS_TYPEMASK;
        if (t == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (t == BS_PUSHBUTTON || t == BS_OWNERDRAW) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        if (IsRadio(h)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (t == BS_GROUPBOX) return DLGC_STATIC;
        return DLGC_BUTTON;
    }
    case WM_PAINT:
        if (od) {
            PaintOwnerDraw(h, od->pushed);
            return 0;
        }
        // Other buttons are painted by their Qt widget, so the message is passed on.
        handled = false;
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (!od) break;
        // Capture makes the release arrive here even when the mouse has left the button.
        od->pushed = true;
        ::SetCapture(h);
        ::InvalidateRect(h, nullptr, FALSE);
        return 0;
    case WM_LBUTTONUP:
        if (!od) break;
        // A release without a press that began here does nothing.
        if (od->pushed) {
            od->pushed = false;
            ::ReleaseCapture();
            ::InvalidateRect(h, nullptr, FALSE);
            RECT rc;
            ::GetClientRect(h, &rc);
            // Releasing outside cancels the click: on an 80x24 button, x = 80 is already outside
            // because the right edge is excluded. The notification comes last, so nothing here
            // touches the window after the parent's handler has run.
            if (::PtInRect(&rc, CPoint(l))) NotifyCommand(h, BN_CLICKED);
        }
        return 0;
    case WM_SETFOCUS:
        // Focus notifications are sent only to parents that asked for them with BS_NOTIFY.
        if (st->style & BS_NOTIFY) NotifyCommand(h, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        if (st->style & BS_NOTIFY) NotifyCommand(h, BN_KILLFOCUS);
        return 0;
    default: break;
    }
    handled = false;
    return 0;
}

}  // namespace

// Ends with either an inner Qt widget inside a host or, for owner-drawn buttons, a bare host. The
// window state must already hold the style and text.
WndWidget* MakeButton(HWND hwnd, QWidget* parent, WndState* st) {
    const DWORD style = st->style;
    const DWORD type = style & BS_TYPEMASK;
    const QString text = ToQ(st->text);
    std::shared_ptr<OwnerDrawState> od;
    QWidget* inner = nullptr;
    QAbstractButton* button = nullptr;
    switch (type) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
        if (style & BS_PUSHLIKE) {
            auto* p = new QPushButton(text);
            p->setCheckable(true);
            button = p;
        } else {
            button = new CheckBox(type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE, type == BS_3STATE || type == BS_AUTO3STATE);
            button->setText(text);
        }
        break;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        button = new RadioButton(hwnd, type == BS_AUTORADIOBUTTON);
        button->setText(text);
        break;
    case BS_GROUPBOX: {
        auto* g = new QGroupBox(text);
        g->setAttribute(Qt::WA_TransparentForMouseEvents);
        inner = g;
        break;
    }
    case BS_OWNERDRAW: od = std::make_shared<OwnerDrawState>(); break;
    default: {
        auto* p = new QPushButton(text);
        p->setDefault(type == BS_DEFPUSHBUTTON);
        // Otherwise Qt would let a focused push button in a dialog become the default by itself.
        p->setAutoDefault(false);
        button = p;
        break;
    }
    }
    if (button) {
        // Without WS_TABSTOP the button still takes the focus on a click, but not by the Tab key.
        button->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
        // With the button as context object, the connection ends when the button is destroyed.
        QObject::connect(button, &QAbstractButton::clicked, button, [hwnd] { NotifyCommand(hwnd, BN_CLICKED); });
        inner = button;
    }
    // The closure shares ownership of od, so the pushed state lives as long as the procedure does.
    st->classProc = [hwnd, od](UINT m, WPARAM w, LPARAM l, bool& handled) {
        return ButtonProc(hwnd, m, w, l, handled, od);
    };
    if (!inner) {
        auto* host = new WndWidget(hwnd, parent, Qt::WindowFlags());
        host->SetBackground(gdi::ToQColor(::GetSysColor(COLOR_BTNFACE)));
        return host;
    }
    // Push buttons pass 0; the other kinds pass WM_CTLCOLORSTATIC, the message Windows sends for
    // check boxes, radio buttons and group boxes.
    WndWidget* host = MakeHost(hwnd, parent, inner, type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON ? 0 : WM_CTLCOLORSTATIC);
    // The host covers the same area as the group box, so it must let the mouse through as well, or
    // it could take clicks meant for controls inside the frame.
    if (type == BS_GROUPBOX) host->setAttribute(Qt::WA_TransparentForMouseEvents);
    return host;
}

}  // namespace platform::detail

BOOL CButton::Create(LPCWSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(u"Button", caption, style, rect, parent, id);
}
int CButton::GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
void CButton::SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
UINT CButton::GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
void CButton::SetState(BOOL highlight) { SendMessage(BM_SETSTATE, static_cast<WPARAM>(highlight)); }
UINT CButton::GetButtonStyle() const { return GetStyle() & 0xFFFF; }
void CButton::SetButtonStyle(UINT style, BOOL redraw) { SendMessage(BM_SETSTYLE, style, redraw); }
// Returns the handle set before and does not delete it.
HBITMAP CButton::SetBitmap(HBITMAP bitmap) {
    return reinterpret_cast<HBITMAP>(SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
}
HBITMAP CButton::GetBitmap() const { return reinterpret_cast<HBITMAP>(SendMessage(BM_GETIMAGE, IMAGE_BITMAP)); }
// Shares one slot with SetBitmap: setting an icon replaces a bitmap, and the returned handle may
// then be that bitmap's.
HICON CButton::SetIcon(HICON icon) {
    return reinterpret_cast<HICON>(SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)));
}
