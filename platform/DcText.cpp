// Text output of CDC: TextOut, ExtTextOut, DrawText and the text measurements.
#include <QFontMetrics>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/Dc.h"
#include "platform/TextWatch.h"
#include "platform/qt/DcImpl.h"
#include "platform/qt/DcPaint.h"
#include "platform/qt/TextLayoutCache.h"

using namespace platform::gdi;
using platform::DrawnLine;
using platform::TextWatch;

namespace {

TextFont TextFontOf(const DcImpl& d) {
    auto f = std::static_pointer_cast<FontData>(d.st.font);
    TextFont t{f ? f->font : QFont(), f ? f->serial : 0, d.st.charExtra};
    if (d.st.charExtra != 0) t.font.setLetterSpacing(QFont::AbsoluteSpacing, d.st.charExtra);
    return t;
}

QFont FontOf(const DcImpl& d) { return TextFontOf(d).font; }

int Escapement(const DcImpl& d) {
    auto f = std::static_pointer_cast<FontData>(d.st.font);
    return f ? f->lf.lfEscapement : 0;
}

QString Q(LPCWSTR text, int count) {
    if (!text) return {};
    if (count < 0) {
        count = 0;
        while (text[count]) ++count;
    }
    return QString::fromUtf16(text, count);
}

// A font's metrics for one call: the line's numbers are kept per font (each cell's text asks for
// them), and the toolkit's metrics object is made only when a text is measured afresh.
class Metrics {
public:
    explicit Metrics(const TextFont& tf) : font_(tf.font) {
        if (TextLayoutCache* cache = TextLayoutCache::For(tf)) {
            lines_ = cache->LinesOf(tf);
        } else {
            const QFontMetrics& fm = Fm();
            lines_ = {fm.ascent(), fm.descent(), fm.height(), fm.leading()};
        }
    }
    int ascent() const { return lines_.ascent; }
    int descent() const { return lines_.descent; }
    int height() const { return lines_.height; }
    int leading() const { return lines_.leading; }
    int horizontalAdvance(const QString& s) const { return Fm().horizontalAdvance(s); }
    int horizontalAdvance(QChar c) const { return Fm().horizontalAdvance(c); }

private:
    const QFontMetrics& Fm() const {
        if (!fm_) fm_.emplace(font_);
        return *fm_;
    }
    const QFont& font_;
    TextLayoutCache::Lines lines_;
    mutable std::optional<QFontMetrics> fm_;
};

int Advance(const QFontMetrics& fm, const QString& s) { return s.isEmpty() ? 0 : fm.horizontalAdvance(s); }
int Advance(const Metrics& fm, const QString& s) { return s.isEmpty() ? 0 : fm.horizontalAdvance(s); }

// The width of a whole line, kept when the UI thread measures it.
int LineWidth(const TextFont& tf, const Metrics& fm, const QString& s) {
    if (s.isEmpty()) return 0;
    TextLayoutCache* cache = TextLayoutCache::For(tf);
    if (!cache) return fm.horizontalAdvance(s);
    TextLayoutCache::Entry& e = cache->Find(TextLayoutCache::KeyOf(tf, s));
    if (e.advance < 0) e.advance = fm.horizontalAdvance(s);
    return e.advance;
}

// One line shaped as QPainter::drawText shapes it, its glyphs placed from the pen at x = 0 on
// the baseline y = 0 (a line mixing fonts is as tall as its tallest, which moves no baseline).
QList<QGlyphRun> Shape(const QFont& font, const QString& s) {
    QTextLayout layout(s, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    QList<QGlyphRun> runs = layout.glyphRuns();
    const qreal ascent = line.isValid() ? line.ascent() : 0;
    for (QGlyphRun& r : runs) {
        QList<QPointF> pos = r.positions();
        for (QPointF& p : pos) p.ry() -= ascent;
        r.setPositions(pos);
    }
    return runs;
}

// Whether a line's layout is kept: tabs move with the pen's place on the line, and a line's
// underline follows each of its fonts, so such lines are shaped afresh.
bool Kept(const TextFont& tf, const QString& s) {
    return !tf.font.underline() && !tf.font.strikeOut() && !tf.font.overline() && !s.contains(QLatin1Char('\t'));
}

// A kept line's glyphs, shaped once.
void Shaped(TextLayoutCache& cache, TextLayoutCache::Entry& e, const TextFont& tf, const QString& s) {
    if (e.shaped) return;
    e.runs = Shape(tf.font, s);
    e.shaped = true;
    cache.Charge(TextLayoutCache::BytesOf(e.runs));
}

// Draws one line with its baseline at (x, baseline); the painter's font must be the text's when
// the glyphs are not kept.
void DrawLine(QPainter& p, const TextFont& tf, int x, int baseline, const QString& s) {
    if (s.isEmpty()) return;
    TextLayoutCache* cache = Kept(tf, s) ? TextLayoutCache::For(tf) : nullptr;
    if (!cache) {
        p.drawText(QPoint(x, baseline), s);
        return;
    }
    TextLayoutCache::Entry& e = cache->Find(TextLayoutCache::KeyOf(tf, s));
    Shaped(*cache, e, tf, s);
    for (const QGlyphRun& r : e.runs) p.drawGlyphRun(QPointF(x, baseline), r);
}

// Shapes a kept line and works out where it may touch pixels, once.
void Ink(TextLayoutCache& cache, TextLayoutCache::Entry& e, const TextFont& tf, const QString& s) {
    Shaped(cache, e, tf, s);
    if (!e.inked) {
        QRectF ink;
        // The glyphs' own outlines: a laid-out run's bounding rectangle is its line's box.
        for (const QGlyphRun& r : e.runs) {
            const QRawFont font = r.rawFont();
            const QList<quint32> glyphs = r.glyphIndexes();
            const QList<QPointF> at = r.positions();
            for (qsizetype i = 0; i < std::min(glyphs.size(), at.size()); ++i) ink |= font.boundingRect(glyphs[i]).translated(at[i]);
        }
        // Smoothing and hinting may spill a pixel past the outlines.
        e.ink = ink.toAlignedRect().adjusted(-2, -2, 2, 2);
        e.inked = true;
    }
}

// Where a kept line drawn with its pen at (0, 0) on the baseline may touch pixels; false when
// the line is not kept (it is drawn clipped, as any text).
bool InkOf(const TextFont& tf, const QString& s, QRect* out) {
    TextLayoutCache* cache = Kept(tf, s) ? TextLayoutCache::For(tf) : nullptr;
    if (!cache) return false;
    TextLayoutCache::Entry& e = cache->Find(TextLayoutCache::KeyOf(tf, s));
    Ink(*cache, e, tf, s);
    *out = e.ink;
    return true;
}

// Pictures larger than this are not kept (a text that long is rarely drawn twice alike).
constexpr int kMaxPicturePixels = 64 * 256;

// Works out which pixels of its ink a kept line's glyphs touch: drawn in white on black, a pixel
// they leave black is one the painter leaves as it was (it skips pixels of no coverage).
void Spans(TextLayoutCache& cache, TextLayoutCache::Entry& e, QImage::Format format) {
    if (e.spanned) return;
    e.spanned = true;
    e.spans.clear();
    e.rows.clear();
    QImage cover(e.ink.size(), format);
    cover.fill(QColor(0, 0, 0));
    {
        QPainter p(&cover);
        p.setPen(QColor(255, 255, 255));
        for (const QGlyphRun& r : e.runs) p.drawGlyphRun(QPointF(-e.ink.left(), -e.ink.top()), r);
    }
    const int w = cover.width(), h = cover.height();
    bool edge = false;
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(cover.constScanLine(y));
        for (int x = 0; x < w;) {
            if (!(line[x] & 0xFFFFFFu)) {
                ++x;
                continue;
            }
            const int x0 = x;
            while (x < w && (line[x] & 0xFFFFFFu)) ++x;
            const auto y16 = static_cast<std::int16_t>(y), x016 = static_cast<std::int16_t>(x0), x16 = static_cast<std::int16_t>(x);
            e.spans.push_back({y16, x016, x16});
            if (!e.rows.empty() && e.rows.back().y == y16) e.rows.back().x1 = x16;
            else e.rows.push_back({y16, x016, x16});
            edge = edge || y == 0 || y == h - 1 || x0 == 0 || x == w;
        }
    }
    e.spansInside = !edge;
    e.spans.shrink_to_fit();
    e.rows.shrink_to_fit();
    cache.Charge(TextLayoutCache::BytesOf(e.spans) + TextLayoutCache::BytesOf(e.rows));
}

// Draws a one-line kept text from its pictures: its glyphs blended once over each colour found
// under the pixels they touch, then those pixels copied. `pen` is the pen on the baseline and
// `area` where the text may show, in image pixels. False when it must be drawn as any text: not
// kept, over more colours than it keeps pictures of, seen for the first time in these colours,
// or the pictures' room is used up.
bool DrawPicture(QImage& img, const TextFont& tf, const QString& s, QPoint pen, const QRect& area, QRgb color) {
    if (s.isEmpty() || img.devicePixelRatio() != 1.0) return false;
    TextLayoutCache* cache = Kept(tf, s) ? TextLayoutCache::For(tf) : nullptr;
    if (!cache) return false;
    TextLayoutCache::Entry& e = cache->Find(TextLayoutCache::KeyOf(tf, s));
    Ink(*cache, e, tf, s);
    const QRect ink = e.ink.translated(pen);
    const QRect shown = ink & area & img.rect();
    if (shown.isEmpty()) return true;
    if (ink.width() * ink.height() > kMaxPicturePixels) return false;
    Spans(*cache, e, img.format());
    // Glyphs reaching the ink's edge may reach past it.
    if (!e.spansInside) return false;
    // The touched pixels in view, clipped to `shown` (ink coordinates).
    const QRect in = shown.translated(-ink.topLeft());
    uchar* const bits = img.bits();
    const qsizetype bpl = img.bytesPerLine();
    auto row = [&](int y) { return reinterpret_cast<QRgb*>(bits + (y + ink.top()) * bpl) + ink.left(); };
    // Whether every pixel of `runs` in view is `bg` (the first such pixel when none is found yet).
    const auto plain = [&](const std::vector<TextLayoutCache::Span>& runs, bool& found, QRgb& bg) {
        for (const TextLayoutCache::Span& sp : runs) {
            if (sp.y < in.top() || sp.y > in.bottom()) continue;
            const int x0 = std::max<int>(sp.x0, in.left()), x1 = std::min<int>(sp.x1, in.right() + 1);
            if (x0 >= x1) continue;
            const QRgb* line = row(sp.y);
            if (!found) {
                bg = line[x0];
                found = true;
            }
            for (int x = x0; x < x1; ++x)
                if (line[x] != bg) return false;
        }
        return true;
    };
    bool found = false;
    QRgb bg = 0;
    // The rows whole when their gaps lie on the background too (the picture holds it there), else
    // only the touched pixels; both find the same first pixel.
    const bool wholeRows = plain(e.rows, found, bg);
    // The colours under the touched pixels in view: a glyph's pixel blends with the one under it
    // alone, so over a few colours (a label on its grid column, a title over the lines) each
    // pixel is copied from the picture made over its own colour.
    QRgb under[TextLayoutCache::kPicturesPerText];
    int unders = 0;
    if (wholeRows) {
        if (found) under[unders++] = bg;
    } else {
        found = false;
        if (plain(e.spans, found, bg)) {
            if (found) under[unders++] = bg;
        } else {
            for (const TextLayoutCache::Span& sp : e.spans) {
                if (sp.y < in.top() || sp.y > in.bottom()) continue;
                const QRgb* line = row(sp.y);
                for (int x = std::max<int>(sp.x0, in.left()), x1 = std::min<int>(sp.x1, in.right() + 1); x < x1; ++x) {
                    const QRgb p = line[x];
                    int k = 0;
                    while (k < unders && under[k] != p) ++k;
                    if (k < unders) continue;
                    if (unders == TextLayoutCache::kPicturesPerText) return false;
                    under[unders++] = p;
                }
            }
        }
    }
    // No touched pixel in view: the painter would change nothing.
    if (unders == 0) return true;
    bool missing = false;
    for (int k = 0; k < unders; ++k) {
        const auto it = std::find_if(e.pictures.begin(), e.pictures.end(),
                                     [&](const TextLayoutCache::Picture& p) { return p.color == color && p.background == under[k]; });
        if (it != e.pictures.end()) continue;
        // Drawn once as any text; a picture is made when it comes again.
        missing = true;
        if (e.pictures.size() >= TextLayoutCache::kPicturesPerText) {
            // The oldest picture this line does not need makes room (the skin or the lines under
            // it changed); a line alternating between more colours than that is never pictured.
            const auto old = std::find_if(e.pictures.begin(), e.pictures.end(), [&](const TextLayoutCache::Picture& p) {
                return p.color != color || std::find(under, under + unders, p.background) == under + unders;
            });
            if (old == e.pictures.end()) continue;
            if (!old->image.isNull()) cache->TakePictureBytes(-old->image.sizeInBytes());
            e.pictures.erase(old);
        }
        e.pictures.push_back({color, under[k], QImage()});
    }
    if (missing) return false;
    const QImage* from[TextLayoutCache::kPicturesPerText] = {};
    for (int k = 0; k < unders; ++k) {
        TextLayoutCache::Picture* pic = nullptr;
        for (TextLayoutCache::Picture& p : e.pictures)
            if (p.color == color && p.background == under[k]) pic = &p;
        if (pic->image.isNull()) {
            // With the room used up, the line is drawn as any text (not pictured and thrown away).
            const qsizetype bytes = qsizetype(ink.width()) * ink.height() * 4;
            if (!cache->TakePictureBytes(bytes)) return false;
            QImage made(ink.size(), img.format());
            made.fill(under[k]);
            {
                QPainter p(&made);
                p.setPen(QColor::fromRgba(color));
                for (const QGlyphRun& r : e.runs) p.drawGlyphRun(QPointF(-e.ink.left(), -e.ink.top()), r);
            }
            // An image keeps the painter's engine it was drawn with (a few kilobytes, as much
            // as the picture): the cache keeps a copy without it.
            pic->image = made.copy();
        }
        from[k] = &pic->image;
    }
    if (unders == 1) {
        // The picture's rows found from its bits once (not a call into the image per row).
        const uchar* const pictureBits = from[0]->constBits();
        const qsizetype pictureBpl = from[0]->bytesPerLine();
        for (const TextLayoutCache::Span& sp : wholeRows ? e.rows : e.spans) {
            if (sp.y < in.top() || sp.y > in.bottom()) continue;
            const int x0 = std::max<int>(sp.x0, in.left()), x1 = std::min<int>(sp.x1, in.right() + 1);
            if (x0 >= x1) continue;
            std::memcpy(row(sp.y) + x0, reinterpret_cast<const QRgb*>(pictureBits + sp.y * pictureBpl) + x0, static_cast<size_t>(x1 - x0) * 4);
        }
    } else {
        // The pictures share the ink's size and the image's format, so their rows line up.
        const uchar* bitsOf[TextLayoutCache::kPicturesPerText] = {};
        for (int k = 0; k < unders; ++k) bitsOf[k] = from[k]->constBits();
        const qsizetype pictureBpl = from[0]->bytesPerLine();
        for (const TextLayoutCache::Span& sp : e.spans) {
            if (sp.y < in.top() || sp.y > in.bottom()) continue;
            QRgb* line = row(sp.y);
            const qsizetype at = sp.y * pictureBpl;
            for (int x = std::max<int>(sp.x0, in.left()), x1 = std::min<int>(sp.x1, in.right() + 1); x < x1; ++x) {
                int k = 0;
                while (under[k] != line[x]) ++k;
                line[x] = reinterpret_cast<const QRgb*>(bitsOf[k] + at)[x];
            }
        }
    }
    TextLayoutCache::NotePictureShown();
    return true;
}

QColor Color(COLORREF c) { return ToQColor(c); }

CRect ToCRect(const QRect& r) { return CRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1); }

