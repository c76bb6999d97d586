#include "platform/qt/PixelPool.h"

#include <sys/mman.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <atomic>
#include <chrono>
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
// How long a freed picture waits for the next paint. Paints and resizes ask again within
// moments; a picture nobody asked for by then belonged to a window that shrank or went (a pane
// maximised for the full tick list and restored), and would otherwise stay for the session.
constexpr auto kKeep = std::chrono::milliseconds(1500);

using Clock = std::chrono::steady_clock;

struct Buffer {
    void* data = nullptr;
    std::size_t bytes = 0;
    Clock::time_point freed{};
};

// Pictures' memory is mapped from the system and unmapped when dropped: its pages leave the
// process at once. From the allocator a dropped block of this size would stay in its heap (after
// the first such block is freed it serves the next ones from there, and gives back only what
// ends its heap), or in the address checker's quarantine.
void* MapPixels(std::size_t bytes) {
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void UnmapPixels(const Buffer& b) {
    if (b.data) ::munmap(b.data, b.bytes);
}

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
        std::deque<Buffer> dropped;
        {
            std::lock_guard lock(m_mutex);
            DropStale(Clock::now(), dropped);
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
                Release(dropped);
                return b;
            }
        }
        Release(dropped);
        Buffer b{MapPixels(bytes), bytes};
        if (!b.data) b.bytes = 0;
        return b;
    }

    void Give(Buffer b) {
        std::deque<Buffer> dropped;
        {
            std::lock_guard lock(m_mutex);
            Hide(b);
            b.freed = Clock::now();
            m_free.push_back(b);
            m_bytes += b.bytes;
            // The oldest go first: the next paints ask for the sizes freed last.
            while (!m_free.empty() && (m_free.size() > kMaxBuffers || m_bytes > kMaxBytes)) {
                dropped.push_back(m_free.front());
                m_bytes -= m_free.front().bytes;
                m_free.pop_front();
            }
            DropStale(b.freed, dropped);
        }
        Release(dropped);
        ArmSweep();
    }

    // Drops what waited past kKeep; true when pictures still wait (the sweep comes again).
    bool Sweep() {
        std::deque<Buffer> dropped;
        bool waiting = false;
        {
            std::lock_guard lock(m_mutex);
            DropStale(Clock::now(), dropped);
            waiting = !m_free.empty();
        }
        Release(dropped);
        return waiting;
    }

    void Empty() {
        std::deque<Buffer> dropped;
        {
            std::lock_guard lock(m_mutex);
            dropped.swap(m_free);
            m_bytes = 0;
        }
        Release(dropped);
    }

    PixelPoolContents Now() {
        std::lock_guard lock(m_mutex);
        return {static_cast<int>(m_free.size()), m_bytes};
    }

private:
    // The oldest are at the front.
    void DropStale(Clock::time_point now, std::deque<Buffer>& dropped) {
        while (!m_free.empty() && now - m_free.front().freed >= kKeep) {
            dropped.push_back(m_free.front());
            m_bytes -= m_free.front().bytes;
            m_free.pop_front();
        }
    }

    static void Release(const std::deque<Buffer>& dropped) {
        for (const Buffer& d : dropped) {
            Show(d);
            UnmapPixels(d);
        }
    }

    // A program left idle paints nothing that would take or give a picture: a timer on the
    // application's thread sweeps the pool until it is empty.
    void ArmSweep();

    std::mutex m_mutex;
    std::deque<Buffer> m_free;
    std::size_t m_bytes = 0;
    std::atomic<bool> m_armed{false};
};

// Never destroyed: images freed while the process ends still give their memory back.
Pool& ThePool() {
    static Pool* pool = new Pool;
    return *pool;
}

void Pool::ArmSweep() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || m_armed.exchange(true)) return;
    QMetaObject::invokeMethod(
        app,
        [this] {
            QTimer::singleShot(kKeep, QCoreApplication::instance(), [this] {
                m_armed = false;
                if (Sweep()) ArmSweep();
            });
        },
        Qt::QueuedConnection);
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
