#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "dsp/framework/PotTaper.h"
#include "dsp/framework/UnitRange.h"
#include "dsp/pedals/modulation/ModulationEffect.h"
#include "dsp/pedals/modulation/PhaserLoop.h"

// What a knob of a phaser or vibe drives.
enum class PhaserKnob : int32_t {
    stored,     // stored and read back, drives nothing
    own,        // the class's own law (applyOwnKnob)
    feedback,   // 0.25 … 0.85
    rate,       // 0.1 … 5 Hz, linear
    vibeRate,   // 0.1 … 4 Hz along the default pot law
    depth,      // coefficient swing −0.1 … −0.35
    intensity,  // the throb depth e = x and the feedback 0.25 … 0.6
};

// One row of a class's knob table: what the knob drives and its default.
struct PhaserKnobRow {
    PhaserKnob drives;
    float defaultValue;
};

// The knob laws the phasers and vibes share, each formed in double and
// stored as float. The depth constant is the double just below 0.25, kept
// as the sweeps were tuned with it.
namespace phaser_knobs {

inline constexpr double kDepthSpan = 0.24999999999999997;

inline double depth(float x) noexcept { return -0.1 - kDepthSpan * static_cast<double>(limitToUnit(x)); }
inline double feedback(float x) noexcept { return 0.25 + 0.6 * static_cast<double>(limitToUnit(x)); }
inline double vibeFeedback(float e) noexcept { return 0.25 + 0.35 * static_cast<double>(limitToUnit(e)); }
inline double rate(float x) noexcept { return 0.1 + 4.9 * static_cast<double>(limitToUnit(x)); }
inline double vibeRate(float x) noexcept { return 0.1 + 3.9 * static_cast<double>(PotTaper::law(0, x)); }

}  // namespace phaser_knobs

// The frame of the all-pass phasers and phaser vibes: the knob frame with a
// table of what each knob drives, the loop's controls as relaxed atomics
// (the setters write them, each block reads them once), and one loop state
// per channel the class runs. A class is this frame plus its own knob laws,
// texts, front end and back end.
template <int32_t Knobs, int32_t Stages, int32_t Channels>
class PhaserEffect : public ModulationEffect<Knobs> {
    static_assert(Channels == 1 || Channels == 2);

public:
    void getNumOutputChannels(int32_t& mode) override { mode = Channels; }

    // Read-only views for measurement and tests.
    float rate() const noexcept { return rate_.load(std::memory_order_relaxed); }
    float depth() const noexcept { return depth_.load(std::memory_order_relaxed); }
    float offset() const noexcept { return offset_.load(std::memory_order_relaxed); }
    float feedback() const noexcept { return feedback_.load(std::memory_order_relaxed); }
    float feedbackFactor() const noexcept { return factor_.load(std::memory_order_relaxed); }
    float inputGain() const noexcept { return inputGain_.load(std::memory_order_relaxed); }
    float intensity() const noexcept { return intensity_.load(std::memory_order_relaxed); }
    PhaserLfo lfoShape() const noexcept { return lfo_.load(std::memory_order_relaxed); }
    int32_t activeStages() const noexcept { return stages_.load(std::memory_order_relaxed); }
    // A channel's state after its last sample (channel outside the class's: channel 0).
    const PhaserChannel<Stages>& loop(int32_t channel) const noexcept { return channels_[channelIndex(channel)]; }
    float coefficient(int32_t channel) const noexcept { return loop(channel).coefficient; }
    float lfoValue(int32_t channel) const noexcept { return loop(channel).lfo; }
    int32_t lfoCounter(int32_t channel) const noexcept { return loop(channel).counter; }
    float lastOutput(int32_t channel) const noexcept { return loop(channel).y; }

protected:
    // `knobs` holds one row per parameter and outlives the effect.
    PhaserEffect(const PhaserKnobRow* knobs, int32_t count, const PhaserDesign& design, float offset, float feedback)
        : ModulationEffect<Knobs>(count), knobs_(knobs), design_(design) {
        offset_.store(offset, std::memory_order_relaxed);
        feedback_.store(feedback, std::memory_order_relaxed);
    }

    // The laws of the table; a knob the table marks `own` goes to applyOwnKnob.
    void applyParameter(int32_t index, float x) override {
        switch (knobs_[index].drives) {
            case PhaserKnob::feedback:
                setFeedback(phaser_knobs::feedback(x));
                break;
            case PhaserKnob::rate:
                setRate(phaser_knobs::rate(x));
                break;
            case PhaserKnob::vibeRate:
                setRate(phaser_knobs::vibeRate(x));
                break;
            case PhaserKnob::depth:
                setDepth(phaser_knobs::depth(x));
                break;
            case PhaserKnob::intensity:
                setIntensity(limitToUnit(x));
                setFeedback(phaser_knobs::vibeFeedback(x));
                break;
            case PhaserKnob::own:
                applyOwnKnob(index, x);
                break;
            case PhaserKnob::stored:
                break;
        }
    }
    virtual void applyOwnKnob(int32_t, float) {}

