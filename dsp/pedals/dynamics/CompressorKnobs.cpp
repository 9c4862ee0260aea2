#include "dsp/pedals/dynamics/CompressorKnobs.h"

#include <cmath>

#include "dsp/framework/PotTaper.h"
#include "dsp/framework/UnitRange.h"

namespace {

constexpr int32_t kThresholdTaper = 3;
constexpr float kToneSpanDb = 18.0f;

}  // namespace

float compressorAttackTime(float v) noexcept {
    const double x = limitToUnit(v);
    const float p = static_cast<float>(0.00040519976 + 0.081999624 * x - 0.93320858 * x * x + 1.8518901 * x * x * x);
    return static_cast<float>(0.1 * static_cast<double>(p) + 0.001);
}

float compressorThresholdDb(float v, float spanDb) noexcept {
    // The taper limits the knob itself.
    const double q = PotTaper::law(kThresholdTaper, v);
    const double span = spanDb;
    return static_cast<float>(span * q - span);
}

float compressorKnobGain(float v, float lowDb, float spanDb) noexcept {
    const double db = static_cast<double>(lowDb) + static_cast<double>(spanDb) * static_cast<double>(limitToUnit(v));
    return static_cast<float>(std::pow(10.0, db / 20.0));
}

LinearThreshold linearThreshold(double db) noexcept {
    const float linear = static_cast<float>(std::pow(10.0, db / 20.0));
    return {linear, static_cast<float>(20.0 * std::log10(static_cast<double>(linear)))};
}

float compressorAmountRatio(float v, double scale) noexcept {
    const float exponent = static_cast<float>(0.9 * limitToUnit(v) + 0.1);
    return static_cast<float>(std::pow(10.0, scale * exponent));
}

void designCompressorTone(FiltBiQuad& tone, float v) {
    designBand(tone, kCompressorToneShelf, knobDecibels(v, kToneSpanDb, GainArithmetic::singlePrecision));
}