// Tells a text watch about a line drawn at `box` (image pixels) that may show inside `area`;
// `cut` when the output already knows the line is not whole. A line that cannot show at all
// is not reported.
void NoteLine(const DcImpl& d, const QString& text, const QRect& box, QRect area, int needed, int room, bool cut) {
    QRect clip;
    if (!d.SimpleClip(&clip)) clip = d.EffectiveClip().boundingRect();
    area = area.isNull() ? clip : area & clip;
    const QRect shown = box & area;
    if (shown.isEmpty() || text.trimmed().isEmpty()) return;
    // A line is whole when it fits between the area's sides; above and below, a line is cut
    // only when the area leaves less than half its height.
    const bool sides = shown.width() < box.width();
    const bool height = shown.height() * 2 < box.height();
    DrawnLine line;
    line.text = text.toStdU16String();
    line.target = d.PictureId();
    line.box = ToCRect(box);
    line.shown = ToCRect(shown);
    line.needed = needed;
    line.room = cut ? room : sides ? shown.width() : room;
    line.cut = cut || sides || height;
    line.edgeOnly = !cut && line.cut;
    TextWatch::Note(std::move(line));
}

// Draws a run with its cell top-left at (x, y) (logical); fills the cell when opaque.
void DrawRun(DcImpl& d, const TextFont& tf, int x, int y, const QString& s, bool opaqueCell) {
    const Metrics fm(tf);
    const int w = opaqueCell ? LineWidth(tf, fm, s) : 0;
    const int esc = Escapement(d);
    const COLORREF text = d.st.textColor;
    const COLORREF bk = d.st.bkColor;
    WithPainter(d, [&](QPainter& p) {
        if (esc != 0) {
            p.translate(x, y);
            p.rotate(-esc / 10.0);
            p.translate(-x, -y);
        }
        if (opaqueCell) p.fillRect(QRect(x, y, w, fm.height()), Color(bk));
        p.setFont(tf.font);
        p.setPen(Color(text));
        // Turned text is shaped afresh: kept glyphs are placed for level lines.
        if (esc != 0) p.drawText(QPoint(x, y + fm.ascent()), s);
        else DrawLine(p, tf, x, y + fm.ascent(), s);
    });
}

