/*
 * Implements the date and time picker on a QDateTimeEdit, with an optional check box that stands
 * for "no value". MakeDateTimePicker builds the Picker inside a host widget and connects its Qt
 * signals to Notify, which sends DTN_DATETIMECHANGE to the parent. The CDateTimeCtrl methods find
 * the Picker again from the window handle through PickerOf. SetTime and SetRange hold a Mute while
 * they change it, since the Qt signals fire for the program's changes as well as the user's.
 */
#include "platform/DateTimeCtrl.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>

#include "platform/MessageQueue.h"
#include "platform/detail/ControlClass.h"

namespace platform::detail {

namespace {

// The check pointer stays null without DTS_SHOWNONE, and the code below takes that to mean the
// control has a value at all times. A new picker starts checked, at the current time.
class Picker : public QWidget {
public:
    explicit Picker(HWND h, DWORD style) : hwnd(h) {
        auto* lay = new QHBoxLayout(this);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(2);
        if (style & DTS_SHOWNONE) {
            check = new QCheckBox;
            check->setChecked(true);
            lay->addWidget(check);
        }
        // The whole mask is compared because DTS_TIMEFORMAT includes the DTS_UPDOWN bit: a plain &
        // would take a date picker with DTS_UPDOWN for a time picker.
        const bool timeOnly = (style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT;
        edit = new QDateTimeEdit(QDateTime::currentDateTime());
        edit->setDisplayFormat(timeOnly ? "HH:mm:ss" : (style & DTS_LONGDATEFORMAT) ? "yyyy'-'MM'-'dd dddd" : "yyyy-MM-dd");
        edit->setCalendarPopup(!timeOnly && !(style & DTS_UPDOWN));
        lay->addWidget(edit, 1);
    }
    HWND hwnd;
    QCheckBox* check = nullptr;
    QDateTimeEdit* edit = nullptr;
};

// Null for a handle without a widget and for a control of another kind, so callers need only this
// one test.
Picker* PickerOf(HWND h) {
    WndWidget* w = WidgetOf(h);
    return w ? dynamic_cast<Picker*>(w->Inner()) : nullptr;
}

SYSTEMTIME ToSystemTime(const QDateTime& t) {
    SYSTEMTIME s{};
    s.wYear = static_cast<WORD>(t.date().year());
    s.wMonth = static_cast<WORD>(t.date().month());
    s.wDay = static_cast<WORD>(t.date().day());
    // Qt counts Monday 1 to Sunday 7, SYSTEMTIME Sunday 0 to Saturday 6: 7 % 7 gives 0 for Sunday.
    s.wDayOfWeek = static_cast<WORD>(t.date().dayOfWeek() % 7);
    s.wHour = static_cast<WORD>(t.time().hour());
    s.wMinute = static_cast<WORD>(t.time().minute());
    s.wSecond = static_cast<WORD>(t.time().second());
    s.wMilliseconds = static_cast<WORD>(t.time().msec());
    return s;
}

// wDayOfWeek is ignored. A date such as 31 February gives an invalid QDateTime, which SetTime
// refuses.
QDateTime FromSystemTime(const SYSTEMTIME& s) {
    return QDateTime(QDate(s.wYear, s.wMonth, s.wDay), QTime(s.wHour, s.wMinute, s.wSecond, s.wMilliseconds));
}

void Notify(HWND h) {
    Picker* p = PickerOf(h);
    if (!p) return;
    NMDATETIMECHANGE nm{};
    // With the box unchecked nm.st still carries the edit's time; the flag tells the parent that
    // it does not count.
    nm.dwFlags = (p->check && !p->check->isChecked()) ? GDT_NONE : GDT_VALID;
    nm.st = ToSystemTime(p->edit->dateTime());
    NotifyParent(h, DTN_DATETIMECHANGE, &nm.nmhdr);
}

// Windows picture to Qt: the letters mostly agree; "tt"/"t" is AM/PM, quotes stay.
QString QtFormat(const QString& f) {
    QString out = f;
    out.replace("tt", "AP");
    return out;
}

}  // namespace

WndWidget* MakeDateTimePicker(HWND hwnd, QWidget* parent, WndState* st) {
    auto* p = new Picker(hwnd, st->style);
    // The Picker is the context object, so the connection ends with it; the handle is captured and
    // looked up afresh at each change.
    QObject::connect(p->edit, &QDateTimeEdit::dateTimeChanged, p, [hwnd](const QDateTime&) { Notify(hwnd); });
    if (p->check) {
        QObject::connect(p->check, &QCheckBox::toggled, p, [hwnd, p](bool on) {
            p->edit->setEnabled(on);
            Notify(hwnd);
        });
    }
    st->classProc = [hwnd](UINT m, WPARAM w, LPARAM l, bool& handled) -> LRESULT {
        // Stays false unless CommonControlMessage takes the message, so the others are left for
        // further handling.
        handled = false;
        LRESULT r = 0;
        if (CommonControlMessage(hwnd, m, w, l, r)) {
            handled = true;
            return r;
        }
        return 0;
    };
    return MakeHost(hwnd, parent, p, 0);
}

}  // namespace platform::detail

using platform::detail::Picker;
using platform::detail::PickerOf;

BOOL CDateTimeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(u"SysDateTimePick32", u"", style, rect, parent, id);
}

DWORD CDateTimeCtrl::GetTime(SYSTEMTIME* time) const {
    Picker* p = PickerOf(m_hWnd);
    if (!p || !time) return GDT_ERROR;
    // The caller's structure is not written in this case or on an error.
    if (p->check && !p->check->isChecked()) return GDT_NONE;
    *time = platform::detail::ToSystemTime(p->edit->dateTime());
    return GDT_VALID;
}

BOOL CDateTimeCtrl::SetTime(const SYSTEMTIME* time) {
    Picker* p = PickerOf(m_hWnd);
    if (!p) return FALSE;
    const platform::detail::Mute mute(m_hWnd);
    if (!time) {
        // Without a check box there is no way to show "no value", so null is refused.
        if (!p->check) return FALSE;
        p->check->setChecked(false);
        return TRUE;
    }
    const QDateTime t = platform::detail::FromSystemTime(*time);
    // Tested before the box is ticked, so a refused time leaves the control exactly as it was.
    if (!t.isValid() || t < p->edit->minimumDateTime() || t > p->edit->maximumDateTime()) return FALSE;
    if (p->check) p->check->setChecked(true);
    p->edit->setDateTime(t);
    return TRUE;
}

BOOL CDateTimeCtrl::SetRange(const SYSTEMTIME* minTime, const SYSTEMTIME* maxTime) {
    Picker* p = PickerOf(m_hWnd);
    if (!p) return FALSE;
    // A narrower range can pull the current value inside it, which fires dateTimeChanged. A null
    // bound leaves that end of the range as it is.
    const platform::detail::Mute mute(m_hWnd);
    if (minTime) p->edit->setMinimumDateTime(platform::detail::FromSystemTime(*minTime));
    if (maxTime) p->edit->setMaximumDateTime(platform::detail::FromSystemTime(*maxTime));
    return TRUE;
}

BOOL CDateTimeCtrl::SetFormat(LPCWSTR format) {
    Picker* p = PickerOf(m_hWnd);
    if (!p || !format) return FALSE;
    // "hh:mm tt" becomes "hh:mm AP", Qt's marker for AM/PM.
    p->edit->setDisplayFormat(platform::detail::QtFormat(platform::detail::ToQ(format)));
    return TRUE;
}
