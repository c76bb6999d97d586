// The board's order and chart requests, kept in place of the program's windows.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "views/ReportView.h"

// Takes over the view's action hook for its own lifetime: construction keeps the pointer found
// there and destruction puts it back, so nested recorders must end in reverse order. Copying is
// deleted because a copy's destructor would write the hook again.
class RecordingBoardActions : public IBoardActions {
public:
    RecordingBoardActions() : saved_(CReportView::GetHooks().actions) { CReportView::GetHooks().actions = this; }
    ~RecordingBoardActions() override { CReportView::GetHooks().actions = saved_; }
    RecordingBoardActions(const RecordingBoardActions&) = delete;
    RecordingBoardActions& operator=(const RecordingBoardActions&) = delete;
    void OpenOrder(std::int32_t id, int side) override { orders.emplace_back(id, side); }
    void OpenChart(std::int32_t id, int chartKind) override { charts.emplace_back(id, chartKind); }
    std::vector<std::pair<std::int32_t, int>> orders, charts;

private:
    IBoardActions* saved_;
};
