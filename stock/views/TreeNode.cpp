/*
 * Defaults shared by pane tree nodes: both lookups answer for this node alone and never descend,
 * returning null when the point or node isn't its own.
 */
#include "views/TreeNode.h"

ITreeNode::ITreeNode(ITreeNode* parent) : m_pParent(parent) {}

ITreeNode::~ITreeNode() = default;

ITreeNode* ITreeNode::HitTest(int x, int y) { return m_rect.PtInRect(CPoint(x, y)) ? this : nullptr; }

ITreeNode* ITreeNode::Find(ITreeNode* node) { return node == this ? this : nullptr; }

void ITreeNode::SetSizeLimits(int minWidth, int minHeight, int maxWidth, int maxHeight) {
    m_nMinWidth = minWidth;
    m_nMinHeight = minHeight;
    m_nMaxWidth = maxWidth;
    m_nMaxHeight = maxHeight;
}
