#pragma once

#include <cmath>
#include <numbers>
#include <vector>

#include "dsp/framework/IFxCommon.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/Signals.h"

// Double-precision cookbook designs and the "at rest" probe shared by the
// tests of the wahs and the envelope filters.
namespace zorv::test::swept {

inline constexpr double kProbe = 1e-5;

struct Angle {
    double sw, cw;
};
inline Angle angleOf(double f, double fs) {
    const double w = 2.0 * std::numbers::pi * f / fs;
    return {std::sin(w), std::cos(w)};
}

inline RefBiquad lowPass(double f, double q, double fs) {
    const Angle a = angleOf(f, fs);
    const double alpha = a.sw / (2.0 * q), n = 1.0 + alpha;
    RefBiquad r;
    r.b0 = r.b2 = (1.0 - a.cw) / 2.0 / n;
    r.b1 = (1.0 - a.cw) / n;
    r.a1 = -2.0 * a.cw / n;
    r.a2 = (1.0 - alpha) / n;
    return r;
}

inline RefBiquad highPass(double f, double q, double fs) {
    const Angle a = angleOf(f, fs);
    const double alpha = a.sw / (2.0 * q), n = 1.0 + alpha;
    RefBiquad r;
    r.b0 = r.b2 = (1.0 + a.cw) / 2.0 / n;
    r.b1 = -(1.0 + a.cw) / n;
    r.a1 = -2.0 * a.cw / n;
    r.a2 = (1.0 - alpha) / n;
    return r;
}

inline RefBiquad bandPass(double f, double q, double fs) {
    const Angle a = angleOf(f, fs);
    const double alpha = a.sw / (2.0 * q), n = 1.0 + alpha;
    RefBiquad r;
    r.b0 = alpha / n;
    r.b2 = -alpha / n;
    r.a1 = -2.0 * a.cw / n;
    r.a2 = (1.0 - alpha) / n;
    return r;
}

// The cookbook peak of amplitude `amp` (gain amp² at f), all b-coefficients
// times `scale`.
inline RefBiquad peak(double f, double q, double amp, double scale, double fs) {
    const Angle a = angleOf(f, fs);
    const double alpha = a.sw / (2.0 * q), n = 1.0 + alpha / amp;
    RefBiquad r;
    r.b0 = (1.0 + alpha * amp) * scale / n;
    r.b1 = -2.0 * a.cw * scale / n;
    r.b2 = (1.0 - alpha * amp) * scale / n;
    r.a1 = -2.0 * a.cw / n;
    r.a2 = (1.0 - alpha / amp) / n;
    return r;
}

inline double magnitude(const RefBiquad& r, double f, double fs) {
    return biquadMagnitude(r.b0, r.b1, r.b2, r.a1, r.a2, f, fs);
}

// The impulse response at rest: switched on past its fade, then an impulse of
// the probe's height, scaled back to unit height.
inline std::vector<float> restResponse(IFxCommon& fx, int frames) {
    enable(fx);
    std::vector<float> h = renderMono(fx, impulse(frames, 0, static_cast<float>(kProbe)));
    for (float& v : h)
        v = static_cast<float>(v / kProbe);
    return h;
}

// Expects a measured response to match a reference's magnitude within 0.1 dB
// at a spread of frequencies.
inline void expectResponseMatches(const std::vector<float>& h, const std::vector<double>& ref, double fs) {
    std::vector<float> refFloat(ref.begin(), ref.end());
    for (double f : {60.0, 150.0, 300.0, 700.0, 1000.0, 1600.0, 2500.0, 5000.0, 12000.0}) {
        EXPECT_NEAR(toDb(responseMagnitude(h, f, fs)), toDb(responseMagnitude(refFloat, f, fs)), 0.1) << f << " Hz";
    }
}

}  // namespace zorv::test::swept
