#pragma once

// One first-order all-pass section, H(z) = (a + z⁻¹)/(1 + a·z⁻¹): unity gain
// at every frequency and a phase that turns from 0 at DC through −90° at
// fs/π·atan((1 + a)/(1 − a)) to −180° at Nyquist. A chain of them whose
// common coefficient sweeps is what moves the notches of a phaser.
//
// The arithmetic is double; the stored output is rounded to float, as is
// what the section returns.
struct AllPassStage {
    double a = 1.0;   // coefficient
    double x1 = 0.0;  // previous input
    double y1 = 0.0;  // previous output, a float value

    float process(float x) noexcept {
        const double y = a * static_cast<double>(x) + x1 - a * y1;
        const float out = static_cast<float>(y);
        x1 = x;
        y1 = out;
        return out;
    }
    // Silences the section; the coefficient stays.
    void clear() noexcept {
        x1 = 0.0;
        y1 = 0.0;
    }
};
