// Small numeric helpers shared by the evaluator and the function words.
#pragma once

#include <climits>
#include <cmath>
#include <cstdint>

namespace formula {

// Truncation toward zero to a 32-bit integer; NaN and values outside the range give the
// indefinite integer INT_MIN, as the original conversion did.
inline int Whole(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return INT_MIN;
    return static_cast<int>(v);
}

// Truncation to a 64-bit integer with the same rule for values it cannot hold.
inline std::int64_t Whole64(double v) {
    if (!(v > -9.2e18 && v < 9.2e18)) return INT64_MIN;
    return static_cast<std::int64_t>(v);
}

inline bool IsTrue(double v) { return v != 0.0; }  // NaN counts as true

inline double Single(double v) { return static_cast<double>(static_cast<float>(v)); }

}  // namespace formula
