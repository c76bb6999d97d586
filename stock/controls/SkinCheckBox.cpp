#include "controls/SkinCheckBox.h"

// The flag flips when the click completes over the box, so a cancelled click (released outside)
// leaves the box as it was and in step with what its owner knows.
void CSkinCheckBox::OnLButtonUp(UINT flags, CPoint point) {
    if (m_bPressed && m_bHover && IsWindowEnabled()) {
        m_bChecked = !m_bChecked;
        Invalidate(FALSE);
    }
    CSkinButton::OnLButtonUp(flags, point);
}
