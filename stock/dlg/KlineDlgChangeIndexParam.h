// Changes the numeric parameters of the indicator selected in a chart: on a K-line chart the
// values of the chart's period (or of every period at once), on an intraday or tick chart the
// parameters' defaults. The values go into the formula store's record and the charts recompute.
#pragma once

#include <array>

#include "controls/MySkinCheckBox.h"
#include "controls/PngButtonEx.h"
#include "dlg/FloatEdit.h"
#include "platform/Brush.h"
#include "platform/Dialog.h"
#include "platform/Edit.h"
#include "platform/Font.h"

class CFormularContent;

class CKlineDlgChangeIndexParam : public CDialog {
public:
    enum { IDD = 158 };
    static constexpr int kMaxRows = 8;
    static constexpr UINT kLabelIds[kMaxRows] = {1133, 1134, 979, 970, 860, 1135, 946, 943};
    static constexpr UINT kEditIds[kMaxRows] = {995, 989, 987, 982, 1015, 976, 972, 953};
    static constexpr UINT kSpinIds[kMaxRows] = {1079, 1080, 965, 967, 898, 897, 955, 950};
    static constexpr UINT kRestoreTemplateId = 959;
    static constexpr UINT kRestoreId = 738;
    static constexpr UINT kAllPeriodsId = 2233;

    explicit CKlineDlgChangeIndexParam(CWnd* parent = nullptr);

    INT_PTR DoModal() override;

    // Set by the caller before DoModal.
    CString m_strName;
    int m_nChartKind = 0;  // 0 K-line, 1 intraday, 2 tick
    int m_nPeriod = 5;     // the K-line chart's period code

    bool m_bInitialised = false;
    CFormularContent* m_pRecord = nullptr;
    std::array<float, kMaxRows> m_values{};
    bool m_bAllPeriods = false;

    CPngButtonEx m_btnOk;
    CPngButtonEx m_btnCancel;
    CPngButtonEx m_btnRestore;
    CMySkinCheckBox m_chkAllPeriods;
    std::array<CFloatEdit, kMaxRows> m_edits;

    // The period slot of a K-line period code; -1 for codes without one.
    static int GetChartPeriodSlot(int period);
    // The title suffix of a chart kind and period.
    static CString TitleSuffix(int chartKind, int period);
    // A value as the rows show it: 12.5, 10, 0.
    static CString FormatValue(float value);

    void LoadParams();
    bool ApplyParams();
    void OnRestoreDefault();

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnSize(UINT type, int cx, int cy) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    CFont m_font;
    CBrush m_brStatic;
};
