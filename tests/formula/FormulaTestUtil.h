// Helpers of the formula tests: a small fixed bar series and a one-call evaluation.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "formula/CFormularCompute.h"
#include "formula/CFormularContent.h"

namespace formula_test {

// Bars with the given closes; open = previous close (first: close), high/low 1 around.
std::vector<KLineBar> MakeBars(const std::vector<double>& closes, std::int32_t startTime = 1704067200, int step = 86400);

// A deterministic 300-bar random walk with float32 prices.
std::vector<KLineBar> WalkBars(int count, unsigned seed = 7);

struct Result {
    int status = 0;
    std::unique_ptr<CFormularCompute> computer;
    // Output line k as values (NaN outside its range).
    std::vector<double> Line(int k) const;
    int First(int k) const;
    int Last(int k) const;
};

// A formula named "T" of the given text and parameters (name, default value).
std::unique_ptr<CFormularContent> MakeFormula(const std::u16string& source,
                                              const std::vector<std::pair<std::u16string, float>>& params = {});

Result Eval(const std::u16string& source, const std::vector<KLineBar>& bars, int period = 5,
           const std::vector<std::pair<std::u16string, float>>& params = {});

}  // namespace formula_test
