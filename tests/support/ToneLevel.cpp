/*
 * Measures one tone by weighting the samples with a Hann window, taking the DFT magnitude at the
 * wanted frequency and scaling it back to the amplitude of a sine. The peak search windows the
 * signal once and repeats only the DFT for each candidate frequency.
 */
#include "tests/support/ToneLevel.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace zorv::test {

namespace {

// The Hann-windowed signal and the sum of the window.
struct Windowed {
    std::vector<double> samples;
    double windowSum = 0.0;
};

Windowed hannWindowed(const float* x, int n) {
    Windowed w;
    w.samples.resize(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        // Needs n of at least 2, which both callers check, because n − 1 is the divisor.
        const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * k / (n - 1));
        w.samples[static_cast<size_t>(k)] = hann * static_cast<double>(x[k]);
        w.windowSum += hann;
    }
    return w;
}

// |Σ x[k]·e^(−jωk)| by the Goertzel recurrence, exact for any ω.
double dftMagnitude(const std::vector<double>& x, double w) {
    const double c = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (double v : x) {
        const double s = v + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // Rounding can push this difference slightly below zero, and the square root would then give
    // NaN.
    return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2));
}

double amplitudeOf(const Windowed& w, double frequency, double sampleRate) {
    // A sine of amplitude A has half of it at the positive frequency, so the bin holds
    // A·windowSum/2.
    return 2.0 * dftMagnitude(w.samples, 2.0 * std::numbers::pi * frequency / sampleRate) / w.windowSum;
}

}  // namespace

double toneAmplitude(const float* x, int n, double frequency, double sampleRate) {
    if (n <= 1 || !(sampleRate > 0.0))
        return 0.0;
    return amplitudeOf(hannWindowed(x, n), frequency, sampleRate);
}

double toneLevelDb(const float* x, int n, double frequency, double sampleRate) {
    return 20.0 * std::log10(toneAmplitude(x, n, frequency, sampleRate));
}

double peakFrequency(const float* x, int n, double low, double high, double step, double sampleRate) {
    if (n <= 1 || !(sampleRate > 0.0) || !(step > 0.0))
        return low;
    const Windowed w = hannWindowed(x, n);
    double best = low, bestAmplitude = -1.0;
    // Multiplying by i keeps rounding from accumulating, and the 1e-9 keeps high itself in the
    // search.
    for (int i = 0; low + i * step <= high + 1e-9; ++i) {
        const double f = low + i * step;
        const double a = amplitudeOf(w, f, sampleRate);
        if (a > bestAmplitude) {
            bestAmplitude = a;
            best = f;
        }
    }
    return best;
}

}  // namespace zorv::test
