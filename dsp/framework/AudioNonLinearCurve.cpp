/*
 * Shapes sample buffers with memoryless transfer curves: polynomials, rational functions,
 * odd-symmetric rationals and a piecewise cubic. Setters and selectors store gains, limits and
 * coefficients, and the process methods read them without changing any state, so block length does
 * not affect the result. The families share the c and d fields, so a setter for one overwrites
 * part of another, and the process method called has to match the setter used last. The piecewise
 * curve stands apart: it reads only its two tables.
 */
#include "dsp/framework/AudioNonLinearCurve.h"

#include <algorithm>
#include <cstring>

// Columns: c0 to c4, then the input limits lo and hi.
const float AudioNonLinearCurve::kCurves[kCurveCount][7] = {
    {0.479884f, -1.74585f, -1.463262f, 0.824146f, 1.066263f, -0.61768f, 0.83328f},  // 12AX7
    {0.4f, -1.5f, -1.2f, 0.884f, 1.066f, -0.6325f, 0.7511f},                        // 12AT7
    {0.35f, -1.3f, -1.1f, 1.8f, 2.166f, -0.4534f, 0.4966f},                         // 12AU7
};

// Columns: c0, c1, d0, d1, d2, lo, hi. Each d0 is 1, the constant term that processRational
// assumes.
const float AudioNonLinearCurve::kRationalCurves[kRationalCurveCount][7] = {
    {0.492f, -2.2f, 1.0f, -0.6479f, 1.662f, -1.0f, 1.0f},                     // 6V6GT
    {0.492064f, -2.206259f, 1.0f, -0.647866f, 1.362062f, -0.60028f, 1.0f},    // 6G6GB
    {0.492f, -2.2f, 1.0f, -0.6479f, 1.962f, -1.0f, 1.0f},                     // EL34
    {0.492f, -2.2f, 1.0f, -0.6479f, 3.162f, -1.0f, 1.0f},                     // EL84
};

namespace {

// The limits apply after gain and offset, to the curve's own variable. With this argument order a
// NaN fails both comparisons and comes out as lo.
inline float clampInput(float x, float inGain, float offset, float lo, float hi) noexcept {
    return std::max(lo, std::min(x * inGain + offset, hi));
}

// c0 is added last, so that re-zeroing (which subtracts the same sum from c0)
// leaves the operating point as close to 0 as float allows.
inline float quarticAboveC0(float u, float c1, float c2, float c3, float c4) noexcept {
    return (((c4 * u + c3) * u + c2) * u + c1) * u;
}

// Zero counts as positive, so a symmetric curve gives +c0/d0 times the output gain at x = 0.
inline float signOf(float x) noexcept { return x < 0.0f ? -1.0f : 1.0f; }

}  // namespace

// An index out of range keeps the curve in force. The row holds no gains or offset, so none are
// loaded here.
void AudioNonLinearCurve::selectCurve(int index) noexcept {
    if (index < 0 || index >= kCurveCount)
        return;
    const float* r = kCurves[index];
    c0 = r[0];
    c1 = r[1];
    c2 = r[2];
    c3 = r[3];
    c4 = r[4];
    lo = r[5];
    hi = r[6];
    curveRecord = r;
    // Has to follow the loads: c0 has just been overwritten with the raw table value, which undoes
    // any earlier shift.
    rezero();
}

// Unlike selectCurve, does not re-zero: with zero offset and unit output gain, silence through
// 6V6GT gives 0.492.
void AudioNonLinearCurve::selectRationalCurve(int index) noexcept {
    if (index < 0 || index >= kRationalCurveCount)
        return;
    const float* r = kRationalCurves[index];
    c0 = r[0];
    c1 = r[1];
    d0 = r[2];
    d1 = r[3];
    d2 = r[4];
    lo = r[5];
    hi = r[6];
    rationalRecord = r;
}

