/*
 * Maps five knobs onto the Flanger base, with the depth tied to the centre. Both of those knobs
 * end in applyDepth, which reads the centre target last set, so the centre has to be set before it
 * runs.
 */
#include "dsp/pedals/modulation/FxFlangerPro.h"

#include "dsp/framework/PotTaper.h"
#include "dsp/framework/ValueLimits.h"

namespace {

constexpr FlangerVoicing kVoicing{
    .parameters = FxFlangerPro::kParameterCount,
    .defaults = {0.4f, 0.6f, 0.5f, 0.6f, 0.0f},
    .rateDependent = {FxFlangerPro::kRate, FxFlangerPro::kCentre, FxFlangerPro::kDepth},
    .mixTarget = 0.7f,
    .initialMix = 0.0f,
    .feedback = 0.0f,
    .rightSign = 1.0f,
};

constexpr double kLongestDepthSeconds = 0.004;
constexpr int32_t kDefaultLaw = 0;

}  // namespace

FxFlangerPro::FxFlangerPro() : Flanger<2>(kVoicing) { construct(); }

void FxFlangerPro::applyParameter(int32_t index, float x) {
    const double v = limitToUnit(x);
    const double fs = sharedSampleRate();
    switch (index) {
        case kRate:
            setRateTarget(1.0 + 9.0 * static_cast<double>(PotTaper::law(kDefaultLaw, x)));
            break;
        case kDepth:
            applyDepth(x);
            break;
        case kCentre:
            setCentre((0.0001 + 0.004 * v) * fs);
            // Without this, turning the centre down would leave a sweep wider than the new centre.
            applyDepth(stored(kDepth));
            break;
        case kFeedback:
            setFeedback(v);
            break;
        case kPolarity:
            setSubtractsWet(isOdd(x));
            break;
        default:
            break;
    }
}

void FxFlangerPro::applyDepth(float x) noexcept {
    const double longest = kLongestDepthSeconds * static_cast<double>(sharedSampleRate());
    const double centre = centreTarget();
    // At 48 kHz the cap is 192 samples: a centre of 100.8 (knob 0.5) with the depth knob at 0.6
    // gives 60.48, while a centre of 196.8 (knob 1) gives 115.2.
    setDepthTarget(static_cast<double>(limitToUnit(x)) * (centre > longest ? longest : centre));
}

std::wstring FxFlangerPro::getParameterText(int32_t index) {
    if (index == kPolarity)
        return isOdd(getParameter(index)) ? L"Odd" : L"Even";
    return Flanger<2>::getParameterText(index);
}
