#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "dsp/pedals/modulation/ModulationEffect.h"
#include "dsp/pedals/modulation/SingleTapLine.h"

// What one single-tap chorus fixes: its knobs, which of them follow the
// rate, its rate law and the mix it starts with.
struct SingleTapChorusVoicing {
    int32_t parameters = 0;                     // 2 to 4
    std::array<float, 4> defaults = {};         // applied in index order after the first prepare
    std::array<int32_t, 4> rateDependent = {};  // what prepare applies again (the first `parameters`), in order
    double rateSpan = 0.0;                      // rate target = law(x)·span + floor Hz
    double rateFloor = 0.0;
    float mix = 0.0f;                           // before the defaults (fixed where no knob sets it)
};

// The compact choruses with one modulated tap per channel around a 2.1 ms
// base delay: a cosine LFO swings the tap by up to 2 ms (longer on the left,
// shorter on the right), the input is written first and the tap read
// second with a linear blend formed in double, and the wet tap is added to
// the full dry signal: out = blend·mix + x. An owner may then filter each
// output channel as a whole, dry included.
//
// The rate (1 %) and depth (0.05 %) glide per sample in channel 0's pass
// only; with two lines, channel 1 runs with the values that pass left, and
// only when the block has exactly two channels. Every channel the chorus
// does not run is copied from input to output. The lines are 10 000 samples
// at every rate (the longest read, 4.1 ms, is 787 samples at 192 kHz); the
// read is bounded inside them anyway (SingleTapLine).
//
// Construction builds the members, prepares with every knob at 0, then
// applies the defaults. prepare clears the lines and write indices, sets the
// base delay, designs the owner's fixed filters and applies the knobs again
// in the voicing's order; phases and glides carry on.
template <int32_t Lines>
class SingleTapChorus : public ModulationEffect<4> {
    static_assert(Lines == 1 || Lines == 2);

public:
    // Silences the lines; indices, phases, filters and glides stay.
    void refresh() override;
    void prepare() override;
    void processBlock(const FxBlock& block) override;
    void getNumOutputChannels(int32_t& mode) override { mode = 2; }

    // Read-only views for measurement and tests.
    float rateTarget() const noexcept { return rateTarget_.load(std::memory_order_relaxed); }
    float depthTarget() const noexcept { return depthTarget_.load(std::memory_order_relaxed); }
    float mix() const noexcept { return mix_.load(std::memory_order_relaxed); }
    float baseDelay() const noexcept { return baseDelay_.load(std::memory_order_relaxed); }
    float currentRate() const noexcept { return glides_.rate; }
    float currentDepth() const noexcept { return glides_.depth; }
    // The tap delay of a line's last sample, in samples.
    float delay(int32_t line) const noexcept { return lines_[lineIndex(line)].delay(); }

protected:
    explicit SingleTapChorus(const SingleTapChorusVoicing& voicing);
    // Prepare with every knob at 0, then the defaults: the end of each constructor.
    void construct() { ModulationEffect<4>::construct(voicing_.defaults.data()); }

    // prepare's design of the owner's fixed filters, before the knobs.
    virtual void designFixedFilters() {}
    // The owner's filter over a whole output channel, in place.
    virtual void filterOutput(int32_t channel, float* out, int32_t n) noexcept;

    // rate target = law(x)·span + floor along the default pot law.
    void setRateFromKnob(float x) noexcept;
    // depth target = fs·0.002·x samples (at most 2 ms).
    void setDepthFromKnob(float x) noexcept;
    void setDepthTarget(float samples) noexcept { depthTarget_.store(samples, std::memory_order_relaxed); }
    void setMix(float m) noexcept { mix_.store(m, std::memory_order_relaxed); }

    static constexpr float kDepthScale = 0.002f;  // seconds of swing at full depth

private:
    static constexpr std::size_t lineIndex(int32_t line) noexcept {
        return line > 0 && line < Lines ? static_cast<std::size_t>(line) : 0;
    }

    const SingleTapChorusVoicing& voicing_;
    std::atomic<float> mix_{0.0f};
    SingleTapLine::Glides glides_;  // audio-thread state
    std::atomic<float> rateTarget_{0.0f};
    std::atomic<float> depthTarget_{0.0f};
    std::array<SingleTapLine, Lines> lines_{};
    std::atomic<float> baseDelay_{0.0f};  // samples
};

extern template class SingleTapChorus<1>;
extern template class SingleTapChorus<2>;
