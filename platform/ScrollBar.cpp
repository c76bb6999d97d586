/*
 * Runs a scroll bar on a QScrollBar while keeping Win32's rules. The SCROLLINFO held in the bar is
 * the authority: SBM_ messages change it through BarProc, and Apply then copies it to Qt. User
 * actions go the other way, as WM_HSCROLL or WM_VSCROLL to the parent, which answers with SBM_
 * messages of its own. CScrollBar and the free functions only send those messages and keep no
 * state.
 */
#include "platform/ScrollBar.h"

#include <QScrollBar>

#include "platform/MessageQueue.h"
#include "platform/detail/ControlClass.h"

namespace platform::detail {

namespace {

class Bar : public QScrollBar {
public:
    Bar(HWND h, Qt::Orientation o) : QScrollBar(o), hwnd(h) {}
    HWND hwnd;
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 100, 0, 0, 0};
    bool tracking = false;

    // Shows the info as Qt's range: the largest position is max - page + 1.
    void Apply() {
        // With nMin 0, nMax 100 and nPage 10 the last position is 100 - 9 = 91; a page of 0 or 1
        // leaves it at 100. The outer max keeps it from falling below nMin when the page exceeds
        // the range.
        const int maxPos = std::max(info.nMin, info.nMax - std::max(static_cast<int>(info.nPage) - 1, 0));
        blockSignals(true);
        setRange(info.nMin, maxPos);
        setPageStep(std::max(static_cast<int>(info.nPage), 1));
        setSingleStep(1);
        setValue(info.nPos);
        setSliderPosition(info.nPos);
        blockSignals(false);
    }
    // Never below nMin, which std::clamp in BarProc relies on: its lower bound may not exceed the
    // upper one.
    int MaxPos() const { return std::max(info.nMin, info.nMax - std::max(static_cast<int>(info.nPage) - 1, 0)); }
};

// Null when the handle has no widget or its inner widget is not a Bar.
Bar* BarOf(HWND h) {
    WndWidget* w = WidgetOf(h);
    return w ? dynamic_cast<Bar*>(w->Inner()) : nullptr;
}

void Send(Bar* b, UINT code, int pos) {
    WndState* st = StateOf(b->hwnd);
    if (!st || !IsWindow(st->parent)) return;
    const UINT msg = b->orientation() == Qt::Horizontal ? WM_HSCROLL : WM_VSCROLL;
    ::SendMessage(st->parent, msg, MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(pos)),
                  reinterpret_cast<LPARAM>(b->hwnd));
}

LRESULT BarProc(HWND h, UINT msg, WPARAM w, LPARAM l, bool& handled) {
    Bar* b = BarOf(h);
    if (!b) return 0;
    handled = true;
    SCROLLINFO& si = b->info;
    switch (msg) {
    case SBM_SETPOS: {
        const int old = si.nPos;
        si.nPos = std::clamp(static_cast<int>(w), si.nMin, b->MaxPos());
        b->Apply();
        return old;
    }
    case SBM_GETPOS: return si.nPos;
    case SBM_SETRANGE:
        si.nMin = static_cast<int>(w);
        si.nMax = static_cast<int>(l);
        // A narrower range can leave the old position outside, so it is clamped again before Qt
        // sees it: position 80 becomes 50 when the range shrinks to 0..50 with no page.
        si.nPos = std::clamp(si.nPos, si.nMin, b->MaxPos());
        b->Apply();
        return si.nPos;
    case SBM_GETRANGE:
        if (w) *reinterpret_cast<int*>(w) = si.nMin;
        if (l) *reinterpret_cast<int*>(l) = si.nMax;
        return 0;
    case SBM_SETSCROLLINFO: {
        const auto* in = reinterpret_cast<const SCROLLINFO*>(l);
        if (!in) return si.nPos;
        if (in->fMask & SIF_RANGE) {
            si.nMin = in->nMin;
            si.nMax = in->nMax;
        }
        // Range, page and position are taken in this order because each limit rests on the one
        // before. For 0..100 the page is capped at 101, which leaves 0 as the only position.
        if (in->fMask & SIF_PAGE) si.nPage = std::min<UINT>(in->nPage, static_cast<UINT>(std::max(si.nMax - si.nMin + 1, 0)));
        if (in->fMask & SIF_POS) si.nPos = in->nPos;
        si.nPos = std::clamp(si.nPos, si.nMin, b->MaxPos());
        b->Apply();
        return si.nPos;
    }
    case SBM_GETSCROLLINFO: {
        auto* out = reinterpret_cast<SCROLLINFO*>(l);
        if (!out) return FALSE;
        if (out->fMask & SIF_RANGE) {
            out->nMin = si.nMin;
            out->nMax = si.nMax;
        }
        if (out->fMask & SIF_PAGE) out->nPage = si.nPage;
        if (out->fMask & SIF_POS) out->nPos = si.nPos;
        if (out->fMask & SIF_TRACKPOS) out->nTrackPos = b->tracking ? b->sliderPosition() : si.nPos;
        return TRUE;
    }
    default: handled = false; return 0;
    }
}

}  // namespace

