// Pixel-level drawing shared by the DC's operations. Internal to the platform layer.
//
// Shapes become pixel regions which are then written with the DC's ROP2 mode, so XOR and NOT-XOR
// drawing is exact and drawing twice restores the pixels. Thin lines use a Bresenham walk that
// leaves out the last pixel, as GDI does.
#pragma once

#include <QPainterPath>
#include <QRegion>
#include <QVector>
#include <functional>

#include "platform/qt/DcImpl.h"

class CDC;

namespace platform::gdi {

// Logical -> image translation of a DC.
QPoint ImageOffset(const DcImpl& d);

std::uint32_t Rop2(int rop, std::uint32_t pen, std::uint32_t dst);
// Plain pixel access in COLORREF terms on any of the bitmap formats.
void WritePixel(QImage& img, int x, int y, COLORREF c);
COLORREF ReadPixel(const QImage& img, int x, int y);
// Writes c combined with the existing pixel by rop.
void WritePixelRop(QImage& img, int x, int y, COLORREF c, int rop);

bool PenIsNull(const DcImpl& d);
// Polyline through logical points with the selected pen; each segment leaves out its end point.
void DrawLines(DcImpl& d, const QVector<QPoint>& pts, bool closedShape);
void DrawLines(DcImpl& d, const QPoint* pts, qsizetype count, bool closedShape);
// Upright two-point segments (pts holds `pairs` pairs sharing their x) with a solid one-pixel pen,
// drawn row by row in one pass: the pixels DrawLines leaves, without walking the whole picture
// top to bottom once per segment. False (nothing drawn) where DrawLines must draw them.
bool DrawUprightSegments(DcImpl& d, const QPoint* pts, qsizetype pairs);
// A solid colour over a logical rectangle where the target is 32-bit and the clip one
// rectangle; false (nothing drawn) when the general region path must do it.
bool FillSolidFast(DcImpl& d, const QRect& logical, COLORREF c);
// Interior of a logical path with the selected brush.
void FillShape(DcImpl& d, const QPainterPath& path);
// Outline of a logical path with the selected pen.
void StrokeShape(DcImpl& d, const QPainterPath& path);
// A logical or device region with a brush. useRop applies the DC's ROP2 (or ropOverride).
void FillArea(DcImpl& d, const QRegion& logical, const BrushData& b, bool useRop, int ropOverride = 0);
void FillDeviceRegion(DcImpl& d, const QRegion& device, const BrushData& b, bool useRop, int ropOverride = 0);
// The pixels whose centres lie inside a path (aliased fill).
QRegion PathToRegion(const QPainterPath& path);
// Runs fn with a painter on the DC's target clipped to its clip, translated to logical
// coordinates. Targets that QPainter cannot draw on are converted and written back in place.
// `reach` (image pixels), when given, holds everything fn may change; `withinReach` tells fn
// whether the painter's clip already lies inside it (a further clip to it would only cost).
bool WithPainter(DcImpl& d, const std::function<void(QPainter&)>& fn, const QRect* reach = nullptr,
                 bool* withinReach = nullptr);

bool DrawIconOn(CDC& dc, int x, int y, HICON icon);

}  // namespace platform::gdi
