// The Text drawing tool's input: one line of text, with a button that picks the font and colour.
#pragma once

#include "platform/Brush.h"
#include "platform/Button.h"
#include "platform/Dialog.h"
#include "platform/Edit.h"

class CInputText : public CDialog {
public:
    enum { IDD = 271 };
    explicit CInputText(CWnd* parent = nullptr);

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The face and labels in the skin's dialog colours, as the chart's other dialogs.
    void OnPaint() override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    // The font button: the system font dialog with effects and a colour.
    void OnFont();

    CString m_strText;
    LOGFONTW m_logfont{};
    COLORREF m_color = RGB(255, 0, 0);

    CEdit m_edit;
    CButton m_btnOk, m_btnCancel, m_btnFont;

private:
    CBrush m_brBack;
};
