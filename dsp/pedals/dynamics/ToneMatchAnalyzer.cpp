#include "dsp/pedals/dynamics/ToneMatchAnalyzer.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>
#include <vector>

#include "dsp/pedals/delay/FirDesign.h"
#include "dsp/pedals/delay/MinimumPhase.h"

namespace {

// The guard of the ratio: an empty bin (digital silence, a band-limited
// source, a spectrum never stored) would divide by zero. Each spectrum is
// floored a little below its own peak (180 dB down), and the correction is
// held to ±40 dB, far beyond any tone a player would want to match, so the
// design always sees finite, positive gains.
constexpr float kFloorBelowPeak = 1e-9f;
constexpr float kFloorOfSilence = 1e-30f;
constexpr float kLowestRatio = 0.01f;
constexpr float kHighestRatio = 100.0f;

void floorInto(const float* spectrum, float* out, int n) noexcept {
    const float highest = *std::max_element(spectrum, spectrum + n);
    const float floor = highest > 0.0f ? highest * kFloorBelowPeak : kFloorOfSilence;
    for (int k = 0; k < n; ++k)
        out[k] = std::max(spectrum[k], floor);
}

}  // namespace

ToneMatchAnalyzer::ToneMatchAnalyzer() {
    constexpr int N = kFrameLength;
    plan_ = kiss_fftr_alloc(N, 0, nullptr, nullptr);
    if (plan_ == nullptr)
        throw std::bad_alloc();
    spectrum_.resize(2 * (kBins + 1));
    window_.resize(N);
    windowed_.resize(N);
    block_.resize(kBins);
    source_.resize(kBins);
    target_.resize(kBins);
    learned_.resize(kBins);
    ratio_.resize(kBins);
    fifo_.resize(kFifoLength);
    // The symmetric Hamming window over N − 1; its sum (2211.38) scales the
    // read-out so that a sine of amplitude a reads a/2 at its bin.
    double sum = 0.0;
    for (int i = 0; i < N; ++i) {
        const double w = 0.54 - 0.46 * std::cos(2.0 * std::numbers::pi * i / (N - 1));
        window_[i] = static_cast<float>(w);
        sum += window_[i];
    }
    windowSum_ = static_cast<float>(sum);
}

ToneMatchAnalyzer::~ToneMatchAnalyzer() { kiss_fftr_free(plan_); }

void ToneMatchAnalyzer::push(const float* samples, int n) noexcept {
    if (samples == nullptr || n <= 0)
        return;
    const int take = std::min(n, kFifoLength - fill_);
    std::memcpy(fifo_.data() + fill_, samples, sizeof(float) * static_cast<size_t>(take));
    fill_ += take;
    if (fill_ < kFifoLength)
        return;
    analyse();
    fill_ = 0;
}

void ToneMatchAnalyzer::analyse() noexcept {
    float* block = block_.data();
    std::fill_n(block, kBins, 0.0f);
    const float* window = window_.data();
    float* frame = windowed_.data();
    auto* bins = reinterpret_cast<kiss_fft_cpx*>(spectrum_.data());
    for (int f = 0; f < kFramesPerBlock; ++f) {
        const float* x = fifo_.data() + f * kFrameLength;
        for (int i = 0; i < kFrameLength; ++i)
            frame[i] = x[i] * window[i];
        kiss_fftr(plan_, frame, bins);
        for (int k = 0; k < kBins; ++k)
            block[k] += std::sqrt(bins[k].r * bins[k].r + bins[k].i * bins[k].i);
    }
    float* learned = learned_.data();
    for (int k = 0; k < kBins; ++k) {
        block[k] /= static_cast<float>(kFramesPerBlock);
        learned[k] = std::max(learned[k], block[k]);
    }
}

void ToneMatchAnalyzer::clear() noexcept {
    windowed_.clear();
    spectrum_.clear();
    block_.clear();
    learned_.clear();
    fill_ = 0;
}

void ToneMatchAnalyzer::storeSource() noexcept { std::copy_n(learned_.data(), kBins, source_.data()); }

void ToneMatchAnalyzer::storeTarget() noexcept { std::copy_n(learned_.data(), kBins, target_.data()); }

bool ToneMatchAnalyzer::computeMatch(float* curve) {
    if (curve == nullptr || ready_)
        return false;
    std::vector<float> source(kBins), target(kBins), frequencies(kBins), taps(kCurveTaps);
    floorInto(source_.data(), source.data(), kBins);
    floorInto(target_.data(), target.data(), kBins);
    float* ratio = ratio_.data();
    for (int k = 0; k < kBins; ++k) {
        ratio[k] = std::clamp(target[k] / source[k], kLowestRatio, kHighestRatio);
        // Bin k of 2048 at k/2048 of Nyquist; the design reads the last as 1.
        frequencies[static_cast<size_t>(k)] = static_cast<float>(k) / static_cast<float>(kBins);
    }
    if (!designFirFromCurve(kBins, frequencies.data(), ratio, taps.data()))
        return false;
    std::vector<double> kernel(taps.begin(), taps.end());
    if (!makeMinimumPhase(kernel.data()))
        return false;
    for (int i = 0; i < kCurveTaps; ++i) {
        taps[static_cast<size_t>(i)] = static_cast<float>(kernel[static_cast<size_t>(i)]);
        if (!std::isfinite(taps[static_cast<size_t>(i)]))
            return false;
    }
    std::copy(taps.begin(), taps.end(), curve);
    ready_ = true;
    return true;
}
