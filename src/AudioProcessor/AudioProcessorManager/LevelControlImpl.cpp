/*
 * Scales each block by one gain derived from the stored decibel level and publishes the resulting
 * peaks, which another thread can read without a lock.
 */
#include "src/AudioProcessor/AudioProcessorManager/LevelControlImpl.h"

#include <algorithm>
#include <cmath>

#include "src/AudioProcessor/utility/LevelConversion.h"

namespace qz::zorv {

float LevelControlImpl::gainOf(float decibels) {
    // NaN is tested first because std::clamp would let it through; a level of 20 plays as 12 dB.
    const float db = std::isnan(decibels) ? 0.0f : std::clamp(decibels, kLowestDecibels, kHighestDecibels);
    return decibelsToGain(db);
}

float LevelControlImpl::getPeak(int32_t channel) const {
    return channel >= 0 && channel < kPeakCount ? peaks_[static_cast<size_t>(channel)].load(std::memory_order_relaxed)
                                                : 0.0f;
}

bool LevelControlImpl::process(qz::audioprocessor::AudioBuffers& buffers) {
    std::array<float, kPeakCount> peaks{};
    const int32_t channels =
        buffers.inputs && buffers.outputs ? std::clamp(buffers.channelCount, int32_t{0}, kPeakCount) : 0;
    // Read once, so a level set during the block waits for the next.
    const float gain = gainOf(getLevel());
    for (int32_t c = 0; c < channels; ++c) {
        const FloatBuffer& in = buffers.inputs[c];
        FloatBuffer& out = buffers.outputs[c];
        const int n = std::min(in.size(), out.size());
        const float* x = in.dataConst();
        float* y = out.data();
        float peak = 0.0f;
        // Straight into the output; the input stays as it came.
        for (int i = 0; i < n; ++i) {
            y[i] = x[i] * gain;
            peak = std::max(peak, std::fabs(y[i]));
        }
        peaks[static_cast<size_t>(c)] = peak;
    }
    // All eight are stored, so a channel missing from this block drops to 0 instead of keeping its
    // old peak.
    for (int32_t c = 0; c < kPeakCount; ++c)
        peaks_[static_cast<size_t>(c)].store(peaks[static_cast<size_t>(c)], std::memory_order_relaxed);
    return true;
}

}  // namespace qz::zorv