// One laid-out line of DrawText: its text and where it ends in the source (for uiLengthDrawn).
struct Line {
    QString text;
    int sourceEnd = 0;
};
// Most texts are one line.
using LineList = QVarLengthArray<Line, 1>;

bool IsCjk(QChar c) {
    const ushort u = c.unicode();
    return (u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xAC00 && u <= 0xD7AF) || (u >= 0xF900 && u <= 0xFAFF) ||
           (u >= 0xFF00 && u <= 0xFFEF) || (u >= 0x3000 && u <= 0x303F);
}

// Removes mnemonic ampersands, keeping a map from output to source positions.
QString StripPrefix(const QString& in, UINT fmt, QVector<int>& srcIndex) {
    QString out;
    srcIndex.clear();
    const bool strip = !(fmt & DT_NOPREFIX);
    for (int i = 0; i < in.size(); ++i) {
        if (strip && in[i] == '&') {
            if (i + 1 < in.size() && in[i + 1] == '&') ++i;
            else continue;
        }
        out += in[i];
        srcIndex << i;
    }
    srcIndex << in.size();
    return out;
}

// A text wider than `width` cut to fit with "...".
QString Elide(const Metrics& fm, const QString& s, int width, UINT fmt) {
    const QString dots = QStringLiteral("...");
    if (fmt & DT_PATH_ELLIPSIS) {
        const int cut = std::max(s.lastIndexOf('\\'), s.lastIndexOf('/'));
        if (cut > 0) {
            const QString tail = s.mid(cut);
            QString head = s.left(cut);
            while (!head.isEmpty() && Advance(fm, head + dots + tail) > width) head.chop(1);
            if (!head.isEmpty() || Advance(fm, dots + tail) <= width) return head + dots + tail;
            // Fall through: even the last component does not fit.
        }
    }
    QString head = s;
    while (!head.isEmpty() && Advance(fm, head + dots) > width) head.chop(1);
    return head + dots;
}