WndWidget* MakeScrollBar(HWND hwnd, QWidget* parent, WndState* st) {
    auto* b = new Bar(hwnd, (st->style & SBS_VERT) ? Qt::Vertical : Qt::Horizontal);
    b->Apply();
    b->setFocusPolicy(Qt::NoFocus);
    // Qt emits actionTriggered after moving the slider position but before taking it as the value,
    // so putting the position back to nPos here undoes Qt's own step.
    QObject::connect(b, &QAbstractSlider::actionTriggered, b, [b](int action) {
        UINT code = SB_ENDSCROLL;
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
        case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
        case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
        case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
        case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
        case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
        case QAbstractSlider::SliderMove:
            // Set before the send, so a parent asking for SIF_TRACKPOS in its SB_THUMBTRACK
            // handler gets the dragged position and not the stored nPos.
            b->tracking = true;
            Send(b, SB_THUMBTRACK, b->sliderPosition());
            return;  // the thumb follows the mouse while dragged
        default: return;
        }
        Send(b, code, 0);
        if (BarOf(b->hwnd) == b) b->setSliderPosition(b->info.nPos);  // where the parent put it
    });
    QObject::connect(b, &QAbstractSlider::sliderReleased, b, [b] {
        const int pos = b->sliderPosition();
        b->tracking = false;
        // The handle is copied first because the parent may destroy the bar while handling a
        // message; b is touched again only after BarOf still finds it.
        const HWND h = b->hwnd;
        Send(b, SB_THUMBPOSITION, pos);
        if (BarOf(h) != b) return;
        Send(b, SB_ENDSCROLL, 0);
        if (BarOf(h) == b) b->Apply();
    });
    // Holds the handle, not the bar, so each message looks the bar up again.
    st->classProc = [hwnd](UINT m, WPARAM w, LPARAM l, bool& handled) { return BarProc(hwnd, m, w, l, handled); };
    return MakeHost(hwnd, parent, b, WM_CTLCOLORSCROLLBAR);
}

}  // namespace platform::detail

BOOL CScrollBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(u"ScrollBar", u"", style, rect, parent, id);
}
int CScrollBar::GetScrollPos() const { return static_cast<int>(SendMessage(SBM_GETPOS)); }
int CScrollBar::SetScrollPos(int pos, BOOL redraw) { return static_cast<int>(SendMessage(SBM_SETPOS, static_cast<WPARAM>(pos), redraw)); }
void CScrollBar::GetScrollRange(LPINT minPos, LPINT maxPos) const {
    SendMessage(SBM_GETRANGE, reinterpret_cast<WPARAM>(minPos), reinterpret_cast<LPARAM>(maxPos));
}
void CScrollBar::SetScrollRange(int minPos, int maxPos, BOOL) {
    SendMessage(SBM_SETRANGE, static_cast<WPARAM>(minPos), maxPos);
}
BOOL CScrollBar::SetScrollInfo(LPSCROLLINFO info, BOOL redraw) {
    SendMessage(SBM_SETSCROLLINFO, static_cast<WPARAM>(redraw), reinterpret_cast<LPARAM>(info));
    return TRUE;
}
BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO info, UINT mask) const {
    if (!info) return FALSE;
    // The caller's own fMask is overwritten by mask; the free GetScrollInfo below uses the fMask
    // already in the record.
    info->fMask = mask;
    return static_cast<BOOL>(SendMessage(SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
}
int CScrollBar::GetScrollLimit() const {
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    GetScrollInfo(&si, SIF_RANGE | SIF_PAGE);
    return std::max(si.nMin, si.nMax - std::max(static_cast<int>(si.nPage) - 1, 0));
}

int SetScrollInfo(HWND hWnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
    // Only scroll-bar controls are served; for other bar values the 0 looks the same as a position
    // of 0.
    if (bar != SB_CTL) return 0;
    return static_cast<int>(::SendMessage(hWnd, SBM_SETSCROLLINFO, static_cast<WPARAM>(redraw), reinterpret_cast<LPARAM>(info)));
}
BOOL GetScrollInfo(HWND hWnd, int bar, LPSCROLLINFO info) {
    if (bar != SB_CTL) return FALSE;
    return static_cast<BOOL>(::SendMessage(hWnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
}
int SetScrollPos(HWND hWnd, int bar, int pos, BOOL redraw) {
    if (bar != SB_CTL) return 0;
    return static_cast<int>(::SendMessage(hWnd, SBM_SETPOS, static_cast<WPARAM>(pos), redraw));
}
int GetScrollPos(HWND hWnd, int bar) {
    if (bar != SB_CTL) return 0;
    return static_cast<int>(::SendMessage(hWnd, SBM_GETPOS, 0, 0));
}
