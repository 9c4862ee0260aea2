#include "dsp/pedals/dynamics/GateDetector.h"

#include <cmath>
#include <numbers>

#include "dsp/framework/FiltOnePole.h"
#include "dsp/framework/UnitRange.h"

namespace {

// 1 − exp(−2π·hz / fs). A rate that is no usable number follows the key at once.
double coefficientFor(double hz, double fs) noexcept {
    if (!(fs >= 1.0) || !std::isfinite(fs))
        return 1.0;
    return 1.0 - std::exp(-2.0 * std::numbers::pi * hz / fs);
}

// One detector's state in locals for a pass. A sample exactly at the
// threshold opens the band.
struct DetectorRun {
    explicit DetectorRun(const GateDetector& d) : t(d.threshold), c(d.coef), keep(1.0 - c), g(d.gain) {}
    float step(float x) noexcept {
        const double target = std::abs(x) >= t ? 1.0 : 0.0;
        g = keep * g + c * target;
        return static_cast<float>(g);
    }
    float t;
    double c, keep, g;
};

}  // namespace

void GateDetector::process(const float* in, float* out, int32_t n) noexcept {
    DetectorRun run(*this);
    for (int32_t i = 0; i < n; ++i)
        out[i] = run.step(in[i]);
    gain = run.g;
}

void detectGateBands(GateDetector& high, GateDetector& mid, GateDetector& low, float* highBand, float* midBand,
                     float* lowBand, int32_t n) noexcept {
    DetectorRun h(high), m(mid), l(low);
    for (int32_t i = 0; i < n; ++i) {
        highBand[i] = h.step(highBand[i]);
        midBand[i] = m.step(midBand[i]);
        lowBand[i] = l.step(lowBand[i]);
    }
    high.gain = h.g;
    mid.gain = m.g;
    low.gain = l.g;
}

void gateLowPasses(FiltOnePole& lp1000, FiltOnePole& lp300, const float* x, float* below1000, float* below300,
                   int32_t n) noexcept {
    const float b1 = lp1000.b0, a1 = lp1000.a1, b2 = lp300.b0, a2 = lp300.a1;
    float y1 = lp1000.y1, y2 = lp300.y1;
    for (int32_t i = 0; i < n; ++i) {
        y1 = b1 * x[i] - a1 * y1;
        y2 = b2 * x[i] - a2 * y2;
        below1000[i] = y1;
        below300[i] = y2;
    }
    if (n > 0) {
        lp1000.y1 = y1;
        lp300.y1 = y2;
    }
}

float gateThreshold(float v) noexcept {
    const double x = limitToUnit(v);
    const double taper = 0.37623838 * x + 0.31467932 * x * x + 0.16335705 * x * x * x + 0.1445363 * x * x * x * x;
    return static_cast<float>(0.0024 * taper + 0.0001);
}

GateSpeeds gateSpeeds(float v, float sampleRate) noexcept {
    const double x = limitToUnit(v);
    // The rate as a whole number of hertz.
    const double fs = std::trunc(static_cast<double>(sampleRate));
    return GateSpeeds{static_cast<float>(coefficientFor(130.0 * x + 15.0, fs)),
                      static_cast<float>(coefficientFor(70.0 * x + 7.0, fs)),
                      static_cast<float>(coefficientFor(20.0 * x + 2.0, fs))};
}
