/*
 * Turns band samples into smoothed gate gains and knob positions into detector settings. Both
 * loops work on Run copies and write only the gain back, so a threshold or coefficient changed
 * during a block counts from the next one.
 */
#include "dsp/pedals/dynamics/GateDetector.h"

#include <numbers>

#include "dsp/framework/UnitRange.h"

void GateDetector::process(const float* in, float* out, int32_t n) noexcept {
    Run run(*this);
    for (int32_t i = 0; i < n; ++i)
        out[i] = run.step(in[i]);
    run.store(*this);
}

void detectGateBands(GateDetector& high, GateDetector& mid, GateDetector& low, float* highBand, float* midBand,
                     float* lowBand, int32_t n) noexcept {
    GateDetector::Run h(high), m(mid), l(low);
    for (int32_t i = 0; i < n; ++i) {
        highBand[i] = h.step(highBand[i]);
        midBand[i] = m.step(midBand[i]);
        lowBand[i] = l.step(lowBand[i]);
    }
    h.store(high);
    m.store(mid);
    l.store(low);
}

double gateTaper(double x) noexcept {
    return 0.37623838 * x + 0.31467932 * x * x + 0.16335705 * x * x * x + 0.1445363 * x * x * x * x;
}

float gateThreshold(float v) noexcept {
    return static_cast<float>(0.0024 * gateTaper(limitToUnit(v)) + 0.0001);
}

float gateCoefficient(double omega, float sampleRate) noexcept {
    const double fs = std::trunc(static_cast<double>(sampleRate));
    // The negated test also catches NaN. A rate of 0.9 has been truncated to 0 by now and would
    // divide by zero below.
    if (!(fs >= 1.0) || !std::isfinite(fs))
        return 1.0f;
    return static_cast<float>(1.0 - std::exp(-omega / fs));
}

GateSpeeds gateSpeeds(float v, float sampleRate) noexcept {
    const double x = limitToUnit(v);
    constexpr double twoPi = 2.0 * std::numbers::pi;
    // At v = 0.5 and 48000 Hz the high band smooths at 80 Hz: 1 − exp(−502.65 / 48000), about
    // 0.0104.
    return GateSpeeds{gateCoefficient(twoPi * (130.0 * x + 15.0), sampleRate),
                      gateCoefficient(twoPi * (70.0 * x + 7.0), sampleRate),
                      gateCoefficient(twoPi * (20.0 * x + 2.0), sampleRate)};
}
