/*
 * Loads GDI+ images from a file or a program resource for the caller, draws them through a
 * temporary Graphics on the given device context, and breaks text into bands of fixed height.
 */
#include "controls/ImageHelpers.h"

#include "platform/AppDir.h"
#include "platform/Dc.h"
#include "platform/Resource.h"

BOOL LoadImageFromFile(LPCWSTR path, Image** out) {
    if (!out) return FALSE;
    if (!path || !PathFileExistsW(path)) {
        *out = nullptr;
        return FALSE;
    }
    *out = Image::FromFile(path);
    return TRUE;
}

BOOL LoadPngFromResource(UINT id, Image** out) {
    if (!out) return FALSE;
    auto bytes = platform::Resource::Find(platform::ResType::Png, id);
    if (!bytes || bytes->empty()) return FALSE;
    // The image keeps its own copy of the bytes, so nothing else has to outlive it.
    *out = Image::FromMemory(bytes->data(), bytes->size());
    return TRUE;
}

void DrawImage(CDC* dc, Image* image, int x, int y) {
    if (!dc || !image) return;
    Gdiplus::Graphics g(dc);
    // Passing the pixel size explicitly keeps GDI+ from scaling the picture by its stored
    // resolution.
    g.DrawImage(image, x, y, static_cast<int>(image->GetWidth()), static_cast<int>(image->GetHeight()));
}

void DrawImageStretch(CDC* dc, Image* image, int left, int top, int right, int bottom) {
    if (!dc || !image) return;
    Gdiplus::Graphics g(dc);
    // The target comes as edges, GDI+ wants a size: left 10 and right 110 give a width of 100. The
    // source is the whole image.
    g.DrawImage(image, Gdiplus::Rect(left, top, right - left, bottom - top), 0, 0,
                static_cast<int>(image->GetWidth()), static_cast<int>(image->GetHeight()), Gdiplus::UnitPixel);
}

void DrawTextLines(CDC* dc, const CString& text, const CRect& rect) {
    if (!dc) return;
    const int lines = (rect.bottom - rect.top) / 20;
    if (lines <= 0) return;
    int start = 0;
    const int length = text.GetLength();
    // Each band draws the text from start, then start moves on by the characters that fitted. A
    // height of 50 gives two lines, at 0 to 20 and 20 to 40 from the top; the second takes all the
    // remaining text and the last 10 pixels stay empty.
    for (int n = 1; n <= lines && start < length; ++n) {
        CRect band(rect.left, rect.top + 20 * (n - 1), rect.right, rect.top + 20 * n);
        CString rest = text.Mid(start);
        if (n < lines) {
            DRAWTEXTPARAMS params;
            dc->DrawTextEx(rest, &band, DT_EDITCONTROL | DT_NOPREFIX | DT_EXTERNALLEADING | DT_WORDBREAK, &params);
            if (params.uiLengthDrawn == 0) break;  // nothing fits: stop rather than loop
            start += static_cast<int>(params.uiLengthDrawn);
        } else {
            dc->DrawText(rest, &band, DT_END_ELLIPSIS | DT_EDITCONTROL | DT_NOPREFIX | DT_EXTERNALLEADING);
        }
    }
}
