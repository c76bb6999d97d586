// What the evaluator hands to an extended function word, and the dispatcher that computes them.
#pragma once

#include <array>

#include "ARRAY_BE.h"
#include "KLineBar.h"

struct FunctionCallRecord {
    static constexpr int kMaxArgs = 21;
    int reserved1 = 0;
    int reserved2 = 0;
    int barCount = 0;
    const KLineBar* bars = nullptr;
    int zero = 0;
    // Arguments, first written first; the list ends at the first slot without a value buffer.
    std::array<ARRAY_BE, kMaxArgs> args;
    ARRAY_BE result;
    int period = 0;
    int dispatchValue = 0;
    // The computer's reference bar, read by the distribution words.
    int referenceBar = 0;
};

// Computes extended word 8400 + number into record.result: 0, or 800 on an empty series, a bad
// argument range or an empty result range. Numbers above 65 compute nothing and return 0.
int DispatchExtendedFunction(FunctionCallRecord& record, int number);
