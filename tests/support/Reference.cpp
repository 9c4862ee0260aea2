/*
 * Computes plain double-precision answers that tests compare processed audio against, and measures
 * levels and gains of float signals. The convolution and the frequency responses are evaluated
 * directly from their definitions, favouring clarity over speed. sineGain ties the pieces
 * together: it generates a sine, feeds it block by block through the function under test and
 * compares the RMS of input and output once the settling time has passed.
 */
#include "tests/support/Reference.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "tests/support/Signals.h"

namespace zorv::test {

std::vector<double> referenceConvolution(const std::vector<float>& x, const std::vector<float>& h) {
    std::vector<double> y(x.size(), 0.0);
    for (size_t i = 0; i < x.size(); ++i) {
        double acc = 0.0;
        // Stops at the first sample, so input before the start counts as silence: at i = 2 with
        // five taps, kmax is 3 and x[2], x[1] and x[0] are used.
        const size_t kmax = std::min(h.size(), i + 1);
        for (size_t k = 0; k < kmax; ++k)
            acc += static_cast<double>(h[k]) * static_cast<double>(x[i - k]);
        y[i] = acc;
    }
    return y;
}

double biquadMagnitude(double b0, double b1, double b2, double a1, double a2, double f, double sampleRate) {
    const double w = 2.0 * std::numbers::pi * f / sampleRate;
    // A delay of one sample is a rotation by -w on the unit circle, so the transfer function
    // becomes a polynomial ratio in z1.
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    return std::abs((b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2));
}

double responseMagnitude(const float* h, int length, double f, double sampleRate) {
    const double w = 2.0 * std::numbers::pi * f / sampleRate;
    std::complex<double> sum = 0.0;
    for (int k = 0; k < length; ++k)
        sum += static_cast<double>(h[k]) * std::polar(1.0, -w * k);
    return std::abs(sum);
}

double responseMagnitude(const std::vector<float>& h, double f, double sampleRate) {
    return responseMagnitude(h.data(), static_cast<int>(h.size()), f, sampleRate);
}

double relativeError(const std::vector<float>& y, const std::vector<double>& ref, size_t from, size_t to) {
    // The default end is the largest size_t, so this clamp is what keeps the loop inside both
    // vectors.
    to = std::min({to, ref.size(), y.size()});
    double err = 0.0, scale = 0.0;
    for (size_t i = from; i < to; ++i) {
        err = std::max(err, std::abs(y[i] - ref[i]));
        scale = std::max(scale, std::abs(ref[i]));
    }
    return scale > 0.0 ? err / scale : err;
}

double rms(const float* x, int n) {
    double acc = 0.0;
    for (int i = 0; i < n; ++i)
        acc += static_cast<double>(x[i]) * x[i];
    return n > 0 ? std::sqrt(acc / n) : 0.0;
}

double peak(const float* x, int n) {
    double p = 0.0;
    for (int i = 0; i < n; ++i)
        p = std::max(p, std::abs(static_cast<double>(x[i])));
    return p;
}

std::vector<double> windowedLevelsDb(const std::vector<float>& x, int window) {
    std::vector<double> levels;
    if (window <= 0)
        return levels;
    // With 10 samples and a window of 4, windows start at 0 and 4; the one at 8 would need 12
    // samples and is dropped.
    for (size_t at = 0; at + static_cast<size_t>(window) <= x.size(); at += static_cast<size_t>(window))
        levels.push_back(toDb(rms(x.data() + at, window)));
    return levels;
}

double sineGain(const ProcessFn& process, double f, double sampleRate, double settle, double measure, int block) {
    const int settleFrames = static_cast<int>(settle * sampleRate);
    // Measure over whole periods so the RMS is exact.
    const double period = sampleRate / f;
    // Rounds the span up to whole periods, then to whole frames. At 50 Hz, 48000 Hz and 0.21 s,
    // 10080 frames are 10.5 periods of 960, so 11 periods or 10560 frames are measured.
    const int measureFrames = std::max(1, static_cast<int>(std::round(std::ceil(measure * sampleRate / period) * period)));
    const int total = settleFrames + measureFrames;
    const std::vector<float> in = sine(f, sampleRate, total, 0.5);
    std::vector<float> out(in.size(), 0.0f);
    std::vector<float> scratch(static_cast<size_t>(block));
    // The loop advances by block, which must therefore be positive; the last call may get fewer
    // frames.
    for (int pos = 0; pos < total; pos += block) {
        const int n = std::min(block, total - pos);
        std::copy_n(in.begin() + pos, n, scratch.begin());
        process(scratch.data(), out.data() + pos, n);
    }
    const double inRms = rms(in.data() + settleFrames, measureFrames);
    const double outRms = rms(out.data() + settleFrames, measureFrames);
    return inRms > 0.0 ? outRms / inRms : 0.0;
}

}  // namespace zorv::test
