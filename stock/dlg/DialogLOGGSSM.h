// Edits or shows one long text of a formula: its parameter guide or its explanation.
#pragma once

#include "controls/PngButtonEx.h"
#include "platform/Brush.h"
#include "platform/Dialog.h"
#include "platform/Font.h"

class CDialogLOGGSSM : public CDialog {
public:
    enum { IDD = 139 };
    static constexpr UINT kEditId = 1000;
    enum Mode { kParamGuide = 0, kExplanation = 1 };

    explicit CDialogLOGGSSM(CWnd* parent = nullptr);
    INT_PTR DoModal() override;

    int m_bReadOnly = 1;
    int m_nMode = kParamGuide;
    CString m_strText;

    CPngButtonEx m_btnOk;
    CPngButtonEx m_btnCancel;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    CFont m_font;
    CBrush m_brBack;
};
