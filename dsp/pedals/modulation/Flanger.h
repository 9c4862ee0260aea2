#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "dsp/pedals/modulation/ModulationEffect.h"

// What one flanger of the family fixes: its knobs, the delays that follow
// the rate, and the values the knobs do not move.
struct FlangerVoicing {
    int32_t parameters = 0;                 // 3 to 5
    std::array<float, 5> defaults = {};     // stored in index order after the first prepare
    std::array<int32_t, 3> rateDependent = {};  // what prepare applies again, in this order
    double fixedCentreSeconds = 0.0;        // the centre prepare sets; 0 when a knob sets it
    double startCentreSeconds = 0.0;        // a gliding centre's value at construction
    float mixTarget = 0.0f;                 // before the defaults (a mix knob moves it)
    float initialMix = 0.0f;                // the current mix at construction
    float feedback = 0.0f;                  // before the defaults (a feedback knob moves it)
    float rightSign = 1.0f;                 // right delay = centre + rightSign·depth·cos
    bool glidesCentre = false;              // the centre glides like the depth
};

// The flanger family: a delay swept by a cosine LFO around a centre, read
// with a linear blend after the input (plus the fed-back wet sample) has
// been written, and added to the dry signal: out = x ± mix·y.
//
// Per sample of the left pass the rate and mix glide 1 % toward their
// targets and the depth (and a gliding centre) 0.05 %, snapping to the
// target within 1e-5; the right channel, with its own ring, counter and wet
// sample, runs the same step with the values the left pass ended with, and
// only when the block has exactly two channels. Every channel the flanger
// does not run is copied from input to output. The rings are 44100 samples
// at every rate, far longer than any delay the knobs reach (12.1 ms), and
// the read is bounded inside them anyway.
//
// Construction sets the fixed values, prepares with every knob still 0 and
// then stores the defaults in index order. prepare clears the rings and
// write indices, sets a fixed centre and applies again only the knobs that
// follow the rate; counters, wet samples and glides carry on. setParameter
// computes, then stores.
template <int32_t Channels>
class Flanger : public ModulationEffect<5> {
    static_assert(Channels == 1 || Channels == 2);

public:
    static constexpr int32_t kRingLength = 44100;

    // Silences the rings; indices, counters, wet samples and glides stay.
    void refresh() override;
    void prepare() override;
    void processBlock(const FxBlock& block) override;
    void getNumOutputChannels(int32_t& mode) override { mode = Channels; }

    // Read-only views for measurement and tests.
    float rateTarget() const noexcept { return rateTarget_.load(std::memory_order_relaxed); }
    float depthTarget() const noexcept { return depthTarget_.load(std::memory_order_relaxed); }
    float mixTarget() const noexcept { return mixTarget_.load(std::memory_order_relaxed); }
    float centreTarget() const noexcept { return centreTarget_.load(std::memory_order_relaxed); }
    float feedback() const noexcept { return feedback_.load(std::memory_order_relaxed); }
    float currentRate() const noexcept { return controls_.rate; }
    float currentMix() const noexcept { return controls_.mix; }
    float currentDepth() const noexcept { return controls_.depth; }
    // The centre the last block used (a fixed centre: its target from the first block on).
    float currentCentre() const noexcept { return controls_.centre; }
    // The delay of a channel's last sample and its LFO counter.
    float delay(int32_t channel) const noexcept { return channels_[channelIndex(channel)].delay; }
    int32_t lfoCounter(int32_t channel) const noexcept { return channels_[channelIndex(channel)].counter; }

protected:
    explicit Flanger(const FlangerVoicing& voicing);
    // Prepare with every knob at 0, then the defaults: the end of each constructor.
    void construct() { ModulationEffect<5>::construct(voicing_.defaults.data()); }

    void setRateTarget(double hz) noexcept { rateTarget_.store(static_cast<float>(hz), std::memory_order_relaxed); }
    void setDepthTarget(double samples) noexcept {
        depthTarget_.store(static_cast<float>(samples), std::memory_order_relaxed);
    }
    void setMixTarget(float mix) noexcept { mixTarget_.store(mix, std::memory_order_relaxed); }
    // The centre's target; a centre that does not glide takes it at the next block.
    void setCentre(double samples) noexcept {
        centreTarget_.store(static_cast<float>(samples), std::memory_order_relaxed);
    }
    void setFeedback(double gain) noexcept { feedback_.store(static_cast<float>(gain), std::memory_order_relaxed); }
    // The "Odd" polarity: out = x − mix·y.
    void setSubtractsWet(bool subtract) noexcept { wetSign_.store(subtract ? -1.0f : 1.0f, std::memory_order_relaxed); }

private:
    struct Channel {
        int32_t write = 0;
        int32_t counter = 0;  // LFO samples
        float delay = 0.0f;   // samples, the last one read
        float y = 0.0f;       // the last delayed sample: the wet signal and the feedback source
        std::array<float, kRingLength> ring{};
    };
    // The gliding values, audio-thread state.
    struct Controls {
        float rate = 0.08f;  // Hz
        float mix = 0.0f;
        float depth = 0.0f;  // samples
        float centre = 0.0f; // samples
    };
    // The targets as one block reads them.
    struct Targets {
        float rate, mix, depth, centre, feedback, wetSign;
    };

    static constexpr std::size_t channelIndex(int32_t channel) noexcept {
        return channel > 0 && channel < Channels ? static_cast<std::size_t>(channel) : 0;
    }
    void runPass(Channel& channel, const float* in, float* out, int32_t n, float sign, const Targets& targets,
                 bool glide) noexcept;

    const FlangerVoicing& voicing_;
    static constexpr float kInputGain = 1.0f;
    Controls controls_;
    std::array<Channel, Channels> channels_{};
    std::atomic<float> feedback_{0.0f};
    std::atomic<float> rateTarget_{0.0f};
    std::atomic<float> depthTarget_{0.0f};
    std::atomic<float> mixTarget_{0.0f};
    std::atomic<float> centreTarget_{0.0f};
    std::atomic<float> wetSign_{1.0f};
};

extern template class Flanger<1>;
extern template class Flanger<2>;
