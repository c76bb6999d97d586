/*
 * Resets, sizes and releases indicator line buffers, keeping each line.line pointer on its own
 * values vector.
 */
#include "ZhiBiaoLineSet.h"

void ZhiBiaoLine::Reserve(int n) {
    if (n > static_cast<int>(values.size())) values.resize(static_cast<std::size_t>(n));
    // Resizing may move the storage, so the pointer is taken again; an empty buffer gives null.
    line.line = values.empty() ? nullptr : values.data();
}

void ZhiBiaoLineSet::Clear() {
    valid = 0;
    minValue = maxValue = 0;
    lineCount = -1;
    for (auto& l : lines) {
        double* keep = l.line.line;
        l.line = ARRAY_BE();
        l.line.line = keep;
        l.drawStyle = 0;
        l.lineWidth = 1;
        l.color = -1;
        l.minValue = l.maxValue = 0;
    }
}

void ZhiBiaoLineSet::Free() {
    Clear();
    for (auto& l : lines) {
        l.values.clear();
        l.values.shrink_to_fit();
        l.line.line = nullptr;
    }
}
