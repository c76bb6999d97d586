// The chart-state string comes back from the settings database: any bytes are either read whole
// or refused, never read past their end, and what is read writes back to a string that reads the
// same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "chart/KLineChartState.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    const std::vector<std::uint8_t> copy(data, data + size);  // exact bounds for the sanitizer
    std::vector<ChartStateRecord> records;
    CString why;
    if (!ParseChartState(copy.data(), static_cast<int>(copy.size()), records, &why)) {
        if (!records.empty() || why.IsEmpty()) std::abort();
        return 0;
    }
    std::vector<std::uint8_t> again;
    for (const ChartStateRecord& r : records)
        AppendChartStateRecord(again, r.type, r.value.data(), ChartStateHasText(r.type) ? &r.text : nullptr);
    std::vector<ChartStateRecord> second;
    if (!ParseChartState(again.data(), static_cast<int>(again.size()), second, nullptr) || second.size() != records.size())
        std::abort();
    for (std::size_t i = 0; i < records.size(); ++i)
        if (second[i].type != records[i].type || second[i].value != records[i].value || second[i].text != records[i].text)
            std::abort();
    return 0;
}