// The line as an ellipsis format shows it in `width`; `fullWidth`, when given, receives the
// width of `s` (a text that fits comes back unchanged).
QString Fit(const TextFont& tf, const Metrics& fm, const QString& s, int width, UINT fmt, int* fullWidth = nullptr) {
    if (width <= 0) return s;
    const int full = LineWidth(tf, fm, s);
    if (fullWidth) *fullWidth = full;
    if (full <= width) return s;
    TextLayoutCache* cache = TextLayoutCache::For(tf);
    if (!cache) return Elide(fm, s, width, fmt);
    TextLayoutCache::Entry& e = cache->Find(TextLayoutCache::KeyOf(tf, s, width, (fmt & DT_PATH_ELLIPSIS) ? 2 : 1));
    if (!e.fitted) {
        e.fitText = Elide(fm, s, width, fmt);
        e.fitted = true;
        cache->Charge(TextLayoutCache::BytesOf(e.fitText));
    }
    return e.fitText;
}

// Breaks text into lines for DrawText. Spaces at a break are consumed; a word longer than the
// line is broken by character only with DT_EDITCONTROL (otherwise it overflows, as GDI does).
LineList Layout(const TextFont& tf, const Metrics& fm, const QString& text, int width, UINT fmt) {
    LineList lines;
    const bool single = fmt & DT_SINGLELINE;
    const bool wrap = (fmt & DT_WORDBREAK) && !single;
    int pos = 0;
    const int n = text.size();
    while (pos <= n) {
        // One paragraph up to a line break.
        int end = pos;
        if (single) {
            end = n;
        } else {
            while (end < n && text[end] != '\n' && text[end] != '\r') ++end;
        }
        QString para = text.mid(pos, end - pos);
        if (single) para.remove('\r').remove('\n');
        int next = end;
        if (!single && end < n) {
            next = end + 1;
            if (text[end] == '\r' && next < n && text[next] == '\n') ++next;
        }
        if (!wrap || LineWidth(tf, fm, para) <= width) {
            lines.push_back({para, single ? n : next});
        } else {
            int start = 0;
            while (start < para.size()) {
                // Longest prefix that fits, preferring to break after a space or around CJK.
                int fit = start, lastBreak = -1, used = 0;
                for (int i = start; i < para.size(); ++i) {
                    used += fm.horizontalAdvance(para[i]);
                    if (used > width) break;
                    fit = i + 1;
                    if (para[i].isSpace() || IsCjk(para[i]) || (i + 1 < para.size() && IsCjk(para[i + 1]))) lastBreak = i + 1;
                }
                int cut;
                if (fit >= para.size()) {
                    cut = para.size();
                } else if (lastBreak > start) {
                    cut = lastBreak;
                } else if (fmt & DT_EDITCONTROL) {
                    cut = std::max(fit, start + 1);
                } else {
                    // The word does not fit: it overflows to its end.
                    cut = fit;
                    while (cut < para.size() && !para[cut].isSpace()) ++cut;
                    if (cut == start) cut = start + 1;
                }
                int skip = cut;
                while (skip < para.size() && para[skip] == ' ') ++skip;
                QString t = para.mid(start, cut - start);
                while (t.endsWith(' ')) t.chop(1);
                const bool last = skip >= para.size();
                lines.push_back({t, last ? next : pos + skip});
                start = skip;
            }
            if (para.isEmpty()) lines.push_back({QString(), next});
        }
        if (single || end >= n) break;
        pos = next;
        if (pos == n) break;  // a trailing break ends the text without an empty line
    }
    return lines;
}

