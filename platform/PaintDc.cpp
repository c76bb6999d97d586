/*
 * Provides drawing contexts that paint into a window's backing image. The classes attach on
 * construction and detach on destruction; the handle functions wrap such objects and keep them in
 * one table until the matching release. Contexts attach only on the UI thread, and drawing done
 * outside a paint is flushed to the screen when the context ends.
 */
#include "platform/PaintDc.h"

#include <map>

#include "platform/MessageQueue.h"
#include "platform/Wnd.h"
#include "platform/detail/WndWidget.h"
#include "platform/qt/DcOnImage.h"

namespace {
// DCs handed out by GetDC/BeginPaint, freed by ReleaseDC/EndPaint.
std::map<HDC, CClientDC*>& Handed() {
    // Allocated and never freed, so the table stays usable while other static objects are
    // destroyed at exit.
    static auto* m = new std::map<HDC, CClientDC*>;
    return *m;
}

class HandleDc : public CClientDC {
public:
    explicit HandleDc(HWND h) : CClientDC(CWnd::FromHandle(h)) {}
};
}  // namespace

CClientDC::CClientDC(CWnd* wnd) { AttachTo(wnd ? wnd->m_hWnd : nullptr, false); }

void CClientDC::AttachTo(HWND hWnd, bool inPaint) {
    platform::detail::WndWidget* w = platform::detail::WidgetOf(hWnd);
    if (!w || !platform::IsUiThread()) return;
    m_hWnd = hWnd;
    // A paint context made while the window is not painting counts as an ordinary client context,
    // so it gets no paint clip and flushes at the end.
    m_inPaint = inPaint && w->InPaint();
    QRegion clip;
    if (m_inPaint) clip = w->PaintRegion();
    platform::qt::AttachDcToImage(*this, &w->Backing(), QPoint(), clip);
}

CClientDC::~CClientDC() {
    // Detaching comes first, so the image is no longer being drawn on when it is flushed.
    platform::qt::DetachDcFromImage(*this);
    // Outside a paint, what was drawn goes to the screen now, without asking the window to paint.
    if (!m_inPaint)
        if (platform::detail::WndWidget* w = platform::detail::WidgetOf(m_hWnd)) w->FlushBacking();
}

CPaintDC::CPaintDC(CWnd* wnd) {
    const HWND h = wnd ? wnd->m_hWnd : nullptr;
    AttachTo(h, true);
    m_ps.hdc = m_hDC;
    m_ps.fErase = FALSE;
    if (platform::detail::WndWidget* w = platform::detail::WidgetOf(h)) {
        const QRect r = w->InPaint() ? w->PaintRect() : w->rect();
        // Right and bottom are exclusive in RECT, while QRect::right() is inclusive: left 10 and
        // width 5 give 15, not 14.
        m_ps.rcPaint = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
}

HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT ps) {
    if (!IsWindow(hWnd)) return nullptr;
    auto* dc = new CPaintDC(CWnd::FromHandle(hWnd));
    // No handle means that attaching failed, for example off the UI thread; nothing is entered in
    // the table then.
    if (!dc->m_hDC) {
        delete dc;
        return nullptr;
    }
    if (ps) *ps = dc->m_ps;
    Handed()[dc->m_hDC] = dc;
    return dc->m_hDC;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
    if (!ps) return FALSE;
    // The context is found by the handle in ps alone, so the caller must pass the structure
    // BeginPaint filled.
    auto it = Handed().find(ps->hdc);
    if (it == Handed().end()) return FALSE;
    delete it->second;
    Handed().erase(it);
    return TRUE;
}

HDC GetDC(HWND hWnd) {
    if (!IsWindow(hWnd)) return nullptr;
    auto* dc = new HandleDc(hWnd);
    if (!dc->m_hDC) {
        delete dc;
        return nullptr;
    }
    Handed()[dc->m_hDC] = dc;
    return dc->m_hDC;
}

// No separate frame area here: the result draws on the same backing image as GetDC.
HDC GetWindowDC(HWND hWnd) { return GetDC(hWnd); }

int ReleaseDC(HWND, HDC dc) {
    auto it = Handed().find(dc);
    if (it == Handed().end()) return 0;
    // Deleting the object detaches and flushes it. Its entry goes too, so releasing the same
    // handle twice returns 0.
    delete it->second;
    Handed().erase(it);
    return 1;
}

// The table keeps owning the context behind the result; hand it back with ReleaseDC and do not
// delete it.
CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
CDC* CWnd::GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }
int CWnd::ReleaseDC(CDC* dc) { return dc ? ::ReleaseDC(m_hWnd, dc->m_hDC) : 0; }
