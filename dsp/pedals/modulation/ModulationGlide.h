#pragma once

#include <cmath>

// One per-sample step of a control glide of the modulated delays:
// value += (target − value)·k, the difference in single precision, the
// product and the sum in double, stored as float. Such a glide settles at
// the float nearest its target from which the step rounds back (a little
// short of a non-zero target); toward 0 it decays until the processor
// flushes it.
inline float glideStep(float value, float target, double k) noexcept {
    const float difference = target - value;
    return static_cast<float>(static_cast<double>(value) + static_cast<double>(difference) * k);
}

// The same step, after which the value takes the target exactly once it is
// closer than `snap`.
inline float glideStepSnapping(float value, float target, double k, float snap) noexcept {
    const float next = glideStep(value, target, k);
    return std::fabs(target - next) < snap ? target : next;
}
