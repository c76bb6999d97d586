// The intraday and tick charts' saved states come back from the settings database with the page:
// any bytes are read without reading past their end, and every drawn line they hand to the
// drawing managers names a pane 0-4 and a tool kind a line may have.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "chart/FenShiWnd.h"
#include "chart/TickDrawLineMgr.h"
#include "chart/TickWnd.h"

namespace {

template <class Chart>
void Apply(const std::vector<std::uint8_t>& blob) {
    Chart chart;
    CTickDrawLineMgr mgr[5];
    for (int p = 0; p < 5; ++p) chart.SetDrawLineMgr(p, &mgr[p]);
    chart.ApplyChartState(blob.data(), static_cast<int>(blob.size()));
    std::size_t lines = 0;
    for (auto& m : mgr) {
        for (const DrawLineRecord& r : m.m_lines)
            if (!IsStoredKind(r.type)) std::abort();
        lines += m.m_lines.size();
    }
    // A line record takes at least its 12-byte header.
    if (lines * 12 > blob.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16)) return 0;
    const std::vector<std::uint8_t> copy(data, data + size);  // exact bounds for the sanitizer
    Apply<CTickWnd>(copy);
    Apply<CFenShiWnd>(copy);
    return 0;
}
