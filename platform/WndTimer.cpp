// SetTimer / KillTimer: one Qt timer per window and id, on the UI thread. A tick goes through the
// pre-translation chain and the window procedure like a message taken from the queue.
#include <QTimer>
#include <chrono>
#include <map>

#include "platform/MessageQueue.h"
#include "platform/Wnd.h"
#include "platform/detail/WndWidget.h"

namespace {

// SetTimer and KillTimer hand calls from other threads to the UI thread before they touch this
// map, so it needs no lock.
std::map<UINT_PTR, QTimer*> g_threadTimers;  // SetTimer(NULL, ...)
UINT_PTR g_nextThreadTimer = 0x7000;

// Uses the steady clock, so a change of the system time does not move it. The cast keeps the low
// 32 bits: the count wraps to 0 after about 49.7 days.
DWORD Ticks() {
    using namespace std::chrono;
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

QTimer* MakeTimer(UINT elapse) {
    auto* t = new QTimer;
    // A request for 1 ms runs at 10 ms. The timer type below still goes by the requested value: 49
    // gives a precise timer, 50 a coarse one.
    t->setInterval(static_cast<int>(std::max<UINT>(elapse, 10)));
    t->setTimerType(elapse < 50 ? Qt::PreciseTimer : Qt::CoarseTimer);
    return t;
}

}  // namespace

UINT_PTR SetTimer(HWND hWnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    if (!platform::IsUiThread()) {
        platform::RunOnUiThread([=] { SetTimer(hWnd, id, elapse, proc); });
        return hWnd ? (id ? id : 1) : 0;
    }
    if (!hWnd) {
        if (!proc) return 0;
        // The id passed in is ignored without a window. The first such timer gets 0x7000, the next
        // 0x7001, and KillTimer needs the number returned here.
        const UINT_PTR tid = g_nextThreadTimer++;
        QTimer* t = MakeTimer(elapse);
        QObject::connect(t, &QTimer::timeout, [tid, proc] { proc(nullptr, WM_TIMER, tid, Ticks()); });
        g_threadTimers[tid] = t;
        t->start();
        return tid;
    }
    platform::detail::WndState* st = platform::detail::StateOf(hWnd);
    if (!st || st->destroying || !st->widget) return 0;
    // Setting an id again restarts its timer with the new period.
    if (auto it = st->timers.find(id); it != st->timers.end()) {
        it->second->stop();
        it->second->deleteLater();
        st->timers.erase(it);
    }
    QTimer* t = MakeTimer(elapse);
    // The widget owns the timer, so a destroyed widget takes its timers with it.
    t->setParent(st->widget);
    QObject::connect(t, &QTimer::timeout, [hWnd, id, proc] {
        if (!IsWindow(hWnd)) return;
        MSG m{hWnd, WM_TIMER, id, reinterpret_cast<LPARAM>(proc), Ticks(), POINT{0, 0}};
        GetCursorPos(&m.pt);
        // A true answer from PreTranslate means the tick was consumed, so the window procedure
        // does not see it.
        if (!platform::PreTranslate(&m)) DispatchMessage(&m);
    });
    st->timers[id] = t;
    t->start();
    return id ? id : 1;
}

BOOL KillTimer(HWND hWnd, UINT_PTR id) {
    if (!platform::IsUiThread()) {
        platform::RunOnUiThread([=] { KillTimer(hWnd, id); });
        return TRUE;
    }
    if (!hWnd) {
        auto it = g_threadTimers.find(id);
        if (it == g_threadTimers.end()) return FALSE;
        it->second->stop();
        // Deleted later, not at once: a timer's own callback may call KillTimer, and a QTimer must
        // not be deleted while it is emitting its signal.
        it->second->deleteLater();
        g_threadTimers.erase(it);
        return TRUE;
    }
    platform::detail::WndState* st = platform::detail::StateOf(hWnd);
    if (!st) return FALSE;
    auto it = st->timers.find(id);
    if (it == st->timers.end()) return FALSE;
    it->second->stop();
    it->second->deleteLater();
    st->timers.erase(it);
    return TRUE;
}
