// Clipboard text pasted into a grid: any bytes must land in cells or be dropped, never crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "grid/GridCtrl.h"
#include "platform/GuiSession.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_grid_paste";
    static char* argv[] = {name, nullptr};
    static platform::GuiSession gui(argc, argv);
    static CGridCtrl* grid = [] {
        auto* g = new CGridCtrl(6, 4, 1, 0);
        for (int c = 0; c < 4; ++c) g->SetNumericEditColumn(c);
        g->SetNumericRange(-1e9f, 1e9f);
        g->SetRowHeight(3, 0);
        g->SetColumnWidth(2, 0);
        return g;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    grid->PasteTextToGrid(CCellID(1, 0), text, size % 2 == 0);
    grid->PasteTextToGrid(CCellID(5, 3), text, FALSE);
    return 0;
}
