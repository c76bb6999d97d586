// A picture file shown in a child window, drawn stretched over it; a click opens its web link.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/GdiPlus.h"
#include "platform/Wnd.h"

class CSkinImage {
public:
    CSkinImage();
    virtual ~CSkinImage();
    CSkinImage(const CSkinImage&) = delete;
    CSkinImage& operator=(const CSkinImage&) = delete;

    // Destroys the window (or releases) first, so Create must follow each load.
    BOOL LoadFromFile(LPCWSTR path);
    virtual BOOL Create(HWND parent, int x, int y, int cx, int cy);
    virtual BOOL Release();
    // Messages of the window before the default handling; nonzero when handled.
    virtual BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

    HWND GetSafeHwnd() const { return m_hWnd; }
    Gdiplus::Image* GetImage() const { return m_pImage; }

    HWND m_hWnd = nullptr;
    CString m_strLink;  // opened on a click when it is a web address; empty: no link
    std::uintptr_t m_gdiToken = 0;
    Gdiplus::Image* m_pImage = nullptr;
    std::vector<Gdiplus::GUID> m_dimensions;

    class Window;

protected:
    std::unique_ptr<Window> m_window;
};

// A CSkinImage that plays the frames of a multi-frame GIF with the file's own delays.
class CGifImage : public CSkinImage {
public:
    ~CGifImage() override;
    BOOL Create(HWND parent, int x, int y, int cx, int cy) override;
    BOOL Release() override;
    BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    unsigned m_nFrame = 0;
    unsigned m_nFrameCount = 0;
    std::vector<std::uint32_t> m_delays;  // hundredths of a second; empty: no delay property read
    bool m_bHasDelays = false;
};
