#pragma once

#include <cstdint>

#include "dsp/amps/AmpOversampling.h"
#include "dsp/framework/AudioNonLinearCurve.h"
#include "dsp/framework/FloatBuffer.h"
#include "dsp/framework/FxLimits.h"

// The shape of a rational power-tube curve (processRational): the clamp
// range of the shifted input and the coefficients of
// (c1 x + c0) / (d2 x² + d1 x + d0), whose d0 the curve takes as 1. Each
// model passes its own input gain, offset and output gain.
struct RationalCurveShape {
    float lo, hi;
    float c0, c1;
    float d0, d1, d2;
};

// The power tube of the clean combos (Twin, Deluxe 65, JC120, Deluxe 57),
// the Bassman, the RedHead and the PowerAmp, with the digits those models give.
inline constexpr RationalCurveShape kCleanPowerTube{-0.60028f, 1.0f, 0.49206388f, -2.206259f,
                                                    1.0f,      -0.64786649f, 1.3620616f};

inline void setRationalCurve(AudioNonLinearCurve& curve, const RationalCurveShape& shape, float inGain,
                             float outGain, float offset) noexcept {
    curve.setRational(inGain, outGain, offset, shape.lo, shape.hi, shape.c0, shape.c1, shape.d0, shape.d1, shape.d2);
}

// A push-pull power stage: two identical tubes, one fed the signal and the
// other its negation, their outputs subtracted, y = f(u) − f(−u). The result
// is odd-symmetric and silent at rest, because the difference cancels the
// curve's resting output; so the curve keeps its constant term and is never
// re-zeroed.
//
// It works in place on the owner's oversampled buffer (or on a base-rate
// block, up to the same length); any anti-aliasing filters stay in the
// owner's chain around it. The mirrored buffer is reserved at construction,
// so a block never allocates.
class AmpPushPull {
public:
    static constexpr int32_t kMaxSamples = AmpOversampling::kFactor * kMaxFxFrames;

    AmpPushPull() { mirrored_.reserve(kMaxSamples); }

    // Both halves take the same curve.
    void setCurve(const RationalCurveShape& shape, float inGain, float outGain, float offset) noexcept {
        setRationalCurve(curve, shape, inGain, outGain, offset);
    }

    // u[i] := f(u[i]) − f(−u[i]) for m ≤ kMaxSamples samples: the mirror is
    // taken first, each half shaped in place, then the difference is written
    // back into u.
    void process(float* u, int32_t m) noexcept {
        float* mirrored = mirrored_.resize(m);
        for (int32_t i = 0; i < m; ++i)
            mirrored[i] = -u[i];
        curve.processRational(u, u, m);
        curve.processRational(mirrored, mirrored, m);
        for (int32_t i = 0; i < m; ++i)
            u[i] -= mirrored[i];
    }

    AudioNonLinearCurve curve;  // the curve of both halves

private:
    FloatBuffer mirrored_;
};

// The push-pull pair at twice the rate between the section's anti-aliasing
// filters: out is up-sampled into the section's buffer, filtered, shaped,
// filtered again and down-sampled back into out (n ≤ kMaxFxFrames).
inline void processPushPullOversampled(AmpOversampling& section, AmpPushPull& power, float* out, int32_t n) noexcept {
    float* up = section.buffer(n);
    const int32_t m = section.raised(n);
    section.up(out, up, n);
    section.antiAlias1.process(up, up, m);
    power.process(up, m);
    section.antiAlias2.process(up, up, m);
    section.down(up, out, n);
}