void AudioNonLinearCurve::setCurve(float inGain_, float outGain_, float offset_, float lo_, float hi_, float c0_,
                                   float c1_, float c2_, float c3_, float c4_) noexcept {
    inGain = inGain_;
    outGain = outGain_;
    offset = offset_;
    lo = lo_;
    hi = hi_;
    c0 = c0_;
    c1 = c1_;
    c2 = c2_;
    c3 = c3_;
    c4 = c4_;
    rezero();
}

// Leaves c4 as it was, which processCubic does not read but processPolynomial does. c0 is used as
// given, without re-zeroing.
void AudioNonLinearCurve::setCubic(float inGain_, float outGain_, float offset_, float lo_, float hi_, float c0_,
                                   float c1_, float c2_, float c3_) noexcept {
    inGain = inGain_;
    outGain = outGain_;
    offset = offset_;
    lo = lo_;
    hi = hi_;
    c0 = c0_;
    c1 = c1_;
    c2 = c2_;
    c3 = c3_;
}

void AudioNonLinearCurve::setRational(float inGain_, float outGain_, float offset_, float lo_, float hi_, float c0_,
                                      float c1_, float d0_, float d1_, float d2_) noexcept {
    inGain = inGain_;
    outGain = outGain_;
    offset = offset_;
    lo = lo_;
    hi = hi_;
    c0 = c0_;
    c1 = c1_;
    d0 = d0_;
    d1 = d1_;
    d2 = d2_;
}

// Takes no offset or limits, because processRationalSymmetric applies neither.
void AudioNonLinearCurve::setSymmetricQuadratic(float inGain_, float outGain_, float c0_, float c1_, float c2_,
                                                float d0_, float d1_, float d2_) noexcept {
    inGain = inGain_;
    outGain = outGain_;
    c0 = c0_;
    c1 = c1_;
    c2 = c2_;
    d0 = d0_;
    d1 = d1_;
    d2 = d2_;
}

void AudioNonLinearCurve::setSymmetricCubic(float inGain_, float outGain_, float c0_, float c1_, float c2_, float c3_,
                                            float d0_, float d1_, float d2_, float d3_) noexcept {
    inGain = inGain_;
    outGain = outGain_;
    c0 = c0_;
    c1 = c1_;
    c2 = c2_;
    c3 = c3_;
    d0 = d0_;
    d1 = d1_;
    d2 = d2_;
    d3 = d3_;
}

// Keeps the pointers without copying, so both arrays must outlive their use: 32 coefficients
// (eight segments of four) and 7 breakpoints.
void AudioNonLinearCurve::setPiecewise(const float* segmentCoeffs_, const float* breakpoints_) noexcept {
    segmentCoeffs = segmentCoeffs_;
    breakpoints = breakpoints_;
}

// Shifts the curve vertically so that it passes through 0 at v, which is taken after gain and
// offset. At v = 0 with c0 = 0.479884, zeroShift becomes −0.479884 and c0 becomes 0. A repeat at
// the same v finds almost nothing left, so zeroShift reflects the last call only.
void AudioNonLinearCurve::rezeroAt(float v) noexcept {
    const float p = quarticAboveC0(v, c1, c2, c3, c4) + c0;
    zeroShift = -p;
    c0 = c0 - p;
}

void AudioNonLinearCurve::clearCoefficients() noexcept {
    c0 = c1 = c2 = c3 = 0.0f;
    d0 = d1 = d2 = 0.0f;
}

void AudioNonLinearCurve::processPolynomial(const float* in, float* out, int n) const noexcept {
    const float g = inGain, o = offset, l = lo, h = hi, k = outGain;
    const float a0 = c0, a1 = c1, a2 = c2, a3 = c3, a4 = c4;
    for (int i = 0; i < n; ++i) {
        // Each sample is read before its output is written, so in and out may be the same buffer.
        const float u = clampInput(in[i], g, o, l, h);
        out[i] = (quarticAboveC0(u, a1, a2, a3, a4) + a0) * k;
    }
}

