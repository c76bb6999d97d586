#include "platform/PaintDc.h"

#include <map>

#include "platform/Wnd.h"
#include "platform/detail/WndWidget.h"
#include "platform/qt/DcOnImage.h"

using platform::detail::WidgetOf;

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd ? wnd->GetSafeHwnd() : nullptr) {
    auto* w = WidgetOf(m_hWnd);
    if (!w) return;
    QRect r = w->InPaint() ? w->PaintRect() : QRect();
    if (r.isEmpty()) r = QRect(QPoint(0, 0), w->Backing().size());
    m_ps = RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    platform::qt::AttachDcToImage(*this, &w->Backing(), QPoint(0, 0), QRegion(r));
}

CPaintDC::~CPaintDC() {
    platform::qt::DetachDcFromImage(*this);
    // A paint outside the widget's own paint event (an UpdateWindow) is shown at the next flush.
    if (auto* w = WidgetOf(m_hWnd); w && !w->InPaint()) w->update();
}

CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd ? wnd->GetSafeHwnd() : nullptr) {
    auto* w = WidgetOf(m_hWnd);
    if (!w) return;
    platform::qt::AttachDcToImage(*this, &w->Backing(), QPoint(0, 0), QRegion());
}

CClientDC::~CClientDC() {
    platform::qt::DetachDcFromImage(*this);
    if (auto* w = WidgetOf(m_hWnd); w && !w->InPaint()) w->update();
}

namespace {
std::map<HDC, CClientDC*>& OpenDcs() {
    static std::map<HDC, CClientDC*> m;
    return m;
}
}  // namespace

HDC GetDC(HWND hWnd) {
    CWnd* wnd = CWnd::FromHandle(hWnd);
    if (!wnd) return nullptr;
    auto* dc = new CClientDC(wnd);
    if (!dc->GetSafeHdc()) {
        delete dc;
        return nullptr;
    }
    OpenDcs()[dc->GetSafeHdc()] = dc;
    return dc->GetSafeHdc();
}

int ReleaseDC(HWND, HDC dc) {
    auto it = OpenDcs().find(dc);
    if (it == OpenDcs().end()) return 0;
    delete it->second;
    OpenDcs().erase(it);
    return 1;
}
