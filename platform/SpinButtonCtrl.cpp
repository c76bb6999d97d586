/*
 * Builds the up-down control from two QToolButtons and keeps its position, range and buddy window
 * in a SpinState. An arrow click or CSpinButtonCtrl::Step goes through SpinStep, which takes the
 * position from the buddy's text if it can, asks the parent, moves within the range, writes the
 * buddy and sends the scroll messages. The other CSpinButtonCtrl methods send UDM_ messages, which
 * the class procedure installed by MakeUpDown answers from the same SpinState. Setting the
 * position by message clamps it and updates the buddy, but sends the parent no notification from
 * here.
 */
#include "platform/SpinButtonCtrl.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/MessageQueue.h"
#include "platform/detail/ControlClass.h"

namespace platform::detail {

namespace {

// lower may be greater than upper: that is an inverted range, so code that needs bounds takes the
// min and max of the two.
struct SpinState {
    int lower = 0;
    int upper = 100;
    int pos = 0;
    HWND buddy = nullptr;
};

class Spin : public QWidget {
public:
    explicit Spin(HWND h) : hwnd(h) {}
    HWND hwnd;
    SpinState s;
};

// Null when the handle has no widget or belongs to another control class. The cast is dynamic_cast
// because Spin has no Q_OBJECT, which qobject_cast would need.
Spin* SpinOf(HWND h) {
    WndWidget* w = WidgetOf(h);
    return w ? dynamic_cast<Spin*>(w->Inner()) : nullptr;
}

void WriteBuddy(Spin* sp) {
    WndState* st = StateOf(sp->hwnd);
    if (!st || !(st->style & UDS_SETBUDDYINT) || !IsWindow(sp->s.buddy)) return;
    CString text;
    text.Format(u"%d", sp->s.pos);
    ::SetWindowTextW(sp->s.buddy, text.GetString());
}

// The position the buddy's text shows (an edited buddy wins over the stored position).
bool ReadBuddy(Spin* sp, int& pos) {
    // pos is written only on success, so a caller can load it with a fallback first, as SpinStep
    // does with the stored position.
    WndState* st = StateOf(sp->hwnd);
    if (!st || !(st->style & UDS_SETBUDDYINT) || !IsWindow(sp->s.buddy)) return false;
    CString text;
    CWnd::FromHandle(sp->s.buddy)->GetWindowText(text);
    bool ok = false;
    // Commas are taken as thousands separators: "1,234" reads as 1234. Empty text or letters make
    // toInt fail.
    const int v = ToQ(text).remove(',').trimmed().toInt(&ok);
    if (ok) pos = v;
    return ok;
}

// Takes the control's width out of the buddy, so that the two together fill the buddy's old
// rectangle. With UDS_ALIGNRIGHT, a buddy from x 10 to 110 and a control 16 wide end up at 10 to
// 94 and 94 to 110. Every call narrows the buddy again.
void Place(Spin* sp) {
    WndState* st = StateOf(sp->hwnd);
    if (!st || !IsWindow(sp->s.buddy) || !(st->style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) return;
    RECT b;
    ::GetWindowRect(sp->s.buddy, &b);
    ::ScreenToClient(st->parent, reinterpret_cast<LPPOINT>(&b.left));
    ::ScreenToClient(st->parent, reinterpret_cast<LPPOINT>(&b.right));
    RECT me;
    ::GetClientRect(sp->hwnd, &me);
    // A control created with no width gets 16 pixels, otherwise it would stay invisible beside the
    // buddy.
    const int w = me.right > 0 ? me.right : 16;
    const int bw = b.right - b.left;
    if (st->style & UDS_ALIGNRIGHT) {
        ::MoveWindow(sp->s.buddy, b.left, b.top, std::max(bw - w, 0), b.bottom - b.top, TRUE);
        ::MoveWindow(sp->hwnd, b.right - w, b.top, w, b.bottom - b.top, TRUE);
    } else {
        ::MoveWindow(sp->s.buddy, b.left + w, b.top, std::max(bw - w, 0), b.bottom - b.top, TRUE);
        ::MoveWindow(sp->hwnd, b.left, b.top, w, b.bottom - b.top, TRUE);
    }
}

}  // namespace

void SpinStep(HWND h, int delta) {
    Spin* sp = SpinOf(h);
    WndState* st = StateOf(h);
    if (!sp || !st) return;
    int pos = sp->s.pos;
    ReadBuddy(sp, pos);
    // An inverted range (lower > upper) counts down on the up arrow, as on Windows.
    const int dir = sp->s.lower <= sp->s.upper ? delta : -delta;
    NMUPDOWN nm{};
    nm.iPos = pos;
    nm.iDelta = dir;
    // The parent's handler may change iDelta as well as refuse, so the step below is computed from
    // nm and not from dir.
    if (NotifyParent(h, UDN_DELTAPOS, &nm.hdr) != 0) return;  // the parent refused
    // The handler may have destroyed this control, so both pointers are looked up again before
    // use.
    sp = SpinOf(h);
    st = StateOf(h);
    if (!sp || !st) return;
    const int lo = std::min(sp->s.lower, sp->s.upper);
    const int hi = std::max(sp->s.lower, sp->s.upper);
    int next = pos + nm.iDelta;
    // In a range of 0 to 100, a step up from 100 gives 101, which becomes 0 with UDS_WRAP and
    // stays at 100 without it.
    if (next > hi) next = (st->style & UDS_WRAP) ? lo : hi;
    if (next < lo) next = (st->style & UDS_WRAP) ? hi : lo;
    sp->s.pos = next;
    WriteBuddy(sp);
    if (!IsWindow(st->parent)) return;
    // The scroll message has only 16 bits for the position; a parent with a wider range has to ask
    // with UDM_GETPOS32.
    const UINT msg = (st->style & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
    ::SendMessage(st->parent, msg, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(next)), reinterpret_cast<LPARAM>(h));
    // h is tested first because st belongs to it: if the parent destroyed the control while
    // handling the first message, st must not be read.
    if (IsWindow(h) && IsWindow(st->parent))
        ::SendMessage(st->parent, msg, MAKEWPARAM(SB_ENDSCROLL, static_cast<WORD>(next)), reinterpret_cast<LPARAM>(h));
}

WndWidget* MakeUpDown(HWND hwnd, QWidget* parent, WndState* st) {
    auto* sp = new Spin(hwnd);
    const bool horz = st->style & UDS_HORZ;
    QBoxLayout* lay = horz ? static_cast<QBoxLayout*>(new QHBoxLayout(sp)) : new QVBoxLayout(sp);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto* less = new QToolButton;
    auto* more = new QToolButton;
    less->setArrowType(horz ? Qt::LeftArrow : Qt::DownArrow);
    more->setArrowType(horz ? Qt::RightArrow : Qt::UpArrow);
    for (QToolButton* b : {less, more}) {
        // Holding an arrow down repeats clicked after 300 ms, and each repeat is a full SpinStep
        // that the parent can refuse.
        b->setAutoRepeat(true);
        b->setAutoRepeatDelay(300);
        // The arrows take no focus, so a click leaves the keyboard in the edit field the user was
        // typing in.
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    if (horz) {
        lay->addWidget(less);
        lay->addWidget(more);
    } else {
        lay->addWidget(more);
        lay->addWidget(less);
    }
    // The handlers keep the window handle and let SpinStep look the widget up; with sp as context,
    // Qt drops the connections when it is destroyed.
    QObject::connect(more, &QToolButton::clicked, sp, [hwnd] { SpinStep(hwnd, 1); });
    QObject::connect(less, &QToolButton::clicked, sp, [hwnd] { SpinStep(hwnd, -1); });
    if (st->style & UDS_AUTOBUDDY) {
        // The window created just before this one.
        if (WndState* ps = StateOf(st->parent); ps && !ps->children.empty()) sp->s.buddy = ps->children.back();
    }
    st->classProc = [hwnd](UINT m, WPARAM w, LPARAM l, bool& handled) -> LRESULT {
        Spin* s = SpinOf(hwnd);
        if (!s) return 0;
        handled = true;
        switch (m) {
        case UDM_SETRANGE:
            // The low word holds the upper limit and the high word the lower one. The casts to
            // short bring back the sign, so 0xFFFB reads as -5.
            s->s.lower = static_cast<short>(HIWORD(static_cast<std::uintptr_t>(l)));
            s->s.upper = static_cast<short>(LOWORD(static_cast<std::uintptr_t>(l)));
            return 0;
        case UDM_SETRANGE32:
            s->s.lower = static_cast<int>(w);
            s->s.upper = static_cast<int>(l);
            return 0;
        case UDM_GETRANGE: return MAKELONG(static_cast<WORD>(s->s.upper), static_cast<WORD>(s->s.lower));
        case UDM_GETRANGE32:
            if (w) *reinterpret_cast<int*>(w) = s->s.lower;
            if (l) *reinterpret_cast<int*>(l) = s->s.upper;
            return 0;
        case UDM_SETPOS:
        case UDM_SETPOS32: {
            const int old = s->s.pos;
            const int v = m == UDM_SETPOS ? static_cast<short>(LOWORD(static_cast<std::uintptr_t>(l))) : static_cast<int>(l);
            // std::clamp needs its low bound first, so an inverted range such as 100 to 0 is put
            // in order here.
            s->s.pos = std::clamp(v, std::min(s->s.lower, s->s.upper), std::max(s->s.lower, s->s.upper));
            WriteBuddy(s);
            return old;
        }
        case UDM_GETPOS:
        case UDM_GETPOS32: {
            int pos = s->s.pos;
            bool error = false;
            if (IsWindow(s->s.buddy) && (StateOf(hwnd)->style & UDS_SETBUDDYINT)) {
                // The buddy's number replaces the stored position. If the text is no number, the
                // stored position is returned with the error flag set.
                error = !ReadBuddy(s, pos);
                if (!error) s->s.pos = pos;
            }
            if (m == UDM_GETPOS32) {
                if (l) *reinterpret_cast<BOOL*>(l) = error ? TRUE : FALSE;
                return pos;
            }
            // The position is in the low word and the error flag in the high word, so only 16 bits
            // of the position fit; UDM_GETPOS32 returns all of it.
            return MAKELONG(static_cast<WORD>(pos), static_cast<WORD>(error ? 1 : 0));
        }
        case UDM_SETBUDDY: {
            const HWND old = s->s.buddy;
            s->s.buddy = reinterpret_cast<HWND>(w);
            Place(s);
            WriteBuddy(s);
            return reinterpret_cast<LRESULT>(old);
        }
        // A buddy that has been destroyed is reported as none.
        case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(IsWindow(s->s.buddy) ? s->s.buddy : nullptr);
        default: handled = false; return 0;
        }
    };
    return MakeHost(hwnd, parent, sp, 0);
}

}  // namespace platform::detail

BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(u"msctls_updown32", u"", style, rect, parent, id);
}
void CSpinButtonCtrl::SetRange(short lower, short upper) {
    SendMessage(UDM_SETRANGE, 0, MAKELONG(static_cast<WORD>(upper), static_cast<WORD>(lower)));
}
// A negative lower limit survives the trip through WPARAM, because the class procedure casts it
// back to int.
void CSpinButtonCtrl::SetRange32(int lower, int upper) { SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(lower), upper); }
DWORD CSpinButtonCtrl::GetRange() const { return static_cast<DWORD>(SendMessage(UDM_GETRANGE)); }
void CSpinButtonCtrl::GetRange(int& lower, int& upper) const {
    SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
}
int CSpinButtonCtrl::SetPos(int pos) { return static_cast<int>(SendMessage(UDM_SETPOS32, 0, pos)); }
int CSpinButtonCtrl::GetPos() const { return static_cast<int>(SendMessage(UDM_GETPOS)); }
int CSpinButtonCtrl::GetPos32(LPBOOL error) const { return static_cast<int>(SendMessage(UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(error))); }
// Returns the previous buddy; a null argument detaches the current one.
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) {
    return FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy ? buddy->m_hWnd : nullptr))));
}
CWnd* CSpinButtonCtrl::GetBuddy() const { return FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY))); }
namespace platform::detail {
void SpinStep(HWND h, int delta);
}
// delta is not limited to one: Step(5) asks the parent about a move of 5.
void CSpinButtonCtrl::Step(int delta) { platform::detail::SpinStep(m_hWnd, delta); }
