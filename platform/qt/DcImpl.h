// The state behind a CDC. Internal to the platform layer.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRegion>
#include <memory>
#include <optional>
#include <vector>

#include "platform/qt/GdiData.h"

namespace platform::gdi {

// Everything SaveDC keeps.
struct DcState {
    DataPtr pen, brush, font, bitmap;
    HGDIOBJ hPen = nullptr, hBrush = nullptr, hFont = nullptr, hBitmap = nullptr;
    COLORREF textColor = 0x000000;
    COLORREF bkColor = 0xFFFFFF;
    COLORREF dcBrushColor = 0xFFFFFF;
    COLORREF dcPenColor = 0x000000;
    int bkMode = OPAQUE;
    UINT textAlign = TA_LEFT | TA_TOP;
    int charExtra = 0;
    int rop2 = R2_COPYPEN;
    int stretchMode = BLACKONWHITE;
    int mapMode = MM_TEXT;
    int polyFill = ALTERNATE;
    int arcDir = AD_COUNTERCLOCKWISE;
    QPoint viewportOrg;  // device units
    QPoint windowOrg;    // logical units
    QPoint curPos;       // logical
    std::optional<QRegion> clip;  // device coordinates; none = no clip of its own
};

// The painter a DC keeps open through a batch of drawing calls (platform::DcBatch), with what it
// was opened for: it serves a call only on the same pixels under the same one-rectangle clip.
struct KeptPainter {
    DataPtr bitmap;  // keeps a memory DC's image alive until the painter is done with it
    QImage* target = nullptr;
    const uchar* bits = nullptr;
    QRect clip;
    QPainter painter;  // ends before the bitmap goes
};

struct DcImpl {
    DcState st;
    std::vector<DcState> saved;
    // Window DC: external image, device origin inside it, base clip (device coords).
    QImage* external = nullptr;
    QPoint deviceOffset;
    QRegion baseClip;  // empty = whole image
    bool memoryDc = false;
    bool valid = false;
    int batchDepth = 0;
    std::unique_ptr<KeptPainter> kept;

    DcImpl() = default;
    DcImpl(const DcImpl&) = delete;
    DcImpl& operator=(const DcImpl&) = delete;
    ~DcImpl();
    // Back to a DC that draws nowhere (a batch in progress stays counted).
    void Reset();
    // Closes the kept painter, if any; the next batched call opens one again.
    void EndKeptPainter();
    // The kept painter for drawing on img under a one-rectangle clip (image pixels, untranslated),
    // opened when there is none or the one kept was for other pixels or another clip; null when
    // the image cannot be painted.
    KeptPainter* KeptFor(QImage* img, const QRect& clip);
    // Closes whichever DC's kept painter is open on this thread (before painting an image some
    // other way).
    static void EndAnyKeptPainter();

    // The image drawn on, or null.
    QImage* Target() const;
    // The picture drawn on as a text watch names it (0: none).
    std::uint64_t PictureId() const;
    // Logical -> image pixel coordinates.
    QPoint ToImage(int x, int y) const {
        return QPoint(x - st.windowOrg.x() + st.viewportOrg.x() + deviceOffset.x(),
                      y - st.windowOrg.y() + st.viewportOrg.y() + deviceOffset.y());
    }
    QPoint LogicalToDevice(int x, int y) const {
        return QPoint(x - st.windowOrg.x() + st.viewportOrg.x(), y - st.windowOrg.y() + st.viewportOrg.y());
    }
    // Effective clip in image coordinates, intersected with the image bounds.
    QRegion EffectiveClip() const;
    // The effective clip when it is one rectangle (possibly empty), found without building a
    // region; false when it has more than one rectangle or there is no target. With `reach`
    // (image pixels), only the clip within it counts: a cell's text under a paint of several
    // cells has one rectangle there.
    bool SimpleClip(QRect* out, const QRect* reach = nullptr) const;
    // A rectangle that holds the effective clip (its bounds, or more when clips of several
    // rectangles meet), found without building a region; empty when nothing can be drawn.
    QRect ClipBounds() const;
};

}  // namespace platform::gdi
