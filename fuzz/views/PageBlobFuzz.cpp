// Saved pages as the main view reads them from the settings database: the tree reader must
// refuse every damaged blob, and what it accepts must describe a tree that lies inside the blob.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "views/PageLayoutBlob.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<PageNode> nodes;
    if (!ParsePageBlob(data, static_cast<int>(size), nodes, nullptr)) {
        if (!nodes.empty()) __builtin_trap();
        return 0;
    }
    const int n = static_cast<int>(nodes.size());
    for (const PageNode& node : nodes) {
        if (node.split) {
            if (node.first <= 0 || node.first >= n || node.second <= 0 || node.second >= n) __builtin_trap();
            if (node.orientation < 0 || node.orientation > 3 || !(node.ratio >= 0.0 && node.ratio <= 1.0))
                __builtin_trap();
        } else if (node.recordSize < 24 || node.recordOffset < 1 ||
                   static_cast<std::size_t>(node.recordOffset) + static_cast<std::size_t>(node.recordSize) > size) {
            __builtin_trap();
        }
    }
    return 0;
}
