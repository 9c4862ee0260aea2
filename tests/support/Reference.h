#pragma once

#include <cmath>
#include <functional>
#include <vector>

namespace zorv::test {

// A double-precision transposed direct form II biquad, a0 normalised to 1.
struct RefBiquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double s1 = 0, s2 = 0;

    double step(double x) {
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
    std::vector<double> run(const std::vector<float>& x) {
        std::vector<double> y(x.size());
        for (size_t i = 0; i < x.size(); ++i)
            y[i] = step(x[i]);
        return y;
    }
};

// Naive linear convolution: y[i] = Σ h[k]·x[i−k] for i < x.size().
std::vector<double> referenceConvolution(const std::vector<float>& x, const std::vector<float>& h);

// |H(e^jω)| of a biquad with a0 = 1 at frequency f.
double biquadMagnitude(double b0, double b1, double b2, double a1, double a2, double f, double sampleRate);
// |H(e^jω)| of an impulse response at frequency f.
double responseMagnitude(const std::vector<float>& h, double f, double sampleRate);
double responseMagnitude(const float* h, int length, double f, double sampleRate);

inline double toDb(double gain) { return 20.0 * std::log10(gain); }

// A processing function under test: writes n outputs from n inputs.
using ProcessFn = std::function<void(const float* in, float* out, int n)>;

// Steady-state gain of a sine at frequency f through `process`: runs `settle`
// seconds first, then measures the RMS ratio over `measure` seconds, in
// blocks of `block` frames.
double sineGain(const ProcessFn& process, double f, double sampleRate, double settle = 0.2,
                double measure = 0.2, int block = 256);

// max |y − ref| relative to max |ref| over [from, to) (the plain maximum when
// the reference is silent there).
double relativeError(const std::vector<float>& y, const std::vector<double>& ref, size_t from = 0,
                     size_t to = static_cast<size_t>(-1));

// RMS of a range.
double rms(const float* x, int n);
double peak(const float* x, int n);
// Whether every sample is finite.
inline bool allFinite(const std::vector<float>& x) {
    for (const float v : x)
        if (!std::isfinite(v))
            return false;
    return true;
}

// The RMS level in dB of each whole window of `window` samples, in order
// (a silent window reads −infinity; a partial last window is left out).
std::vector<double> windowedLevelsDb(const std::vector<float>& x, int window);

}  // namespace zorv::test
