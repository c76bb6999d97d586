/*
 * Divides a rectangle between two subtrees and a separator strip, and passes layout, show,
 * serialise, activation and hit-test calls down to both. ComputeSplit is plain arithmetic with no
 * side effects: Layout uses it to place the children, and SavedSeparatorWidth runs it again and
 * again to recover a width from saved rectangles. Layout reads m_rect, so a node's rectangle must
 * be set before its Layout runs. SetRatio does not place the separator or the second child; a
 * Layout has to follow. The node deletes whatever its two slots hold when it is destroyed.
 */
#include "views/SeparateBar.h"

#include <cstring>
#include <memory>

namespace {
int Trunc(double v) { return static_cast<int>(v); }
}  // namespace

// A fixed width (height) on the child at the node's left (top) edge is an extent measured from
// the node's edge, as the one on the other child is: the board's saved width comes back as it was.
SplitRects ComputeSplit(const CRect& r, int orientation, double ratio, int s, const ITreeNode& a,
                        const ITreeNode& b) {
    // Both children start as the whole rectangle, so the branches move edges on the split axis
    // only and the other axis keeps r's edges.
    SplitRects out{r, r, r};
    CRect& A = out.first;
    CRect& B = out.second;
    CRect& sep = out.separator;
    if (orientation == SPLIT_FIRST_RIGHT || orientation == SPLIT_FIRST_LEFT) {
        const double x = static_cast<double>(r.right - r.left) * ratio;
        const bool left = orientation == SPLIT_FIRST_LEFT;
        // With r from 0 to 300, ratio 0.25 and s 2, A ends at 75, the separator covers 75 to 77
        // and B starts at 77.
        if (left) A.right = r.left + Trunc(x + 0.5);
        else A.left = Trunc(static_cast<double>(r.right) - x - 0.5);
        // A fixed width overrides the ratio only when exactly one child has one; with both or
        // neither, the ratio decides.
        const bool fa = a.m_nFixedWidth != 0, fb = b.m_nFixedWidth != 0;
        if (fa != fb) {
            // The separator is taken off too, so B gets its exact width: r 0 to 300, s 2 and b
            // fixed at 100 end A at 198 and leave B 200 to 300.
            if (left && fb) A.right = r.right - s - b.m_nFixedWidth;
            else if (left && fa) A.right = r.left + a.m_nFixedWidth;
            else if (!left && fa) A.left = r.right - a.m_nFixedWidth;
            else A.left = r.left + b.m_nFixedWidth + s;
        }
        // Checked after the ratio and the fixed width, so the minimum wins over both. A collapsed
        // child is exempt, or it could not fold below its minimum.
        if (a.m_nMinWidth != 0 && A.Width() < a.m_nMinWidth && !a.m_bCollapsed) {
            if (left) A.right = A.left + a.m_nMinWidth;
            else A.left = A.right - a.m_nMinWidth;
        }
        if (left) {
            sep = CRect(A.right, r.top, A.right + s, r.bottom);
            B.left = A.right + s;
        } else {
            sep = CRect(A.left - s, r.top, A.left, r.bottom);
            B.right = A.left - s;
            B.left = r.left;
        }
    } else {
        const double y = static_cast<double>(r.bottom - r.top) * ratio;
        const bool top = orientation == SPLIT_FIRST_TOP;
        if (top) A.bottom = r.top + Trunc(y + 0.5);
        else A.top = r.bottom - Trunc(y - 0.5);
        const bool fa = a.m_nFixedHeight != 0, fb = b.m_nFixedHeight != 0;
        // The exactly-one rule again, for heights.
        if (fa != fb) {
            if (top && fb) A.bottom = r.bottom - s - b.m_nFixedHeight;
            else if (top && fa) A.bottom = r.top + a.m_nFixedHeight;
            else if (!top && fa) A.top = r.bottom - a.m_nFixedHeight;
            else A.top = r.top + b.m_nFixedHeight + s;
        }
        if (top) {
            sep = CRect(r.left, A.bottom, r.right, A.bottom + s);
            B.top = A.bottom + s;
        } else {
            sep = CRect(r.left, A.top - s, r.right, A.top);
            B.bottom = A.top - s;
            B.top = r.top;
        }
    }
    return out;
}

int SavedSeparatorWidth(const CRect& rect, int orientation, double ratio, const ITreeNode& first,
                        const ITreeNode& second, const CRect* firstRect, const CRect* secondRect) {
    if (!firstRect && !secondRect) return 0;
    // Tries the narrowest width first, so the smallest one that fits is returned. A null rectangle
    // puts no condition on its side.
    for (int s = 0; s <= kMaxSeparatorWidth; ++s) {
        const SplitRects r = ComputeSplit(rect, orientation, ratio, s, first, second);
        if ((!firstRect || ::EqualRect(&r.first, firstRect)) && (!secondRect || ::EqualRect(&r.second, secondRect))) return s;
    }
    return 0;
}

CSeparateBar::CSeparateBar(double ratio, int left, int top, int right, int bottom, int orientation, ITreeNode* first,
                           ITreeNode* second, ITreeNode* parent, int separatorWidth)
    : ITreeNode(parent),
      m_nOrientation(orientation),
      m_dRatio(ratio),
      m_nSeparatorWidth(separatorWidth),
      m_pFirst(first),
      m_pSecond(second) {
    m_rect = CRect(left, top, right, bottom);
    if (m_pFirst) m_pFirst->m_pParent = this;
    if (m_pSecond) m_pSecond->m_pParent = this;
    // Runs last because it reads m_rect and both children. Called from a constructor, it is this
    // class's Layout even if a derived class overrides it.
    Layout();
}

