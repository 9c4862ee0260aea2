#include "dsp/pedals/delay/MinimumPhase.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <vector>

#include "dsp/pedals/delay/RealFft.h"

namespace {

constexpr int kTaps = kMinimumPhaseTaps;
constexpr int kBits = 12;
constexpr int kSize = 1 << kBits;  // twice the taps: room for the cepstrum's both halves
constexpr double kScale = 2.0 / kSize;
// Keeps the logarithm of an empty bin finite (in double: in float it is 0).
constexpr double kLogFloor = 1e-50;

bool allFinite(const double* x, int count) {
    return std::all_of(x, x + count, [](double v) { return std::isfinite(v); });
}

// The steps on the caller's kernel; false when the pool has no transform.
bool minimumPhaseSteps(double* kernel) {
    const RealFftLease lease(kBits);
    const RealFft* fft = lease.get();
    if (fft == nullptr)
        return false;
    std::vector<double> work(kSize, 0.0);
    std::vector<double> keep(kTaps + 1);
    std::copy(kernel, kernel + kTaps, work.begin());

    fft->forward(work.data());
    // Magnitudes to keep, log magnitudes to transform. DC and Nyquist keep
    // their magnitudes too: their signs belong to the old phase.
    keep[0] = std::abs(work[0]);
    work[0] = std::log(keep[0] + kLogFloor);
    keep[kTaps] = std::abs(work[1]);
    work[1] = std::log(keep[kTaps] + kLogFloor);
    for (int k = 1; k < kTaps; ++k) {
        const double m = std::sqrt(work[2 * k] * work[2 * k] + work[2 * k + 1] * work[2 * k + 1]);
        keep[static_cast<size_t>(k)] = m;
        work[2 * k] = std::log(m + kLogFloor);
        work[2 * k + 1] = 0.0;
    }

    // The real cepstrum (times n/2), folded into an odd sequence and scaled;
    // its transform leaves the minimum phase in the odd entries.
    fft->inverse(work.data());
    work[0] = 0.0;
    for (int j = 1; j < kTaps; ++j)
        work[static_cast<size_t>(j)] *= kScale;
    work[kTaps] = 0.0;
    for (int j = kTaps + 1; j < kSize; ++j)
        work[static_cast<size_t>(j)] *= -kScale;
    fft->forward(work.data());

    work[0] = keep[0];
    work[1] = keep[kTaps];
    for (int k = 1; k < kTaps; ++k) {
        const double p = work[2 * k + 1];
        const double m = keep[static_cast<size_t>(k)];
        work[2 * k] = m * std::cos(p);
        work[2 * k + 1] = m * std::sin(p);
    }
    fft->inverse(work.data());
    for (int j = 0; j < kTaps; ++j)
        work[static_cast<size_t>(j)] *= kScale;
    if (!allFinite(work.data(), kTaps))
        return false;
    std::copy(work.begin(), work.begin() + kTaps, kernel);
    return true;
}

}  // namespace

bool makeMinimumPhase(double* kernel) {
    if (kernel == nullptr)
        return false;
    bool done = false;
    if (allFinite(kernel, kTaps)) {
        try {
            done = minimumPhaseSteps(kernel);
        } catch (const std::bad_alloc&) {
            done = false;
        }
    }
    if (!done)
        std::fill(kernel, kernel + kTaps, 0.0);
    return done;
}

bool firResponseAt(const double* kernel, double w, double& re, double& im) {
    re = 0.0;
    im = 0.0;
    if (kernel == nullptr || !std::isfinite(w))
        return false;
    // cos(kw) and sin(kw) by x_k = c·x_(k−1) − x_(k−2).
    const double c = 2.0 * std::cos(w);
    double cosPrev = std::cos(w);  // cos(−w)
    double sinPrev = -std::sin(w);  // sin(−w)
    double cosK = 1.0;
    double sinK = 0.0;
    double sumRe = 0.0;
    double sumSin = 0.0;
    for (int k = 0; k < kTaps; ++k) {
        sumRe += kernel[k] * cosK;
        sumSin += kernel[k] * sinK;
        const double cosNext = c * cosK - cosPrev;
        const double sinNext = c * sinK - sinPrev;
        cosPrev = cosK;
        sinPrev = sinK;
        cosK = cosNext;
        sinK = sinNext;
    }
    if (!std::isfinite(sumRe) || !std::isfinite(sumSin))
        return false;
    re = sumRe;
    im = -sumSin;
    return true;
}

bool firGroupDelayAt(const double* kernel, double w, double& re, double& im, double& delay) {
    re = 0.0;
    im = 0.0;
    delay = 0.0;
    if (kernel == nullptr || std::isnan(w))
        return false;
    constexpr double pi = std::numbers::pi;
    constexpr double step = 1e-9;
    w = std::clamp(w, 0.0, pi);
    const double w1 = std::max(w - step, 0.0);
    const double w2 = std::min(w + step, pi);
    double re1 = 0.0, im1 = 0.0, re2 = 0.0, im2 = 0.0, reW = 0.0, imW = 0.0;
    if (!firResponseAt(kernel, w1, re1, im1) || !firResponseAt(kernel, w2, re2, im2) ||
        !firResponseAt(kernel, w, reW, imW))
        return false;
    const double phase1 = std::atan2(im1, re1);
    double phase2 = std::atan2(im2, re2);
    if (phase2 - phase1 > pi)
        phase2 -= 2.0 * pi;
    else if (phase1 - phase2 > pi)
        phase2 += 2.0 * pi;
    const double d = -(phase2 - phase1) / (w2 - w1);
    if (!std::isfinite(d))
        return false;
    re = reW;
    im = imW;
    delay = d;
    return true;
}
