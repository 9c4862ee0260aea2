/*
 * Turns four knobs into settings of the two-channel SingleTapChorus, which does the chorus itself,
 * and adds an optional filter on its output. Knob values arrive through applyParameter.
 * designFixedFilters designs both filters, and filterOutput runs them or not by a flag that the
 * two sides share as a relaxed atomic.
 */
#include "dsp/pedals/modulation/FxChorusYarvo.h"

#include "dsp/framework/StringFormat.h"
#include "dsp/framework/ValueLimits.h"

namespace {

constexpr SingleTapChorusVoicing kVoicing{
    .parameters = FxChorusYarvo::kParameterCount,
    .defaults = {0.2f, 0.5f, 0.7f, 0.8f},
    .rateDependent = {FxChorusYarvo::kVoicingSwitch, FxChorusYarvo::kRate, FxChorusYarvo::kDepth, FxChorusYarvo::kMix},
    .rateSpan = 9.92,
    .rateFloor = 0.08,
};

}  // namespace

FxChorusYarvo::FxChorusYarvo() : SingleTapChorus<2>(kVoicing) { construct(); }

void FxChorusYarvo::applyParameter(int32_t index, float x) {
    switch (index) {
        case kRate:
            setRateFromKnob(x);
            break;
        case kMix:
            setMix(limitToUnit(x));
            break;
        case kDepth:
            setDepthFromKnob(x);
            break;
        case kVoicingSwitch:
            analog1_.store(isAnalog1(x), std::memory_order_relaxed);
            break;
        default:
            break;
    }
}

void FxChorusYarvo::designFixedFilters() {
    for (BodyVoicing& channel : voicing_)
        designBodyVoicing(channel);
}

void FxChorusYarvo::filterOutput(int32_t channel, float* out, int32_t n) noexcept {
    // Channel 1 has its own filter and any other index uses the first. With the flag off, out
    // stays as the base made it.
    if (analog1_.load(std::memory_order_relaxed))
        runBodyVoicing(voicing_[channel == 1 ? 1 : 0], out, out, n);
}

std::wstring FxChorusYarvo::getParameterText(int32_t index) {
    switch (index) {
        case kMix:
        case kDepth:
            // The default depth of 0.7 reads "4.2".
            return formatWString(L"%1.1f", static_cast<double>(getParameter(index) * 6.0f));
        case kVoicingSwitch:
            return isAnalog1(getParameter(index)) ? L"Analog1" : L"Analog2";
        default:
            return SingleTapChorus<2>::getParameterText(index);
    }
}
