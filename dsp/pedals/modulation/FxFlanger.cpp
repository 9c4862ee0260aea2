/*
 * Maps three knobs, each limited to 0–1, onto the targets of the two-channel Flanger base, which
 * does the sweeping.
 */
#include "dsp/pedals/modulation/FxFlanger.h"

#include "dsp/framework/ValueLimits.h"

namespace {

constexpr FlangerVoicing kVoicing{
    .parameters = FxFlanger::kParameterCount,
    .defaults = {0.1f, 0.6f, 0.6f},
    .rateDependent = {FxFlanger::kRate, FxFlanger::kDepth, FxFlanger::kMix},
    .fixedCentreSeconds = 0.0021,
    .mixTarget = 0.0f,
    .initialMix = 0.5f,
    .feedback = 0.6f,
    .rightSign = -1.0f,
};

}  // namespace

FxFlanger::FxFlanger() : Flanger<2>(kVoicing) { construct(); }

void FxFlanger::applyParameter(int32_t index, float x) {
    const double v = limitToUnit(x);
    const double fs = sharedSampleRate();
    switch (index) {
        case kRate:
            setRateTarget(0.08 + 9.92 * v);
            break;
        case kMix:
            setMixTarget(limitToUnit(x));
            break;
        case kDepth:
            // The depth is in samples, so it has to be set again when the sample rate changes: at
            // 48 kHz the default 0.6 gives 57.6, against a centre of 100.8.
            setDepthTarget(0.002 * fs * v);  // up to 2 ms
            break;
        default:
            break;
    }
}
