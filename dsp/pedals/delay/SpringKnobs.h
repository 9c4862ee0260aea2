#pragma once

// The knob maps of the spring reverbs onto their engines' parameters:
// scale·v + offset in double, rounded to float (0.59·0.534 + 0.01 = 0.32506).
inline float springKnobAffine(double scale, double offset, float v) noexcept {
    return static_cast<float>(scale * static_cast<double>(v) + offset);
}
