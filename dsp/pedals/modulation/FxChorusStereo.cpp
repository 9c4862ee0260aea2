/*
 * Maps five knobs onto the fixed stereo chorus, which holds the voices and does the processing.
 * The constructor calls prepare first and then sets each default, so the knob values end up in
 * force.
 */
#include "dsp/pedals/modulation/FxChorusStereo.h"

#include "dsp/framework/PotTaper.h"
#include "dsp/framework/UnitRange.h"

namespace {

// Spread is applied again with the others, although its pans do not depend on the sample rate.
const FixedStereoChorusVoicing kVoicing{
    .parameters = FxChorusStereo::kParameterCount,
    .filtered = true,
    .mix = 0.5f,
    .outputGain = 1.0f,
    .rateDependent = {FxChorusStereo::kRate, FxChorusStereo::kDepth, FxChorusStereo::kTreble, FxChorusStereo::kBass,
                      FxChorusStereo::kSpread},
};

constexpr int32_t kRateLaw = 1;

// ±12 dB around the centre of the knob.
float toneDb(float x) noexcept { return 24.0f * limitToUnit(x) - 12.0f; }

}  // namespace

FxChorusStereo::FxChorusStereo() : FixedStereoChorus(kVoicing) {
    prepare();
    setParameter(kTreble, 0.5f);
    setParameter(kBass, 0.5f);
    setParameter(kRate, 0.2f);
    setParameter(kDepth, 0.5f);
    setParameter(kSpread, 0.7f);
}

void FxChorusStereo::applyParameter(int32_t index, float x) {
    switch (index) {
        case kTreble:
            setTreble(toneDb(x));
            break;
        case kBass:
            setBass(toneDb(x));
            break;
        case kDepth:
            // In samples, so a new sample rate needs it computed again.
            setDepths(static_cast<double>(sharedSampleRate()) * kDepthScale * static_cast<double>(limitToUnit(x)));
            break;
        case kSpread: {
            const double spread = limitToUnit(x);
            // The pans mirror each other around 0.5 and sum to 1: spread 0 gives 0.5 and 0.5, the
            // default 0.7 gives 0.85 and 0.15.
            setPans(0.5 + 0.5 * spread, 0.5 - 0.5 * spread);
            break;
        }
        case kRate:
            setRates(static_cast<double>(PotTaper::law(kRateLaw, x)) * 9.0 + 0.5);
            break;
        default:
            break;
    }
}
