// The small formula dialogs' common ground: a layout of their own, the 13-pixel 宋体 font of their
// skinned buttons, the skin's background with transparent static texts, and the skinned OK and
// Cancel buttons, which post their messages to the dialog.
#pragma once

#include <string>

#include "controls/PngButtonEx.h"
#include "platform/Brush.h"
#include "platform/Dialog.h"
#include "platform/Font.h"

class CFormulaDialog : public CDialog {
public:
    static constexpr UINT kOkMsg = WM_USER + 111;
    static constexpr UINT kCancelMsg = WM_USER + 112;

    CPngButtonEx m_btnOk;
    CPngButtonEx m_btnCancel;

    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    // The layout is registered as dialog `idd` the first time such a dialog is made.
    CFormulaDialog(UINT idd, const std::string& layout, CWnd* parent);
    // The skinned OK and Cancel buttons over the hidden template buttons 1 and 2.
    void MakeOkCancel(int okText, int cancelText);

    CFont m_font;
    CBrush m_brBack;
};
