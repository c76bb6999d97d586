// A split node of the page tree: divides its rectangle between exactly two children with a
// separator strip between them, and owns both subtrees.
#pragma once

#include "views/TreeNode.h"

class CSeparateBar : public ITreeNode {
public:
    // Takes both children (becoming their parent) and lays itself out at once.
    CSeparateBar(double ratio, int left, int top, int right, int bottom, int orientation, ITreeNode* first,
                 ITreeNode* second, ITreeNode* parent, int separatorWidth);
    ~CSeparateBar() override;

    bool IsLeaf() const override { return false; }
    void Layout() override;
    int Show(int showCommand) override;
    int SerialSize() override;
    int Serialise(BYTE* out, int* counter) override;
    bool Activate() override;
    ITreeNode* HitTest(int x, int y) override;
    ITreeNode* Find(ITreeNode* node) override;
    // A new record of the node's rectangle, orientation and ratio (indexes left 0); caller deletes.
    virtual SplitRecord* MakeSplitRecord() const;

    // After a separator drag: the new ratio (at least 0.01); with adjustFixed the fixed width of
    // the child that has one follows the new position. The caller lays the node out again.
    void SetRatio(double ratio, bool adjustFixed);

    double GetRatio() const { return m_dRatio; }
    int GetOrientation() const { return m_nOrientation; }
    bool IsSideBySide() const { return m_nOrientation == SPLIT_FIRST_RIGHT || m_nOrientation == SPLIT_FIRST_LEFT; }
    // The child in the other slot than `child`; null when it is neither.
    ITreeNode* Other(ITreeNode* child) const;
    // Puts `to` in the slot that holds `from`; false when `from` is no child. The parent of `to`
    // is not changed.
    bool ReplaceChild(ITreeNode* from, ITreeNode* to);

    CRect m_rcSeparator;
    int m_nOrientation = SPLIT_FIRST_LEFT;
    double m_dRatio = 0.5;
    int m_nSeparatorWidth = 0;
    ITreeNode* m_pFirst = nullptr;
    ITreeNode* m_pSecond = nullptr;
};

// The rectangles a split of `rect` gives its two children and its separator: the layout
// arithmetic of CSeparateBar, without the children's own layout.
struct SplitRects {
    CRect first, second, separator;
};
SplitRects ComputeSplit(const CRect& rect, int orientation, double ratio, int separatorWidth, const ITreeNode& first,
                        const ITreeNode& second);

// The separator width a split was saved with, read back from its saved rectangles: the page keeps
// no separator width, but a child split keeps its rectangle, and the width that lays that child
// out where it was is the one the split had (the default page's board stands 2 px off the rest).
// 0 when no child keeps a rectangle or no width up to kMaxSeparatorWidth fits.
constexpr int kMaxSeparatorWidth = 8;
int SavedSeparatorWidth(const CRect& rect, int orientation, double ratio, const ITreeNode& first,
                        const ITreeNode& second, const CRect* firstRect, const CRect* secondRect);
