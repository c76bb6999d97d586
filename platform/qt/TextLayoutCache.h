// Text shaped once and kept between paints. Internal to the platform layer.
//
// Windows draw the same labels, cells and figures on every paint, and shaping a text costs
// several times drawing its glyphs. The cache holds, per font and text, the width and the glyph
// runs of a line, and the result of fitting a text into a width with an ellipsis. It belongs to
// the UI thread (a font's glyph tables belong to the thread that made them); other threads shape
// every time. It is bounded: when the newer half fills up, the older half is dropped, so texts
// drawn on every paint stay while passing ones (changing figures) age out.
//
// A one-line text drawn again in the same colours over the same few background colours (under
// the pixels its glyphs touch) is kept as its pixels too, a picture per background colour:
// blending a dozen glyphs through a painter costs several times copying them.
#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <cstdint>
#include <vector>

namespace platform::gdi {

// What a DC draws text with.
struct TextFont {
    QFont font;
    std::uint64_t serial = 0;  // the selected font's serial; 0 for the application's default
    int charExtra = 0;
};

class TextLayoutCache {
public:
    struct Key {
        std::uint64_t font = 0;
        int charExtra = 0;
        int width = -1;  // fitting width, -1 for a plain line
        unsigned mode = 0;  // how it is fitted
        QString text;
        bool operator==(const Key&) const = default;
    };
    // A line's pixels drawn with its pen at -ink.topLeft() over one background colour.
    struct Picture {
        QRgb color = 0;       // the text's
        QRgb background = 0;  // the raw pixel under the ink
        QImage image;         // null until the line is drawn a second time in these colours
    };
    // A row's run of pixels the glyphs touch, in ink coordinates: [x0, x1) on row y. A kept
    // line's ink is far smaller than 32767 pixels either way (kMaxPicturePixels in all).
    struct Span {
        std::int16_t y = 0;
        std::int16_t x0 = 0;
        std::int16_t x1 = 0;
    };
    static constexpr int kPicturesPerText = 3;
    struct Entry {
        int advance = -1;  // not measured yet
        bool shaped = false;
        QList<QGlyphRun> runs;  // with the pen at x = 0 on the baseline y = 0
        bool inked = false;
        QRect ink;  // the pixels the runs may touch, with a margin for smoothing
        bool fitted = false;
        QString fitText;  // the text cut to the key's width
        std::vector<Picture> pictures;  // at most kPicturesPerText
        // The pixels the glyphs touch: only the colours under those need pictures, and only
        // those are copied (a label beside a grid line or over a line's end keeps them).
        bool spanned = false;
        bool spansInside = false;  // no touched pixel on the ink's edge
        std::vector<Span> spans;
        // Each row's touched pixels from its first to its last, gaps included: over a plain
        // background (a cell just filled) a row is checked and copied at once.
        std::vector<Span> rows;
    };

    // Entries kept in each half, and the bytes their layouts may take (pictures apart): a
    // long session's passing figures, each with its glyphs and touched pixels, would otherwise
    // fill both halves to tens of megabytes.
    static constexpr qsizetype kHalf = 4096;
    static constexpr qsizetype kHalfBytes = qsizetype(2) << 20;

    // The UI thread's cache for a font, or null: another thread, the default font (it can change
    // under us), or caching switched off.
    static TextLayoutCache* For(const TextFont& f);
    // For comparing the cached and uncached drawing.
    static void SetEnabled(bool on);

    static Key KeyOf(const TextFont& f, const QString& text, int width = -1, unsigned mode = 0) {
        return Key{f.serial, f.charExtra, width, mode, text};
    }
    // The entry, made empty when new. Valid until the next Find.
    Entry& Find(const Key& k);

    // A font's line metrics: every text drawn asks for them, and the toolkit's metrics take a
    // lock and a font engine look-up each time. A serial never names two fonts, so they stay.
    struct Lines {
        int ascent = 0;
        int descent = 0;
        int height = 0;
        int leading = 0;
    };
    const Lines& LinesOf(const TextFont& f);
    qsizetype Size() const { return newer_.size() + older_.size(); }
    // What the entries' layouts take, by the same reckoning as kHalfBytes.
    qsizetype Bytes() const { return newerBytes_ + olderBytes_; }
    // The entry found last has grown by `bytes` (its glyphs, touched pixels or fitted text).
    void Charge(qsizetype bytes) { newerBytes_ += bytes; }
    static qsizetype BytesOf(const QList<QGlyphRun>& runs);
    static qsizetype BytesOf(const std::vector<Span>& spans) { return qsizetype(spans.capacity() * sizeof(Span)); }
    static qsizetype BytesOf(const QString& text) { return text.capacity() * qsizetype(sizeof(QChar)); }

    // Bytes of pictures the cache may hold: kept pictures stop being made beyond it.
    static constexpr qsizetype kPictureBudget = qsizetype(4) << 20;
    // Whether a picture of `bytes` may be made now; counts it when so (a negative count gives
    // bytes back).
    bool TakePictureBytes(qsizetype bytes);
    // Lines copied from pictures (for tests: a repaint must come from them).
    static std::uint64_t PicturesShown();
    static void NotePictureShown();

private:
    static qsizetype BytesOf(const Key& k, const Entry& e);

    QHash<Key, Entry> newer_, older_;
    qsizetype newerBytes_ = 0, olderBytes_ = 0;
    qsizetype pictureBytes_ = 0;
    // The entry found last: a text is measured, placed and drawn in one call, each asking.
    Key lastKey_;
    Entry* last_ = nullptr;
    QHash<std::uint64_t, Lines> lines_;
    std::uint64_t lastLinesSerial_ = 0;
    const Lines* lastLines_ = nullptr;
};

size_t qHash(const TextLayoutCache::Key& k, size_t seed = 0) noexcept;

}  // namespace platform::gdi
