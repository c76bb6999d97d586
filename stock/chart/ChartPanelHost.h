// What the chart side panels (title bar, indicator tabs) ask of the view that hosts them. The
// panels find the view as the parent window of their host screen; every call that needs the view
// does nothing without one.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/CString.h"
#include "platform/Menu.h"
#include "platform/WinUser.h"

class CKLineWnd;

class IChartPanelHost {
public:
    virtual ~IChartPanelHost() = default;
    // 0 K-line, 1 intraday, 2 tick chart, 4 tick list, -1 none yet.
    virtual int GetChartType() const = 0;
    virtual int SwitchChartType(int type) = 0;
    // The chart the full tick list goes back to (0, 1 or 2): its controls stand on the title bar
    // while the list is shown.
    virtual int GetChartTypeUnderList() const = 0;
    virtual int GetProduct() const = 0;
    virtual int GetChartNumber() const = 0;
    // The product chosen on a panel: this view and, when linked, the other linked views and panes.
    virtual void ChooseProduct(int id) = 0;
    virtual void SetKlineStyle(UINT command) = 0;
    virtual bool IsLinkedView() const = 0;
    virtual HWND GetViewHwnd() const = 0;
    // The chart the view shows for an indicator tab: null when the type has no such chart here.
    virtual CKLineWnd* GetKLineChart() = 0;
    // Every other chart view of the page, for notices posted to them.
    virtual void GetOtherChartViews(std::vector<HWND>& out) const = 0;
    // Fills the title bar's indicator pop-up for a chart type: main/sub/favourite/user lists of
    // the K-line chart, or the sub/favourite/user lists the intraday or tick chart accepts.
    virtual void FillIndicatorMenu(HMENU menu, int chartType) = 0;
    // The "move to last" tool: a right margin of empty slots on the charts, on and off.
    virtual void ToggleMoveToLast() = 0;
    // The intraday (1) and tick (2) charts for the indicator tabs: the indicator of the active
    // sub-pane, and putting an indicator on the chart (its pane count after, 0 when no chart).
    virtual CString GetActiveIndicatorName(int chartType) { return CString(); }
    virtual int SetChartIndicator(int chartType, const CString& name) { return 0; }
};
