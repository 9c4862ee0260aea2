#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace zorv::test {

// A detector coefficient of the gates' speed maps: 1 − exp(−2π·hz / rate).
inline float bandCoefficient(double hz, double rate) {
    return static_cast<float>(1.0 - std::exp(-2.0 * std::numbers::pi * hz / rate));
}

// A tone at Nyquist (±level). Each band of the gates' split holds a constant
// level (the mid and low bands about 0.026 and 0.021 of it), so at a level
// well above the threshold no sample of any band reads as closed.
inline std::vector<float> nyquistTone(int frames, float level) {
    std::vector<float> x(static_cast<size_t>(frames));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = i % 2 ? -level : level;
    return x;
}

// The largest |a − b| from `from` on.
inline double largestDifference(const std::vector<float>& a, const std::vector<float>& b, size_t from = 0) {
    double worst = 0.0;
    for (size_t i = from; i < a.size() && i < b.size(); ++i)
        worst = std::max(worst, std::abs(static_cast<double>(a[i]) - b[i]));
    return worst;
}

}  // namespace zorv::test
