/*
 * Runs the tooltip window as a QLabel inside a host widget. The CToolTipCtrl methods pack their
 * arguments into TTM_ messages, and TipProc answers those against the TipState of the window.
 * Mouse input arrives through TTM_RELAYEVENT or through a Watcher on the tool window; both end in
 * Relay, which picks the tool under the mouse and starts the show timer. Its timeout runs
 * ShowCurrent, which fetches, measures and places the text and starts the pop timer, whose timeout
 * runs Hide. The state is shared between the Tips map and the window's classProc.
 */
#include "platform/ToolTipCtrl.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <vector>

#include "platform/MessageQueue.h"
#include "platform/Resource.h"
#include "platform/detail/ControlClass.h"
#include "platform/qt/GdiData.h"

namespace platform::detail {

namespace {

// One registered tool, known by the pair hwnd and id. With TTF_IDISHWND the id is itself the
// handle of the tool window, and hwnd is the window asked for callback text.
struct Tool {
    UINT flags = 0;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    RECT rect{};
    CString text;
    // True when the text is asked from the owner at each showing; text then stays empty.
    bool callback = false;
};

struct TipState;

// Watches the mouse over a TTF_SUBCLASS tool window and relays it.
class Watcher : public QObject {
public:
    Watcher(HWND tip, HWND tool) : m_tip(tip), m_tool(tool) {}
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    HWND m_tip;
    HWND m_tool;
};

// Everything one tip window knows. The timer lambdas reach it by plain pointer, so it must live as
// long as the timers can fire.
struct TipState {
    HWND self = nullptr;
    std::vector<Tool> tools;
    bool active = true;
    int initial = 500;
    int reshow = 100;
    int autoPop = 5000;
    // Zero or less means no limit; ShowCurrent wraps only for a positive width.
    int maxWidth = -1;
    CString title;
    // Set as soon as the mouse enters a tool, so it can be 0 or more while shown is still false.
    // Being an index, it must be adjusted whenever an earlier tool is erased.
    int current = -1;   // index of the tool under the mouse
    bool shown = false;
    // The timers belong to the label and die with it; the QPointer then reads null, hence the
    // checks before each use.
    QPointer<QTimer> showTimer;
    QPointer<QTimer> popTimer;
    std::vector<QPointer<Watcher>> watchers;
};

QLabel* TipLabelOf(HWND h) {
    WndWidget* w = WidgetOf(h);
    return w ? qobject_cast<QLabel*>(w->Inner()) : nullptr;
}

// The window the mouse has to be over for this tool, which is not hwnd for a TTF_IDISHWND tool.
HWND ToolWindow(const Tool& t) { return (t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) : t.hwnd; }

// Returns the first match, or -1. Besides the exact pair, a whole-window tool is also found by its
// own handle with id 0: a tool stored as (parent, child handle) answers to (child, 0) too.
int FindTool(const TipState& s, HWND hwnd, UINT_PTR id) {
    for (std::size_t i = 0; i < s.tools.size(); ++i) {
        const Tool& t = s.tools[i];
        if (t.hwnd == hwnd && t.id == id) return static_cast<int>(i);
        if ((t.flags & TTF_IDISHWND) && t.id == reinterpret_cast<UINT_PTR>(hwnd) && id == 0) return static_cast<int>(i);
    }
    return -1;
}

// Expects client coordinates of hwnd. Where tools overlap, the one added first wins, so a
// whole-window tool placed early hides later rectangles of that window. PtInRect leaves out the
// right and bottom edges: a rectangle 0,0,10,10 holds (9,9) but not (10,10).
int ToolAt(const TipState& s, HWND hwnd, POINT client) {
    for (std::size_t i = 0; i < s.tools.size(); ++i) {
        const Tool& t = s.tools[i];
        if (ToolWindow(t) != hwnd) continue;
        if ((t.flags & TTF_IDISHWND) || ::PtInRect(&t.rect, client)) return static_cast<int>(i);
    }
    return -1;
}

// The request is a synchronous SendMessage, so the answer is in info when it returns. The owner
// either points lpszText at its own text or fills szText. As info starts zeroed, an owner that
// does neither yields an empty text, and ShowCurrent then shows nothing.
CString TextOf(TipState& s, const Tool& t) {
    if (!t.callback) return t.text;
    // Asks the tool's owner for the text (TTN_GETDISPINFO / TTN_NEEDTEXT).
    struct {
        NMHDR hdr;
        LPWSTR lpszText;
        WCHAR szText[80];
        HINSTANCE hinst;
        UINT uFlags;
        LPARAM lParam;
    } info{};
    info.uFlags = t.flags;
    WndState* st = StateOf(s.self);
    const HWND owner = t.hwnd;
    if (!st || !IsWindow(owner)) return CString();
    info.hdr.hwndFrom = s.self;
    info.hdr.idFrom = t.id;
    info.hdr.code = static_cast<UINT>(-530);  // TTN_GETDISPINFOW
    ::SendMessage(owner, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&info));
    if (info.lpszText && info.lpszText != LPSTR_TEXTCALLBACKW) return CString(info.lpszText);
    return CString(info.szText);
}

// Leaves current untouched. Relay ignores moves within the current tool, so a tip that was clicked
// away or timed out stays away until the mouse goes elsewhere and comes back.
void Hide(TipState& s) {
    if (s.showTimer) s.showTimer->stop();
    if (s.popTimer) s.popTimer->stop();
    if (s.shown && IsWindow(s.self)) ::ShowWindow(s.self, SW_HIDE);
    s.shown = false;
}

// Also called to refresh a tip already on screen after its text changed, which measures and places
// it anew at the cursor.
void ShowCurrent(TipState& s) {
    if (!s.active || s.current < 0 || s.current >= static_cast<int>(s.tools.size()) || !IsWindow(s.self)) return;
    const CString text = TextOf(s, s.tools[static_cast<std::size_t>(s.current)]);
    QLabel* label = TipLabelOf(s.self);
    if (text.IsEmpty() || !label) return;
    QString shown = ToQ(text);
    // A title needs rich text for its bold line. Title and text are escaped first so that a "<" in
    // them shows as typed, and line feeds become <br> after the escaping, or the tags themselves
    // would be escaped.
    if (!s.title.IsEmpty()) shown = "<b>" + ToQ(s.title).toHtmlEscaped() + "</b><br>" + shown.toHtmlEscaped().replace('\n', "<br>");
    label->setTextFormat(s.title.IsEmpty() ? Qt::PlainText : Qt::RichText);
    label->setText(shown);
    // A text narrower than the maximum width stays on one line: a wrapping label's own size hint
    // would wrap a short text at a quarter of that width.
    label->setWordWrap(false);
    // Lifts the limit an earlier showing may have left, so that the hint below measures the
    // unwrapped text.
    label->setMaximumWidth(QWIDGETSIZE_MAX);
    QSize hint = label->sizeHint();
    // With maxWidth 200, a hint of 350 by 16 is too wide: the label wraps at 200 and takes the
    // height it needs there. A hint of 120 stays as it is.
    if (s.maxWidth > 0 && hint.width() > s.maxWidth) {
        label->setWordWrap(true);
        label->setMaximumWidth(s.maxWidth);
        hint = QSize(s.maxWidth, label->heightForWidth(s.maxWidth));
    }
    // Adds 8 pixels of width and 6 of height: a hint of 100 by 20 gives a window of 108 by 26. A
    // wrapped tip is therefore 8 wider than maxWidth.
    const QSize size = hint + QSize(8, 6);
    // The tip goes 20 pixels below the cursor position. SWP_NOACTIVATE and SW_SHOWNA keep the
    // active window active.
    POINT cursor{0, 0};
    ::GetCursorPos(&cursor);
    ::SetWindowPos(s.self, HWND_TOPMOST, cursor.x, cursor.y + 20, size.width(), size.height(), SWP_NOACTIVATE);
    ::ShowWindow(s.self, SW_SHOWNA);
    s.shown = true;
    // Starting a running timer restarts it, so a refreshed tip gets its full time again. An
    // autoPop of 0 leaves the tip up until something else hides it.
    if (s.popTimer && s.autoPop > 0) s.popTimer->start(s.autoPop);
}

// The common end of relayed and watched mouse input; m.hwnd and the coordinates in lParam must
// belong to the window the mouse is over.
void Relay(TipState& s, const MSG& m) {
    switch (m.message) {
    case WM_MOUSEMOVE: {
        const int tool = ToolAt(s, m.hwnd, POINT{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)});
        // Moves inside one tool, or outside all of them, must not restart the delay, or the tip
        // would wait for the mouse to stand still.
        if (tool == s.current) return;
        // From one tool's shown tip to the next takes the reshow delay.
        const bool wasShown = s.shown;
        Hide(s);
        s.current = tool;
        if (tool >= 0 && s.active && s.showTimer) s.showTimer->start(std::max(wasShown ? s.reshow : s.initial, 0));
        return;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MOUSELEAVE:
        Hide(s);
        // A click keeps current so that the tip does not return while the mouse rests on the tool.
        // Leaving forgets it, so that entering the same tool again starts a new delay.
        if (m.message == WM_MOUSELEAVE) s.current = -1;
        return;
    default: return;
    }
}

std::shared_ptr<TipState> StateOfTip(HWND h);

// Turns Qt mouse events into the MSG that Relay expects, in client coordinates of the tool window.
// Returns false on every path so that the widget still gets its event. The tip is looked up by
// handle each time because this object belongs to the tool window and can outlive the tip.
bool Watcher::eventFilter(QObject* o, QEvent* e) {
    auto s = StateOfTip(m_tip);
    if (!s || !IsWindow(m_tool)) return false;
    auto* w = qobject_cast<QWidget*>(o);
    WndWidget* host = WidgetOf(m_tool);
    if (!w || !host) return false;
    MSG m{m_tool, 0, 0, 0, 0, POINT{0, 0}};
    if (e->type() == QEvent::MouseMove || e->type() == QEvent::MouseButtonPress) {
        // The event may come from a nested child, so its point goes up to the top-level window and
        // down to the host. For a child at (10,5) in the host, a point (3,4) becomes (13,9).
        const QPoint p = w->mapTo(host->window(), static_cast<QMouseEvent*>(e)->position().toPoint());
        const QPoint local = host->mapFrom(host->window(), p);
        // Any button is passed on as the left one, since Relay treats the three presses alike.
        m.message = e->type() == QEvent::MouseMove ? WM_MOUSEMOVE : WM_LBUTTONDOWN;
        // The WORD casts keep the low 16 bits, which GET_X_LPARAM reads back with their sign: -5
        // travels as 0xFFFB and comes out as -5.
        m.lParam = MAKELPARAM(static_cast<WORD>(local.x()), static_cast<WORD>(local.y()));
        Relay(*s, m);
    } else if (e->type() == QEvent::Leave && o == host) {
        // Leave counts for the host alone; leaving a child may just mean moving to its neighbour
        // inside the same tool.
        m.message = WM_MOUSELEAVE;
        Relay(*s, m);
    }
    return false;
}

// Allocated once and not freed, so the map can still be used while static objects are destroyed at
// exit.
std::map<HWND, std::shared_ptr<TipState>>& Tips() {
    static auto* m = new std::map<HWND, std::shared_ptr<TipState>>;
    return *m;
}

// Gives null for a handle that has no tip or is no longer a window, so callers need one check.
std::shared_ptr<TipState> StateOfTip(HWND h) {
    auto it = Tips().find(h);
    return it == Tips().end() || !IsWindow(h) ? nullptr : it->second;
}

// Qt delivers mouse events to the innermost widget, so the filter goes on the host, its inner
// widget and the descendants present at this moment. The host owns the watcher; the list here
// keeps weak pointers.
void Watch(TipState& s, HWND tool) {
    WndWidget* host = WidgetOf(tool);
    if (!host) return;
    auto* w = new Watcher(s.self, tool);
    w->setParent(host);
    host->installEventFilter(w);
    if (QWidget* in = host->Inner()) {
        in->installEventFilter(w);
        for (QWidget* c : in->findChildren<QWidget*>()) c->installEventFilter(w);
    }
    s.watchers.push_back(w);
}

// Sorts the three things lpszText can mean. The callback marker is tested first, because its value
// lies above 0xFFFF and would otherwise be read as a pointer. A null text or an unknown resource
// id leaves the text empty.
Tool FromInfo(const TOOLINFO& ti) {
    Tool t;
    t.flags = ti.uFlags;
    t.hwnd = ti.hwnd;
    t.id = ti.uId;
    t.rect = ti.rect;
    t.callback = ti.lpszText == LPSTR_TEXTCALLBACKW;
    if (!t.callback && ti.lpszText) {
        const auto raw = reinterpret_cast<std::uintptr_t>(ti.lpszText);
        if (raw <= 0xFFFF) {  // a string resource id
            if (auto s = Resource::FindString(static_cast<UINT>(raw))) t.text = *s;
        } else {
            t.text = CString(ti.lpszText);
        }
    }
    return t;
}

// Answers one message for the tip window; handled goes back false for messages the caller still
// has to process. ti is meaningful just for the messages whose lParam carries a TOOLINFO.
LRESULT TipProc(const std::shared_ptr<TipState>& sp, UINT msg, WPARAM w, LPARAM l, bool& handled) {
    TipState& s = *sp;
    handled = true;
    auto* ti = reinterpret_cast<TOOLINFO*>(l);
    switch (msg) {
    case TTM_ADDTOOLW: {
        if (!ti) return FALSE;
        const Tool t = FromInfo(*ti);
        // Adding the same tool again overwrites it in place, so the count and the index in current
        // stay right.
        const int existing = FindTool(s, t.hwnd, t.id);
        if (existing >= 0) s.tools[static_cast<std::size_t>(existing)] = t;
        else s.tools.push_back(t);
        if (t.flags & TTF_SUBCLASS) Watch(s, ToolWindow(t));
        return TRUE;
    }
    case TTM_DELTOOLW: {
        if (!ti) return 0;
        const int i = FindTool(s, ti->hwnd, ti->uId);
        if (i < 0) return 0;
        if (i == s.current) {
            Hide(s);
            s.current = -1;
        } else if (i < s.current) {
            // The erase below shifts later tools down by one: with current 3 and tool 1 deleted,
            // the same tool is then at 2.
            --s.current;
        }
        s.tools.erase(s.tools.begin() + i);
        return 0;
    }
    case TTM_NEWTOOLRECTW: {
        const int i = ti ? FindTool(s, ti->hwnd, ti->uId) : -1;
        if (i >= 0) s.tools[static_cast<std::size_t>(i)].rect = ti->rect;
        return 0;
    }
    case TTM_UPDATETIPTEXTW:
    case TTM_SETTOOLINFOW: {
        const int i = ti ? FindTool(s, ti->hwnd, ti->uId) : -1;
        if (i < 0) return 0;
        Tool t = FromInfo(*ti);
        if (msg == TTM_UPDATETIPTEXTW) {
            // Takes over the text alone. UpdateTipText sends no rectangle, so copying the whole
            // tool would empty the stored one and the mouse would no longer hit it.
            Tool& old = s.tools[static_cast<std::size_t>(i)];
            old.text = t.text;
            old.callback = t.callback;
        } else {
            s.tools[static_cast<std::size_t>(i)] = t;
        }
        if (i == s.current && s.shown) ShowCurrent(s);
        return 0;
    }
    case TTM_GETTEXTW:
    case TTM_GETTOOLINFOW: {
        const int i = ti ? FindTool(s, ti->hwnd, ti->uId) : -1;
        if (i < 0) return FALSE;
        const Tool& t = s.tools[static_cast<std::size_t>(i)];
        if (msg == TTM_GETTOOLINFOW) {
            ti->uFlags = t.flags;
            ti->rect = t.rect;
        }
        // Copies the stored text without asking the owner, so a callback tool gives an empty one.
        if (ti->lpszText && ti->lpszText != LPSTR_TEXTCALLBACKW) {
            // wParam carries the buffer size; without it the caller promised 80 characters.
            const WPARAM size = w ? w : 80;
            CopyOut(ToQ(t.text), size, reinterpret_cast<LPARAM>(ti->lpszText));
        }
        return TRUE;
    }
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(s.tools.size());
    case TTM_ACTIVATE:
        s.active = w != 0;
        // Tools and current survive deactivation; ShowCurrent refuses to show until the tip is
        // active again.
        if (!s.active) Hide(s);
        return 0;
    case TTM_SETDELAYTIME: {
        // The low word holds the milliseconds (up to 65534); -1 (0xFFFF) asks for the default.
        const WORD raw = LOWORD(static_cast<std::uintptr_t>(l));
        const int ms = raw == 0xFFFF ? -1 : static_cast<int>(raw);
        switch (w) {
        case TTDT_INITIAL: s.initial = ms < 0 ? 500 : ms; break;
        case TTDT_AUTOPOP: s.autoPop = ms < 0 ? 5000 : ms; break;
        case TTDT_RESHOW: s.reshow = ms < 0 ? 100 : ms; break;
        // One value sets all three times: 400 gives an initial delay of 400, an auto-pop of 4000
        // and a reshow of 80.
        default:
            s.initial = ms < 0 ? 500 : ms;
            s.autoPop = ms < 0 ? 5000 : ms * 10;
            s.reshow = ms < 0 ? 100 : ms / 5;
            break;
        }
        return 0;
    }
    case TTM_GETDELAYTIME:
        // Any other selector, TTDT_AUTOMATIC included, reads the initial delay.
        return w == TTDT_RESHOW ? s.reshow : w == TTDT_AUTOPOP ? s.autoPop : s.initial;
    case TTM_GETMAXTIPWIDTH: return s.maxWidth;
    case TTM_RELAYEVENT:
        if (auto* m = reinterpret_cast<MSG*>(l)) Relay(s, *m);
        return 0;
    case TTM_SETMAXTIPWIDTH: {
        const int old = s.maxWidth;
        s.maxWidth = static_cast<int>(l);
        return old;
    }
    case TTM_SETTIPBKCOLOR:
    case TTM_SETTIPTEXTCOLOR:
        if (QLabel* label = TipLabelOf(s.self)) {
            QPalette p = label->palette();
            p.setColor(msg == TTM_SETTIPBKCOLOR ? QPalette::Window : QPalette::WindowText,
                       gdi::ToQColor(static_cast<COLORREF>(w)));
            label->setPalette(p);
            // The host is coloured along with the label, as MakeToolTip does at creation.
            if (WndWidget* host = WidgetOf(s.self); host && msg == TTM_SETTIPBKCOLOR)
                host->SetBackground(gdi::ToQColor(static_cast<COLORREF>(w)));
        }
        return 0;
    // A null title clears it and brings back plain text. The change shows at the next ShowCurrent.
    case TTM_SETTITLEW: s.title = CString(reinterpret_cast<LPCWSTR>(l) ? reinterpret_cast<LPCWSTR>(l) : u""); return TRUE;
    case TTM_POP: Hide(s); return 0;
    case TTM_POPUP: {
        POINT p{0, 0};
        ::GetCursorPos(&p);
        const HWND under = ::WindowFromPoint(p);
        ::ScreenToClient(under, &p);
        const int tool = ToolAt(s, under, p);
        // Shows without a delay. With no tool under the cursor the previous current is kept, so
        // its tip comes up if there is one.
        if (tool >= 0) s.current = tool;
        ShowCurrent(s);
        return 0;
    }
    case TTM_UPDATE:
        if (s.shown) ShowCurrent(s);
        return 0;
    case TTM_GETCURRENTTOOLW:
        // During the initial delay current is already set but nothing shows, so shown decides. A
        // null ti just asks whether a tip is up.
        if (!s.shown || s.current < 0) return FALSE;
        if (ti) {
            const Tool& t = s.tools[static_cast<std::size_t>(s.current)];
            ti->uFlags = t.flags;
            ti->hwnd = t.hwnd;
            ti->uId = t.id;
            ti->rect = t.rect;
        }
        return TRUE;
    // The copy of the shared pointer held by classProc keeps s valid after the map entry is gone.
    case WM_NCDESTROY: Hide(s); Tips().erase(s.self); handled = false; return 0;
    default: handled = false; return 0;
    }
}

}  // namespace

