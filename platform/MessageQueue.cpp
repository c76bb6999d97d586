/*
 * Implements a Win32-style message queue on top of Qt's event loop. Posts from any thread go into
 * one list and wake a Pump object living on the application's thread, whose event handler calls
 * ProcessQueue to deliver them. SendMessage calls the window procedure directly on the UI thread;
 * another thread queues a shared item and blocks until HandleSent fills in the result. GetMessage
 * and PeekMessage take messages from the same list for code that runs its own loop. BeginShutdown
 * releases blocked senders, and ResetMessageQueue clears the posted work and the quit and shutdown
 * flags.
 */
#include "platform/MessageQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "platform/PostCoalesced.h"
#include "platform/Wnd.h"
#include "platform/detail/MessageLoop.h"
#include "platform/detail/WndWidget.h"

namespace {

// Holds either a task or a message; Deliver looks at task first. The deleter frees the payload in
// lParam only when the message is dropped undelivered. Once delivered or removed by PeekMessage,
// the payload belongs to the receiver.
struct Queued {
    MSG msg{};
    void (*deleter)(LPARAM) = nullptr;
    std::function<void()> task;  // RunOnUiThread work instead of a message
    bool coalesced = false;      // posted by PostCoalesced: its key is in g_coalesced
};

// What makes two coalesced posts the same notice.
struct CoalesceKey {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const CoalesceKey&) const = default;
};
// Equal hashes do not merge two notices, because the set also compares all four fields with
// operator==.
struct CoalesceKeyHash {
    std::size_t operator()(const CoalesceKey& k) const {
        std::size_t h = std::hash<const void*>()(k.hwnd);
        for (std::size_t v : {static_cast<std::size_t>(k.message), static_cast<std::size_t>(k.wParam),
                              static_cast<std::size_t>(k.lParam)})
            h = (h ^ v) * 0x100000001B3ull;
        return h;
    }
};
// Time and cursor position are left out, so the same notice posted at two moments has one key. It
// must match the key PostCoalesced inserted, or the erase on removal would miss it.
CoalesceKey KeyOf(const MSG& m) { return CoalesceKey{m.hwnd, m.message, m.wParam, m.lParam}; }

// Shared by the blocked sender and the UI thread, so it survives whichever lets go first. result
// and done are written under g_mutex.
struct SentItem {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    bool done = false;
};

// Guards g_posted, g_coalesced, g_sent and the outcome of sent items. Release it before running
// window procedures, tasks or deleters: they may post or send, which locks it again.
std::mutex g_mutex;
std::condition_variable g_cv;
std::deque<Queued> g_posted;
// The coalesced messages waiting in g_posted (under g_mutex).
std::unordered_set<CoalesceKey, CoalesceKeyHash> g_coalesced;
std::deque<std::shared_ptr<SentItem>> g_sent;
std::atomic<bool> g_shutdown{false};
// True while a wake event is on its way, so a burst of posts costs one Qt event instead of one per
// message.
std::atomic<bool> g_wakePending{false};
int g_suppress = 0;  // UI thread only: >0 while GetMessage waits, so the pump leaves posted messages
bool g_quit = false;
int g_quitCode = 0;
DWORD g_messageTime = 0;
std::function<BOOL(MSG*)> g_appPreTranslate;
// Initialised with the program's static objects; stands in for the UI thread until a
// QCoreApplication exists.
const std::thread::id g_mainThread = std::this_thread::get_id();

DWORD MessageTimeMs() {
    using namespace std::chrono;
    // Milliseconds of a steady clock cut to 32 bits, so the value wraps after about 49.7 days.
    // Only differences between two times mean something.
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::User + 0x4B5);

// Lives on the application's thread, so Qt calls event() there whichever thread asked for the
// wake-up.
class Pump : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() != kWakeEvent) return QObject::event(e);
        // Cleared before the queue is processed: a post arriving meanwhile then schedules a new
        // event. Clearing it afterwards could lose that wake-up.
        g_wakePending = false;
        platform::detail::ProcessQueue();
        return true;
    }
};

std::mutex g_pumpMutex;
Pump* g_pump = nullptr;

