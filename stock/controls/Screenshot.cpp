#include "controls/Screenshot.h"

CScreenshot::~CScreenshot() {
    if (m_pCaptureWnd) {
        if (m_pCaptureWnd->GetSafeHwnd()) m_pCaptureWnd->DestroyWindow();
        delete m_pCaptureWnd;
    }
}

HBITMAP CScreenshot::GetBitmap() {
    if (!m_pCaptureWnd || !m_pCaptureWnd->GetSafeHwnd()) return nullptr;
    const CRect sel = m_pCaptureWnd->m_rectSelect;
    HBITMAP result = nullptr;
    if (!sel.IsRectEmpty()) {
        CBitmap bitmap;
        if (bitmap.CreateCompatibleBitmap(&m_pCaptureWnd->m_dcScreen, sel.Width(), sel.Height())) {
            CDC mem;
            mem.CreateCompatibleDC(&m_pCaptureWnd->m_dcScreen);
            CBitmap* old = mem.SelectObject(&bitmap);
            mem.BitBlt(0, 0, sel.Width(), sel.Height(), &m_pCaptureWnd->m_dcScreen, sel.left, sel.top, SRCCOPY);
            if (old) mem.SelectObject(old);
            result = static_cast<HBITMAP>(bitmap.Detach());
        }
    }
    // The window is closed properly before its object goes (not left to a quit message).
    m_pCaptureWnd->DestroyWindow();
    delete m_pCaptureWnd;
    m_pCaptureWnd = nullptr;
    return result;
}