void AudioNonLinearCurve::processPolynomialAlt(const float* in, float* out, int n) const noexcept {
    processPolynomial(in, out, n);
}

void AudioNonLinearCurve::processCubic(const float* in, float* out, int n) const noexcept {
    const float g = inGain, o = offset, l = lo, h = hi, k = outGain;
    const float a0 = c0, a1 = c1, a2 = c2, a3 = c3;
    for (int i = 0; i < n; ++i) {
        const float u = clampInput(in[i], g, o, l, h);
        out[i] = (((a3 * u + a2) * u + a1) * u + a0) * k;
    }
}

void AudioNonLinearCurve::processRational(const float* in, float* out, int n) const noexcept {
    const float g = inGain, o = offset, l = lo, h = hi, k = outGain;
    const double a0 = c0, a1 = c1, b1 = d1, b2 = d2;
    for (int i = 0; i < n; ++i) {
        const double u = clampInput(in[i], g, o, l, h);
        // Evaluated in double and narrowed only at the end. For 6V6GT at u = 1: (−2.2 + 0.492) /
        // (1.662 − 0.6479 + 1) ≈ −0.848.
        const double q = (a1 * u + a0) / ((b2 * u + b1) * u + 1.0);
        out[i] = static_cast<float>(q) * k;
    }
}

void AudioNonLinearCurve::processRationalSymmetric(const float* in, float* out, int n) const noexcept {
    const float g = inGain, k = outGain;
    const float a0 = c0, a1 = c1, a2 = c2, b0 = d0, b1 = d1, b2 = d2;
    for (int i = 0; i < n; ++i) {
        const float x = in[i];
        // The curve is evaluated on the magnitude and the sign put back afterwards, which makes it
        // odd. Nothing limits the magnitude, so the denominator must stay away from zero over the
        // whole range the input can reach.
        const float a = std::abs(x) * g;
        const float q = ((a2 * a + a1) * a + a0) / ((b2 * a + b1) * a + b0);
        out[i] = signOf(x) * q * k;
    }
}

void AudioNonLinearCurve::processSymmetricCubic(const float* in, float* out, int n) const noexcept {
    const float g = inGain, k = outGain;
    const float a0 = c0, a1 = c1, a2 = c2, a3 = c3, b0 = d0, b1 = d1, b2 = d2, b3 = d3;
    for (int i = 0; i < n; ++i) {
        const float x = in[i];
        const float a = std::abs(x) * g;
        const float q = (((a3 * a + a2) * a + a1) * a + a0) / (((b3 * a + b2) * a + b1) * a + b0);
        out[i] = signOf(x) * q * k;
    }
}

void AudioNonLinearCurve::processPiecewise(const float* in, float* out, int n) const noexcept {
    // Without both tables the input passes through unclamped; memmove allows the buffers to
    // overlap.
    if (!segmentCoeffs || !breakpoints) {
        if (n > 0 && in != out)
            std::memmove(out, in, sizeof(float) * static_cast<size_t>(n));
        return;
    }
    // A local copy of the bounds cannot be changed by writes to out.
    float b[7];
    std::memcpy(b, breakpoints, sizeof b);
    for (int i = 0; i < n; ++i) {
        const float x = std::max(-1.0f, std::min(in[i], 1.0f));
        // The first bound at or above x names the segment; none: segment 7.
        int s = 7;
        for (int j = 0; j < 7; ++j) {
            // The first match wins, so the bounds must ascend. A sample equal to b[2] belongs to
            // segment 2, not 3.
            if (x <= b[j]) {
                s = j;
                break;
            }
        }
        // Four coefficients per segment, highest power first; segment 7 reads entries 28 to 31.
        // The cubic takes x itself, not its distance from the segment's start.
        const float* c = segmentCoeffs + 4 * s;
        out[i] = ((c[0] * x + c[1]) * x + c[2]) * x + c[3];
    }
}
