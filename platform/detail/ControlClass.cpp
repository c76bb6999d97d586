/*
 * Maps window class names to the functions that make their Qt controls, and holds the parts those
 * controls share. MakeHost puts a Qt control inside a host widget and hangs ApplyCtlColor on its
 * paint hook, where the parent window is asked for colours and the answer goes into the control's
 * palette. News travels to the parent through NotifyCommand and NotifyParent, which stay silent
 * while a Mute object lives. The window's WndState, looked up afresh by handle, is what these
 * functions have in common.
 */
#include "platform/detail/ControlClass.h"

#include <QApplication>
#include <QBitmap>
#include <QCheckBox>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QRadioButton>

#include "platform/Button.h"
#include "platform/ComboBox.h"
#include "platform/CtrlTypes.h"
#include "platform/DateTimeCtrl.h"
#include "platform/Dc.h"
#include "platform/Edit.h"
#include "platform/ImageList.h"
#include "platform/qt/DcOnImage.h"
#include "platform/ListBox.h"
#include "platform/ListCtrl.h"
#include "platform/MonthCalCtrl.h"
#include "platform/RichEditCtrl.h"
#include "platform/ScrollBar.h"
#include "platform/SpinButtonCtrl.h"
#include "platform/Static.h"
#include "platform/TabCtrl.h"
#include "platform/ToolTipCtrl.h"
#include "platform/TreeCtrl.h"
#include "platform/MessageQueue.h"
#include "platform/SysColor.h"
#include "platform/qt/GdiData.h"

