// What a drawing handle holds, and the process-wide handle table. Internal to the platform layer.
#pragma once

#include <QFont>
#include <QImage>
#include <QRegion>
#include <QVector>
#include <cstdint>
#include <memory>

#include "platform/GdiTypes.h"

class QImageReader;
class QIODevice;

class CGdiObject;

namespace platform::gdi {

enum class Kind { Pen, Brush, Font, Bitmap, Region, Palette };

struct GdiData {
    explicit GdiData(Kind k) : kind(k) {}
    virtual ~GdiData() = default;
    const Kind kind;
};

struct PenData : GdiData {
    PenData() : GdiData(Kind::Pen) {}
    int style = PS_SOLID;  // full style word (PS_GEOMETRIC, caps, joins)
    int width = 1;
    COLORREF color = 0;
    QVector<DWORD> user;  // PS_USERSTYLE dash lengths
    int Base() const { return style & PS_STYLE_MASK; }
};

struct BrushData : GdiData {
    BrushData() : GdiData(Kind::Brush) {}
    UINT style = BS_SOLID;
    int hatch = 0;
    COLORREF color = 0;
    QImage pattern;  // BS_PATTERN, RGB32
};

struct FontData : GdiData {
    FontData() : GdiData(Kind::Font) {}
    LOGFONTW lf{};
    QFont font;
    // Laid-out text is kept per serial. Fonts that come out the same share one (windows make
    // their fonts afresh for every paint, and their texts would never be found again); a serial
    // never names two different fonts, though a new font may get a freed one's address.
    std::uint64_t serial = 0;

    // Sets the font and the serial that goes with it.
    void SetFont(const QFont& f);
};

struct BitmapData : GdiData {
    BitmapData();
    // RGB32 for colour bitmaps, Indexed8 for 8-bpp DIB sections, Mono (MSB first, like Windows)
    // for 1-bpp ones. Never copied while in use: DIB section callers hold a pointer to its bits.
    QImage image;
    bool dibSection = false;
    int bitsPixel = 32;
    // Names the bitmap's picture to a text watch (the image's own serial changes when a shared
    // image is first drawn on).
    const std::uint64_t picture;
};

struct RegionData : GdiData {
    RegionData() : GdiData(Kind::Region) {}
    QRegion rgn;
};

using DataPtr = std::shared_ptr<GdiData>;

// Registers new data and returns its handle.
HGDIOBJ Register(DataPtr data);
// The data of a live handle, or null.
DataPtr Lookup(HGDIOBJ h);
template <class T>
std::shared_ptr<T> LookupAs(HGDIOBJ h, Kind k) {
    DataPtr d = Lookup(h);
    if (!d || d->kind != k) return nullptr;
    return std::static_pointer_cast<T>(d);
}
// Drops the table's ownership. DCs that selected the object keep it alive.
bool Unregister(HGDIOBJ h);
// Binds/unbinds the owning wrapper of a handle (for FromHandle).
void BindWrapper(HGDIOBJ h, CGdiObject* w);
void UnbindWrapper(HGDIOBJ h, CGdiObject* w);
CGdiObject* Wrapper(HGDIOBJ h);
// Wrapper objects alive now: a pointer the caller kept after its object died is refused.
void TrackWrapper(const CGdiObject* w, bool live);
bool IsLiveWrapper(const CGdiObject* w);

// Image bytes (BMP, PNG, JPEG, GIF) as a 32-bit bitmap: colour premultiplied, alpha in the top
// byte as a 32-bit DIB keeps it. Null, with a log line, when undecodable.
QImage DecodeToRgb32(const QByteArray& bytes, const char* what);
QImage DecodeToRgb32(QIODevice& device, const char* what);
// Points the reader at the format the device's first bytes name (BMP, PNG, GIF, JPEG), so it
// takes that decoder at once instead of loading every image plugin to ask which one reads it;
// other contents are left to the reader's own look at the bytes.
void ChooseImageFormat(QImageReader& reader, QIODevice& device);
HGDIOBJ NewBitmap(QImage img, bool dib, int bpp);

QColor ToQColor(COLORREF c);
COLORREF FromQRgb(QRgb c);

// Conversions used by the DC.
QFont MakeQFont(const LOGFONTW& lf);
// Maps a Windows face name to installed families through the one face table.
QStringList MapFace(const QString& face);

}  // namespace platform::gdi
