#include "dsp/pedals/dynamics/HumReducer.h"

#include <algorithm>

namespace {

// Whole samples of a length, truncated, within 0..most (NaN and negatives as 0).
int32_t wholeSamples(double samples, int32_t most) noexcept {
    if (!(samples > 0.0))
        return 0;
    return samples < static_cast<double>(most) ? static_cast<int32_t>(samples) : most;
}

}  // namespace

HumReducer::HumReducer(float default0, float default1, float amount) {
    store(0, default0);
    store(1, default1);
    setAmount(amount);
    history_.reserve(kHistoryCapacity);
}

float HumReducer::getParameter(int32_t index) {
    return isParameterIndex(index) ? value(index) : 0.0f;
}

void HumReducer::clearHistory() noexcept {
    const double fs = sharedSampleRate();
    historyLength_ = std::max<int32_t>(1, wholeSamples(fs * 0.5, kHistoryCapacity));
    // Within the reserved storage: no allocation. A new length zeroes every sample.
    history_.resize(historyLength_);
    history_.clear();
    // Inside the new length until setMains sets the period again.
    writeIndex_ = readIndex_ = 0;
}

void HumReducer::setMains(float hz) noexcept {
    humFrequency_ = hz;
    // Truncated: 533 samples at 32 kHz puts the notch at 60.04 Hz.
    period_ = wholeSamples(static_cast<double>(sharedSampleRate() / hz), historyLength_ - 1);
    writeIndex_ = period_;
    readIndex_ = 0;
}

void HumReducer::processChannels(float** inputs, float** outputs, int32_t frames) {
    runProcessMono(inputs, outputs, frames,
                   [this](const float* in, float* out, int32_t n) { processChain(in, out, n); });
}

void HumReducer::processChain(const float* in, float* out, int32_t n) noexcept {
    const float a = amount_.load(std::memory_order_relaxed);
    float* h = history_.data();
    const int32_t length = historyLength_;
    int32_t w = writeIndex_, r = readIndex_;
    for (int32_t i = 0; i < n; ++i) {
        const float x = in[i];
        h[w] = x;
        out[i] = x - h[r] * a;
        if (++w == length)
            w = 0;
        if (++r == length)
            r = 0;
    }
    writeIndex_ = w;
    readIndex_ = r;
}