int DrawTextImpl(CDC& dc, const QString& raw, LPRECT rc, UINT fmt, DRAWTEXTPARAMS* params) {
    auto& d = dc.Impl();
    if (!rc) return 0;
    const TextFont tf = TextFontOf(d);
    const Metrics fm(tf);
    const int lineHeight = fm.height() + ((fmt & DT_EXTERNALLEADING) ? std::max(0, fm.leading()) : 0);

    QString text = raw;
    if (fmt & DT_EXPANDTABS) text.replace('\t', QString(8, ' '));
    QVector<int> srcIndex;
    // Without prefixes and with nobody asking how much was drawn, the text is shown as it is.
    // Nor is a text without an ampersand (chart labels and figures).
    const bool asIs = ((fmt & DT_NOPREFIX) || !text.contains(QLatin1Char('&'))) && !(fmt & DT_PREFIXONLY) && !params;
    const QString shown = asIs ? text : (fmt & DT_PREFIXONLY) ? QString() : StripPrefix(text, fmt, srcIndex);
    if (params && srcIndex.isEmpty()) srcIndex << 0;

    const int left = rc->left + (params ? params->iLeftMargin : 0);
    const int right = rc->right - (params ? params->iRightMargin : 0);
    const int width = right - left;
    LineList lines = Layout(tf, fm, shown, width, fmt);
    const bool ellipsis = fmt & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS);

    if (fmt & DT_CALCRECT) {
        int maxW = 0;
        for (const Line& l : lines) maxW = std::max(maxW, LineWidth(tf, fm, ellipsis ? Fit(tf, fm, l.text, width, fmt) : l.text));
        if (ellipsis && maxW > width) maxW = width;
        const int h = static_cast<int>(lines.size()) * lineHeight;
        rc->right = left + maxW + (params ? params->iRightMargin : 0);
        rc->bottom = rc->top + h;
        if (params) params->uiLengthDrawn = static_cast<UINT>(raw.size());
        return h;
    }

    const int total = static_cast<int>(lines.size()) * lineHeight;
    int y = rc->top;
    if (fmt & DT_SINGLELINE) {
        if (fmt & DT_VCENTER) y = rc->top + (rc->bottom - rc->top - lineHeight) / 2;
        else if (fmt & DT_BOTTOM) y = rc->bottom - lineHeight;
    }

    // With DT_EDITCONTROL a partly visible last line is not shown.
    int shownLines = static_cast<int>(lines.size());
    if ((fmt & DT_EDITCONTROL) && !(fmt & DT_SINGLELINE)) {
        const int fit = std::max(0, (rc->bottom - y) / std::max(1, lineHeight));
        shownLines = std::min(shownLines, fit);
    }

    const QRect clipRect(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top);
    const bool clip = !(fmt & DT_NOCLIP);
    // Text that cannot reach the DC's clip is neither shaped nor drawn (a partial repaint of a
    // chart passes every label of the picture through here).
    if (fmt & DT_SINGLELINE) {
        // Bounds that may hold more than the clip only let more through to the drawing, which
        // clips exactly.
        const QRect box = d.ClipBounds();
        const QPoint off = ImageOffset(d);
        // Marks above the ascent or below the descent (stacked diacritics) get half a line.
        const int top = off.y() + y - lineHeight / 2, bottom = off.y() + y + lineHeight + lineHeight / 2;
        bool outside = box.isEmpty() || bottom <= box.top() || top > box.bottom();
        if (clip) outside = outside || clipRect.isEmpty() || off.x() + clipRect.left() > box.right() || off.x() + clipRect.right() < box.left();
        if (outside) {
            if (params) params->uiLengthDrawn = static_cast<UINT>(raw.size());
            return (fmt & (DT_VCENTER | DT_BOTTOM)) ? y - rc->top + lineHeight : total;
        }
    }
    const COLORREF textColor = d.st.textColor, bk = d.st.bkColor;
    const bool opaque = d.st.bkMode == OPAQUE;
    const bool watch = TextWatch::On() && !(Escapement(d) % 3600);
    // A text's width is worked out once, and only when placing or backing it needs it.
    const bool needWidth = (fmt & (DT_CENTER | DT_RIGHT)) || opaque;
    struct Placed {
        QString s;
        int full = -1;
        int w = 0;
        int x = 0;
    };
    QVarLengthArray<Placed, 2> placed;
    for (int i = 0; i < shownLines; ++i) {
        Placed pl;
        pl.s = ellipsis ? Fit(tf, fm, lines[i].text, width, fmt, &pl.full) : lines[i].text;
        pl.w = !needWidth ? 0 : (pl.full >= 0 && pl.s == lines[i].text) ? pl.full : LineWidth(tf, fm, pl.s);
        pl.x = left;
        if (fmt & DT_CENTER) pl.x = left + (width - pl.w) / 2;
        else if (fmt & DT_RIGHT) pl.x = right - pl.w;
        placed.push_back(std::move(pl));
    }
    const QRect reach = clipRect.translated(ImageOffset(d));
    // A line over a plain background drawn before in the same colours is copied from its picture
    // (a cell's figure on each repaint), without a painter.
    bool pictured = false;
    if (shownLines == 1 && !opaque && !watch) {
        QImage* img = d.Target();
        QRect area;
        if (img && (img->format() == QImage::Format_RGB32 || img->format() == QImage::Format_ARGB32_Premultiplied) &&
            d.SimpleClip(&area, clip ? &reach : nullptr)) {
            const QPoint pen = QPoint(placed[0].x, y + fm.ascent()) + ImageOffset(d);
            if (DrawPicture(*img, tf, placed[0].s, pen, area, Color(textColor).rgba())) pictured = true;
        }
    }
    // The box clips only what reaches past it: a line wholly inside is drawn without it (a
    // painter clipped to a small box sets up its clip for the whole image height).
    bool clipped = false;
    for (int i = 0, ly = y; clip && !pictured && !clipped && i < shownLines; ++i, ly += lineHeight) {
        const Placed& pl = placed[i];
        if (pl.s.isEmpty()) continue;
        QRect ink;
        clipped = !InkOf(tf, pl.s, &ink) || !clipRect.contains(ink.translated(pl.x, ly + fm.ascent())) ||
                  (opaque && !clipRect.contains(QRect(pl.x, ly, pl.w, lineHeight)));
    }
    // A painter already clipped inside the box needs no clip of its own either.
    bool withinReach = false;
    if (!pictured) WithPainter(d, [&](QPainter& p) {
        if (clipped && !withinReach) p.setClipRect(clipRect, Qt::IntersectClip);
        p.setFont(tf.font);
        int ly = y;
        for (int i = 0; i < shownLines; ++i, ly += lineHeight) {
            const int full = placed[i].full, w = placed[i].w, x = placed[i].x;
            const QString& s = placed[i].s;
            if (opaque && !s.isEmpty()) p.fillRect(QRect(x, ly, w, lineHeight), Color(bk));
            p.setPen(Color(textColor));
            DrawLine(p, tf, x, ly + fm.ascent(), s);
            if (watch && !s.isEmpty()) {
                const int drawn = needWidth ? w : LineWidth(tf, fm, s);
                const int whole = full >= 0 ? full : LineWidth(tf, fm, lines[i].text);
                const QPoint at = d.ToImage(x, ly);
                const QPoint box = d.ToImage(rc->left, rc->top);
                const QRect area = clip ? QRect(box, clipRect.size()) : QRect();
                // Below its box a line of several is cut once its baseline is.
                const bool below = clip && !(fmt & DT_SINGLELINE) && ly + fm.ascent() > rc->bottom;
                const bool shortened = s != lines[i].text || (clip && whole > width);
                NoteLine(d, lines[i].text, QRect(at, QSize(drawn, fm.ascent() + fm.descent())), area, whole, width,
                         shortened || below);
            }
        }
        // Lines the box has no room for are cut whole; they lie nowhere. A caller that asks how
        // much was drawn goes on with the rest itself.
        if (watch && !params)
            for (int i = shownLines; i < static_cast<int>(lines.size()); ++i) {
                DrawnLine line;
                line.text = lines[i].text.toStdU16String();
                line.target = d.PictureId();
                line.needed = LineWidth(tf, fm, lines[i].text);
                line.room = width;
                line.cut = true;
                TextWatch::Note(std::move(line));
            }
    }, clip ? &reach : nullptr, &withinReach);

    if (params) {
        const int endShown = shownLines > 0 ? lines[shownLines - 1].sourceEnd : 0;
        const int src = srcIndex[std::clamp(endShown, 0, static_cast<int>(srcIndex.size()) - 1)];
        params->uiLengthDrawn = static_cast<UINT>(shownLines == static_cast<int>(lines.size()) ? raw.size() : src);
    }
    if (fmt & DT_SINGLELINE) {
        if (fmt & (DT_VCENTER | DT_BOTTOM)) return y - rc->top + lineHeight;
    }
    return total;
}

}  // namespace