// Builds label, timers and state for a new tip window and ties them to hwnd. Setting classProc is
// what routes the window's messages to TipProc.
WndWidget* MakeToolTip(HWND hwnd, QWidget* parent, WndState* st) {
    auto* label = new QLabel;
    label->setMargin(3);
    label->setAutoFillBackground(true);
    QPalette p = label->palette();
    p.setColor(QPalette::Window, QColor(255, 255, 225));  // COLOR_INFOBK
    p.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(p);
    auto state = std::make_shared<TipState>();
    state->self = hwnd;
    state->showTimer = new QTimer(label);
    // Single shot, so one start gives one showing or one hiding.
    state->showTimer->setSingleShot(true);
    state->popTimer = new QTimer(label);
    state->popTimer->setSingleShot(true);
    TipState* raw = state.get();
    QObject::connect(state->showTimer, &QTimer::timeout, label, [raw] { ShowCurrent(*raw); });
    QObject::connect(state->popTimer, &QTimer::timeout, label, [raw] { Hide(*raw); });
    Tips()[hwnd] = state;
    st->classProc = [state](UINT m, WPARAM w, LPARAM l, bool& handled) { return TipProc(state, m, w, l, handled); };
    WndWidget* host = MakeHost(hwnd, parent, label, 0);
    // The tip takes no mouse events itself.
    host->setAttribute(Qt::WA_TransparentForMouseEvents);
    host->SetBackground(QColor(255, 255, 225));
    return host;
}

}  // namespace platform::detail

