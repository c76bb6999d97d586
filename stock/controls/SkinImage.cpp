#include "controls/SkinImage.h"

#include "platform/Cursor.h"
#include "platform/OpenLink.h"
#include "platform/PaintDc.h"

namespace {
constexpr DWORD kStaticBlackFrame = 0x7;
constexpr DWORD kStaticNotify = 0x100;
constexpr DWORD kNoParentNotify = 0x4;
constexpr UINT_PTR kFrameTimer = 1;
}  // namespace

// The child window behind a picture: every message is offered to the picture first.
class CSkinImage::Window : public CWnd {
public:
    explicit Window(CSkinImage* owner) : m_owner(owner) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
        case WM_DESTROY:
            m_owner->Release();
            break;
        case WM_PAINT: {
            CPaintDC dc(this);
            CRect rc;
            GetClientRect(&rc);
            if (m_owner->m_pImage) {
                Gdiplus::Graphics g(&dc);
                g.DrawImage(m_owner->m_pImage, 0, 0, rc.Width(), rc.Height());
            }
            return 0;
        }
        case WM_SETCURSOR:
            ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
            return 1;
        case WM_ERASEBKGND:
            return 1;
        case WM_LBUTTONUP:
            if (!m_owner->m_strLink.IsEmpty()) platform::OpenWebLink(m_owner->m_strLink);
            break;
        default:
            if (m_owner->OnMessage(message, wParam, lParam)) return 0;
            break;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    CSkinImage* m_owner;
};

CSkinImage::CSkinImage() {
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&m_gdiToken, &input, nullptr);
}

CSkinImage::~CSkinImage() {
    if (m_window && m_window->GetSafeHwnd()) m_window->DestroyWindow();
    else CSkinImage::Release();
    Gdiplus::GdiplusShutdown(m_gdiToken);
}

BOOL CSkinImage::LoadFromFile(LPCWSTR path) {
    if (m_window && m_window->GetSafeHwnd()) m_window->DestroyWindow();
    else Release();
    m_pImage = Gdiplus::Image::FromFile(path);
    return m_pImage != nullptr;
}

BOOL CSkinImage::Create(HWND parent, int x, int y, int cx, int cy) {
    if (!m_pImage || !IsWindow(parent) || m_hWnd) return 0;
    CWnd* parentWnd = CWnd::FromHandle(parent);
    auto window = std::make_unique<Window>(this);
    DWORD style = WS_CHILD | WS_VISIBLE | kStaticBlackFrame;
    if (!m_strLink.IsEmpty()) style |= kStaticNotify;
    if (!window->CreateEx(kNoParentNotify, u"Static", u"", style, CRect(0, 0, 0, 0), parentWnd, 0)) return 0;
    m_window = std::move(window);
    m_hWnd = m_window->GetSafeHwnd();
    const unsigned count = m_pImage->GetFrameDimensionsCount();
    if (count == 0) return 0;
    m_dimensions.resize(count);
    if (m_pImage->GetFrameDimensionsList(m_dimensions.data(), count) != Gdiplus::Ok) return 0;
    if (cx < 1) cx = static_cast<int>(m_pImage->GetWidth());
    if (cy < 1) cy = static_cast<int>(m_pImage->GetHeight());
    m_window->SetWindowPos(nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    return 1;
}

BOOL CSkinImage::Release() {
    delete m_pImage;
    m_pImage = nullptr;
    m_dimensions.clear();
    m_strLink.Empty();
    m_hWnd = nullptr;
    return 1;
}

BOOL CSkinImage::OnMessage(UINT, WPARAM, LPARAM) { return 0; }

CGifImage::~CGifImage() {
    if (m_window && m_window->GetSafeHwnd()) m_window->DestroyWindow();
    else CGifImage::Release();
}

BOOL CGifImage::Create(HWND parent, int x, int y, int cx, int cy) {
    if (!CSkinImage::Create(parent, x, y, cx, cy)) return 0;
    m_nFrameCount = m_pImage->GetFrameCount(&m_dimensions[0]);
    if (m_nFrameCount == 0) return 0;
    if (m_nFrameCount == 1) return 1;  // a still picture
    const unsigned size = m_pImage->GetPropertyItemSize(Gdiplus::PropertyTagFrameDelay);
    if (size == 0) return 0;
    std::vector<std::uint8_t> buffer(size);
    auto* item = reinterpret_cast<Gdiplus::PropertyItem*>(buffer.data());
    if (m_pImage->GetPropertyItem(Gdiplus::PropertyTagFrameDelay, size, item) != Gdiplus::Ok) return 0;
    if (item->type != Gdiplus::PropertyTagTypeLong) return 0;
    const auto* values = static_cast<const std::uint32_t*>(item->value);
    m_delays.assign(values, values + item->length / sizeof(std::uint32_t));
    if (m_delays.size() < m_nFrameCount) m_delays.resize(m_nFrameCount, 0);
    m_bHasDelays = true;
    m_window->SetTimer(kFrameTimer, m_delays[0] * 10);
    return 1;
}

BOOL CGifImage::OnMessage(UINT message, WPARAM wParam, LPARAM) {
    if (message != WM_TIMER || wParam != kFrameTimer || !m_pImage || m_nFrameCount == 0) return 0;
    m_nFrame = m_nFrame + 1 >= m_nFrameCount ? 0 : m_nFrame + 1;
    m_pImage->SelectActiveFrame(&m_dimensions[0], m_nFrame);
    m_window->SetTimer(kFrameTimer, m_bHasDelays ? m_delays[m_nFrame] * 10 : 0);
    m_window->Invalidate(FALSE);
    m_window->UpdateWindow();
    return 1;
}

BOOL CGifImage::Release() {
    if (m_window && m_window->GetSafeHwnd()) m_window->KillTimer(kFrameTimer);
    m_delays.clear();
    m_bHasDelays = false;
    m_nFrame = m_nFrameCount = 0;
    return CSkinImage::Release();
}