BOOL CDC::TextOut(int x, int y, LPCWSTR text, int count) {
    return ExtTextOut(x, y, 0, nullptr, text, static_cast<UINT>(std::max(0, count)), nullptr);
}

BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rc, LPCWSTR text, UINT count, const INT* dx) {
    auto& d = *impl_;
    if (!d.valid) return FALSE;
    if ((options & ETO_OPAQUE) && rc) {
        BrushData b;
        b.color = d.st.bkColor;
        FillArea(d, QRegion(QRect(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top).normalized()), b, false);
    }
    const QString s = text && count ? QString::fromUtf16(text, static_cast<qsizetype>(count)) : QString();
    if (s.isEmpty()) return TRUE;
    const TextFont tf = TextFontOf(d);
    const Metrics fm(tf);
    const UINT align = d.st.textAlign;
    const bool updateCp = align & TA_UPDATECP;
    if (updateCp) {
        x = d.st.curPos.x();
        y = d.st.curPos.y();
    }
    int w = dx ? 0 : LineWidth(tf, fm, s);
    if (dx) {
        w = 0;
        for (UINT i = 0; i < count; ++i) w += dx[i];
    }
    int left = x;
    switch (align & TA_CENTER) {
    case TA_RIGHT: left = x - w; break;
    case TA_CENTER: left = x - w / 2; break;
    default: break;
    }
    int top = y;
    if ((align & TA_BASELINE) == TA_BASELINE) top = y - fm.ascent();
    else if (align & TA_BOTTOM) top = y - fm.height();
    const bool opaqueCell = d.st.bkMode == OPAQUE && !(options & ETO_OPAQUE);
    if (options & ETO_CLIPPED && rc) SaveDC(), IntersectClipRect(rc);
    if (dx) {
        int cx = left;
        for (UINT i = 0; i < count; ++i) {
            DrawRun(d, tf, cx, top, s.mid(static_cast<qsizetype>(i), 1), opaqueCell);
            cx += dx[i];
        }
    } else {
        DrawRun(d, tf, left, top, s, opaqueCell);
    }
    if (options & ETO_CLIPPED && rc) RestoreDC(-1);
    if (TextWatch::On() && !(Escapement(d) % 3600)) {
        const QRect area = (options & ETO_CLIPPED && rc) ? QRect(d.ToImage(rc->left, rc->top), QSize(rc->right - rc->left, rc->bottom - rc->top)) : QRect();
        NoteLine(d, s, QRect(d.ToImage(left, top), QSize(w, fm.ascent() + fm.descent())), area, w, w, false);
    }
    if (updateCp) {
        if ((align & TA_CENTER) == TA_LEFT) d.st.curPos.setX(x + w);
        else if ((align & TA_CENTER) == TA_RIGHT) d.st.curPos.setX(x - w);
    }
    return TRUE;
}

