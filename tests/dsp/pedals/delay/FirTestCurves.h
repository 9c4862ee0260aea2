#pragma once

#include <cmath>
#include <numbers>
#include <vector>

#include "dsp/pedals/delay/FirDesign.h"
#include "dsp/pedals/delay/MinimumPhase.h"

// Curves and measurements shared by the FIR design and minimum-phase tests.
namespace fir_test {

constexpr double kRate = 44100.0;

// A smooth bump of peakDb at 1 kHz, Gaussian over log2 frequency with a
// deviation of half an octave; 0 dB at DC.
inline double bumpDb(double normalised, double peakDb) {
    const double hz = normalised * kRate / 2.0;
    if (hz <= 0.0)
        return 0.0;
    const double octaves = std::log2(hz / 1000.0) / 0.5;
    return peakDb * std::exp(-0.5 * octaves * octaves);
}

struct Curve {
    std::vector<float> f;
    std::vector<float> g;
};

// The tone-matching form: 2048 points at k/2048 (the last one counts as 1).
inline Curve bumpCurve(double peakDb) {
    Curve c;
    for (int k = 0; k < kFirDesignTaps; ++k) {
        const double f = k / 2048.0;
        c.f.push_back(static_cast<float>(f));
        c.g.push_back(static_cast<float>(std::pow(10.0, bumpDb(k == kFirDesignTaps - 1 ? 1.0 : f, peakDb) / 20.0)));
    }
    return c;
}

// Designs a kernel from the curve and widens it to double, as tone matching
// does before the minimum-phase step. Empty when the design refuses.
inline std::vector<double> designKernel(const Curve& c) {
    std::vector<float> taps(kFirDesignTaps);
    if (!designFirFromCurve(static_cast<int>(c.f.size()), c.f.data(), c.g.data(), taps.data()))
        return {};
    return {taps.begin(), taps.end()};
}

inline double magnitudeDb(const std::vector<double>& h, double w) {
    double re = 0.0, im = 0.0;
    if (!firResponseAt(h.data(), w, re, im))
        return NAN;
    return 20.0 * std::log10(std::hypot(re, im));
}

// Radians per sample of a normalised frequency (1 = Nyquist).
inline double radians(double normalised) { return normalised * std::numbers::pi; }

}  // namespace fir_test