namespace platform::detail {

namespace {

// MakeControlObject recognises a class by its make pointer, so a row with a new maker also needs a
// branch there. The three rich edit names share one maker and therefore one wrapper class.
const ControlClass kClasses[] = {
    {u"Edit", MakeEdit},
    {u"Button", MakeButton},
    {u"Static", MakeStatic},
    {u"ComboBox", MakeComboBox, ComboBoxCreated},
    {u"ListBox", MakeListBox},
    {u"SysListView32", MakeListView},
    {u"SysTreeView32", MakeTreeView},
    {u"RichEdit20W", MakeRichEdit},
    {u"RichEdit20A", MakeRichEdit},
    {u"RICHEDIT50W", MakeRichEdit},
    {u"ScrollBar", MakeScrollBar},
    {u"msctls_updown32", MakeUpDown},
    {u"SysMonthCal32", MakeMonthCal},
    {u"tooltips_class32", MakeToolTip},
    {u"SysTabControl32", MakeTabControl},
    {u"SysDateTimePick32", MakeDateTimePicker},
};

// Asks the parent through a WM_CTLCOLOR message, as Win32 does, and translates the answer into
// palette roles. The steps build on each other: the parent's colours first, then the fixed box
// colours, then the greyed text and the selection, which are worked out from the result.
void ApplyCtlColor(HWND hwnd, UINT msg, QWidget* inner) {
    WndState* st = StateOf(hwnd);
    if (!st || !st->parent || !inner) return;
    // A disabled edit asks for a static text's colours, as on Win32, and unanswered shows the
    // button face rather than a field to type in.
    const bool disabledEdit =
        (qobject_cast<QLineEdit*>(inner) || qobject_cast<QPlainTextEdit*>(inner)) && !inner->isEnabled();
    if (disabledEdit && msg == WM_CTLCOLOREDIT) msg = WM_CTLCOLORSTATIC;
    // Nothing is drawn on this DC. It only carries colours: the parent sets them on it, and they
    // are read back after the message.
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
    // Kept to tell whether a parent that returns no brush has at least set a background colour.
    // Setting the very colour the DC already had counts as no answer.
    const COLORREF bkBefore = dc.GetBkColor();
    const LRESULT brush = ::SendMessage(st->parent, msg, reinterpret_cast<WPARAM>(dc.m_hDC), reinterpret_cast<LPARAM>(hwnd));
    // The parent's handler may have destroyed the window, and then st and inner must not be
    // touched.
    if (!IsWindow(hwnd)) return;
    // The field's own colours are kept while it is disabled and come back when it is enabled.
    QPalette pal = inner->palette();
    // Saved at the first pass in the disabled state only. On later passes the palette already
    // holds the disabled colours, and saving again would lose the enabled ones.
    if (disabledEdit && !inner->property("kvzEnabledPalette").isValid()) {
        inner->setProperty("kvzEnabledPalette", QVariant::fromValue(pal));
        inner->setProperty("kvzEnabledFill", inner->autoFillBackground());
    } else if (!disabledEdit && inner->property("kvzEnabledPalette").isValid()) {
        pal = inner->property("kvzEnabledPalette").value<QPalette>();
        inner->setAutoFillBackground(inner->property("kvzEnabledFill").toBool());
        // An invalid value removes a dynamic property, so the next time the control is disabled
        // its palette is saved anew.
        inner->setProperty("kvzEnabledPalette", QVariant());
        inner->setProperty("kvzEnabledFill", QVariant());
    }
    const QColor text = gdi::ToQColor(dc.GetTextColor());
    pal.setColor(QPalette::WindowText, text);
    pal.setColor(QPalette::Text, text);
    pal.setColor(QPalette::ButtonText, text);
    if (brush) {
        // Only a solid brush gives a ground colour. With another kind of brush, just the text
        // colour of the answer is used.
        if (auto b = gdi::LookupAs<gdi::BrushData>(reinterpret_cast<HGDIOBJ>(brush), gdi::Kind::Brush);
            b && b->style == BS_SOLID) {
            const QColor bg = gdi::ToQColor(b->color);
            pal.setColor(QPalette::Window, bg);
            pal.setColor(QPalette::Base, bg);
            pal.setColor(QPalette::Button, bg);
            inner->setAutoFillBackground(true);
        }
    } else if (dc.GetBkColor() != bkBefore) {
        pal.setColor(QPalette::Base, gdi::ToQColor(dc.GetBkColor()));
    } else if (disabledEdit) {
        pal.setColor(QPalette::Base, gdi::ToQColor(::GetSysColor(COLOR_BTNFACE)));
    }
    // The box of a check box or radio button keeps the system's window face and mark whatever the
    // parent answers, as on Win32: only its label takes the colours, else a dark skin's box and a
    // light mark vanish into the dark ground.
    if (qobject_cast<QCheckBox*>(inner) || qobject_cast<QRadioButton*>(inner)) {
        // Has to follow the parent's answer, which it overrides, and precede the greying below,
        // which mixes Text with Base.
        pal.setColor(QPalette::Base, gdi::ToQColor(::GetSysColor(COLOR_WINDOW)));
        pal.setColor(QPalette::Text, gdi::ToQColor(::GetSysColor(COLOR_WINDOWTEXT)));
    }
    // A disabled control draws its text greyed whatever colour its parent answers, as on Win32,
    // so a box that takes no input does not look like one that does.
    const auto greyed = [&pal](QPalette::ColorRole textRole, QPalette::ColorRole groundRole) {
        // Reads the active colours and writes only the disabled text, halfway between text and
        // ground: black (0) on a ground of 240 gives 120 for each part.
        const QColor t = pal.color(QPalette::Active, textRole);
        const QColor g = pal.color(QPalette::Active, groundRole);
        pal.setColor(QPalette::Disabled, textRole,
                     QColor((t.red() + g.red()) / 2, (t.green() + g.green()) / 2, (t.blue() + g.blue()) / 2));
    };
    greyed(QPalette::WindowText, QPalette::Window);
    greyed(QPalette::Text, QPalette::Base);
    greyed(QPalette::ButtonText, QPalette::Button);
    // An edit shows its selection only while it has the focus, unless its style keeps it shown
    // (ES_NOHIDESEL), as on Win32: a text the program selected in a box the user is not in (a
    // trade tile's lots, selected whole at every resize) shows no highlight on screen, nor as a
    // block on a printed page.
    if (auto* line = qobject_cast<QLineEdit*>(inner)) {
        const bool hidden = !line->hasFocus() && !(st->style & ES_NOHIDESEL);
        // The highlight comes from the application's palette, because the control's own may still
        // hold the hidden colours from a pass without focus.
        const QPalette plain = QApplication::palette(inner);
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            // Hidden means painted like the rest: the highlight takes the field's ground and the
            // selected text the normal text colour. The selection itself stays as it is.
            pal.setColor(group, QPalette::Highlight, hidden ? pal.color(group, QPalette::Base) : plain.color(group, QPalette::Highlight));
            pal.setColor(group, QPalette::HighlightedText,
                         hidden ? pal.color(group, QPalette::Text) : plain.color(group, QPalette::HighlightedText));
        }
    }
    // setPalette asks for a repaint, which can lead back here. Setting it only on a difference
    // keeps that from going round without end.
    if (pal != inner->palette()) inner->setPalette(pal);
}

}  // namespace

