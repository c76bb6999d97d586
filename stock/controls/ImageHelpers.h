// Picture helpers: images from files or "PNG" resources, drawn in their own size or stretched,
// and a text laid out as a column of 20-pixel lines.
#pragma once

#include "platform/CString.h"
#include "platform/GdiPlus.h"
#include "platform/Geometry.h"

class CDC;
using Gdiplus::Image;

// True with the image (which may carry a decoding failure) when the file exists; false and null
// when it does not.
BOOL LoadImageFromFile(LPCWSTR path, Image** out);
// False, leaving *out as it was, when the program has no such "PNG" resource.
BOOL LoadPngFromResource(UINT id, Image** out);
void DrawImage(CDC* dc, Image* image, int x, int y);
void DrawImageStretch(CDC* dc, Image* image, int left, int top, int right, int bottom);
// As many 20-pixel lines as the rectangle holds, word-wrapped; the last one ends in an ellipsis.
void DrawTextLines(CDC* dc, const CString& text, const CRect& rect);
