// A page of the main view is a binary tree of panes: business windows at the leaves, split nodes
// inside. ITreeNode is what both kinds share; PaneRecord and SplitRecord are the bytes each node
// writes when a page is saved (little-endian, packed).
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/Geometry.h"
#include "platform/WinTypes.h"

// Where the first child of a split lies: 0 right of the separator, 1 above it, 2 left of it,
// 3 below it.
enum SplitOrientation : std::int32_t {
    SPLIT_FIRST_RIGHT = 0,
    SPLIT_FIRST_TOP = 1,
    SPLIT_FIRST_LEFT = 2,
    SPLIT_FIRST_BOTTOM = 3,
};

// What a business window is, as its pane record and the main view's menus see it.
enum BusinessWndKind : int {
    BUSINESS_PLAIN = 0,
    BUSINESS_QUOTE_BOARD = 1,
    BUSINESS_KLINE_VIEW = 2,
    BUSINESS_TICK_VIEW = 12,
    BUSINESS_TOOL_STRIP = 13,
};

#pragma pack(push, 1)
// The common head of every pane record. A view's record follows it with the view's own part;
// totalSize covers both.
struct PaneRecord {
    std::int32_t viewKind = 0;
    std::int32_t nodeIndex = 0;
    std::int32_t headerSize = 24;
    std::int32_t totalSize = 24;
    std::int32_t maximised = 0;
    std::int32_t linked = 0;
};

// A split node's record in a saved page (after its tag byte).
struct SplitRecord {
    std::int32_t nodeIndex = 0;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    std::int32_t orientation = 0;
    double ratio = 0.5;
    std::int32_t firstChild = 0;
    std::int32_t secondChild = 0;
};
#pragma pack(pop)
static_assert(sizeof(PaneRecord) == 24, "the pane record header is 24 bytes");
static_assert(sizeof(SplitRecord) == 40, "the split record is 40 bytes");

// Tags of the node records of a saved page.
constexpr std::uint8_t kNodeTagSplit = 0;
constexpr std::uint8_t kNodeTagLeaf = 1;
constexpr int kSplitNodeBytes = 1 + static_cast<int>(sizeof(SplitRecord));

// Pane records of every kind are plain bytes, made by the view and freed by whoever takes them
// through FreePaneRecord, whatever the kind. Views allocate them with NewPaneRecord.
template <class T>
T* NewPaneRecord() {
    static_assert(std::is_trivially_destructible_v<T>, "pane records are plain bytes");
    static_assert(sizeof(T) >= sizeof(PaneRecord), "a pane record starts with the common head");
    return new (::operator new(sizeof(T))) T();
}
// A copy of `size` bytes of a record (at least the 24-byte head, zero-filled past `size`).
PaneRecord* CopyPaneRecord(const void* bytes, int size);
void FreePaneRecord(PaneRecord* record);

class ITreeNode {
public:
    explicit ITreeNode(ITreeNode* parent = nullptr);
    virtual ~ITreeNode();
    ITreeNode(const ITreeNode&) = delete;
    ITreeNode& operator=(const ITreeNode&) = delete;

    virtual bool IsLeaf() const = 0;
    // Places the node (and its subtree) in its rectangle.
    virtual void Layout() = 0;
    virtual int Show(int showCommand) = 0;
    // Bytes the node and its subtree take in a saved page.
    virtual int SerialSize() = 0;
    // Writes the node and its subtree at out; counter is the next pre-order node index. Returns
    // the bytes written.
    virtual int Serialise(BYTE* out, int* counter) = 0;
    // Makes the first leaf (in pre-order) that has a window the active pane.
    virtual bool Activate() = 0;
    // The node at a point of the host window: a split node when the point is on its separator.
    virtual ITreeNode* HitTest(int x, int y);
    // On a split node: the split node that directly holds `node` (or the node itself).
    virtual ITreeNode* Find(ITreeNode* node);
    virtual void SetSizeLimits(int minWidth, int minHeight, int maxWidth, int maxHeight);

    CRect m_rect;
    ITreeNode* m_pParent = nullptr;
    int m_nFixedWidth = 0;
    int m_nFixedHeight = 0;
    int m_nMinWidth = 0;
    int m_nMinHeight = 0;
    int m_nMaxWidth = 0;
    int m_nMaxHeight = 0;
    bool m_bCollapsed = false;
    int m_nSavedFixedWidth = 0;
};
