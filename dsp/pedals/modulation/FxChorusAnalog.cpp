/*
 * Gives the two-channel single-tap chorus its voicing, its knob mapping and a tone filter that
 * runs over the finished output.
 */
#include "dsp/pedals/modulation/FxChorusAnalog.h"

#include "dsp/framework/ValueLimits.h"

namespace {

constexpr SingleTapChorusVoicing kVoicing{
    .parameters = FxChorusAnalog::kParameterCount,
    .defaults = {0.5f, 0.2f, 0.7f, 0.8f},
    .rateDependent = {FxChorusAnalog::kTone, FxChorusAnalog::kRate, FxChorusAnalog::kDepth, FxChorusAnalog::kMix},
    .rateSpan = 9.92,
    .rateFloor = 0.08,
};

}  // namespace

FxChorusAnalog::FxChorusAnalog() : SingleTapChorus<2>(kVoicing) { construct(); }

void FxChorusAnalog::applyParameter(int32_t index, float x) {
    switch (index) {
        case kMix:
            setMix(limitToUnit(x));
            break;
        case kRate:
            setRateFromKnob(x);
            break;
        case kDepth:
            setDepthFromKnob(x);
            break;
        // Both filters get the same corner, so the sides stay matched; the default 0.8 gives 8000
        // · 0.8 + 500 = 6900 Hz.
        case kTone: {
            const float hz = 8000.0f * limitToUnit(x) + 500.0f;
            for (FiltOnePole& filter : tone_)
                filter.setCutoff(hz);
            break;
        }
        default:
            break;
    }
}

// Works in place. Each channel needs its own filter, since a one-pole carries its state from one
// block to the next.
void FxChorusAnalog::filterOutput(int32_t channel, float* out, int32_t n) noexcept {
    tone_[channel == 1 ? 1 : 0].process(out, out, n);
}
