// A PNG picture strip of equal state images (side by side or stacked) that draws one state
// stretched into a rectangle, with its alpha.
#pragma once

#include <memory>

#include "platform/CString.h"
#include "platform/Geometry.h"
#include "platform/GdiTypes.h"

class CDC;
namespace Gdiplus {
class Image;
}

// Picture states of a strip; a state the strip lacks draws as state 0.
enum emPICState { PIC_NORMAL = 0, PIC_PRESSED = 1, PIC_HOVER = 2, PIC_DISABLED = 3 };
// How the state images lie in the strip.
enum emDirect { DIRECT_HORIZONTAL = 0, DIRECT_VERTICAL = 1 };

class CImageObj {
public:
    CImageObj();
    ~CImageObj();
    CImageObj(const CImageObj&) = delete;
    CImageObj& operator=(const CImageObj&) = delete;

    // From a resource of the program ("png" resources; anything else as a bitmap resource).
    BOOL SetImage(UINT resId, int count, emDirect direct, LPCWSTR type);
    BOOL SetImage(UINT resId, int count, int direct, LPCWSTR type) {
        return SetImage(resId, count, static_cast<emDirect>(direct), type);
    }
    // From an image file.
    BOOL SetImage(LPCWSTR path, int count, emDirect direct, LPCWSTR type);
    BOOL SetImage(LPCWSTR path, int count, int direct, LPCWSTR type) {
        return SetImage(path, count, static_cast<emDirect>(direct), type);
    }
    BOOL SetImage(const CString& path, int count, int direct, LPCWSTR type) {
        return SetImage(path.GetString(), count, static_cast<emDirect>(direct), type);
    }
    // Draws one state stretched over rect.
    void DrawPng(CDC* dc, const CRect& rect, int state) const;
    void DrawPng(CDC* dc, const CRect& rect, emPICState state) const { DrawPng(dc, rect, static_cast<int>(state)); }
    void Release();

    BOOL IsValid() const;
    int GetCount() const { return m_count; }
    // Size of one state image.
    int GetWidth() const;
    int GetHeight() const;

private:
    BOOL Take(Gdiplus::Image* image, int count, emDirect direct);
    std::unique_ptr<Gdiplus::Image> m_image;
    int m_count = 0;
    emDirect m_direct = DIRECT_VERTICAL;
};
