// The custom analysis period: a count of minutes, hours or days that the chart switches to.
#pragma once

#include "controls/PngButtonEx.h"
#include "platform/Brush.h"
#include "platform/ComboBox.h"
#include "platform/Dialog.h"
#include "platform/Font.h"
#include "platform/SpinButtonCtrl.h"

class CRenYiZhouqi : public CDialog {
public:
    enum { IDD = 220 };
    static constexpr UINT kCountId = 1000;
    static constexpr UINT kUnitId = 993;
    static constexpr UINT kSpinId = 1079;
    enum Unit { kMinutes = 0, kHours = 1, kDays = 2 };

    explicit CRenYiZhouqi(CWnd* parent = nullptr);
    INT_PTR DoModal() override;

    int m_nCount = 10;
    int m_nPeriod = 16;  // the chosen period code after IDOK

    // Range and starting count of a unit; the period code it stands for.
    static int UnitMaximum(int unit);
    static int UnitStart(int unit);
    static int UnitPeriod(int unit);
    // The counts are the account's habit (its setting.ini): read at every login and account
    // switch into the configuration the charts take them from, written at each OK.
    static void LoadAccountCounts();
    static void SaveAccountCounts();

    CComboBox m_combo;
    CSpinButtonCtrl m_spin;
    CPngButtonEx m_btnOk;

    void OnUnitChanged();
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnSize(UINT type, int cx, int cy) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    CFont m_font;
    CBrush m_brBack;
    CRect m_rcOk;
};