namespace {
const RECT kNoRect{0, 0, 0, 0};

// Builds the key under which a tool is stored and found, so adding, deleting and updating must all
// come through here with matching arguments. No rectangle and id 0 means the whole window;
// otherwise the tool is an area of wnd. The text pointer is passed on uncopied and must stay valid
// until the message is answered.
TOOLINFO Info(CWnd* wnd, UINT_PTR id, LPCRECT rect, LPCWSTR text) {
    TOOLINFO ti{};
    ti.cbSize = sizeof(TOOLINFO);
    ti.hwnd = wnd ? wnd->m_hWnd : nullptr;
    if (!rect && id == 0) {
        ti.uFlags = TTF_IDISHWND;
        // Taken before hwnd is replaced by the parent below. A window without a parent serves as
        // its own owner.
        ti.uId = reinterpret_cast<UINT_PTR>(ti.hwnd);
        ti.hwnd = wnd ? ::GetParent(wnd->m_hWnd) : nullptr;
        if (!ti.hwnd) ti.hwnd = wnd ? wnd->m_hWnd : nullptr;
    } else {
        ti.uId = id;
        if (rect) ti.rect = *rect;
    }
    ti.lpszText = const_cast<LPWSTR>(text);
    return ti;
}
}  // namespace

// Created with no size; ShowCurrent sizes and places the window at each showing.
BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
    return CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, u"tooltips_class32", u"", WS_POPUP | style, 0, 0, 0, 0,
                    parent ? parent->m_hWnd : nullptr, nullptr, nullptr);
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, LPCWSTR text, LPCRECT toolRect, UINT_PTR toolId) {
    if (!wnd) return FALSE;
    // A null text means the owner is asked for it at each showing.
    TOOLINFO ti = Info(wnd, toolId, toolRect, text ? text : LPSTR_TEXTCALLBACKW);
    return AddTool(&ti);
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, UINT textId, LPCRECT toolRect, UINT_PTR toolId) {
    // The id travels as a pointer value, which FromInfo recognises by being at most 0xFFFF. An id
    // of 0 turns into a null text and so into a callback.
    return AddTool(wnd, reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(textId)), toolRect, toolId);
}

