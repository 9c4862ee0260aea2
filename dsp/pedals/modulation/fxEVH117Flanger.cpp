/*
 * Supplies the voicing and knob laws of a one-line flanger, turning limited knobs into centre and
 * depth in samples, rate in Hz and a feedback factor.
 */
#include "dsp/pedals/modulation/fxEVH117Flanger.h"

#include "dsp/framework/ValueLimits.h"

namespace {

// Defaults follow the Parameter order: centre 4.1 ms, depth 2.4 ms, rate 0.59 Hz, feedback 0.45.
// Feedback is not reapplied, as its law does not use the sample rate.
constexpr FlangerVoicing kVoicing{
    .parameters = fxEVH117Flanger::kParameterCount,
    .defaults = {0.0f, 0.6f, 0.1f, 0.5f},
    .rateDependent = {fxEVH117Flanger::kRate, fxEVH117Flanger::kCentre, fxEVH117Flanger::kDepth},
    .startCentreSeconds = 0.0041,
    .mixTarget = 0.6f,
    .initialMix = 0.0f,
    .feedback = 0.0f,
    .glidesCentre = true,
};

}  // namespace

fxEVH117Flanger::fxEVH117Flanger() : Flanger<1>(kVoicing) { construct(); }

void fxEVH117Flanger::applyParameter(int32_t index, float x) {
    const double v = limitToUnit(x);
    const double fs = sharedSampleRate();
    switch (index) {
        case kCentre:
            setCentre((0.0041 + 0.004 * v) * fs);
            break;
        case kDepth:
            setDepthTarget(0.004 * fs * v);
            break;
        case kRate:
            setRateTarget(0.1 + 4.9 * v);
            break;
        case kFeedback:
            setFeedback(0.9 * v);
            break;
        default:
            break;
    }
}
