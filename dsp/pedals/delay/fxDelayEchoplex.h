#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "dsp/framework/AudioNonLinearCurve.h"
#include "dsp/framework/BodyVoicing.h"
#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FiltOnePole.h"
#include "dsp/framework/FloatBuffer.h"
#include "dsp/framework/KnobFrame.h"
#include "dsp/framework/Random15.h"
#include "dsp/pedals/delay/DelayTime.h"
#include "dsp/pedals/delay/TapeTransport.h"

// An Echoplex tape delay: per channel one tape head (line, wobble drawn once
// per block, left then right) on the tape-curved input, a 3000 Hz one-pole in
// the feedback loop only, two low shelves and the body voicing on the echoes,
// and an echo spread between the channels. The dry passes at unity.
// Registered as "VESK.Echoplex"; one instance serves both channels.
//
// | index | role          | text                        | mapping (v limited to 0..1, NaN as 0)            | default |
// |-------|---------------|-----------------------------|--------------------------------------------------|---------|
// | 0     | input gain    | "%1.1f" of v × 10           | 10^((30 v − 15)/20) into the line                | 0.5     |
// | 1     | feedback      | "%1.1f" of v × 10           | 0.85 v                                           | 0.6     |
// | 2     | echo level    | "%1.1f" of v × 10           | v                                                | 0.6     |
// | 3     | time          | division, or "%1.0fms"      | free (p(v)·0.62 + 0.08) s, p the taper; synced int(13 v) | 0.75 |
// | 4     | shelf 2500 Hz | "%1.1f" of v × 10           | low shelf 20 v − 10 dB, slope argument 0.7       | 0.5     |
// | 5     | shelf 150 Hz  | "%1.1f" of v × 10           | low shelf 20 v − 10 dB, slope argument 0.7       | 0.5     |
// | 6     | spread        | "%1.1f" of v × 10           | 0.5 own sides, 1 both echoes right, 0 both left  | 0.5     |
// | 7     | sync          | "ON" below 0.5, else "OFF"  | free above 0.5; re-applies 3                     | 1.0     |
//
// Both channels share the time and the feedback. The constructor sets the
// defaults (acting then storing), then runs prepare: lines cleared, voicing
// and loop filters designed, 2, 1, 3, 4, 5 and then 7 re-applied. refresh
// clears the lines only (positions and times stay); tempoChanged re-applies 3.
class fxDelayEchoplex final : public KnobFrame<8> {
public:
    static constexpr int32_t kInputGain = 0;
    static constexpr int32_t kFeedback = 1;
    static constexpr int32_t kEchoLevel = 2;
    static constexpr int32_t kTime = 3;
    static constexpr int32_t kShelf2500 = 4;
    static constexpr int32_t kShelf150 = 5;
    static constexpr int32_t kSpread = 6;
    static constexpr int32_t kSync = 7;
    static constexpr int32_t kParameterCount = 8;

    static constexpr float kWobbleMin = 8.82f;
    static constexpr float kWobbleMax = 22.05f;
    static constexpr float kLoopCutoffHz = 3000.0f;
    static constexpr float kFeedbackScale = 0.85f;

    fxDelayEchoplex();

    std::wstring getParameterText(int32_t index) override;
    void refresh() override;
    void tempoChanged() override { applyParameter(kTime, getParameter(kTime)); }
    void prepare() override;
    void getNumOutputChannels(int32_t& mode) override { mode = 2; }
    void processBlock(const FxBlock& block) override;

    // The free time in samples for a knob value.
    static float freeSamples(float v, float rate) noexcept;

    // For tests and measurement.
    const TapeHead& head(int side) const noexcept { return heads_[static_cast<size_t>(side)]; }
    float wobble(int side) const noexcept { return wobble_[static_cast<size_t>(side)]; }
    float feedback() const noexcept { return feedback_.load(std::memory_order_relaxed); }
    float inputGain() const noexcept { return inputGain_.load(std::memory_order_relaxed); }
    void seedWobble(uint64_t seed) noexcept { random_.seed(seed); }

private:
    void applyParameter(int32_t index, float value) override;
    // One side's echoes of a chunk: `buffer` holds the scaled input on entry
    // and the voiced echoes on return.
    void runSide(int side, float* buffer, int32_t n, float feedback, float echoLevel) noexcept;
    void runChunk(const float* inL, const float* inR, float* outL, float* outR, int32_t n) noexcept;

    std::atomic<float> inputGain_{1.0f};
    std::atomic<float> feedback_{0.51f};
    std::atomic<float> echoLevel_{0.6f};
    std::atomic<float> spread_{0.5f};
    std::atomic<float> syncSwitch_{1.0f};
    DelayTime times_{DelayTime::SyncWhen::atOrBelowHalf, DelayTime::SyncWhen::belowHalf, DelayTime::MsLabel::whole};

    // Audio-thread state, one per side.
    Random15 random_;
    std::array<float, 2> wobble_{};
    std::array<TapeHead, 2> heads_;
    std::array<FiltOnePole, 2> loopFilters_;
    std::array<FiltBiQuad, 2> shelf2500_, shelf150_;
    std::array<BodyVoicing, 2> voicing_;
    AudioNonLinearCurve saturation_;
    std::array<FloatBuffer, 2> echoes_;
};
