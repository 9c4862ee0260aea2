#pragma once

#include <algorithm>
#include <cmath>

// Constants shared by the filter designs of the building blocks.

// 2π as the single-precision value the designs use. The models' printed
// coefficients were computed with it (184 Hz × 6.2831855 = 1156.106128692627),
// so it is kept rather than the nearer double.
inline constexpr float kTwoPiFloat = 6.2831855f;

// Highest design frequency, as a fraction of the sample rate. The float 2π is
// slightly above 2π (6.2831855 × 0.5 = 3.14159274 > π), so fs/2 itself is
// already past π; 0.499 leaves a margin and still keeps 22 kHz at 44.1 kHz.
inline constexpr float kDesignNyquistFraction = 0.499f;

// Limits a finite design frequency to [0, 0.499·fs].
inline float limitDesignFrequency(float freq, float sampleRate) noexcept {
    return std::clamp(freq, 0.0f, kDesignNyquistFraction * sampleRate);
}
