// Pictures decoded from files, kept between loads. Internal to the platform layer.
//
// Tool bars, title bars and panes load the same small pictures again and again (each pane its
// own maximise button, each skin change every tool button), and reading and decoding a file costs
// far more than sharing a decoded QImage. An entry holds the file's identity (device, inode, size,
// modification time) when it was read; a load that finds the file changed decodes it again. The
// images are shared copy-on-write, so a holder that writes into its copy gets its own pixels. The
// cache is bounded by the pixels it holds; the least recently used entries go first.
#pragma once

#include <QImage>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/Resource.h"

namespace platform::gdi {

// The file a resource is read from (a built-in ":/" path or the file system's); nothing when it
// has none or its bytes were registered from code.
std::optional<QString> ResourceFile(ResType type, UINT id);

class ImageFileCache {
public:
    // How a file was decoded: the same file decoded two ways is two entries.
    enum class Kind { Rgb32, PremultipliedFrames };
    struct Decoded {
        std::vector<QImage> frames;
        std::vector<std::uint32_t> delays;  // per frame, as the decoder gave them
    };
    // Opens the file, decodes it with `decode` unless an entry of this kind matches its current
    // identity, and returns the images; nullopt when the file cannot be opened or `decode` gives
    // no frame (nothing is kept then).
    using Decoder = std::function<Decoded(QIODevice& file)>;
    static std::optional<Decoded> Load(const QString& path, Kind kind, const Decoder& decode);

    // For tests: entries and the bytes of pixels they hold; Clear drops them all.
    static std::size_t Entries();
    static std::size_t Bytes();
    static void Clear();
    static constexpr std::size_t kMaxBytes = 48u << 20;
};

}  // namespace platform::gdi
