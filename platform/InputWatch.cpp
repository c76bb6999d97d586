/*
 * Turns Qt key and mouse presses into WatchedInput calls through one event filter on the
 * application. The filter is made at the first add or remove, so an application must exist by
 * then. It holds the watchers by id and always returns false, so events still reach their widgets.
 */
#include "platform/InputWatch.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <map>

#include "platform/detail/WndWidget.h"

namespace platform {

namespace {

class Filter : public QObject {
public:
    std::map<int, InputWatcher> watchers;
    int next = 1;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // Qt also delivers input to window objects; taking only widgets keeps that stage from
        // being reported as well.
        if (watchers.empty() || !watched->isWidgetType()) return false;
        WatchedInput in{};
        // The second press of a double click arrives as MouseButtonDblClick, so both types count
        // as a press.
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) {
            auto* me = static_cast<QMouseEvent*>(e);
            if (me->button() == Qt::LeftButton) in.message = WM_LBUTTONDOWN;
            else if (me->button() == Qt::RightButton) in.message = WM_RBUTTONDOWN;
            else return false;
            const QPoint g = me->globalPosition().toPoint();
            in.screen = POINT{g.x(), g.y()};
        } else if (e->type() == QEvent::KeyPress) {
            auto* ke = static_cast<QKeyEvent*>(e);
            in.message = WM_KEYDOWN;
            in.vk = detail::QtKeyToVk(ke->key(), ke->modifiers(), ke->nativeVirtualKey());
        } else {
            return false;
        }
        // An ignored event travels on to the parent widget as the same object: watch it once.
        auto* widget = static_cast<QWidget*>(watched);
        // Event addresses can be reused, so an equal address counts as a repeat only when this
        // widget is an ancestor of the previous receiver.
        if (e == last && lastReceiver && widget != lastReceiver && widget->isAncestorOf(lastReceiver)) {
            lastReceiver = widget;
            return false;
        }
        last = e;
        lastReceiver = widget;
        // Working on a copy also means that a watcher removed during this pass may still be called
        // for the current event, and one added now starts with the next.
        auto copy = watchers;  // a watcher may remove itself
        for (auto& [id, w] : copy) w(in);
        return false;
    }

private:
    const QEvent* last = nullptr;
    QPointer<QWidget> lastReceiver;
};

Filter* TheFilter() {
    static Filter* f = [] {
        auto* filter = new Filter;
        qApp->installEventFilter(filter);
        return filter;
    }();
    return f;
}

}  // namespace

int AddInputWatcher(InputWatcher watcher) {
    Filter* f = TheFilter();
    const int id = f->next++;
    f->watchers[id] = std::move(watcher);
    return id;
}

void RemoveInputWatcher(int id) { TheFilter()->watchers.erase(id); }

}  // namespace platform
