#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "dsp/framework/AllpassStep.h"
#include "dsp/framework/FlushToZero.h"
#include "dsp/framework/FxCommon.h"

// The comb/all-pass late reverb that the room, hall, plate, ambient and
// comb-model spring reverbs embed as a member: per side, eight damped
// feedback combs in parallel, their outputs summed and run through four
// Schroeder all-passes in series (the Freeverb arrangement). The two sides
// have lines of different lengths and no cross-feed: each is fed by its own
// input channel.
//
// Line lengths are fixed times (the tuning table below, in samples at
// 44100 Hz), so the room sounds the same at every rate up to 96000 Hz, where
// each line fills its storage exactly. Above that the lines are limited to
// their storage, so the tail gets shorter rather than writing past it.
//
// It is an effect without an id: owners construct it, call setSampleRate
// from their own prepare, write the settings (fields or setters) followed by
// update(), and run process() on their buffers. Its own processBlock is the
// base default (left network only, no bypass or fade) and its prepare is
// empty, so a change of the shared rate does not reach it by itself.
//
// Feedback paths flush what they read back by the exponent-bit test, so the
// tail never turns into denormals whatever the processor's flush mode.
class revmodel : public FxCommon {
public:
    static constexpr int kCombs = 8;
    static constexpr int kAllpasses = 4;
    static constexpr int kLines = 2 * (kCombs + kAllpasses);
    // The rate whose lengths the storage holds.
    static constexpr int32_t kStorageRate = 96000;
    // Input gain into the combs; 0 while frozen.
    static constexpr float kFixedGain = 0.015f;

    // One damped feedback comb: a delay line whose output runs through a
    // one-pole low-pass (damp1, damp2) back into the line.
    struct comb {
        float feedback = 0.0f;
        float filterStore = 0.0f;
        float damp1 = 0.0f;
        float damp2 = 0.0f;
        float* line = nullptr;
        int length = 0;
        int position = 0;

        // A position left past a shortened line is used once more, then wraps;
        // it is still inside the storage, which never shrinks.
        float step(float x) noexcept {
            const float o = flushToZero(line[position]);
            filterStore = flushToZero(damp1 * filterStore + o * damp2);
            line[position] = feedback * filterStore + x;
            if (++position >= length)
                position = 0;
            return o;
        }
    };
    // The diffuser sections; their feedback stays 0.5.
    using allpass = AllpassStep;

    // Which tuning column feeds a network, and which line of it.
    enum class Side { left, right };
    enum class Line { comb, allpass };

    revmodel();

    int32_t getNumParameters() override { return 0; }
    // The left network from the first input channel into the first output.
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    // Runs the left network from in[0] into out[0]; with channels exactly 2
    // the right network from in[1] into out[1] as well. In may equal out.
    // frames <= 0 changes nothing.
    void process(const float* const* in, float* const* out, int32_t channels, int32_t frames) noexcept;

    // Attaches every line to its storage with the length of the tuning table
    // at this rate (limited to 1..storage), then clears the lines. Positions
    // and filter states are kept. A rate <= 0 is ignored. (This hides the
    // effect interface's float setSampleRate, which sets the shared rate; an
    // owner's call through a revmodel always means this one.)
    void setSampleRate(int32_t newRate);
    // Zeroes the first `length` samples of every line; positions and filter
    // states are kept.
    void clear() noexcept;
    // clear() and the combs' damping states too, so the cleared tail is
    // silent at once (clear alone leaves a short burst from the filters).
    void clearAll() noexcept;
    // Exchanges the tunings of the two networks and re-attaches at `rate`.
    void swapSides();
    // Recomputes the values in use from the settings.
    void update() noexcept;

    // Setters store, then update (setDry does not: nothing reads dry here).
    void setRoomSize(float v) noexcept;
    void setDamp(float v) noexcept;
    void setWet(float v) noexcept;
    void setDry(float v) noexcept;
    void setWidth(float v) noexcept;
    void setMode(float v) noexcept;
    // Each answers what its setter was given; getMode 1 when frozen, else 0.
    float getRoomSize() const noexcept;
    float getDamp() const noexcept { return damp; }
    float getWet() const noexcept { return wet / kScaleWet; }
    float getDry() const noexcept { return dry * 0.5f; }
    float getWidth() const noexcept { return width; }
    float getMode() const noexcept { return isFrozen() ? 1.0f : 0.0f; }
    bool isFrozen() const noexcept { return mode >= 0.5f; }  // NaN is not frozen

    // The tuning: N of line `index` (0-based) at 44100 Hz, and its length at
    // a rate by the single-precision rule, before any limit.
    static int tuning(Side side, Line line, int index) noexcept;
    static int lengthAt(int n, int32_t rate) noexcept;
    // Floats of one line's storage (its length at kStorageRate).
    static int storageOf(Side side, Line line, int index) noexcept;
    // The shared rate as an owner hands it to setSampleRate: truncated to an
    // int, or 0 (which setSampleRate ignores) when it is not a usable rate.
    static int32_t truncatedRate(float sharedRate) noexcept;

    // Settings and the values in use. Owners write roomSize, damp, wet and
    // dry with their own scalings and then call update().
    float gain = kFixedGain;
    float roomSize = 0.84f;
    float roomSize1 = 0.84f;
    float damp = 0.5f;
    float damp1 = 0.5f;
    float wet = 1.0f;
    float wet1 = 1.0f;  // output gain of each network
    float wet2 = 0.0f;  // cross gain; kept current, read by no processing
    float dry = 0.0f;   // read by no processing
    float width = 1.0f;
    float mode = 0.0f;  // frozen from 0.5

    std::array<comb, kCombs> combL{}, combR{};
    std::array<allpass, kAllpasses> allpassL{}, allpassR{};
    bool swapped = false;
    int32_t rate = 44100;

private:
    static constexpr float kScaleWet = 3.0f;
    static constexpr float kScaleDry = 2.0f;
    static constexpr float kScaleRoom = 0.28f;
    static constexpr float kOffsetRoom = 0.7f;

    static void runNetwork(std::array<comb, kCombs>& combs, std::array<allpass, kAllpasses>& allpasses, float inputGain,
                           float outputGain, const float* in, float* out, int32_t frames) noexcept;

    // Storage in the order comb L 1..8, comb R 1..8, all-pass L 1..4, all-pass R 1..4.
    std::array<std::vector<float>, kLines> storage_;
};
