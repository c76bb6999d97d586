/*
 * Implements the month calendar on top of a QCalendarWidget. CMonthCalCtrl turns its calls into
 * MCM_ messages, the class procedure installed by MakeMonthCal answers them from the widget, and
 * the widget's signals go back to the parent as notifications. Dates cross that border as
 * SYSTEMTIME with only the date fields filled.
 */
#include "platform/MonthCalCtrl.h"

#include <QCalendarWidget>
#include <QDate>

#include "platform/MessageQueue.h"
#include "platform/detail/ControlClass.h"

namespace platform::detail {

namespace {

QCalendarWidget* CalOf(HWND h) {
    // Null both when the window has no widget and when its inner widget is not a calendar; callers
    // check for it.
    WndWidget* w = WidgetOf(h);
    return w ? qobject_cast<QCalendarWidget*>(w->Inner()) : nullptr;
}

QDate ToDate(const SYSTEMTIME& t) { return QDate(t.wYear, t.wMonth, t.wDay); }

SYSTEMTIME FromDate(const QDate& d) {
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(d.year());
    t.wMonth = static_cast<WORD>(d.month());
    t.wDay = static_cast<WORD>(d.day());
    // Qt counts Monday as 1 to Sunday as 7, so 7 % 7 gives 0 for Sunday and the other days keep
    // their number.
    t.wDayOfWeek = static_cast<WORD>(d.dayOfWeek() % 7);  // Sunday is 0
    return t;
}

void Notify(HWND h, UINT code) {
    QCalendarWidget* c = CalOf(h);
    if (!c) return;
    NMSELCHANGE nm{};
    // One day is selected at a time, so start and end of the reported range are equal.
    nm.stSelStart = nm.stSelEnd = FromDate(c->selectedDate());
    NotifyParent(h, code, &nm.nmhdr);
}

}  // namespace

WndWidget* MakeMonthCal(HWND hwnd, QWidget* parent, WndState* st) {
    auto* c = new QCalendarWidget;
    c->setGridVisible(false);
    c->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    c->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(c, &QCalendarWidget::selectionChanged, c, [hwnd] { Notify(hwnd, MCN_SELCHANGE); });
    QObject::connect(c, &QCalendarWidget::clicked, c, [hwnd](QDate) { Notify(hwnd, MCN_SELECT); });
    // Setting handled to false in the default case leaves other messages to be processed
    // elsewhere. The calendar is looked up again for each message instead of keeping a pointer
    // that could outlive it.
    st->classProc = [hwnd](UINT m, WPARAM w, LPARAM l, bool& handled) -> LRESULT {
        QCalendarWidget* cal = CalOf(hwnd);
        if (!cal) return 0;
        handled = true;
        switch (m) {
        case MCM_GETCURSEL:
            if (auto* t = reinterpret_cast<SYSTEMTIME*>(l)) *t = FromDate(cal->selectedDate());
            return TRUE;
        case MCM_SETCURSEL: {
            const auto* t = reinterpret_cast<const SYSTEMTIME*>(l);
            if (!t || !ToDate(*t).isValid()) return FALSE;
            const QDate d = ToDate(*t);
            // A day outside the limits is refused and the selection stays as it was; the limits
            // themselves are allowed.
            if (d < cal->minimumDate() || d > cal->maximumDate()) return FALSE;
            // setSelectedDate emits selectionChanged before it returns, so the mute must be in
            // place first to keep the parent from being notified.
            const Mute mute(hwnd);
            cal->setSelectedDate(d);
            return TRUE;
        }
        case MCM_SETRANGE: {
            const auto* t = reinterpret_cast<const SYSTEMTIME*>(l);
            if (!t) return FALSE;
            // Narrowing the range can move the selected day, which would otherwise be reported as
            // the user's choice.
            const Mute mute(hwnd);
            // Slot 0 is the minimum and slot 1 the maximum. A slot without its flag, or with an
            // invalid date, leaves that limit unchanged, and the result is still TRUE.
            if ((w & GDTR_MIN) && ToDate(t[0]).isValid()) cal->setMinimumDate(ToDate(t[0]));
            if ((w & GDTR_MAX) && ToDate(t[1]).isValid()) cal->setMaximumDate(ToDate(t[1]));
            return TRUE;
        }
        case MCM_GETRANGE: {
            auto* t = reinterpret_cast<SYSTEMTIME*>(l);
            if (t) {
                t[0] = FromDate(cal->minimumDate());
                t[1] = FromDate(cal->maximumDate());
            }
            return GDTR_MIN | GDTR_MAX;
        }
        default: handled = false; return 0;
        }
    };
    return MakeHost(hwnd, parent, c, 0);
}

}  // namespace platform::detail

BOOL CMonthCalCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(u"SysMonthCal32", u"", style, rect, parent, id);
}
BOOL CMonthCalCtrl::GetCurSel(SYSTEMTIME* date) const {
    return static_cast<BOOL>(SendMessage(MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(date)));
}
BOOL CMonthCalCtrl::SetCurSel(const SYSTEMTIME* date) {
    return static_cast<BOOL>(SendMessage(MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(date)));
}
BOOL CMonthCalCtrl::SetRange(const SYSTEMTIME* minDate, const SYSTEMTIME* maxDate) {
    // A null argument keeps its limit: with only maxDate given, which is GDTR_MAX and the zeroed
    // t[0] is not looked at.
    SYSTEMTIME t[2]{};
    DWORD which = 0;
    if (minDate) {
        t[0] = *minDate;
        which |= GDTR_MIN;
    }
    if (maxDate) {
        t[1] = *maxDate;
        which |= GDTR_MAX;
    }
    return static_cast<BOOL>(SendMessage(MCM_SETRANGE, which, reinterpret_cast<LPARAM>(t)));
}
DWORD CMonthCalCtrl::GetRange(SYSTEMTIME* minDate, SYSTEMTIME* maxDate) const {
    // Zeroed so that the caller gets defined values even if nothing fills the array.
    SYSTEMTIME t[2]{};
    const DWORD r = static_cast<DWORD>(SendMessage(MCM_GETRANGE, 0, reinterpret_cast<LPARAM>(t)));
    if (minDate) *minDate = t[0];
    if (maxDate) *maxDate = t[1];
    return r;
}