int CDC::DrawText(LPCWSTR text, int count, LPRECT rc, UINT format) {
    if (!impl_->valid && !(format & DT_CALCRECT)) return 0;
    return DrawTextImpl(*this, Q(text, count), rc, format, nullptr);
}

int CDC::DrawTextEx(LPWSTR text, int count, LPRECT rc, UINT format, LPDRAWTEXTPARAMS params) {
    if (!impl_->valid && !(format & DT_CALCRECT)) return 0;
    return DrawTextImpl(*this, Q(text, count), rc, format, params);
}

int CDC::DrawTextEx(const CString& text, LPRECT rc, UINT format, LPDRAWTEXTPARAMS params) {
    if (!impl_->valid && !(format & DT_CALCRECT)) return 0;
    return DrawTextImpl(*this, Q(text.GetString(), text.GetLength()), rc, format, params);
}

CSize CDC::GetTextExtent(LPCWSTR text, int count) const {
    const TextFont tf = TextFontOf(*impl_);
    const Metrics fm(tf);
    return CSize(LineWidth(tf, fm, Q(text, count)), fm.height());
}

BOOL CDC::GetTextExtentPoint32(LPCWSTR text, int count, LPSIZE size) const {
    if (!size) return FALSE;
    const CSize s = GetTextExtent(text, count);
    size->cx = s.cx;
    size->cy = s.cy;
    return TRUE;
}

