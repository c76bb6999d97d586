/*
 * Shows the Static window class as a QLabel. MakeStatic turns the style bits into label settings
 * once, at creation, and installs StaticProc, which answers text, image and mouse messages
 * afterwards. The text is kept in WndState and the image handle in a property of the label; the
 * CStatic methods only send messages.
 */
#include "platform/Static.h"

#include <QFrame>
#include <QLabel>

#include "platform/MessageQueue.h"
#include "platform/detail/ControlClass.h"
#include "platform/qt/GdiData.h"

namespace platform::detail {

namespace {

QLabel* LabelOf(HWND h) {
    WndWidget* w = WidgetOf(h);
    return w ? qobject_cast<QLabel*>(w->Inner()) : nullptr;
}

// Windows shows "&x" as an underlined x and "&&" as "&"; SS_NOPREFIX shows the text as it is.
QString Shown(const CString& text, DWORD style) {
    QString s = ToQ(text);
    if (style & SS_NOPREFIX) return s;
    QString out;
    // The character after an '&' is copied without a check, so "&File" gives "File" and "A&&B"
    // gives "A&B"; a single '&' at the very end stays.
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size()) ++i;
        out += s[i];
    }
    return out;
}

LRESULT StaticProc(HWND h, UINT msg, WPARAM w, LPARAM l, bool& handled) {
    WndState* st = StateOf(h);
    QLabel* label = LabelOf(h);
    if (!st || !label) return 0;
    handled = true;
    LRESULT r = 0;
    // The shared handler goes first; the cases below see only what it leaves.
    if (CommonControlMessage(h, msg, w, l, r)) return r;
    switch (msg) {
    case WM_SETTEXT:
        st->text = CString(reinterpret_cast<LPCWSTR>(l) ? reinterpret_cast<LPCWSTR>(l) : u"");
        // In a bitmap control the text is stored but not shown, since setText would replace the
        // pixmap.
        if ((st->style & SS_TYPEMASK) != SS_BITMAP) label->setText(Shown(st->text, st->style));
        return TRUE;
    // Returns the stored text with its '&' marks, not the label's version without them.
    case WM_GETTEXT: return CopyOut(ToQ(st->text), w, l);
    case WM_GETTEXTLENGTH: return st->text.GetLength();
    case STM_SETIMAGE: {
        // The handle is kept beside the label, which holds only a pixmap and could not give it
        // back. Before the first image the property is unset and reads as 0.
        const LRESULT old = label->property("kvzImage").value<qlonglong>();
        label->setProperty("kvzImage", static_cast<qlonglong>(l));
        if (auto bmp = gdi::LookupAs<gdi::BitmapData>(reinterpret_cast<HGDIOBJ>(l), gdi::Kind::Bitmap))
            label->setPixmap(QPixmap::fromImage(bmp->image));
        else
            label->clear();
        return old;
    }
    case STM_GETIMAGE: return static_cast<LRESULT>(label->property("kvzImage").value<qlonglong>());
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_LBUTTONDOWN:
        if (st->style & SS_NOTIFY) NotifyCommand(h, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (st->style & SS_NOTIFY) NotifyCommand(h, STN_DBLCLK);
        return 0;
    default: handled = false; return 0;
    }
}

}  // namespace

WndWidget* MakeStatic(HWND hwnd, QWidget* parent, WndState* st) {
    const DWORD style = st->style;
    auto* label = new QLabel;
    const DWORD type = style & SS_TYPEMASK;
    Qt::Alignment align = Qt::AlignLeft;
    if (type == SS_CENTER) align = Qt::AlignHCenter;
    if (type == SS_RIGHT) align = Qt::AlignRight;
    align |= (style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop;
    // Comes last because a bitmap is centred both ways, whatever the other style bits say.
    if (type == SS_BITMAP) align = Qt::AlignCenter;
    label->setAlignment(align);
    // Other types, such as SS_LEFTNOWORDWRAP, stay on one line.
    label->setWordWrap(type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT);
    if (type == SS_ETCHEDHORZ) label->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    if (style & SS_SUNKEN) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    if (type == SS_BLACKRECT) {
        // Without this the label would not paint the black Window colour set below.
        label->setAutoFillBackground(true);
        QPalette p = label->palette();
        p.setColor(QPalette::Window, Qt::black);
        label->setPalette(p);
    }
    if (type != SS_BITMAP) label->setText(Shown(st->text, style));
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setFocusPolicy(Qt::NoFocus);
    st->classProc = [hwnd](UINT m, WPARAM w, LPARAM l, bool& handled) { return StaticProc(hwnd, m, w, l, handled); };
    return MakeHost(hwnd, parent, label, WM_CTLCOLORSTATIC);
}

}  // namespace platform::detail

BOOL CStatic::Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(u"Static", text, style, rect, parent, id);
}
// Returns the handle set before, or null the first time; nothing here deletes it.
HBITMAP CStatic::SetBitmap(HBITMAP bitmap) {
    return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
}
HBITMAP CStatic::GetBitmap() const { return reinterpret_cast<HBITMAP>(SendMessage(STM_GETIMAGE, IMAGE_BITMAP)); }
HICON CStatic::SetIcon(HICON icon) {
    return reinterpret_cast<HICON>(SendMessage(STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)));
}
