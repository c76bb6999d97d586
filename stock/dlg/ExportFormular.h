// The export of formulas: the user ticks formulas in the formula tree (by group), may give every
// ticked formula without a password a new one, and writes them to a file.
#pragma once

#include "controls/PngButtonEx.h"
#include "dlg/KlineTreeCtl.h"
#include "platform/Brush.h"
#include "platform/Button.h"
#include "platform/Dialog.h"
#include "platform/Font.h"

class CExportFormular : public CDialog {
public:
    enum { IDD = 214 };
    static constexpr UINT kTreeId = 1001;
    static constexpr UINT kPasswordId = 1000;
    static constexpr UINT kDescriptionId = 1002;
    static constexpr UINT kExplanationId = 1230;
    static constexpr UINT kTextId = 1004;
    static constexpr UINT kSetPasswordId = 1086;
    static constexpr UINT kFullEncryptId = 1087;

    explicit CExportFormular(CWnd* parent = nullptr);

    INT_PTR DoModal() override;

    CString m_strPassword;
    CString m_strDescription;
    CString m_strExplanation;
    CString m_strText;
    int m_bSetPassword = 0;
    int m_bFullEncrypt = 0;  // kept, without effect on the file

    CKlineTreeCtl m_tree;
    CPngButtonEx m_btnOk;
    CPngButtonEx m_btnCancel;

    void OnTreeSelChanged();
    void OnTreeClick();
    // Ticks or clears every descendant of an item.
    void CheckDescendants(HTREEITEM item, BOOL check);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    CFont m_font;
    CBrush m_brBack;
};
