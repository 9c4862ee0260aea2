/*
 * Maps a rate knob and a two-position depth switch onto the shared fixed stereo chorus, which
 * takes its constants from one voicing record. Only the knob scaling and the depth text are
 * decided here.
 */
#include "dsp/pedals/modulation/FxSmallCloneChorus.h"

#include "dsp/framework/PotTaper.h"

namespace {

const FixedStereoChorusVoicing kVoicing{
    .parameters = FxSmallCloneChorus::kParameterCount,
    .filtered = false,
    .mix = 0.9f,
    .outputGain = 2.0f,
    .rateDependent = {FxSmallCloneChorus::kRate, FxSmallCloneChorus::kDepth},
};

constexpr int32_t kRateLaw = 1;
constexpr double kLowDepth = 0.4;  // of the full swing

bool isHigh(float x) noexcept { return x > 0.5f; }

}  // namespace

FxSmallCloneChorus::FxSmallCloneChorus() : FixedStereoChorus(kVoicing) {
    prepare();
    setParameter(kRate, 0.2f);
    setParameter(kDepth, 0.7f);
}

std::wstring FxSmallCloneChorus::getParameterText(int32_t index) {
    if (index == kDepth)
        return isHigh(stored(kDepth)) ? L"High" : L"Low";
    return FixedStereoChorus::getParameterText(index);
}

void FxSmallCloneChorus::applyParameter(int32_t index, float x) {
    switch (index) {
        case kRate:
            setRates(static_cast<double>(PotTaper::law(kRateLaw, x)) * 4.9 + 0.1);
            break;
        case kDepth: {
            // Depth is a length in samples, so it follows the sample rate, and kDepth has to stay
            // in the voicing's rateDependent list. "Low" takes 0.4 of the full swing.
            const double full = static_cast<double>(sharedSampleRate()) * kDepthScale;
            setDepths(isHigh(x) ? full : full * kLowDepth);
            break;
        }
        default:
            break;
    }
}
