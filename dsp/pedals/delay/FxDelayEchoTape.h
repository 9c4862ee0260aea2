#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "dsp/framework/AudioNonLinearCurve.h"
#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FloatBuffer.h"
#include "dsp/framework/KnobFrame.h"
#include "dsp/framework/Random15.h"
#include "dsp/pedals/delay/DelayTime.h"
#include "dsp/pedals/delay/TapeTransport.h"

// A stereo tape echo with three playback heads in a fixed time ratio, each
// with its own line and feedback loop, seven head combinations, a tape wobble
// drawn once per block, the tape curve on the echo input, bass and treble
// shelves on the echoes, an echo balance, input and output gains and an
// input meter. Registered as "VESK.DelayEchoTape"; one instance serves both
// channels.
//
// | index  | role         | text                         | mapping (v limited to 0..1, NaN as 0)          | default |
// |--------|--------------|------------------------------|------------------------------------------------|---------|
// | 0      | input gain   | dB of 30 v − 15              | echo input gain, 10^((30 v − 15)/20)           | 0.5     |
// | 1      | balance      | "50L".."0".."50R"            | v ≤ 0.5: left 1, right 2 v; else left 2(1 − v) | 0.5     |
// | 2      | wobble       | "%1.1f" of v × 10            | (0.0001 + 0.0002 v)..(0.0003 + 0.0004 v)·44100 samples | 0.5 |
// | 3      | head mode    | "Mode: %d" of code + 1       | code int(v·1000) (float product)               | 0.006   |
// | 4, 5   | bass, treble | dB of 24 v − 12              | shelves at 125 / 3500 Hz, slope argument 4     | 0.5     |
// | 6      | output gain  | dB of 30 v − 15              | scales echo and dry                            | 0.5     |
// | 7      | sync         | "ON" below 0.5, else "OFF"   | free above 0.5; re-applies 13                  | 1.0     |
// | 8–10   | head times   | division, or "%1.0f" of ms   | stored only                                    | 0.5     |
// | 11     | feedback     | "%1.1f" of v × 10            | every head                                     | 0.5     |
// | 12     | echo level   | "%1.1f" of v × 10            | v                                              | 0.5     |
// | 13     | time         | "%1.1f" of v × 10            | free 69–177, 131–337, 189–489 ms; or divisions | 0.75    |
//
// Head codes 0..6 sum heads 1, 2, 3, 1+3, 1+2, 2+3, 1+2+3; a higher code
// passes the saturated input without delay. The wobble counts 44100-rate
// samples at every rate. A synced time takes the tempo when 13 or 7 is set or
// at prepare: tempoChanged does nothing. The constructor sets the defaults in
// the order 0, 6, 1, 2, 3, 4, 5, 7, 8–12, 13, each acting then storing;
// prepare restarts the heads and re-applies 2, 13, 8, 9, 10, 5, 4.
class FxDelayEchoTape final : public KnobFrame<14> {
public:
    static constexpr int32_t kInputGain = 0;
    static constexpr int32_t kBalance = 1;
    static constexpr int32_t kWobble = 2;
    static constexpr int32_t kHeadMode = 3;
    static constexpr int32_t kBass = 4;
    static constexpr int32_t kTreble = 5;
    static constexpr int32_t kOutputGain = 6;
    static constexpr int32_t kSync = 7;
    static constexpr int32_t kHead1Time = 8;
    static constexpr int32_t kFeedback = 11;
    static constexpr int32_t kEchoLevel = 12;
    static constexpr int32_t kTime = 13;
    static constexpr int32_t kParameterCount = 14;
    static constexpr int32_t kHeadCount = 3;
    static constexpr int32_t kSaturatedInputCode = 7;

    static constexpr float kMeterLowest = -20.0f;
    static constexpr float kMeterHighest = 3.0f;

    FxDelayEchoTape();

    std::wstring getParameterText(int32_t index) override;
    // Restarts the heads (lines cleared, positions and times 0, no echo).
    void refresh() override;
    void prepare() override;
    void getNumOutputChannels(int32_t& mode) override { mode = 2; }
    void processBlock(const FxBlock& block) override;
    // Kind 0: the echo input's peak over 50 ms in dB, −20..+3 (4 bytes).
    bool getMeterValue(int32_t kind, uint8_t* destination, int32_t size) override;
    int32_t getMeterKind(int32_t kind) override { return kind == 0 ? 4 : 0; }

    // The division value of each head for a time knob (synced rule).
    static std::array<float, kHeadCount> headDivisions(float time) noexcept;

    // For tests and measurement.
    const TapeHead& head(int k) const noexcept { return heads_[static_cast<size_t>(k)]; }
    int32_t headMode() const noexcept { return headMode_.load(std::memory_order_relaxed); }
    float wobbleMin() const noexcept { return wobbleMin_.load(std::memory_order_relaxed); }
    float wobbleMax() const noexcept { return wobbleMax_.load(std::memory_order_relaxed); }
    float echoGainLeft() const noexcept { return echoGainLeft_.load(std::memory_order_relaxed); }
    float echoGainRight() const noexcept { return echoGainRight_.load(std::memory_order_relaxed); }
    float inputGain() const noexcept { return inputGain_.load(std::memory_order_relaxed); }
    float outputGain() const noexcept { return outputGain_.load(std::memory_order_relaxed); }
    // The wobble of the last block.
    float wobble() const noexcept { return wobble_; }
    void seedWobble(uint64_t seed) noexcept { random_.seed(seed); }

private:
    void applyParameter(int32_t index, float value) override;
    void applyTimes(float time);
    void runChunk(const float* inL, const float* inR, float* outL, float* outR, int32_t n) noexcept;

    std::atomic<float> inputGain_{1.0f}, outputGain_{1.0f};
    std::atomic<int32_t> headMode_{6};
    std::atomic<float> syncSwitch_{1.0f};
    std::atomic<float> echoLevel_{0.5f};
    std::atomic<float> feedback_{0.5f};
    std::atomic<float> echoGainLeft_{1.0f}, echoGainRight_{1.0f};
    std::atomic<float> wobbleMin_{8.82f}, wobbleMax_{22.05f};
    std::atomic<float> meterDb_{0.0f};
    DelayTime times_{DelayTime::SyncWhen::atOrBelowHalf, DelayTime::SyncWhen::belowHalf, DelayTime::MsLabel::whole};

    // Audio-thread state.
    float wobble_ = 0.0f;
    Random15 random_;
    AudioNonLinearCurve saturation_;
    FiltBiQuad bassShelf_, trebleShelf_;
    std::array<TapeHead, kHeadCount> heads_;
    FloatBuffer echoBuffer_;
    std::array<FloatBuffer, kHeadCount> headOutputs_;
    int32_t meterCount_ = 0;
    float meterPeak_ = 0.0f;
};
