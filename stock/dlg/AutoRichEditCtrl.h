// A rich edit with the usual edit context menu (undo, cut, copy, paste, delete, select all) and
// colouring of the selection.
#pragma once

#include "platform/RichEditCtrl.h"

class CAutoRichEditCtrl : public CRichEditCtrl {
public:
    // The standard edit command ids of the context menu.
    static constexpr UINT kClear = 57632;
    static constexpr UINT kCopy = 57634;
    static constexpr UINT kCut = 57635;
    static constexpr UINT kPaste = 57637;
    static constexpr UINT kSelectAll = 57642;
    static constexpr UINT kUndo = 57643;

    void SetSelectionColor(COLORREF colour);
    int CharFromPos(CPoint point) const;
    // Builds the context menu with the items' states for the control as it is now.
    HMENU BuildContextMenu() const;
    // Runs one edit command; false for ids that are not edit commands.
    bool RunEditCommand(UINT id);

    void OnRButtonUp(UINT flags, CPoint point) override;
};
