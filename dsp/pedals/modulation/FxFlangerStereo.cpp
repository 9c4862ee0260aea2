/*
 * Maps three knobs, each limited to 0–1, onto the targets of the Flanger base, with a linear rate.
 */
#include "dsp/pedals/modulation/FxFlangerStereo.h"

#include "dsp/framework/ValueLimits.h"

namespace {

constexpr FlangerVoicing kVoicing{
    .parameters = FxFlangerStereo::kParameterCount,
    .defaults = {0.1f, 0.5f, 0.6f},
    .rateDependent = {FxFlangerStereo::kRate, FxFlangerStereo::kDepth, FxFlangerStereo::kMix},
    .fixedCentreSeconds = 0.0041,
    .mixTarget = 0.0f,
    .initialMix = 0.0f,
    .feedback = 0.6f,
    .rightSign = 1.0f,
};

}  // namespace

FxFlangerStereo::FxFlangerStereo() : Flanger<2>(kVoicing) { construct(); }

void FxFlangerStereo::applyParameter(int32_t index, float x) {
    const double v = limitToUnit(x);
    const double fs = sharedSampleRate();
    switch (index) {
        case kRate:
            setRateTarget(0.1 + 4.9 * v);
            break;
        case kMix:
            setMixTarget(limitToUnit(x));
            break;
        case kDepth:
            // In samples, so it depends on the sample rate. At 48 kHz full depth is 192 against a
            // centre of 196.8, so the sweep stops 4.8 samples short of zero delay.
            setDepthTarget(0.004 * fs * v);  // up to 4 ms
            break;
        default:
            break;
    }
}
