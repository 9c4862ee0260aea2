#pragma once

// Measuring the tone equalisers: instances made by id as the graph makes
// them, their impulse responses through the effect rig, and the
// double-precision cookbook designs their bands must match.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "dsp/framework/FxRegistry.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/Signals.h"

namespace zorv::test::eq {

struct Setting {
    int32_t index;
    float value;
};
using Settings = std::vector<Setting>;

inline std::unique_ptr<IFxCommon> make(const std::string& id, const Settings& settings = {}) {
    std::unique_ptr<IFxCommon> fx = DSPLib::createFxById(id);
    EXPECT_NE(fx, nullptr) << id;
    if (fx)
        for (const Setting& s : settings)
            fx->setParameter(s.index, s.value);
    return fx;
}

// 2^15 samples: the slowest part, the 6.98 Hz high-pass of "VESK.EQ10",
// has decayed by far more than 1e-6 by then.
inline constexpr int kResponseLength = 1 << 15;

// The impulse response of a switched-on instance with these settings.
inline std::vector<float> impulseResponse(const std::string& id, const Settings& settings = {},
                                          int length = kResponseLength) {
    std::unique_ptr<IFxCommon> fx = make(id, settings);
    if (!fx)
        return std::vector<float>(static_cast<size_t>(length), 0.0f);
    enable(*fx);
    return renderMono(*fx, impulse(length));
}

// H(e^jω) of an impulse response at frequency f: magnitude and phase.
inline std::complex<double> complexResponse(const std::vector<float>& h, double f, double rate) {
    std::complex<double> sum = 0.0;
    const double w = 2.0 * std::numbers::pi * f / rate;
    for (size_t k = 0; k < h.size(); ++k)
        sum += static_cast<double>(h[k]) * std::polar(1.0, -w * static_cast<double>(k));
    return sum;
}

inline double gainDb(const std::vector<float>& h, double f, double rate) {
    return toDb(responseMagnitude(h, f, rate));
}

// Coefficients of a biquad, normalised to a0 = 1.
struct Biquad {
    double b0, b1, b2, a1, a2;
    double magnitude(double f, double rate) const { return biquadMagnitude(b0, b1, b2, a1, a2, f, rate); }
};

enum class Shape { lowShelf, peak, highShelf };

// The cookbook peak and shelves in double (A = 10^(dB/40); a shelf's
// argument is four times its slope S).
inline Biquad cookbook(Shape shape, double gainDb, double f, double qOrSlope, double rate) {
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w = 2.0 * std::numbers::pi * f / rate;
    const double c = std::cos(w), s = std::sin(w);
    if (shape == Shape::peak) {
        const double al = s / (2.0 * qOrSlope);
        const double a0 = 1.0 + al / a;
        return {(1.0 + al * a) / a0, -2.0 * c / a0, (1.0 - al * a) / a0, -2.0 * c / a0, (1.0 - al / a) / a0};
    }
    const double slope = qOrSlope / 4.0;
    const double al = s / 2.0 * std::sqrt((a + 1.0 / a) * (1.0 / slope - 1.0) + 2.0);
    const double k = 2.0 * std::sqrt(a) * al;
    if (shape == Shape::lowShelf) {
        const double a0 = (a + 1.0) + (a - 1.0) * c + k;
        return {a * ((a + 1.0) - (a - 1.0) * c + k) / a0, 2.0 * a * ((a - 1.0) - (a + 1.0) * c) / a0,
                a * ((a + 1.0) - (a - 1.0) * c - k) / a0, -2.0 * ((a - 1.0) + (a + 1.0) * c) / a0,
                ((a + 1.0) + (a - 1.0) * c - k) / a0};
    }
    const double a0 = (a + 1.0) - (a - 1.0) * c + k;
    return {a * ((a + 1.0) + (a - 1.0) * c + k) / a0, -2.0 * a * ((a - 1.0) + (a + 1.0) * c) / a0,
            a * ((a + 1.0) + (a - 1.0) * c - k) / a0, 2.0 * ((a - 1.0) - (a + 1.0) * c) / a0,
            ((a + 1.0) - (a - 1.0) * c - k) / a0};
}

// One band as the instance should play it: the settings that turn it (on top
// of the defaults), and its design.
struct BandCase {
    Settings settings;
    Shape shape;
    double frequency;
    double qOrSlope;
    double gainDb;
};

// The change a band case makes to an id's response equals its design alone,
// within `toleranceDb` (float coefficients move the lowest bands by a few
// hundredths of a dB near DC), at two octaves either side of its frequency
// and at the frequency itself (below 0.45·fs).
inline void expectBandMatchesDesign(const std::string& id, const BandCase& band, double rate,
                                    double toleranceDb = 0.05) {
    const std::vector<float> base = impulseResponse(id);
    const std::vector<float> turned = impulseResponse(id, band.settings);
    const Biquad reference = cookbook(band.shape, band.gainDb, band.frequency, band.qOrSlope, rate);
    for (double factor : {0.25, 0.5, 1.0, 2.0, 4.0}) {
        const double f = band.frequency * factor;
        if (f > 0.45 * rate)
            continue;
        const double measured = gainDb(turned, f, rate) - gainDb(base, f, rate);
        EXPECT_NEAR(measured, toDb(reference.magnitude(f, rate)), toleranceDb)
            << id << ": band at " << band.frequency << " Hz, " << band.gainDb << " dB, measured at " << f << " Hz";
    }
}

}  // namespace zorv::test::eq
