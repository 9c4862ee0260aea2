#pragma once

#include <cmath>
#include <cstdint>

#include "dsp/framework/FilterConstants.h"
#include "dsp/framework/UnitRange.h"

// The pieces of the filters that move while they play (the wahs, the
// auto-wah and the envelope filters). They design their second-order section
// afresh every sample from a moving frequency, so the designs here are plain
// inline float arithmetic on (sin w, cos w, alpha), the cookbook forms with
// a0 divided out, and the step is transposed direct form II on two float
// state words. The envelope step is the compressors' peak follower
// (followPeak, dsp/framework/CompressorRules.h).

// The float 2π every swept design uses: w = f·2π/fs.
inline constexpr float kSweepTwoPi = 6.2831855f;

struct SweptCoefficients {
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
};

// sin and cos of the angle of f at rate fs, in single precision; f is held
// below Nyquist (which only a rate far below 32 kHz reaches).
struct SweepAngle {
    float sw, cw;
};
inline SweepAngle sweepAngle(float f, float fs) noexcept {
    const float w = limitDesignFrequency(f, fs) * kSweepTwoPi / fs;
    return {std::sin(w), std::cos(w)};
}

inline SweptCoefficients sweptLowPass(float cw, float alpha) noexcept {
    const float norm = 1.0f + alpha;
    SweptCoefficients c;
    c.b0 = (1.0f - cw) / 2.0f / norm;
    c.b1 = (1.0f - cw) / norm;
    c.b2 = c.b0;
    c.a1 = -2.0f * cw / norm;
    c.a2 = (1.0f - alpha) / norm;
    return c;
}

// The band-pass with a 0 dB peak (b1 = 0).
inline SweptCoefficients sweptBandPass(float cw, float alpha) noexcept {
    const float norm = 1.0f + alpha;
    SweptCoefficients c;
    c.b0 = alpha / norm;
    c.b1 = 0.0f;
    c.b2 = -alpha / norm;
    c.a1 = -2.0f * cw / norm;
    c.a2 = (1.0f - alpha) / norm;
    return c;
}

inline SweptCoefficients sweptHighPass(float cw, float alpha) noexcept {
    const float norm = 1.0f + alpha;
    SweptCoefficients c;
    c.b0 = (1.0f + cw) / 2.0f / norm;
    c.b1 = -(1.0f + cw) / norm;
    c.b2 = c.b0;
    c.a1 = -2.0f * cw / norm;
    c.a2 = (1.0f - alpha) / norm;
    return c;
}

// The cookbook peak of amplitude a (the square root of the linear peak gain)
// with its b-coefficients divided by `bDivisor` as well: 1 keeps the peak
// (+20·log10(a²) dB at f, 0 dB far away); a moves the whole response down
// by a, so it reads +20·log10(a) at f and −20·log10(a) far away.
inline SweptCoefficients sweptPeak(float cw, float alpha, float a, float bDivisor) noexcept {
    const float norm = 1.0f + alpha / a;
    SweptCoefficients c;
    c.b0 = (1.0f + alpha * a) / bDivisor / norm;
    c.b1 = -2.0f * cw / bDivisor / norm;
    c.b2 = (1.0f - alpha * a) / bDivisor / norm;
    c.a1 = -2.0f * cw / norm;
    c.a2 = (1.0f - alpha / a) / norm;
    return c;
}

// Two float state words in transposed direct form II.
struct SweptState {
    float s1 = 0.0f, s2 = 0.0f;

    float step(const SweptCoefficients& c, float x) noexcept {
        const float y = c.b0 * x + s1;
        s1 = c.b1 * x + s2 - c.a1 * y;
        s2 = c.b2 * x - c.a2 * y;
        return y;
    }
};

// A stored value read by a switch compared exactly as given, NaN as 0.
inline float switchValue(float v) noexcept { return v == v ? v : 0.0f; }

// The four-way mode switch of the Qtron and MuTron filters, the stored float
// compared in double (NaN as 0): below 0.35 low-pass, below 0.45 band-pass
// (their resonant peak), below 0.65 high-pass, else the peak mixed with dry.
// The floats 0.35, 0.45 and 0.65 lie just below their double thresholds.
enum class SweptMode { lowPass, bandPass, highPass, mixed };
inline SweptMode sweptModeOf(float v) noexcept {
    const double m = switchValue(v);
    if (m < 0.35)
        return SweptMode::lowPass;
    if (m < 0.45)
        return SweptMode::bandPass;
    if (m < 0.65)
        return SweptMode::highPass;
    return SweptMode::mixed;
}

// The text of a mode: "LP", "BP", "HP", or the mixed mode's own text.
inline const wchar_t* sweptModeText(SweptMode mode, const wchar_t* mixedText) noexcept {
    switch (mode) {
    case SweptMode::lowPass:
        return L"LP";
    case SweptMode::bandPass:
        return L"BP";
    case SweptMode::highPass:
        return L"HP";
    case SweptMode::mixed:
        break;
    }
    return mixedText;
}

// A knob's code int(v·10), the product in float, formed after the knob is
// limited to 0..1 (NaN as 0), so codes are 0..10.
inline int32_t knobCode(float v) noexcept { return static_cast<int32_t>(limitToUnit(v) * 10.0f); }

// One sample of a glide that moves `share` of the way to its target, in
// double, stored as float.
inline float sweepGlide(float now, float target, double share) noexcept {
    return static_cast<float>(now + (static_cast<double>(target) - now) * share);
}
