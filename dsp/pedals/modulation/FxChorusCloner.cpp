/*
 * Gives the one-channel single-tap chorus a fixed mix, a rate knob and a depth knob that acts as a
 * two-way switch.
 */
#include "dsp/pedals/modulation/FxChorusCloner.h"

namespace {

constexpr SingleTapChorusVoicing kVoicing{
    .parameters = FxChorusCloner::kParameterCount,
    .defaults = {0.2f, 0.7f},
    .rateDependent = {FxChorusCloner::kRate, FxChorusCloner::kDepth},
    .rateSpan = 9.0,
    .rateFloor = 1.0,
    .mix = 0.6f,
};

constexpr float kLowShare = 0.4f;  // "Low" swings 0.4 of "High"

}  // namespace

FxChorusCloner::FxChorusCloner() : SingleTapChorus<1>(kVoicing) { construct(); }

void FxChorusCloner::applyParameter(int32_t index, float x) {
    switch (index) {
        case kRate:
            setRateFromKnob(x);
            break;
        case kDepth: {
            // In samples: at 48 kHz, High is 96 and Low 96 · 0.4 = 38.4. The default 0.7 selects
            // High.
            const float high = sharedSampleRate() * kDepthScale;
            setDepthTarget(isHigh(x) ? high : high * kLowShare);
            break;
        }
        default:
            break;
    }
}

std::wstring FxChorusCloner::getParameterText(int32_t index) {
    // Uses the same threshold as the depth itself, so the text names the swing in use.
    if (index == kDepth)
        return isHigh(getParameter(index)) ? L"High" : L"Low";
    return SingleTapChorus<1>::getParameterText(index);
}