Pump* GetPump() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return nullptr;
    std::lock_guard<std::mutex> lock(g_pumpMutex);
    if (!g_pump) {
        g_pump = new Pump;
        // The first caller may be a worker. Qt lets an object be moved only from the thread it
        // currently lives in, so this happens right after creation.
        if (g_pump->thread() != app->thread()) g_pump->moveToThread(app->thread());
        QObject::connect(app, &QCoreApplication::aboutToQuit, [] { platform::BeginShutdown(); });
    }
    return g_pump;
}

void Wake() {
    Pump* pump = GetPump();
    // Without an application the item simply stays queued until someone fetches it or a later
    // wake-up finds it.
    if (!pump) return;
    if (!g_wakePending.exchange(true)) QCoreApplication::postEvent(pump, new QEvent(kWakeEvent));
}

bool Matches(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
    // An hwnd of -1 accepts only messages without a window, null accepts any, and a real window
    // also accepts its children.
    if (hwnd == reinterpret_cast<HWND>(-1)) {
        if (m.hwnd) return false;
    } else if (hwnd && m.hwnd != hwnd && !IsChild(hwnd, m.hwnd)) {
        return false;
    }
    // A range of 0 to 0 means no filter. WM_QUIT passes any range, so a loop filtering for other
    // messages still learns of the quit.
    if (lo == 0 && hi == 0) return true;
    if (m.message == WM_QUIT) return true;
    return m.message >= lo && m.message <= hi;
}

void HandleSent(const std::shared_ptr<SentItem>& s) {
    LRESULT r = 0;
    // A vanished window or a shutdown skips the call but still completes the item with 0, so the
    // sender does not wait for nothing.
    if (!g_shutdown && IsWindow(s->hwnd)) r = platform::detail::CallWndProc(s->hwnd, s->message, s->wParam, s->lParam);
    std::lock_guard<std::mutex> lock(g_mutex);
    s->result = r;
    s->done = true;
    g_cv.notify_all();
}

// Handles messages sent from other threads that are waiting now.
void HandleAllSent() {
    for (;;) {
        std::shared_ptr<SentItem> s;
        {
            // Locked anew for each item, so the handler runs unlocked and items that arrive
            // meanwhile are handled too.
            std::lock_guard<std::mutex> lock(g_mutex);
            if (g_sent.empty()) return;
            s = g_sent.front();
            g_sent.pop_front();
        }
        HandleSent(s);
    }
}

void Deliver(Queued& q) {
    if (q.task) {
        q.task();
        return;
    }
    MSG m = q.msg;
    // Recorded in globals instead of being dispatched, as it has no window; the running loops are
    // then told to end.
    if (m.message == WM_QUIT && !m.hwnd) {
        g_quit = true;
        g_quitCode = static_cast<int>(m.wParam);
        platform::detail::ExitLoopsForQuit();
        return;
    }
    // The window can be destroyed between posting and delivery. Nobody will receive the payload
    // then, so it is freed here.
    if (m.hwnd && !IsWindow(m.hwnd)) {
        if (q.deleter) q.deleter(m.lParam);
        return;
    }
    // Set before dispatch so that GetMessageTime, called inside the handler, gives this message's
    // time.
    g_messageTime = m.time;
    if (!platform::PreTranslate(&m)) DispatchMessage(&m);
}

BOOL Enqueue(Queued q) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_posted.push_back(std::move(q));
    }
    Wake();
    return TRUE;
}

}  // namespace

namespace platform::detail {

void ProcessQueue() {
    // At most 256 entries per call, so handlers that keep posting cannot starve Qt's own events;
    // the Wake at the end continues later.
    for (int budget = 256; budget > 0; --budget) {
        std::shared_ptr<SentItem> s;
        Queued q;
        bool have = false;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            // Sent items go first because a thread is blocked on each. They are served even while
            // g_suppress holds posted entries back.
            if (!g_sent.empty()) {
                s = g_sent.front();
                g_sent.pop_front();
            } else if (g_suppress == 0 && !g_posted.empty()) {
                q = std::move(g_posted.front());
                g_posted.pop_front();
                // The key leaves the set before the handler runs, so a change noticed during
                // handling can be posted again and is not lost.
                if (q.coalesced) g_coalesced.erase(KeyOf(q.msg));
                have = true;
            } else {
                return;
            }
        }
        if (s) HandleSent(s);
        else if (have) Deliver(q);
    }
    Wake();  // more left: let Qt events in between
}

bool QuitPosted() { return g_quit; }
int QuitCode() { return g_quitCode; }
void ClearQuit() { g_quit = false; }

}  // namespace platform::detail

BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return platform::detail::PostWithDeleter(hWnd, message, wParam, lParam, nullptr);
}

namespace platform::detail {
BOOL PostWithDeleter(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, void (*deleter)(LPARAM)) {
    // A null window is allowed and makes a thread message. For a stale one the payload is freed
    // here, so the caller gives up lParam whether the post succeeds or fails.
    if (hWnd && !IsWindow(hWnd)) {
        if (deleter) deleter(lParam);
        return FALSE;
    }
    Queued q;
    q.msg = MSG{hWnd, message, wParam, lParam, MessageTimeMs(), POINT{0, 0}};
    GetCursorPos(&q.msg.pt);
    q.deleter = deleter;
    return Enqueue(std::move(q));
}
}  // namespace platform::detail

namespace platform {

BOOL PostCoalesced(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const CoalesceKey key{hWnd, message, wParam, lParam};
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // A notice already waiting counts as success, since its delivery will cover this post as
        // well.
        if (g_coalesced.count(key)) return TRUE;
    }
    if (hWnd && !IsWindow(hWnd)) return FALSE;
    Queued q;
    q.msg = MSG{hWnd, message, wParam, lParam, MessageTimeMs(), POINT{0, 0}};
    GetCursorPos(&q.msg.pt);
    q.coalesced = true;
    {
        // The key and the message go in under one lock. Otherwise the UI thread could see one
        // without the other.
        std::lock_guard<std::mutex> lock(g_mutex);
        // Another thread may have queued the same notice since the look above.
        if (!g_coalesced.insert(key).second) return TRUE;
        g_posted.push_back(std::move(q));
    }
    Wake();
    return TRUE;
}

// Tasks are not counted. A null window counts messages for every window, and message 0 counts
// every kind.
std::size_t CountPosted(HWND hWnd, UINT message) {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::size_t n = 0;
    for (const Queued& q : g_posted)
        if (!q.task && (!hWnd || q.msg.hwnd == hWnd) && (message == 0 || q.msg.message == message)) ++n;
    return n;
}

}  // namespace platform

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(hWnd)) return 0;
    // The UI thread must call directly: queued, the item would wait for the very thread that is
    // blocked here.
    if (platform::IsUiThread()) return platform::detail::CallWndProc(hWnd, message, wParam, lParam);
    if (g_shutdown) return 0;
    auto s = std::make_shared<SentItem>(SentItem{hWnd, message, wParam, lParam});
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_sent.push_back(s);
    }
    Wake();
    std::unique_lock<std::mutex> lock(g_mutex);
    while (!s->done) {
        // An item queued just after BeginShutdown emptied the list gets no answer. The flag,
        // checked at least about every 50 ms, ends the wait.
        if (g_shutdown) return 0;
        g_cv.wait_for(lock, std::chrono::milliseconds(50));
    }
    return s->result;
}

LRESULT CallWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessage(hWnd, message, wParam, lParam);
}

BOOL PeekMessage(LPMSG msg, HWND hWnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    // Runs before the lock is taken, because HandleAllSent locks for itself and calls window
    // procedures.
    if (platform::IsUiThread()) HandleAllSent();
    std::lock_guard<std::mutex> lock(g_mutex);
    for (auto it = g_posted.begin(); it != g_posted.end(); ++it) {
        // Skipped entries keep their place, so the first match in posting order is returned and
        // the rest stay in order.
        if (it->task || !Matches(it->msg, hWnd, filterMin, filterMax)) continue;
        if (msg) *msg = it->msg;
        // A mere look leaves both the message and its coalescing key, so repeats of the notice are
        // still merged.
        if (removeFlags & PM_REMOVE) {
            if (it->coalesced) g_coalesced.erase(KeyOf(it->msg));
            g_posted.erase(it);  // the caller now owns any payload
        }
        return TRUE;
    }
    return FALSE;
}