BOOL CToolTipCtrl::AddTool(const TOOLINFO* info) { return static_cast<BOOL>(SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(info))); }

void CToolTipCtrl::DelTool(CWnd* wnd, UINT_PTR toolId) {
    TOOLINFO ti = Info(wnd, toolId, toolId ? &kNoRect : nullptr, nullptr);
    SendMessage(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::UpdateTipText(LPCWSTR text, CWnd* wnd, UINT_PTR toolId) {
    // Unlike in AddTool, a null text here empties the tip rather than making it a callback.
    TOOLINFO ti = Info(wnd, toolId, toolId ? &kNoRect : nullptr, text);
    SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::GetText(CString& text, CWnd* wnd, UINT_PTR toolId) const {
    // Zero-filled, so an unknown tool gives an empty text.
    std::u16string buf(1024, u'\0');
    TOOLINFO ti = Info(wnd, toolId, toolId ? &kNoRect : nullptr, buf.data());
    SendMessage(TTM_GETTEXTW, buf.size(), reinterpret_cast<LPARAM>(&ti));
    text = CString(buf.c_str());
}

void CToolTipCtrl::SetToolRect(CWnd* wnd, UINT_PTR toolId, LPCRECT rect) {
    if (!rect) return;
    // With toolId 0 this builds (wnd, 0), which FindTool also matches to a whole-window tool.
    TOOLINFO ti = Info(wnd, toolId, rect, nullptr);
    SendMessage(TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&ti));
}

int CToolTipCtrl::GetToolCount() const { return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT)); }
void CToolTipCtrl::RelayEvent(LPMSG msg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg)); }
void CToolTipCtrl::Activate(BOOL activate) { SendMessage(TTM_ACTIVATE, static_cast<WPARAM>(activate)); }
void CToolTipCtrl::SetDelayTime(UINT delayMs) { SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, static_cast<LPARAM>(delayMs)); }
// The cast turns -1 into 0xFFFF, which TipProc reads as a request for the default.
void CToolTipCtrl::SetDelayTime(DWORD which, int ms) { SendMessage(TTM_SETDELAYTIME, which, MAKELONG(static_cast<WORD>(ms), 0)); }
int CToolTipCtrl::GetDelayTime(DWORD which) const { return static_cast<int>(SendMessage(TTM_GETDELAYTIME, which)); }
int CToolTipCtrl::GetMaxTipWidth() const { return static_cast<int>(SendMessage(TTM_GETMAXTIPWIDTH)); }
int CToolTipCtrl::SetMaxTipWidth(int width) { return static_cast<int>(SendMessage(TTM_SETMAXTIPWIDTH, 0, width)); }
void CToolTipCtrl::SetTipBkColor(COLORREF c) { SendMessage(TTM_SETTIPBKCOLOR, c); }
void CToolTipCtrl::SetTipTextColor(COLORREF c) { SendMessage(TTM_SETTIPTEXTCOLOR, c); }
BOOL CToolTipCtrl::SetTitle(UINT icon, LPCWSTR title) {
    return static_cast<BOOL>(SendMessage(TTM_SETTITLEW, icon, reinterpret_cast<LPARAM>(title)));
}
void CToolTipCtrl::Pop() { SendMessage(TTM_POP); }
void CToolTipCtrl::Popup() { SendMessage(TTM_POPUP); }
BOOL CToolTipCtrl::GetCurrentTool(TOOLINFO* info) const {
    return static_cast<BOOL>(SendMessage(TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(info)));
}
