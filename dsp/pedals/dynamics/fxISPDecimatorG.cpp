#include "dsp/pedals/dynamics/fxISPDecimatorG.h"

#include <cmath>

#include "dsp/framework/FilterConstants.h"
#include "dsp/framework/UnitRange.h"

fxISPDecimatorG::fxISPDecimatorG() {
    setParameter(kThreshold, 0.01f);
    // The base constructor cannot reach this prepare: without it the split
    // would have no cutoffs and the bands no speeds.
    prepare();
}

float fxISPDecimatorG::thresholdDb(float v) noexcept {
    const float x = limitToUnit(v);
    const float x2 = x * x;
    // The default taper, summed in this order in float (its last bit differs
    // from the linear map's sum).
    const float p = 0.31467932f * x2 + 0.37623838f * x + 0.16335705f * (x2 * x) + 0.1445363f * (x2 * x2);
    return 40.0f * p - 100.0f;
}

float fxISPDecimatorG::thresholdOf(float v) noexcept { return std::pow(10.0f, thresholdDb(v) / 20.0f); }

GateSpeeds fxISPDecimatorG::speedsAt(float sampleRate) noexcept {
    const double twoPi = kTwoPiFloat;
    return GateSpeeds{gateCoefficient(twoPi * kHighHz, sampleRate), gateCoefficient(twoPi * kMidHz, sampleRate),
                      gateCoefficient(twoPi * kLowHz, sampleRate)};
}

void fxISPDecimatorG::setParameter(int32_t index, float value) {
    if (index != kThreshold)
        return;
    parameters_[kThreshold] = value;
    applyThreshold();
}

float fxISPDecimatorG::getParameter(int32_t index) { return index == kThreshold ? parameters_[kThreshold] : 0.0f; }

void fxISPDecimatorG::applyThreshold() noexcept {
    thresholdLinear_ = thresholdOf(parameters_[kThreshold]);
    gate_.setThreshold(thresholdLinear_);
}

void fxISPDecimatorG::prepare() {
    gate_.designSplits();
    gate_.setCoefficients(speedsAt(sharedSampleRate()));
    applyThreshold();
}

void fxISPDecimatorG::processChannels(float** inputs, float** outputs, int32_t frames) {
    runProcessMono(inputs, outputs, frames,
                   [this](const float* in, float* out, int32_t n) { gate_.process(in, out, n, ThreeBandOutput{}); });
}
