/*
 * Shows Win32-style message boxes through Qt and returns the id of the chosen button, or answers
 * without a screen. MessageBoxW packs its arguments into a request and has ShowBox run on the UI
 * thread; a worker hands the request over and waits. ShowBox asks the hook first, falls back to
 * the default button when there is no display, and otherwise opens a QMessageBox and runs a nested
 * modal loop until it finishes. The hook, button texts and default caption are shared settings
 * behind one mutex.
 */
#include "platform/MessageBox.h"
#include "platform/detail/ControlClass.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <vector>

#include "platform/Headless.h"
#include "platform/MessageQueue.h"
#include "platform/Resource.h"
#include "platform/TestInput.h"
#include "platform/ShownMessageBoxes.h"
#include "platform/Wnd.h"
#include "platform/detail/MessageLoop.h"
#include "platform/detail/WndWidget.h"

namespace platform {

namespace {

// mu guards the other fields. It is not recursive, so no caller code may run while it is held.
struct State {
    std::mutex mu;
    MessageBoxHook hook;
    std::map<int, CString> buttonTexts;
    CString defaultCaption;
};

State& state() {
    // Never deleted, so the settings stay usable while other static objects are being destroyed.
    static auto* s = new State;
    return *s;
}

using detail::ToQ;

// The order matters: MB_DEFBUTTONn picks by index from this list, and ShowBox adds the buttons in
// the same order. The mask drops icon and default bits, so 0x24 gives 4, MB_YESNO. An unknown type
// gets a lone OK.
std::vector<int> ButtonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}

// What Escape or the close box answers; 0 when the box has no such way out.
int EscapeAnswer(UINT type) {
    // A single button is its own way out, so MB_OK gives IDOK. MB_YESNOCANCEL gives IDCANCEL, and
    // MB_YESNO gives 0.
    const auto b = ButtonsOf(type);
    if (b.size() == 1) return b[0];
    for (int id : b)
        if (id == IDCANCEL) return id;
    return 0;
}


// Needed only for buttons with a custom text; standard buttons bring their role from Qt. The role
// does not decide the answer, which ShowBox looks up by button.
QMessageBox::ButtonRole RoleOf(int id) {
    switch (id) {
    case IDOK:
    case IDYES:
    case IDRETRY: return QMessageBox::AcceptRole;
    case IDNO: return QMessageBox::NoRole;
    default: return QMessageBox::RejectRole;
    }
}

QMessageBox::StandardButton StandardOf(int id) {
    switch (id) {
    case IDOK: return QMessageBox::Ok;
    case IDCANCEL: return QMessageBox::Cancel;
    case IDABORT: return QMessageBox::Abort;
    case IDRETRY: return QMessageBox::Retry;
    case IDIGNORE: return QMessageBox::Ignore;
    case IDYES: return QMessageBox::Yes;
    case IDNO: return QMessageBox::No;
    default: return QMessageBox::NoButton;
    }
}

// Atomic because ShowBox changes it on the UI thread while OpenMessageBoxCount may read it
// elsewhere.
std::atomic<int> g_openBoxes{0};
// The boxes shown on the screen now (user-interface thread only).
std::vector<QMessageBox*> g_shownBoxes;

int ShowBox(const MessageBoxRequest& req) {
    // Open from here until its answer is known, whoever answers it.
    g_openBoxes.fetch_add(1);
    // The destructor lowers the count on each return path below, including an answer from the
    // hook.
    struct Closed {
        ~Closed() { g_openBoxes.fetch_sub(1); }
    } closed;
    MessageBoxHook hook;
    std::map<int, CString> texts;
    CString defaultCaption;
    {
        // Copy the settings and release the lock before calling the hook, which may itself change
        // them and would otherwise deadlock.
        auto& s = state();
        std::lock_guard<std::mutex> lock(s.mu);
        hook = s.hook;
        texts = s.buttonTexts;
        defaultCaption = s.defaultCaption;
    }
    bool forceShow = false;
    if (hook) {
        const int answer = hook(req);
        // kShowMessageBox is -1 and so non-zero; it has to be told apart from a real button id. An
        // answer of 0 goes on to the usual handling.
        forceShow = answer == kShowMessageBox;
        if (answer && !forceShow) return answer;
    }
    // forceShow overrides only the headless check. Without a QApplication no widget can exist, so
    // the default answer is used even then.
    if (!QApplication::instance() || (IsHeadless() && !forceShow)) {
        qWarning("message box not shown (no display), answered with its default button: %s",
                 ToQ(req.text).toUtf8().constData());
        return DefaultMessageBoxAnswer(req.type);
    }

    QWidget* parent = nullptr;
    if (auto* w = detail::WidgetOf(req.owner)) parent = w->window();
    QMessageBox box(parent);
    box.setWindowTitle(ToQ(req.caption.IsEmpty() ? defaultCaption : req.caption));
    box.setText(ToQ(req.text));
    switch (req.type & MB_ICONMASK) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    // Maps the Qt button back to its Win32 id, since buttons with custom text have no standard
    // button value to translate.
    std::map<QAbstractButton*, int> ids;
    const auto buttons = ButtonsOf(req.type);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const int id = buttons[i];
        QAbstractButton* b = nullptr;
        auto t = texts.find(id);
        if (t != texts.end() && !t->second.IsEmpty()) b = box.addButton(ToQ(t->second), RoleOf(id));
        else b = box.addButton(StandardOf(id));
        ids[b] = id;
        // The default bits become an index: MB_DEFBUTTON2 is 0x100, and shifted by 8 gives 1, the
        // second button.
        if (static_cast<UINT>(i) == ((req.type & MB_DEFMASK) >> 8)) box.setDefaultButton(qobject_cast<QPushButton*>(b));
        if (id == EscapeAnswer(req.type)) box.setEscapeButton(b);
    }
    if (req.type & (MB_TOPMOST | MB_SYSTEMMODAL)) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.setWindowModality(Qt::ApplicationModal);
    bool done = false;
    // Answered, it leaves the screen's list at once: its modal loop may end only later, after
    // whatever runs inside it now.
    QObject::connect(&box, &QMessageBox::finished, [&done, &box](int) {
        // Set before WakeLoops, so that the modal loop finds its condition true when it looks
        // again.
        done = true;
        g_shownBoxes.erase(std::remove(g_shownBoxes.begin(), g_shownBoxes.end(), &box), g_shownBoxes.end());
        detail::WakeLoops();
    });
    // open() returns at once; RunLoop below does the waiting. That way posted messages and sent
    // calls are still served while the box stands open.
    box.open();
    g_shownBoxes.push_back(&box);
    detail::RunLoop(detail::LoopKind::Modal, [&done] { return done; });
    // Covers a loop that ended without an answer. The list holds pointers to stack objects, so
    // none may remain when this function returns.
    g_shownBoxes.erase(std::remove(g_shownBoxes.begin(), g_shownBoxes.end(), &box), g_shownBoxes.end());
    if (!done) box.close();  // the program is quitting
    auto it = ids.find(box.clickedButton());
    if (it != ids.end()) return it->second;
    // Reached when no known button was clicked, for example after EndShownMessageBoxes or on
    // quitting. The escape answer comes first, then the default button: a plain MB_YESNO box gives
    // IDYES.
    const int esc = EscapeAnswer(req.type);
    return esc ? esc : DefaultMessageBoxAnswer(req.type);
}

}  // namespace