// The result points into the constant table, so it stays valid for the whole run and must not be
// freed.
const ControlClass* FindControlClass(const CString& name) {
    for (const ControlClass& c : kClasses)
        if (name.CompareNoCase(c.name) == 0) return &c;
    return nullptr;
}

// The object is made with new and handed to the caller. Classes are told apart by maker, not by
// name, so "RichEdit20A" and "RICHEDIT50W" both give a CRichEditCtrl.
CWnd* MakeControlObject(const CString& className) {
    const ControlClass* c = FindControlClass(className);
    if (!c) return nullptr;
    const auto is = [c](WndWidget* (*make)(HWND, QWidget*, WndState*)) { return c->make == make; };
    if (is(MakeEdit)) return new CEdit;
    if (is(MakeButton)) return new CButton;
    if (is(MakeStatic)) return new CStatic;
    if (is(MakeComboBox)) return new CComboBox;
    if (is(MakeListBox)) return new CListBox;
    if (is(MakeListView)) return new CListCtrl;
    if (is(MakeTreeView)) return new CTreeCtrl;
    if (is(MakeRichEdit)) return new CRichEditCtrl;
    if (is(MakeScrollBar)) return new CScrollBar;
    if (is(MakeUpDown)) return new CSpinButtonCtrl;
    if (is(MakeMonthCal)) return new CMonthCalCtrl;
    if (is(MakeToolTip)) return new CToolTipCtrl;
    if (is(MakeTabControl)) return new CTabCtrl;
    if (is(MakeDateTimePicker)) return new CDateTimeCtrl;
    return nullptr;
}

QIcon ImageListIcon(CImageList* list, int index) {
    int cx = 0, cy = 0;
    if (!list || index < 0 || index >= list->GetImageCount() || !list->GetImageSize(&cx, &cy) || cx <= 0 || cy <= 0)
        return QIcon();
    // Drawn over a key colour no image uses, which then becomes transparent.
    const QRgb key = qRgb(1, 254, 3);
    QImage img(cx, cy, QImage::Format_RGB32);
    img.fill(key);
    CDC dc;
    qt::AttachDcToImage(dc, &img);
    // ILD_TRANSPARENT leaves the masked pixels unpainted, so they still show the key colour when
    // the mask is made from the image.
    list->Draw(&dc, index, POINT{0, 0}, ILD_TRANSPARENT);
    qt::DetachDcFromImage(dc);
    QPixmap pm = QPixmap::fromImage(img);
    pm.setMask(QBitmap::fromImage(img.createMaskFromColor(key, Qt::MaskInColor)));
    return QIcon(pm);
}

WndWidget* MakeHost(HWND hwnd, QWidget* parent, QWidget* inner, UINT ctlColorMsg) {
    auto* host = new WndWidget(hwnd, parent, Qt::WindowFlags());
    host->SetBackground(gdi::ToQColor(::GetSysColor(COLOR_BTNFACE)));
    host->SetInner(inner);
    // The colours are asked for at paint time and not stored once, so a parent that changes its
    // answer needs only a repaint of the control.
    if (ctlColorMsg) host->beforeInnerPaint = [hwnd, ctlColorMsg, inner] { ApplyCtlColor(hwnd, ctlColorMsg, inner); };
    return host;
}

