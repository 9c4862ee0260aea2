#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "import/vesk_integration/AudioProcessor/AudioProcessor.h"
#include "src/AudioProcessor/AudioProcessorManager/ILevelControl.h"

namespace qz::zorv {

// A level stage of the processor's fixed chain: every channel (up to 8)
// multiplied by the stage's gain, and each channel's peak of the block kept
// for the level meters. Channels beyond 8 are left as they were.
//
// The level is stored as given; where it becomes a gain it is limited to the
// knob's range, -12..+12 dB, and NaN counts as 0 dB. Level and peaks are
// relaxed atomics: the message thread sets and reads them while the audio
// thread processes.
class LevelControlImpl : public ILevelControl, public qz::audioprocessor::AudioProcessor {
public:
    static constexpr int32_t kPeakCount = 8;
    static constexpr float kLowestDecibels = -12.0f;
    static constexpr float kHighestDecibels = 12.0f;

    float getLevel() const override { return level_.load(std::memory_order_relaxed); }
    void setLevel(float decibels) override { level_.store(decibels, std::memory_order_relaxed); }
    float getPeak(int32_t channel) const override;
    // Always true.
    bool process(qz::audioprocessor::AudioBuffers& buffers) override;
    std::string getName() const override { return "LevelControl"; }

    // The gain a level plays at.
    static float gainOf(float decibels);

private:
    std::atomic<float> level_{0.0f};
    std::array<std::atomic<float>, kPeakCount> peaks_{};
};

}  // namespace qz::zorv
