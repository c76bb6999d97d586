// For the window layer: points a DC at a window's backing image. Internal to the platform layer.
//
// origin is where the DC's device point (0, 0) lies in the image (a child window's offset inside
// its top-level image); clip, in the DC's device coordinates (client coordinates of the window),
// bounds every drawing of the DC, like the update region of BeginPaint. An empty clip region means
// the whole image. The image must be RGB32 (or ARGB32) and outlive the DC or a later Detach.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRegion>

class CDC;

namespace platform::qt {

void AttachDcToImage(CDC& dc, QImage* image, QPoint origin = {}, const QRegion& clip = {});
// Drops the image; the DC then draws nowhere until attached again or given a bitmap.
void DetachDcFromImage(CDC& dc);
// The image a DC draws on (its window image or its selected bitmap), null when none.
QImage* DcTargetImage(const CDC& dc);

}  // namespace platform::qt
