// The indicator bar under a chart view's charts: Common and Customized mode buttons, one tab per
// indicator formula of the chosen list (a click puts it on the chart shown, or takes an overlay
// off), a ">>" menu of the tabs that do not fit, and a setup button.
#pragma once

#include <functional>
#include <vector>

#include "chart/ChartPanelHost.h"
#include "controls/VirtualWnd.h"
#include "platform/CString.h"
#include "platform/Font.h"
#include "platform/Geometry.h"

class CKLineWnd;

struct IndicatorTab {
    CString name;
    int mainChart = 0;
    int selected = 0;
};

class CZhiBiaoSwitchWnd : public CVirtualWnd {
public:
    CZhiBiaoSwitchWnd();
    ~CZhiBiaoSwitchWnd() override;

    void Create(CVirtualScreen* screen, int width, int height) override;
    void OnSize(int width, int height) override;
    void Draw(int layer, CDC* dc) override;
    BOOL CanFocus() override { return TRUE; }
    void OnLButtonDown(int x, int y) override;

    void SetCharts(CKLineWnd* kline, CVirtualWnd* intraday, CVirtualWnd* tick) {
        m_pKLineWnd = kline;
        m_pFenShiWnd = intraday;
        m_pTickWnd = tick;
    }
    void RebuildTabs();

    // The indicator display settings dialog: told whether the Customized list is shown; true when
    // it ended with OK. Set by the settings dialogs; without it the setup button does nothing.
    static std::function<bool(bool customized)>& SettingsDialogHook();
    // Names of the sub-chart formulas offered on the intraday (1) and tick (2) charts.
    static const std::vector<CString>& ChartIndicatorList(int chartType);

    CVirtualScreen* m_pScreen = nullptr;
    int m_nWidth = 0, m_nHeight = 0;
    CKLineWnd* m_pKLineWnd = nullptr;
    CVirtualWnd* m_pFenShiWnd = nullptr;
    CVirtualWnd* m_pTickWnd = nullptr;
    std::vector<IndicatorTab> m_tabs;
    int m_nTabsLeft = 138;
    int m_bCommon = 1;
    CRect m_rcSetup{0, 0, 0, 0};
    CRect m_rcMore{0, 0, 0, 0};
    CFont m_font;
    // Placed by each paint: the two mode buttons and the tabs drawn (the first ones of m_tabs).
    CRect m_rcCommon{0, 0, 120, 0}, m_rcCustom{121, 0, 257, 0};
    std::vector<CRect> m_tabRects;

private:
    IChartPanelHost* View() const;
    void Layout(CDC* dc);
    void DrawModeButtons(CDC* dc);
    void DrawSetup(CDC* dc, const CRect& rc);
    void Invalidate();
};
