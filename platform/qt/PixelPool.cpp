#include "platform/qt/PixelPool.h"

#include <cstdlib>
#include <deque>
#include <mutex>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KVZ3_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(KVZ3_ASAN)
#define KVZ3_ASAN 1
#endif
#ifdef KVZ3_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace platform::gdi {

namespace {

// Smaller pictures come cheaply from the allocator's own recycled blocks.
constexpr std::size_t kMinBytes = 64 * 1024;
// A few windows' worth: a full-screen picture is 8 MB.
constexpr std::size_t kMaxBytes = 64 * 1024 * 1024;
constexpr std::size_t kMaxBuffers = 12;

struct Buffer {
    void* data = nullptr;
    std::size_t bytes = 0;
};

// A buffer in the pool is marked unusable to the address checker, so a pointer kept into a freed
// bitmap's pixels (a DIB section's bits) is still caught until the memory is handed out again.
void Hide(const Buffer& b) {
#ifdef KVZ3_ASAN
    ASAN_POISON_MEMORY_REGION(b.data, b.bytes);
#else
    (void)b;
#endif
}

void Show(const Buffer& b) {
#ifdef KVZ3_ASAN
    ASAN_UNPOISON_MEMORY_REGION(b.data, b.bytes);
#else
    (void)b;
#endif
}

class Pool {
public:
    Buffer Take(std::size_t bytes) {
        {
            std::lock_guard lock(m_mutex);
            // The smallest that fits, and not one far larger: a small picture would keep a big
            // block from the next big one.
            auto best = m_free.end();
            for (auto it = m_free.begin(); it != m_free.end(); ++it)
                if (it->bytes >= bytes && it->bytes / 2 <= bytes && (best == m_free.end() || it->bytes < best->bytes)) best = it;
            if (best != m_free.end()) {
                Buffer b = *best;
                m_free.erase(best);
                m_bytes -= b.bytes;
                Show(b);
                return b;
            }
        }
        Buffer b{std::malloc(bytes), bytes};
        if (!b.data) b.bytes = 0;
        return b;
    }

    void Give(const Buffer& b) {
        std::deque<Buffer> dropped;
        {
            std::lock_guard lock(m_mutex);
            Hide(b);
            m_free.push_back(b);
            m_bytes += b.bytes;
            // The oldest go first: the next paints ask for the sizes freed last.
            while (!m_free.empty() && (m_free.size() > kMaxBuffers || m_bytes > kMaxBytes)) {
                dropped.push_back(m_free.front());
                m_bytes -= m_free.front().bytes;
                m_free.pop_front();
            }
        }
        for (const Buffer& d : dropped) {
            Show(d);
            std::free(d.data);
        }
    }

    void Empty() {
        std::deque<Buffer> dropped;
        {
            std::lock_guard lock(m_mutex);
            dropped.swap(m_free);
            m_bytes = 0;
        }
        for (const Buffer& d : dropped) {
            Show(d);
            std::free(d.data);
        }
    }

    PixelPoolContents Now() {
        std::lock_guard lock(m_mutex);
        return {static_cast<int>(m_free.size()), m_bytes};
    }

private:
    std::mutex m_mutex;
    std::deque<Buffer> m_free;
    std::size_t m_bytes = 0;
};

// Never destroyed: images freed while the process ends still give their memory back.
Pool& ThePool() {
    static Pool* pool = new Pool;
    return *pool;
}

void GiveBack(void* info) {
    auto* b = static_cast<Buffer*>(info);
    ThePool().Give(*b);
    delete b;
}

}  // namespace

QImage NewPooledImage(int width, int height, QImage::Format format) {
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    if (width <= 0 || height <= 0 || depth <= 0) return {};
    // Lines padded to 32 bits, as Qt lays out the images it allocates.
    const qsizetype perLine = ((static_cast<qsizetype>(width) * depth + 31) >> 5) << 2;
    const std::size_t bytes = static_cast<std::size_t>(perLine) * static_cast<std::size_t>(height);
    if (bytes < kMinBytes) return QImage(width, height, format);
    const Buffer b = ThePool().Take(bytes);
    if (!b.data) return {};
    auto* info = new Buffer(b);
    QImage img(static_cast<uchar*>(b.data), width, height, perLine, format, &GiveBack, info);
    if (img.isNull()) GiveBack(info);
    return img;
}

PixelPoolContents PixelPoolNow() { return ThePool().Now(); }

void EmptyPixelPool() { ThePool().Empty(); }

}  // namespace platform::gdi
