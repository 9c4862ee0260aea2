#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FloatBuffer.h"
#include "dsp/framework/FxCommon.h"
#include "dsp/pedals/delay/EarlyReflectionRing.h"
#include "dsp/pedals/delay/revmodel.h"

// What sets one room reverb apart from the others of its design.
struct RoomVoicing {
    // roomSize = float(sizeBase + sizeSpan·v)·0.28 + 0.7: the inner term in
    // double, rounded to float, the rest in float.
    double sizeBase;
    double sizeSpan;
    // damp = float(dampBase + dampSpan·(1 − v)) in double: a higher knob damps less.
    double dampBase;
    double dampSpan;
    EarlyReflectionRing::TapRule taps;
    int32_t outputs;  // 1: one instance per channel; 2: one stereo instance
};

// The room reverbs (FxRevbRoom, FxRevbRoomSmall, FxRevbZORV): a high-shelf-cut
// copy of the input feeds two paths, the six-tap early-reflection ring (its
// sum shelved again) and the comb/all-pass tail; they mix at fixed weights
// (early 0.999, tail 0.7), run through the tone shelf, are scaled by the
// level knob, and the unfiltered first input channel is added at unity.
//
// | index | role    | mapping of v (limited to 0..1 at use)                 | default |
// |-------|---------|-------------------------------------------------------|---------|
// | 0     | size    | revmodel roomSize by the voicing, then update         | 0.5     |
// | 1     | damping | revmodel damp by the voicing, then update             | 0.6     |
// | 2     | tone    | both tone shelves float(30v − 15) dB at 1170 Hz, S 1  | 0.5     |
// | 3     | level   | gain of the mixed reverb before the dry joins         | 0.5     |
// | 4     | (none)  | stored only; nothing reads it                         | 0       |
//
// Texts and names are FxCommon's. The indices and meanings are fixed: the
// processor manager keeps "zorv.roomControl" as its room block and the
// bottom-bar state stores these parameters by index.
//
// Order of set-up: the tail's fixed settings, prepare with every parameter
// 0, then the defaults of level, tone, size and damping in that order.
// setParameter acts, then stores. prepare clears the ring and the tail,
// designs the input and early shelves and places the taps for the rate,
// then applies level, damping, size and tone again. refresh clears the ring
// only, so the tail still rings after a switch.
//
// The chain shelves the caller's input channels in place. The dry copy is
// taken first, so an in-place call is safe.
class RoomReverb : public FxCommon {
public:
    static constexpr int32_t kSize = 0;
    static constexpr int32_t kDamping = 1;
    static constexpr int32_t kTone = 2;
    static constexpr int32_t kLevel = 3;
    static constexpr int32_t kStoredOnly = 4;
    static constexpr int32_t kParameterCount = 5;
    static constexpr std::array<float, kParameterCount> kDefaults = {0.5f, 0.6f, 0.5f, 0.5f, 0.0f};

    // The tail: wet 2.1 written directly (so wet1 is 2.1 at width 1, not the
    // 6.3 that setWet would give); dry is kept but read by nothing.
    static constexpr float kTailWet = 2.1f;
    static constexpr float kTailDry = 0.9864f;
    static constexpr float kEarlyLevel = 0.999f;
    static constexpr float kTailLevel = 0.7f;
    static constexpr double kEarlyFeedback = 0.3;
    // Shelves: gain dB, frequency Hz, slope argument (4 is S = 1).
    static constexpr float kInputShelfDb = -9.5f, kInputShelfHz = 2300.0f, kInputShelfSlope = 4.0f;
    static constexpr float kEarlyShelfDb = -12.5f, kEarlyShelfHz = 1500.0f, kEarlyShelfSlope = 2.0f;
    static constexpr float kToneShelfHz = 1170.0f, kToneShelfSlope = 4.0f;

    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    int32_t getNumParameters() override { return kParameterCount; }
    void refresh() override;
    void prepare() override;
    void getNumOutputChannels(int32_t& mode) override { mode = voicing_.outputs; }
    // One channel (channel 0) for a mono voicing.
    void processChannels(float** inputs, float** outputs, int32_t frames) override;
    // The stereo voicing runs channels 0 and 1 (a one-channel record runs
    // channel 0 only) and passes any further channel from input to output.
    void processBlock(const FxBlock& block) override;

    // The voicing's mappings.
    static float roomSizeFor(const RoomVoicing& voicing, float v) noexcept;
    static float dampFor(const RoomVoicing& voicing, float v) noexcept;
    static float toneGainDb(float v) noexcept;

    // Read-only views for measurement and tests.
    const RoomVoicing& voicing() const noexcept { return voicing_; }
    const revmodel& reverb() const noexcept { return reverb_; }
    const EarlyReflectionRing& earlyRing() const noexcept { return early_; }
    float level() const noexcept { return level_.load(std::memory_order_relaxed); }

protected:
    explicit RoomReverb(const RoomVoicing& voicing);

private:
    void applyParameter(int32_t index, float value);
    // At most kMaxFxFrames frames of one or two channels.
    void processChunk(float* const* in, float* const* out, int32_t n, int32_t channels) noexcept;

    const RoomVoicing voicing_;
    std::array<std::atomic<float>, kParameterCount> parameters_{};
    FiltBiQuad inputShelfLeft_, inputShelfRight_;
    FiltBiQuad toneShelfLeft_, toneShelfRight_;
    FiltBiQuad earlyShelf_;
    EarlyReflectionRing early_;  // the ring, the taps and the write position
    FloatBuffer dryCopy_;        // the unfiltered first input channel of the chunk
    FloatBuffer earlyBuffer_;    // the chunk's early reflections
    std::atomic<float> level_{0.0f};
    revmodel reverb_;
};