BOOL CDC::GetTextExtentExPoint(LPCWSTR text, int count, int maxExtent, LPINT fit, LPINT dx, LPSIZE size) const {
    const QFontMetrics fm(FontOf(*impl_));
    const QString s = Q(text, count);
    int fitCount = 0;
    for (int i = 0; i < s.size(); ++i) {
        const int w = Advance(fm, s.left(i + 1));
        if (dx) dx[i] = w;
        if (w <= maxExtent) fitCount = i + 1;
    }
    if (fit) *fit = fitCount;
    if (size) {
        size->cx = Advance(fm, s);
        size->cy = fm.height();
    }
    return TRUE;
}

BOOL CDC::GetTextMetrics(LPTEXTMETRIC tm) const {
    if (!tm) return FALSE;
    const QFont font = FontOf(*impl_);
    const QFontMetrics fm(font);
    auto f = std::static_pointer_cast<FontData>(impl_->st.font);
    *tm = TEXTMETRICW{};
    tm->tmAscent = fm.ascent();
    tm->tmDescent = fm.descent();
    tm->tmHeight = fm.ascent() + fm.descent();
    tm->tmInternalLeading = std::max(0, tm->tmHeight - font.pixelSize());
    tm->tmExternalLeading = std::max(0, fm.leading());
    tm->tmAveCharWidth = fm.averageCharWidth();
    tm->tmMaxCharWidth = fm.maxWidth();
    tm->tmWeight = f ? (f->lf.lfWeight ? f->lf.lfWeight : FW_NORMAL) : FW_NORMAL;
    tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFFFC;
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    tm->tmItalic = font.italic();
    tm->tmUnderlined = font.underline();
    tm->tmStruckOut = font.strikeOut();
    tm->tmPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    tm->tmCharSet = f ? f->lf.lfCharSet : DEFAULT_CHARSET;
    return TRUE;
}

BOOL CDC::GetCharWidth(UINT first, UINT last, LPINT widths) const {
    if (!widths || last < first || last - first > 0x10000) return FALSE;
    const QFontMetrics fm(FontOf(*impl_));
    for (UINT c = first; c <= last; ++c) widths[c - first] = fm.horizontalAdvance(QChar(static_cast<char16_t>(c)));
    return TRUE;
}

int CDC::GetTextFace(int count, LPWSTR face) const {
    auto f = std::static_pointer_cast<FontData>(impl_->st.font);
    if (!f) return 0;
    int n = 0;
    while (n < LF_FACESIZE && f->lf.lfFaceName[n]) ++n;
    if (!face || count <= 0) return n + 1;
    const int copy = std::min(n, count - 1);
    for (int i = 0; i < copy; ++i) face[i] = f->lf.lfFaceName[i];
    face[copy] = 0;
    return copy;
}

int DrawTextW(HDC h, LPCWSTR text, int count, LPRECT rc, UINT format) {
    CDC* dc = CDC::FromHandle(h);
    return dc ? dc->DrawText(text, count, rc, format) : 0;
}

BOOL TextOutW(HDC h, int x, int y, LPCWSTR text, int count) {
    CDC* dc = CDC::FromHandle(h);
    return dc ? dc->TextOut(x, y, text, count) : FALSE;
}

BOOL GetTextExtentPoint32W(HDC h, LPCWSTR text, int count, LPSIZE size) {
    CDC* dc = CDC::FromHandle(h);
    return dc ? dc->GetTextExtentPoint32(text, count, size) : FALSE;
}