    // The table's defaults stored (with what they drive) in index order,
    // without a prepare: each constructor orders that itself.
    void storeDefaults() {
        for (int32_t i = 0; i < this->getNumParameters(); ++i)
            this->setParameter(i, knobs_[i].defaultValue);
    }
    // Prepare with every knob still 0, then the defaults.
    void construct() {
        this->prepare();
        storeDefaults();
    }

    void setRate(double hz) noexcept { rate_.store(static_cast<float>(hz), std::memory_order_relaxed); }
    void setDepth(double swing) noexcept { depth_.store(static_cast<float>(swing), std::memory_order_relaxed); }
    void setOffset(double c) noexcept { offset_.store(static_cast<float>(c), std::memory_order_relaxed); }
    void setFeedback(double gain) noexcept { feedback_.store(static_cast<float>(gain), std::memory_order_relaxed); }
    void setGains(float input, float output) noexcept {
        inputGain_.store(input, std::memory_order_relaxed);
        outputGain_.store(output, std::memory_order_relaxed);
    }
    void setIntensity(float e) noexcept { intensity_.store(e, std::memory_order_relaxed); }
    void setLfo(PhaserLfo shape, float factor) noexcept {
        lfo_.store(shape, std::memory_order_relaxed);
        factor_.store(factor, std::memory_order_relaxed);
    }
    void setActiveStages(int32_t count) noexcept { stages_.store(count, std::memory_order_relaxed); }

    // Silences every section; coefficients, last outputs and counters stay.
    void clearStages() noexcept {
        for (PhaserChannel<Stages>& channel : channels_)
            channel.clearStages();
    }
    PhaserControls controls() const noexcept {
        PhaserControls c;
        c.inputGain = inputGain_.load(std::memory_order_relaxed);
        c.outputGain = outputGain_.load(std::memory_order_relaxed);
        c.feedback = feedback_.load(std::memory_order_relaxed);
        c.feedbackFactor = factor_.load(std::memory_order_relaxed);
        c.rate = rate_.load(std::memory_order_relaxed);
        c.depth = depth_.load(std::memory_order_relaxed);
        c.offset = offset_.load(std::memory_order_relaxed);
        c.intensity = intensity_.load(std::memory_order_relaxed);
        c.lfo = lfo_.load(std::memory_order_relaxed);
        c.stages = stages_.load(std::memory_order_relaxed);
        return c;
    }
    void runChannel(int32_t channel, const float* in, float* out, int32_t n, const PhaserControls& c) noexcept {
        runPhaserLoop(channels_[channelIndex(channel)], design_, c, LibCommon::sharedSampleRate(), in, out, n);
    }
    // The loop on the first `run` channels of a record of `channels`; every
    // further channel is copied from input to output, since nothing else
    // writes it.
    void runLoops(float** in, float** out, int32_t n, int32_t channels, int32_t run) noexcept {
        const PhaserControls c = controls();
        for (int32_t ch = 0; ch < run; ++ch)
            runChannel(ch, in[ch], out[ch], n, c);
        FxCommon::copyChannels(in + run, out + run, n, channels - run);
    }
    // The whole chain of a class that is the loop alone: channel 0, and
    // channel 1 too when a stereo class gets exactly two channels.
    void processLoops(const FxBlock& block) {
        this->runProcessBlock(block, [this, channels = block.channels](float** in, float** out, int32_t n) {
            runLoops(in, out, n, channels, Channels == 2 && channels == 2 ? 2 : 1);
        });
    }

private:
    static constexpr std::size_t channelIndex(int32_t channel) noexcept {
        return channel > 0 && channel < Channels ? static_cast<std::size_t>(channel) : 0;
    }

    const PhaserKnobRow* knobs_;
    const PhaserDesign design_;
    std::array<PhaserChannel<Stages>, Channels> channels_{};
    std::atomic<float> inputGain_{1.0f};
    std::atomic<float> outputGain_{1.0f};
    std::atomic<float> rate_{0.0f};
    std::atomic<float> depth_{0.0f};
    std::atomic<float> feedback_{0.0f};
    std::atomic<float> factor_{1.0f};
    std::atomic<float> offset_{0.0f};
    std::atomic<float> intensity_{0.0f};
    std::atomic<PhaserLfo> lfo_{PhaserLfo::sine};
    std::atomic<int32_t> stages_{Stages};
};
