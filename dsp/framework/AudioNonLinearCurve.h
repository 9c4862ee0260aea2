#pragma once

#include <cstdint>

#include "dsp/framework/LibCommon.h"

// The static transfer curve behind every amplifier, designed stage and drive
// pedal: the input is scaled, shifted to an operating point, clamped to the
// curve's valid range and mapped through a polynomial, a rational function, a
// sign-symmetric rational function or a piecewise cubic. Re-zeroing moves c0
// so that the operating point maps to 0 and silence stays silence.
//
// The built-in records are tube transfer curves: three preamp triodes as
// quartic polynomials and four power tubes as rational functions.
//
// The fields are public: the designed stages and the pedals set them directly.
// No operation allocates; every process form works in place.
class AudioNonLinearCurve : public LibCommon {
public:
    // Built-in polynomial records: c0, c1, c2, c3, c4, lo, hi.
    // 0 "12AX7", 1 "12AT7", 2 "12AU7".
    static constexpr int kCurveCount = 3;
    // Built-in rational records: c0, c1, d0, d1, d2, lo, hi.
    // 0 "6V6GT", 1 "6G6GB", 2 "EL34", 3 "EL84".
    static constexpr int kRationalCurveCount = 4;
    static const float kCurves[kCurveCount][7];
    static const float kRationalCurves[kRationalCurveCount][7];

    // Loads polynomial record index, then re-zeroes at the current offset (so
    // owners set the offset first). An index outside 0..2 is ignored.
    void selectCurve(int index) noexcept;
    // Loads rational record index; never re-zeroes (push-pull owners rely on
    // the two halves' resting values cancelling). Outside 0..3: ignored.
    void selectRationalCurve(int index) noexcept;

    // Sets all, then re-zeroes at offset.
    void setCurve(float inGain, float outGain, float offset, float lo, float hi, float c0, float c1, float c2,
                  float c3, float c4) noexcept;
    // The setters below set all their arguments and do not re-zero.
    void setCubic(float inGain, float outGain, float offset, float lo, float hi, float c0, float c1, float c2,
                  float c3) noexcept;
    void setRational(float inGain, float outGain, float offset, float lo, float hi, float c0, float c1, float d0,
                     float d1, float d2) noexcept;
    void setSymmetricQuadratic(float inGain, float outGain, float c0, float c1, float c2, float d0, float d1,
                               float d2) noexcept;
    void setSymmetricCubic(float inGain, float outGain, float c0, float c1, float c2, float c3, float d0, float d1,
                           float d2, float d3) noexcept;
    // Eight cubic segments (A, B, C, D each, 32 floats) and their 7 bounds.
    void setPiecewise(const float* segmentCoeffs, const float* breakpoints) noexcept;

    void setInputGain(float g) noexcept { inGain = g; }
    void setOffset(float o) noexcept { offset = o; }
    void setOutputGain(float g) noexcept { outGain = g; }

    // Lowers c0 by the polynomial's value p at the offset; zeroShift = −p.
    void rezero() noexcept { rezeroAt(offset); }
    // The same at v; the offset is left alone.
    void rezeroAt(float v) noexcept;
    // Zeroes c0–c3 and d0–d2; c4 and d3 stay.
    void clearCoefficients() noexcept;

    // x' = max(lo, min(x·inGain + offset, hi)): lo wins when lo > hi, and a
    // NaN input becomes lo.
    // y = (c0 + c1 x' + c2 x'² + c3 x'³ + c4 x'⁴)·outGain
    void processPolynomial(const float* in, float* out, int n) const noexcept;
    // The same results as processPolynomial; the entry the other families call.
    void processPolynomialAlt(const float* in, float* out, int n) const noexcept;
    // y = (c0 + c1 x' + c2 x'² + c3 x'³)·outGain
    void processCubic(const float* in, float* out, int n) const noexcept;
    // y = float((c1 x' + c0)/(d2 x'² + d1 x' + 1))·outGain, the quotient in
    // double. The constant of the denominator is 1 whatever d0 holds.
    void processRational(const float* in, float* out, int n) const noexcept;
    // a = |x|·inGain, s = −1 for x < 0 else +1 (so +1 for ±0);
    // y = s·(c0 + c1 a + c2 a²)/(d0 + d1 a + d2 a²)·outGain in single
    // precision. No offset, no clamp: NaN passes on.
    void processRationalSymmetric(const float* in, float* out, int n) const noexcept;
    // As above with cubic numerator and denominator (c3, d3).
    void processSymmetricCubic(const float* in, float* out, int n) const noexcept;
    // x clamped to −1..1 (no gains, no offset); segment 0 for x <= b0, segment
    // s for b(s−1) < x <= b(s), segment 7 for x > b6; y = A x³ + B x² + C x + D.
    // Without both pointers the input is copied.
    void processPiecewise(const float* in, float* out, int n) const noexcept;

    // --- fields, in the order of the curve record ---------------------------
    float c0 = 0.0f, c1 = 0.0f, c2 = 0.0f, c3 = 0.0f, c4 = 0.0f;
    float d0 = 0.0f, d1 = 0.0f, d2 = 0.0f, d3 = 0.0f;
    float inGain = 1.0f;
    float offset = 0.0f;
    float outGain = 1.0f;
    float lo = -1.0f, hi = 1.0f;
    int32_t mode = 3;  // stored for the owner
    const float* segmentCoeffs = nullptr;
    const float* breakpoints = nullptr;
    const float* curveRecord = nullptr;     // the built-in polynomial record last selected
    const float* rationalRecord = nullptr;  // the built-in rational record last selected
    float zeroShift = 0.0f;                 // the change the last re-zeroing made to c0 (−p)
};
