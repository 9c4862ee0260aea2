#pragma once

// A knob value limited to 0..1 where it is used, NaN read as 0: the stored
// value stays as given, so presets read back what they wrote.
inline float limitToUnit(float v) noexcept {
    if (!(v > 0.0f))  // also NaN
        return 0.0f;
    return v < 1.0f ? v : 1.0f;
}
