#pragma once

#include <cstdint>

#include "dsp/framework/AudioUpDn.h"
#include "dsp/framework/FiltAliasing.h"
#include "dsp/framework/FloatBuffer.h"
#include "dsp/framework/FxLimits.h"

// The oversampled section of an amplifier model: the factor, the work buffer
// at the raised rate, the up/down sampler and the two anti-aliasing FIRs that
// stand on either side of the tube stages. The buffer is reserved for the
// longest block at construction, so a block never allocates.
class AmpOversampling {
public:
    static constexpr int32_t kFactor = 2;

    AmpOversampling() { work_.reserve(kFactor * kMaxFxFrames); }

    // The first step of every prepare: both FIRs take the taps of the rate
    // and the factor.
    void prepare() noexcept {
        factor = kFactor;
        antiAlias1.setType(factor);
        antiAlias2.setType(factor);
    }

    // A biquad inside the section is designed from the base rate but runs at
    // factor × fs, so it is designed at f div factor (integer division: the
    // models' constants are integers, some odd) and acts at f.
    int32_t designFrequency(int32_t hz) const noexcept { return hz / factor; }

    // The work buffer for a block of n base-rate samples (n ≤ kMaxFxFrames):
    // factor·n samples, within the reserved capacity.
    float* buffer(int32_t n) noexcept { return work_.resize(factor * n); }
    int32_t raised(int32_t n) const noexcept { return factor * n; }

    void up(const float* in, float* raisedOut, int32_t n) const noexcept {
        AudioUpDn::interleaveUp(in, raisedOut, factor, n);
    }
    void down(const float* raisedIn, float* out, int32_t n) const noexcept {
        AudioUpDn::interleaveDown(raisedIn, out, factor, n);
    }

    int32_t factor = kFactor;
    FiltAliasing antiAlias1;  // after the up-sampler, before the first stage
    FiltAliasing antiAlias2;  // after the last stage, before the down-sampler

private:
    FloatBuffer work_;
};
