#include "dsp/framework/AmpZorv.h"

#include <cmath>

namespace {

// A zero divisor would leave an infinite or NaN term for the owner's chain to
// carry: such a setting keeps the previous value instead.
void storeIfFinite(float& field, double value) noexcept {
    const float v = static_cast<float>(value);
    if (std::isfinite(v))
        field = v;
}

double envelopeCoefficient(double seconds) noexcept {
    return 1.0 - std::exp(-1.0 / (static_cast<double>(LibCommon::sharedSampleRate()) * seconds));
}

}  // namespace

void AmpZorv::setParameters(float threshold_, float level_, float a, float b, float c) noexcept {
    threshold = threshold_;
    level = level_;
    envelopeGain = 1.0f;
    storeIfFinite(attack, envelopeCoefficient(0.001));
    storeIfFinite(release, envelopeCoefficient(0.0025));
    storeIfFinite(termAC, 2.0 * a / c);
    storeIfFinite(scale, 2.0 * b / c + 1.0);
}

void AmpZorv::setScale(float b, float c) noexcept { storeIfFinite(scale, 2.0 * b / c + 1.0); }

void AmpZorv::setScale(float b, float c, bool clearEnvelopeGain) noexcept {
    setScale(b, c);
    if (clearEnvelopeGain)
        envelopeGain = 0.0f;
}

void AmpZorv::setTerm(float a, float b) noexcept { storeIfFinite(termAB, 2.0 * a / b); }
