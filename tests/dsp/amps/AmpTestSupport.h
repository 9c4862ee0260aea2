#pragma once

// Small helpers the amplifier model tests share.

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/IFxCommon.h"
#include "dsp/framework/LibCommon.h"

namespace zorv::test::amps {

// Moves an effect to another rate, as the host does.
inline void moveTo(IFxCommon& fx, float rate) {
    LibCommon::setSharedSampleRate(rate);
    fx.sampleRateChanged();
}

inline bool sameOrBothNaN(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Energy of the component at f over x[from..].
inline double energyAt(const std::vector<float>& x, size_t from, double f, double rate) {
    double s = 0.0, c = 0.0;
    for (size_t i = from; i < x.size(); ++i) {
        const double w = 2.0 * std::numbers::pi * f * static_cast<double>(i) / rate;
        s += x[i] * std::sin(w);
        c += x[i] * std::cos(w);
    }
    return s * s + c * c;
}

// A biquad's two state words, to see whether a filter ran.
struct StateWords {
    double s1, s2;
    bool operator==(const StateWords&) const = default;
};
inline StateWords stateOf(const FiltBiQuad& f) { return {f.s1, f.s2}; }

// Linear gain of a peak at its centre and of a shelf at its midpoint.
inline double peakGain(double db) { return std::pow(10.0, db / 20.0); }
inline double shelfGain(double db) { return std::pow(10.0, db / 40.0); }

// The one-pole coefficient of a corner at hz.
inline double pole(double hz, double rate) { return 1.0 - std::exp(-2.0 * std::numbers::pi * hz / rate); }

}  // namespace zorv::test::amps