// A subtree that must outlive this node has to be taken out of its slot first.
CSeparateBar::~CSeparateBar() {
    delete m_pFirst;
    delete m_pSecond;
}

void CSeparateBar::Layout() {
    if (!m_pFirst || !m_pSecond) {
        // A split always has two children; a lone one takes the whole node.
        if (ITreeNode* only = m_pFirst ? m_pFirst : m_pSecond) {
            only->m_rect = m_rect;
            only->Layout();
        }
        // An empty rectangle contains no point, so HitTest cannot report a separator that is not
        // there.
        m_rcSeparator.SetRectEmpty();
        return;
    }
    const SplitRects r = ComputeSplit(m_rect, m_nOrientation, m_dRatio, m_nSeparatorWidth, *m_pFirst, *m_pSecond);
    m_rcSeparator = r.separator;
    m_pFirst->m_rect = r.first;
    m_pSecond->m_rect = r.second;
    m_pFirst->Layout();
    m_pSecond->Layout();
}

int CSeparateBar::Show(int showCommand) {
    if (m_pFirst) m_pFirst->Show(showCommand);
    if (m_pSecond) m_pSecond->Show(showCommand);
    return 1;
}

// Must agree with what Serialise writes, since it tells a caller how large the buffer has to be.
int CSeparateBar::SerialSize() {
    return kSplitNodeBytes + (m_pFirst ? m_pFirst->SerialSize() : 0) + (m_pSecond ? m_pSecond->SerialSize() : 0);
}

// Writes the node before its subtrees and returns the bytes written. The counter hands out indexes
// in the same order: a split that takes 0 gives its first child 1, and the second child gets
// whatever index follows the whole first subtree.
int CSeparateBar::Serialise(BYTE* out, int* counter) {
    std::unique_ptr<SplitRecord> record(MakeSplitRecord());
    record->nodeIndex = (*counter)++;
    int written = kSplitNodeBytes;
    if (m_pFirst) {
        // Read before the recursion, because the child takes this value as its own index and moves
        // the counter on.
        record->firstChild = *counter;
        written += m_pFirst->Serialise(out + written, counter);
    }
    if (m_pSecond) {
        record->secondChild = *counter;
        written += m_pSecond->Serialise(out + written, counter);
    }
    // The header goes in last, once the child indexes are known; starting `written` at
    // kSplitNodeBytes kept its place. That constant must cover the tag byte plus the record, or
    // this copy would overwrite the first child's bytes.
    out[0] = kNodeTagSplit;
    std::memcpy(out + 1, record.get(), sizeof(SplitRecord));
    return written;
}

// Depth first: the second subtree is asked only when the first one declines.
bool CSeparateBar::Activate() {
    if (m_pFirst && m_pFirst->Activate()) return true;
    return m_pSecond ? m_pSecond->Activate() : false;
}

// Returning this node means the separator was hit, which is tested before either child.
ITreeNode* CSeparateBar::HitTest(int x, int y) {
    if (m_rcSeparator.PtInRect(CPoint(x, y))) return this;
    if (m_pFirst) {
        if (ITreeNode* hit = m_pFirst->HitTest(x, y)) return hit;
    }
    return m_pSecond ? m_pSecond->HitTest(x, y) : nullptr;
}

// Gives this split for itself and for a direct child alike. A nested split searched for from above
// therefore yields its parent, not itself.
ITreeNode* CSeparateBar::Find(ITreeNode* node) {
    if (!node) return nullptr;
    if (node == this || node == m_pFirst || node == m_pSecond) return this;
    if (m_pFirst) {
        if (ITreeNode* hit = m_pFirst->Find(node)) return hit;
    }
    return m_pSecond ? m_pSecond->Find(node) : nullptr;
}

SplitRecord* CSeparateBar::MakeSplitRecord() const {
    auto* record = new SplitRecord();
    record->left = m_rect.left;
    record->top = m_rect.top;
    record->right = m_rect.right;
    record->bottom = m_rect.bottom;
    record->orientation = m_nOrientation;
    record->ratio = m_dRatio;
    return record;
}

void CSeparateBar::SetRatio(double ratio, bool adjustFixed) {
    m_dRatio = ratio < 0.01 ? 0.01 : ratio;
    if (!adjustFixed || !m_pFirst || !m_pSecond) return;
    const int w = m_rect.right - m_rect.left;
    const int e = Trunc(static_cast<double>(w) * m_dRatio - 0.5);
    m_pFirst->m_rect.left = m_pFirst->m_rect.right - e;
    // Layout lets a lone fixed width override the ratio, so without this update the new ratio
    // would not show. A collapsed child's fixed width is left alone.
    if (m_pFirst->m_nFixedWidth != 0 && m_pSecond->m_nFixedWidth == 0 && !m_pFirst->m_bCollapsed) {
        m_pFirst->m_nFixedWidth = e;
    } else if (m_pFirst->m_nFixedWidth == 0 && m_pSecond->m_nFixedWidth != 0 && !m_pSecond->m_bCollapsed) {
        // The three widths add up to w: 300 wide with e 74 and a 2 px separator leaves 224.
        m_pSecond->m_nFixedWidth = w - e - m_nSeparatorWidth;
    }
}

ITreeNode* CSeparateBar::Other(ITreeNode* child) const {
    if (child == m_pFirst) return m_pSecond;
    if (child == m_pSecond) return m_pFirst;
    return nullptr;
}

// The old child is not deleted: the caller takes it over, sets the parent of `to` and runs Layout.
bool CSeparateBar::ReplaceChild(ITreeNode* from, ITreeNode* to) {
    if (from == m_pFirst) m_pFirst = to;
    else if (from == m_pSecond) m_pSecond = to;
    else return false;
    return true;
}
