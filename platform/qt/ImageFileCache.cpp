/*
 * Serves decoded pictures from a process-wide store, going back to the file only when its identity
 * has changed. Load looks up kind and path under the store's mutex, and on a miss opens and
 * decodes with the mutex released, then locks again to insert. A recency list owns the entries
 * while a map finds them by key, so both must change together with the byte total.
 */
#include "platform/qt/ImageFileCache.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

#include <list>
#include <mutex>
#include <unordered_map>

namespace platform::gdi {

namespace {

struct FileIdentity {
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0, modifiedSec = 0, modifiedNsec = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(const struct stat& st) {
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                        static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
                        static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

struct CachedImages {
    QString key;
    FileIdentity identity;
    ImageFileCache::Decoded decoded;
    std::size_t bytes = 0;
};

struct ImageFileStore {
    std::mutex mu;
    std::list<CachedImages> order;  // most recently used first
    // List iterators stay valid when other entries come and go or a node is spliced to the front,
    // so they can be kept here.
    std::unordered_map<QString, std::list<CachedImages>::iterator> byKey;
    std::size_t bytes = 0;

    void Drop(std::list<CachedImages>::iterator it) {
        // The size and key live in the list node, so they are used before the node is erased.
        bytes -= it->bytes;
        byKey.erase(it->key);
        order.erase(it);
    }
};

ImageFileStore& Store() {
    static ImageFileStore* store = new ImageFileStore;  // pictures may load while statics go
    return *store;
}

QString KeyOf(const QString& path, ImageFileCache::Kind kind) {
    // The kind's digits come first, so a '|' inside the path cannot make two keys collide: kind 1
    // of /a.png gives "1|/a.png".
    return QString::number(static_cast<int>(kind)) + u'|' + path;
}

std::optional<FileIdentity> IdentityOfPath(const QString& path) {
    // The program's built-in files never change while it runs: their size names them.
    if (path.startsWith(u':')) {
        const qint64 size = QFileInfo(path).size();
        if (size <= 0) return std::nullopt;
        return FileIdentity{0, 0, size, 0, 0};
    }
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return IdentityOf(st);
}

}  // namespace

std::optional<ImageFileCache::Decoded> ImageFileCache::Load(const QString& path, Kind kind, const Decoder& decode) {
    const QString key = KeyOf(path, kind);
    auto& st = Store();
    // No identity only skips the look-up; opening the file below still decides whether the load
    // fails.
    const std::optional<FileIdentity> known = IdentityOfPath(path);
    if (known) {
        std::lock_guard lock(st.mu);
        const auto found = st.byKey.find(key);
        if (found != st.byKey.end()) {
            if (found->second->identity == *known) {
                st.order.splice(st.order.begin(), st.order, found->second);
                return found->second->decoded;
            }
            st.Drop(found->second);
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // What is kept is named by the identity of the file as opened, so a file replaced between
    // the look-up and the read is not kept under the older identity.
    std::optional<FileIdentity> identity;
    if (path.startsWith(u':')) {
        // Built-in files have no descriptor to fstat, so the look-up's identity is reused.
        identity = known;
    } else if (struct stat opened {}; ::fstat(file.handle(), &opened) == 0 && S_ISREG(opened.st_mode)) {
        identity = IdentityOf(opened);
    }
    // Runs without the lock, so a slow decode doesn't hold up other loads; two threads may decode
    // the same file at once.
    Decoded decoded = decode(file);
    if (decoded.frames.empty()) return std::nullopt;
    std::size_t bytes = 0;
    for (const QImage& f : decoded.frames) bytes += static_cast<std::size_t>(f.sizeInBytes());
    // One entry may take at most a quarter of the limit, 12 MiB: a 2000x2000 32-bit frame
    // (16,000,000 bytes) is returned but not kept.
    if (identity && bytes <= kMaxBytes / 4) {
        std::lock_guard lock(st.mu);
        const auto again = st.byKey.find(key);  // another thread may have loaded it meanwhile
        // Dropped first because emplace would leave an existing key pointing at the old entry.
        if (again != st.byKey.end()) st.Drop(again->second);
        st.order.push_front(CachedImages{key, *identity, decoded, bytes});
        st.byKey.emplace(key, st.order.begin());
        st.bytes += bytes;
        while (st.bytes > kMaxBytes && !st.order.empty()) st.Drop(std::prev(st.order.end()));
    }
    return decoded;
}

std::size_t ImageFileCache::Entries() {
    auto& st = Store();
    std::lock_guard lock(st.mu);
    return st.order.size();
}

std::size_t ImageFileCache::Bytes() {
    auto& st = Store();
    std::lock_guard lock(st.mu);
    return st.bytes;
}

void ImageFileCache::Clear() {
    auto& st = Store();
    std::lock_guard lock(st.mu);
    st.order.clear();
    st.byKey.clear();
    st.bytes = 0;
}

}  // namespace platform::gdi
