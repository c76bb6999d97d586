/*
 * Runs Qt event loops nested on the call stack, listing them in g_loops, innermost last, each with
 * its end condition. WakeLoops exits the loops whose condition holds; RunLoop re-enters exec if it
 * was woken with neither its condition met nor a quit posted.
 */
#include "platform/detail/MessageLoop.h"

#include <QDialog>
#include <QEventLoop>
#include <QTimer>
#include <vector>

namespace platform::detail {

namespace {
struct Loop {
    QEventLoop* loop;
    std::function<bool()> done;
};
std::vector<Loop*> g_loops;
}  // namespace

void RunLoop(LoopKind, std::function<bool()> done) {
    QEventLoop loop;
    Loop entry{&loop, std::move(done)};
    g_loops.push_back(&entry);
    // Messages posted before the loop started are waiting for a wake-up that already ran.
    QTimer::singleShot(0, &loop, [] { ProcessQueue(); });
    while (!entry.done() && !QuitPosted()) loop.exec();
    // The entry lives on this stack frame, so it must leave the list before returning.
    g_loops.erase(std::find(g_loops.begin(), g_loops.end(), &entry));
}

void WakeLoops() {
    for (Loop* l : g_loops)
        if (l->done()) l->loop->exit(0);
}

void ExitLoopsForQuit() {
    for (Loop* l : g_loops) l->loop->exit(0);
}

int LoopDepth() { return static_cast<int>(g_loops.size()); }

bool RunModal(QDialog& dlg) {
    bool done = false;
    // Sets done before WakeLoops, which reads it through the predicate given to RunLoop.
    QObject::connect(&dlg, &QDialog::finished, &dlg, [&done](int) {
        done = true;
        WakeLoops();
    });
    dlg.setWindowModality(Qt::ApplicationModal);
    dlg.open();
    RunLoop(LoopKind::Modal, [&done] { return done; });
    if (!done) dlg.reject();  // the program is quitting
    return dlg.result() == QDialog::Accepted;
}

}  // namespace platform::detail
