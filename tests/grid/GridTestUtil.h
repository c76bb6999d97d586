// A parent window with a grid inside it, recording what the grid tells its owner.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "grid/GridCtrl.h"
#include "platform/MessageQueue.h"
#include "platform/RenderWindow.h"
#include "platform/Wnd.h"

class GridHost : public CWnd {
public:
    std::vector<int> codes;                    // WM_NOTIFY codes in order
    std::vector<CCellID> cells;                // their cells
    std::vector<int> extras;                   // their extra values
    std::vector<GridRowRequest> requests;      // message 2023
    std::vector<std::pair<WPARAM, LPARAM>> moved;  // message 2018
    int hscrollInfos = 0;                      // message 2022
    LRESULT answer = 0;                        // result given to every notification
    int refuseCode = 0;                        // this code is answered -1

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_NOTIFY) {
            const auto* nm = reinterpret_cast<const GV_NOTIFY*>(lParam);
            codes.push_back(static_cast<int>(nm->hdr.code));
            cells.emplace_back(nm->iRow, nm->iColumn);
            extras.push_back(nm->iExtra);
            return static_cast<int>(nm->hdr.code) == refuseCode ? -1 : answer;
        }
        if (message == WM_GRID_REQUESTROWS) {
            requests.push_back(*reinterpret_cast<const GridRowRequest*>(wParam));
            return 0;
        }
        if (message == WM_GRID_ROWMOVED) {
            moved.emplace_back(wParam, lParam);
            return 0;
        }
        if (message == WM_GRID_HSCROLLINFO) {
            ++hscrollInfos;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    void Clear() {
        codes.clear();
        cells.clear();
        extras.clear();
        requests.clear();
        moved.clear();
    }
};

// Host 400 x 300 with a grid filling it: 1 header row, `rows` data rows of height 20,
// `cols` columns of width 80; cell (r, c) says "r,c".
struct GridFixture {
    std::unique_ptr<GridHost> host = std::make_unique<GridHost>();
    std::unique_ptr<CGridCtrl> grid = std::make_unique<CGridCtrl>();

    explicit GridFixture(int rows = 10, int cols = 4, int width = 400, int height = 300) {
        host->CreateEx(0, u"GridHost", u"Grid host", WS_POPUP | WS_VISIBLE, CRect(50, 50, 50 + width, 50 + height),
                       nullptr, 0);
        grid->Create(CRect(0, 0, width, height), host.get(), 1000);
        grid->SetColumnCount(cols);
        grid->SetFixedRowCount(1);
        for (int c = 0; c < cols; ++c) {
            grid->SetColumnWidth(c, 80);
            CString t;
            t.Format(u"H%d", c);
            grid->SetItemText(0, c, t.GetString());
        }
        for (int r = 0; r < rows; ++r) {
            const int row = grid->InsertRow(u"");
            for (int c = 0; c < cols; ++c) {
                CString t;
                t.Format(u"%d,%d", row, c);
                grid->SetItemText(row, c, t.GetString());
            }
        }
        for (int r = 0; r < grid->GetRowCount(); ++r) grid->SetRowHeight(r, 20);
        grid->ResetScrollBars();
        platform::PumpPending();
        host->Clear();
    }
    ~GridFixture() {
        grid.reset();
        host->DestroyWindow();
        platform::PumpPending();
    }
    // Centre of a cell in grid client coordinates.
    POINT Centre(int row, int col) {
        CRect r;
        grid->GetCellRect(row, col, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // What the grid shows now, read at chosen pixels.
    struct Picture_ {
        platform::WindowImage image;
        HWND hwnd = nullptr;
        int width = 0;
        COLORREF At(int x, int y) const { return image.Pixel(x, y); }
        bool SavePng(const std::string& path) const { return platform::RenderWindowToPng(hwnd, path); }
    };
    Picture_ Picture() {
        grid->Invalidate();
        Picture_ p;
        p.hwnd = grid->GetSafeHwnd();
        platform::RenderWindow(p.hwnd, p.image);
        p.width = p.image.width;
        return p;
    }
};
