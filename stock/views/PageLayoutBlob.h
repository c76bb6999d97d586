// The saved page: the pre-order records of the page tree (a split's 41 bytes, or a leaf's tag and
// pane record). The reader checks the whole blob before any window is made, so a damaged blob
// builds nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Geometry.h"
#include "views/TreeNode.h"

class ITreeNode;

struct PageNode {
    bool split = false;
    // Where the node starts in the blob.
    int offset = 0;
    // Split: its rectangle, orientation, ratio and the indexes (into the node list) of its children.
    CRect rect;
    int orientation = 0;
    double ratio = 0.5;
    int first = -1;
    int second = -1;
    // Leaf: where its pane record lies in the blob and how long it is.
    int recordOffset = 0;
    int recordSize = 0;
};

// Splits deeper than this make a blob damaged (no page nests that far; it bounds the reader).
constexpr int kMaxPageDepth = 32;

// Reads the tree of a blob; node 0 is the root. False, with the reason, for a damaged blob: a
// node that does not fit, a leaf record under 24 bytes or past the end, an unknown tag, a split
// with an unusable orientation or ratio, or nesting past kMaxPageDepth.
bool ParsePageBlob(const std::uint8_t* data, int size, std::vector<PageNode>& nodes, std::string* why);

// The bytes of a page tree.
std::vector<std::uint8_t> SerialisePage(ITreeNode* root);