int EndShownMessageBoxes() {
    // Work on a copy, because reject() emits finished, whose handler erases the box from
    // g_shownBoxes during the loop.
    const std::vector<QMessageBox*> boxes = g_shownBoxes;
    for (QMessageBox* b : boxes) b->reject();
    return static_cast<int>(boxes.size());
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.mu);
    // The old hook goes back to the caller, who can restore it later.
    MessageBoxHook old = std::move(s.hook);
    s.hook = std::move(hook);
    return old;
}

void SetMessageBoxButtonText(int id, const CString& text) {
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.mu);
    // An empty text brings back Qt's own button, since ShowBox uses only non-empty entries.
    s.buttonTexts[id] = text;
}

CString GetMessageBoxButtonText(int id) {
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.mu);
    const auto it = s.buttonTexts.find(id);
    return it == s.buttonTexts.end() ? CString() : it->second;
}

void SetMessageBoxDefaultCaption(const CString& caption) {
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.mu);
    s.defaultCaption = caption;
}

int OpenMessageBoxCount() { return g_openBoxes.load(); }

int ShownMessageBoxCount() { return static_cast<int>(g_shownBoxes.size()); }

int DefaultMessageBoxAnswer(UINT type) {
    const auto b = ButtonsOf(type);
    // MB_YESNO with MB_DEFBUTTON2 gives index 1, IDNO. MB_OK with MB_DEFBUTTON3 gives index 2,
    // past the single button, so the first one answers.
    const std::size_t def = (type & MB_DEFMASK) >> 8;
    return def < b.size() ? b[def] : b[0];
}

}  // namespace platform

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    platform::MessageBoxRequest req;
    // A stale owner becomes null, and the box is still shown, without a parent.
    req.owner = IsWindow(owner) ? owner : nullptr;
    req.text = CString(text ? text : u"");
    req.caption = CString(caption ? caption : u"");
    req.type = type;
    if (platform::IsUiThread()) return platform::ShowBox(req);
    // A worker's box is shown by the UI thread; the worker waits for the answer.
    auto answer = std::make_shared<std::promise<int>>();
    std::future<int> result = answer->get_future();
    // The lambda holds its own copy of the request and shares the promise, so both stay valid if
    // the worker gives up at shutdown before the box is answered.
    platform::RunOnUiThread([req, answer] { answer->set_value(platform::ShowBox(req)); });
    // Waits in short slices to notice a shutdown, after which the UI thread may never run the
    // queued box.
    while (result.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        if (platform::IsShuttingDown()) return platform::DefaultMessageBoxAnswer(type);
    }
    return result.get();
}

int AfxMessageBox(LPCWSTR text, UINT type, UINT) {
    // The null caption becomes empty, which makes ShowBox use the default caption.
    return MessageBoxW(::GetActiveWindow(), text, nullptr, type);
}

int AfxMessageBox(UINT idPrompt, UINT type, UINT) {
    const auto text = platform::Resource::FindString(idPrompt);
    // An id without a string still shows a box, with empty text.
    return MessageBoxW(::GetActiveWindow(), text ? text->GetString() : u"", nullptr, type);
}

namespace {
std::atomic<int> g_beeps{0};
}  // namespace

int platform::testinput::BeepCount() { return g_beeps.load(); }

BOOL MessageBeep(UINT) {
    // Counted before the application check, so BeepCount also works where nothing can sound.
    ++g_beeps;
    if (QApplication::instance()) QApplication::beep();
    return TRUE;
}

int CWnd::MessageBox(LPCWSTR text, LPCWSTR caption, UINT type) { return ::MessageBoxW(m_hWnd, text, caption, type); }