// The parent gets the control's id in the low word and the code in the high word: id 0x3E9 with
// code 0x300 arrives as 0x030003E9. Both are cut to 16 bits.
void NotifyCommand(HWND ctrl, UINT code) {
    WndState* st = StateOf(ctrl);
    if (!st || st->muteNotify > 0 || !IsWindow(st->parent)) return;
    ::SendMessage(st->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(st->id), static_cast<WORD>(code)),
                  reinterpret_cast<LPARAM>(ctrl));
}

// Fills only the three header fields; when hdr begins a larger structure, the caller fills in the
// rest beforehand. The return value is the parent's answer, or 0 when nothing was sent, so a
// caller cannot tell silence from an answer of 0.
LRESULT NotifyParent(HWND ctrl, UINT code, NMHDR* hdr) {
    WndState* st = StateOf(ctrl);
    if (!st || st->muteNotify > 0 || !IsWindow(st->parent) || !hdr) return 0;
    hdr->hwndFrom = ctrl;
    hdr->idFrom = st->id;
    hdr->code = code;
    return ::SendMessage(st->parent, WM_NOTIFY, st->id, reinterpret_cast<LPARAM>(hdr));
}

// The length is passed along, so a null character inside the text does not end it. The pointer
// overload below stops at the first null and turns a null pointer into an empty string.
QString ToQ(const CString& s) { return QString::fromUtf16(s.GetString(), s.GetLength()); }
QString ToQ(LPCWSTR s) { return s ? QString::fromUtf16(s) : QString(); }
CString FromQ(const QString& s) { return CString(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<int>(s.size())); }

LRESULT CopyOut(const QString& text, WPARAM max, LPARAM buffer) {
    auto* buf = reinterpret_cast<LPWSTR>(buffer);
    const int n = static_cast<int>(max);
    if (!buf || n <= 0) return 0;
    // max counts the closing null too: with max 5, "Hello!" is copied as "Hell" plus the null, and
    // 4 is returned.
    const int count = std::min(n - 1, static_cast<int>(text.size()));
    std::copy(text.utf16(), text.utf16() + count, buf);
    buf[count] = 0;
    return count;
}

// True means the message is dealt with and result is set. On false, result is untouched and the
// caller has to handle the message itself.
bool CommonControlMessage(HWND hwnd, UINT msg, WPARAM w, LPARAM l, LRESULT& result) {
    WndState* st = StateOf(hwnd);
    if (!st) return false;
    switch (msg) {
    case WM_SETFONT: {
        // The handle is stored even if no font is found behind it, so WM_GETFONT returns what was
        // set.
        st->font = reinterpret_cast<HFONT>(w);
        if (auto f = gdi::LookupAs<gdi::FontData>(reinterpret_cast<HGDIOBJ>(w), gdi::Kind::Font)) {
            if (WndWidget* ww = st->widget) {
                ww->setFont(f->font);
                if (QWidget* in = ww->Inner()) {
                    in->setFont(f->font);
                    // Controls built of several widgets may have children with fonts of their own,
                    // so each child is set as well.
                    for (QWidget* c : in->findChildren<QWidget*>()) c->setFont(f->font);
                }
                if (l) ww->update();
            }
        }
        result = 0;
        return true;
    }
    case WM_GETFONT: result = reinterpret_cast<LRESULT>(st->font); return true;
    default: return false;
    }
}

// A counter, not a flag, so mutes may nest: two of them take it to 2, and notifications resume
// only when both are gone and it is 0 again.
Mute::Mute(HWND h) : m_h(h) {
    if (WndState* st = StateOf(h)) ++st->muteNotify;
}

Mute::~Mute() {
    // Looked up again by handle, because the window may have been destroyed during the muted
    // change; a state pointer kept from the constructor could be stale.
    if (WndState* st = StateOf(m_h)) --st->muteNotify;
}

}  // namespace platform::detail
