#include "dsp/pedals/dynamics/GateDetector.h"

#include <cmath>
#include <numbers>

namespace {

float knob(float v) noexcept { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// 1 − exp(−2π·hz / fs). A rate that is no usable number follows the key at once.
double coefficientFor(double hz, double fs) noexcept {
    if (!(fs >= 1.0) || !std::isfinite(fs))
        return 1.0;
    return 1.0 - std::exp(-2.0 * std::numbers::pi * hz / fs);
}

}  // namespace

void GateDetector::process(const float* in, float* out, int32_t n) noexcept {
    const float t = threshold;
    const double c = coef, keep = 1.0 - c;
    double g = gain;
    for (int32_t i = 0; i < n; ++i) {
        const double target = std::abs(in[i]) >= t ? 1.0 : 0.0;
        g = keep * g + c * target;
        out[i] = static_cast<float>(g);
    }
    gain = g;
}

float gateThreshold(float v) noexcept {
    const double x = knob(v);
    const double taper = 0.37623838 * x + 0.31467932 * x * x + 0.16335705 * x * x * x + 0.1445363 * x * x * x * x;
    return static_cast<float>(0.0024 * taper + 0.0001);
}

GateSpeeds gateSpeeds(float v, float sampleRate) noexcept {
    const double x = knob(v);
    // The rate as a whole number of hertz.
    const double fs = std::trunc(static_cast<double>(sampleRate));
    return GateSpeeds{static_cast<float>(coefficientFor(130.0 * x + 15.0, fs)),
                      static_cast<float>(coefficientFor(70.0 * x + 7.0, fs)),
                      static_cast<float>(coefficientFor(20.0 * x + 2.0, fs))};
}
