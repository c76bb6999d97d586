/*
 * Turns the bytes of a saved page into a flat list of nodes, and a live page tree back into bytes.
 * ParsePageBlob walks the blob depth first through Reader, which adds a parent before its children
 * and links them by index. The first damage found ends the walk, and the caller then gets an empty
 * list and the reason.
 */
#include "views/PageLayoutBlob.h"

#include <cmath>
#include <cstring>

namespace {

struct Reader {
    const std::uint8_t* data;
    int size;
    std::vector<PageNode>& nodes;
    std::string why;

    // Copied byte by byte because the one-byte tags leave the fields unaligned.
    std::int32_t Int(int at) const {
        std::int32_t v;
        std::memcpy(&v, data + at, sizeof v);
        return v;
    }

    // Reads the node at `pos`; its bytes are added to `used`. -1 when damaged.
    int Node(int pos, int depth, int& used) {
        if (depth > kMaxPageDepth) return Fail("the page nests too deeply");
        if (pos >= size) return Fail("a node starts past the end");
        const std::uint8_t tag = data[pos];
        if (tag == kNodeTagLeaf) {
            if (size - pos - 1 < static_cast<int>(sizeof(PaneRecord))) return Fail("a pane record is cut short");
            const std::int32_t total = Int(pos + 1 + 12);
            if (total < static_cast<int>(sizeof(PaneRecord))) return Fail("a pane record is under 24 bytes");
            // Compared with the bytes left rather than by adding total to pos, which a huge
            // damaged size could overflow.
            if (total > size - pos - 1) return Fail("a pane record runs past the end");
            PageNode n;
            n.offset = pos;
            n.recordOffset = pos + 1;
            n.recordSize = total;
            nodes.push_back(n);
            used = 1 + total;
            return static_cast<int>(nodes.size()) - 1;
        }
        if (tag != kNodeTagSplit) return Fail("a node has an unknown tag");
        if (size - pos < kSplitNodeBytes) return Fail("a split record is cut short");
        PageNode n;
        n.offset = pos;
        n.split = true;
        n.rect = CRect(Int(pos + 5), Int(pos + 9), Int(pos + 13), Int(pos + 17));
        n.orientation = Int(pos + 21);
        std::memcpy(&n.ratio, data + pos + 25, sizeof n.ratio);
        if (n.orientation < 0 || n.orientation > 3) return Fail("a split has an unknown orientation");
        // NaN passes both range comparisons, so it needs the isfinite test.
        if (!std::isfinite(n.ratio) || n.ratio < 0.0 || n.ratio > 1.0) return Fail("a split has a ratio outside 0-1");
        const int self = static_cast<int>(nodes.size());
        nodes.push_back(n);
        int a = 0, b = 0;
        const int first = Node(pos + kSplitNodeBytes, depth + 1, a);
        if (first < 0) return -1;
        // The second child starts where the first one ended. With a split at 0 and a first leaf
        // whose record has 124 bytes, a is 125 and the second child is read at 41 + 125 = 166.
        const int second = Node(pos + kSplitNodeBytes + a, depth + 1, b);
        if (second < 0) return -1;
        // Reached by index because the recursive calls append to the vector and may move its
        // elements.
        nodes[static_cast<std::size_t>(self)].first = first;
        nodes[static_cast<std::size_t>(self)].second = second;
        used = kSplitNodeBytes + a + b;
        return self;
    }

    int Fail(const char* reason) {
        if (why.empty()) why = reason;
        return -1;
    }
};

}  // namespace

bool ParsePageBlob(const std::uint8_t* data, int size, std::vector<PageNode>& nodes, std::string* why) {
    nodes.clear();
    if (!data || size <= 0) {
        if (why) *why = "the page is empty";
        return false;
    }
    Reader r{data, size, nodes, {}};
    int used = 0;
    // The root is the first node appended, so success is index 0 and damage is -1.
    const bool ok = r.Node(0, 0, used) == 0;
    if (!ok) {
        nodes.clear();
        if (why) *why = r.why;
    }
    return ok;
}

std::vector<std::uint8_t> SerialisePage(ITreeNode* root) {
    if (!root) return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(root->SerialSize()));
    int counter = 0;
    const int n = root->Serialise(bytes.data(), &counter);
    bytes.resize(static_cast<std::size_t>(n));
    return bytes;
}