BOOL GetMessage(LPMSG msg, HWND hWnd, UINT filterMin, UINT filterMax) {
    MSG local{};
    if (!msg) msg = &local;
    for (;;) {
        if (PeekMessage(msg, hWnd, filterMin, filterMax, PM_REMOVE)) {
            if (msg->message == WM_QUIT) {
                g_quit = true;
                g_quitCode = static_cast<int>(msg->wParam);
                return FALSE;
            }
            g_messageTime = msg->time;
            return TRUE;
        }
        // The pump may already have taken WM_QUIT out of the queue in Deliver, for example inside
        // a nested loop. The message is rebuilt from the saved code so the outer loop ends too.
        if (g_quit && !hWnd) {
            *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(g_quitCode), 0, MessageTimeMs(), POINT{0, 0}};
            return FALSE;
        }
        if (!QCoreApplication::instance()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        // While raised, a wake-up during processEvents serves only sent items. Posted messages
        // stay for the PeekMessage above, which hands them to the caller.
        ++g_suppress;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        --g_suppress;
    }
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg || !msg->hwnd || !IsWindow(msg->hwnd)) return 0;
    // A timer with a callback in lParam calls it directly, and the window procedure does not see
    // the message.
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    return platform::detail::CallWndProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL TranslateMessage(const MSG* msg) {
    // Only reports whether this is a key press; no character message is produced here.
    return msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN);
}

void PostQuitMessage(int exitCode) {
    Queued q;
    q.msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0, MessageTimeMs(), POINT{0, 0}};
    // Joins the end of the queue, so messages posted earlier are delivered before the quit.
    Enqueue(std::move(q));
}

DWORD GetMessageTime() { return g_messageTime; }

DWORD GetQueueStatus(UINT) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_posted.empty() ? 0 : 0x0008;  // QS_POSTMESSAGE
}

namespace platform {

bool IsUiThread() {
    if (QCoreApplication* app = QCoreApplication::instance()) return QThread::currentThread() == app->thread();
    return std::this_thread::get_id() == g_mainThread;
}

// On the UI thread f runs at once, ahead of anything queued. Use PostToUiThread when it must run
// after the current handler returns.
void RunOnUiThread(std::function<void()> f) {
    if (!f) return;
    if (IsUiThread()) {
        f();
        return;
    }
    Queued q;
    q.task = std::move(f);
    Enqueue(std::move(q));
}

void PostToUiThread(std::function<void()> f) {
    if (!f) return;
    Queued q;
    q.task = std::move(f);
    Enqueue(std::move(q));
}

void SetAppPreTranslate(std::function<BOOL(MSG*)> hook) { g_appPreTranslate = std::move(hook); }

BOOL PreTranslate(MSG* msg) {
    // A hook replaces the walk through the windows entirely; it must do that walk itself if it is
    // still wanted.
    if (g_appPreTranslate) return g_appPreTranslate(msg);
    return WalkPreTranslateTree(msg);
}

void PumpPending() {
    if (!QCoreApplication::instance()) return;
    // Handling one item often creates more, so it repeats until both queues are empty, but at most
    // 8 times, so that endless reposting cannot hang it.
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Deferred deletes are asked for by name, because Qt may otherwise hold them back until an
        // outer event loop regains control.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        detail::ProcessQueue();
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_posted.empty() && g_sent.empty()) break;
    }
}

bool PumpUntil(const std::function<bool()>& pred, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        // The last look counts: a condition that came true just as time ran out still returns
        // true. pred is called repeatedly, so it must bear that.
        if (t.elapsed() > timeoutMs) return pred();
        if (QCoreApplication::instance()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            detail::ProcessQueue();
        }
        if (!pred()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

int RunMessageLoop() {
    // A quit already recorded ends the call at once; the flag must be cleared before another loop
    // can run.
    if (g_quit) return g_quitCode;
    detail::RunLoop(detail::LoopKind::Main, [] { return g_quit; });
    return g_quitCode;
}

void BeginShutdown() {
    // Raised before the list is emptied, so a sender arriving later sees the flag and gives up.
    g_shutdown = true;
    std::lock_guard<std::mutex> lock(g_mutex);
    for (auto& s : g_sent) {
        s->done = true;
        s->result = 0;
    }
    g_sent.clear();
    g_cv.notify_all();
}

bool IsShuttingDown() { return g_shutdown; }

void ResetMessageQueue() {
    std::deque<Queued> dropped;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Swapped out under the lock and freed after it, since a deleter may use the queue itself.
        dropped.swap(g_posted);
        g_coalesced.clear();
    }
    for (auto& q : dropped)
        if (q.deleter) q.deleter(q.msg.lParam);
    g_shutdown = false;
    g_quit = false;
    g_quitCode = 0;
}

}  // namespace platform
