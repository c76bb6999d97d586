#include "platform/qt/TextLayoutCache.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <algorithm>
#include <atomic>

#include "platform/MessageQueue.h"

namespace platform::gdi {

namespace {
// KVZ3_TEXT_CACHE=0 shapes every text afresh, to measure what the cache saves.
std::atomic<bool> g_enabled{qEnvironmentVariable("KVZ3_TEXT_CACHE") != QLatin1String("0")};
TextLayoutCache* g_cache = nullptr;  // UI thread only
std::uint64_t g_picturesShown = 0;   // UI thread only

qsizetype PictureBytes(const QHash<TextLayoutCache::Key, TextLayoutCache::Entry>& h) {
    qsizetype n = 0;
    for (const TextLayoutCache::Entry& e : h)
        for (const TextLayoutCache::Picture& p : e.pictures) n += p.image.sizeInBytes();
    return n;
}

// Glyph runs hold font engines: let them go with the application, not after it.
void DropCache() {
    delete g_cache;
    g_cache = nullptr;
}
}  // namespace

size_t qHash(const TextLayoutCache::Key& k, size_t seed) noexcept {
    return qHashMulti(seed, k.font, k.charExtra, k.width, k.mode, k.text);
}

TextLayoutCache* TextLayoutCache::For(const TextFont& f) {
    if (f.serial == 0 || !g_enabled.load(std::memory_order_relaxed)) return nullptr;
    if (!QCoreApplication::instance() || !IsUiThread()) return nullptr;
    if (!g_cache) {
        g_cache = new TextLayoutCache;
        qAddPostRoutine(DropCache);
    }
    return g_cache;
}

void TextLayoutCache::SetEnabled(bool on) {
    g_enabled = on;
    if (!on && IsUiThread()) DropCache();
}

namespace {
// The same key, at once when both texts share their characters (a text found and then drawn in
// one call); shared characters are never changed in place, so they hold the same text.
bool SameKey(const TextLayoutCache::Key& a, const TextLayoutCache::Key& b) {
    if (a.font != b.font || a.charExtra != b.charExtra || a.width != b.width || a.mode != b.mode) return false;
    if (a.text.size() != b.text.size()) return false;
    return a.text.constData() == b.text.constData() || a.text == b.text;
}
}  // namespace

TextLayoutCache::Entry& TextLayoutCache::Find(const Key& k) {
    if (last_ && SameKey(lastKey_, k)) return *last_;
    // Inserting may move entries: the one found last is looked up again.
    last_ = nullptr;
    Entry* found = nullptr;
    if (auto it = newer_.find(k); it != newer_.end()) {
        found = &*it;
    } else {
        if (newer_.size() >= kHalf || newerBytes_ >= kHalfBytes) {
            older_ = std::move(newer_);
            newer_ = {};
            olderBytes_ = newerBytes_;
            newerBytes_ = 0;
            // The dropped half's pictures no longer count.
            pictureBytes_ = PictureBytes(older_);
        }
        // Still in use: back into the newer half.
        if (auto old = older_.find(k); old != older_.end()) {
            Entry e = std::move(*old);
            older_.erase(old);
            const qsizetype bytes = BytesOf(k, e);
            olderBytes_ = std::max<qsizetype>(0, olderBytes_ - bytes);
            newerBytes_ += bytes;
            found = &*newer_.insert(k, std::move(e));
        } else {
            newerBytes_ += BytesOf(k, Entry{});
            found = &*newer_.insert(k, Entry{});
        }
    }
    lastKey_ = k;
    last_ = found;
    return *found;
}

qsizetype TextLayoutCache::BytesOf(const QList<QGlyphRun>& runs) {
    // A run's own record, its glyphs and their places.
    constexpr qsizetype kRun = 256;
    qsizetype n = runs.capacity() * qsizetype(sizeof(QGlyphRun));
    for (const QGlyphRun& r : runs)
        n += kRun + r.glyphIndexes().size() * qsizetype(sizeof(quint32) + sizeof(QPointF));
    return n;
}

qsizetype TextLayoutCache::BytesOf(const Key& k, const Entry& e) {
    // The hash's node and bucket besides the key and entry.
    constexpr qsizetype kNode = 48;
    return kNode + qsizetype(sizeof(Key) + sizeof(Entry)) + BytesOf(k.text) + BytesOf(e.runs) + BytesOf(e.fitText) +
           BytesOf(e.spans) + BytesOf(e.rows);
}

const TextLayoutCache::Lines& TextLayoutCache::LinesOf(const TextFont& f) {
    if (lastLines_ && lastLinesSerial_ == f.serial) return *lastLines_;
    auto it = lines_.find(f.serial);
    if (it == lines_.end()) {
        const QFontMetrics fm(f.font);
        it = lines_.insert(f.serial, Lines{fm.ascent(), fm.descent(), fm.height(), fm.leading()});
    }
    lastLinesSerial_ = f.serial;
    lastLines_ = &*it;
    return *lastLines_;
}

bool TextLayoutCache::TakePictureBytes(qsizetype bytes) {
    if (pictureBytes_ + bytes > kPictureBudget) return false;
    pictureBytes_ += bytes;
    return true;
}

std::uint64_t TextLayoutCache::PicturesShown() { return g_picturesShown; }

void TextLayoutCache::NotePictureShown() { ++g_picturesShown; }

}  // namespace platform::gdi
