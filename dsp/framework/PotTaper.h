#pragma once

#include <cstdint>

// A potentiometer law turning a knob position into a gain target, and the
// gain actually applied, which applySmoothedGain glides toward the target.
// The laws are fourth-order fits of measured pots (all map 0 to 0 and full
// turn to within 3 % of 1); kind 6 is a linear pot, and every kind without a
// law of its own (the amplifier models use 3) takes the default law.
class PotTaper {
public:
    float target = 0.0f;   // what the knob asks for
    float current = 0.0f;  // the gain applied, gliding toward target
    int32_t kind = 0;

    // The law of a kind at knob position x, limited to 0..1 (NaN as 0).
    static float law(int32_t kind, float x) noexcept;
    // The polynomial of a kind at x as given, for the few owners whose knob
    // drives the pot past its end (a level of 1.2·v); x must be finite.
    static float lawAt(int32_t kind, float x) noexcept;

    void setPosition(float x) noexcept { target = law(kind, x); }
    void setTaper(int32_t newKind) noexcept { kind = newKind; }
    // target, current and kind 0 (the default law).
    void clear() noexcept {
        target = 0.0f;
        current = 0.0f;
        kind = 0;
    }
};

// out = current·in per sample, current = 0.002·target + 0.998·current updated
// first. in may equal out; n <= 0 does nothing.
void applySmoothedGain(PotTaper& taper, const float* in, float* out, int n) noexcept;
