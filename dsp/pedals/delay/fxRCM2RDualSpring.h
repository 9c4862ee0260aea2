#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FxCommon.h"
#include "dsp/pedals/delay/springrevb.h"

// A two-tank spring reverb: side A (springA, toneA) on channel 0, side B
// (springB with its room's sides swapped, toneB) on channel 1, six knobs per
// side, a link and two output peak meters. Registered as "VESK.DualSpring".
//
// | A / B  | role      | writes (v limited to 0..1; affine terms in double, as float) | text            |
// |--------|-----------|---------------------------------------------------------------|-----------------|
// | 0 / 7  | level     | engine 0 = 0.2v + 0.2, 1 = 0.25v + 0.5                        | default         |
// | 1 / 8  | tank tone | engine 15 = v                                                 | default         |
// | 2 / 9  | low cut   | tone high-pass 0 dB, 130v + 20 Hz, Q 0.7                      | default         |
// | 3 / 10 | springs   | kSpringCounts: engine 2 (feedback) and 17 (room damping)     | "2", "3", "4"   |
// | 4 / 11 | delay     | engine 3 = 0.59v + 0.01                                       | default         |
// | 5 / 12 | room size | engine 16 = 0.4v + 0.6                                        | default         |
// | 6      | link      | above 0.5: 7..12 take the stored 0..5 at once                 | "ON" from 0.5   |
//
// The spring count compares in single precision (0.3f gives 3, 0.7f gives 4).
// A set writes, then stores, then (link above 0.5) sets the twin index once
// with the mirroring held off around it. Each tone filter runs on its side's
// output, dry included. The engines keep their wet level (engine 5) at 0.411.
//
// Meters: per frame, while the count is below rate·0.05 the peak of |out|
// grows; the next frame (not measured) moves the reading 40 % of the way to
// 20·log10(peak, at least 1e-5) and restarts the peak. Readings leave the
// audio thread as relaxed atomics and read clamped to −20..+3 dB.
//
// The constructor writes both engines' lists, swaps springB's room, sets the
// knob defaults and runs prepare. prepare (every rate change) runs both
// engines' prepare and designs the tone filters again from knobs 2 and 9.
// refresh resets both engines and the tone filters' states.
class fxRCM2RDualSpring final : public FxCommon {
public:
    static constexpr int32_t kParameterCount = 13;
    static constexpr int32_t kLink = 6;
    static constexpr int32_t kSideB = 7;  // index k + 7 does for side B what k does for side A
    static constexpr std::array<float, springrevb::kParameterCount> kEngineDefaults = {
        0.329f, 0.5f, 0.151f, 0.562f, 0.0f,  0.411f, 0.397f, 0.5f,   0.712f, 0.5f, 0.5f,
        0.438f, 0.5f, 0.603f, 0.329f, 0.603f, 0.767f, 0.247f, 0.808f, 0.5f,  0.5f};
    static constexpr std::array<float, 7> kKnobDefaults = {0.5f, 0.6f, 0.0f, 0.5f, 0.534f, 0.8f, 0.0f};

    // One spring count: engine 2 and 17 per side.
    struct SpringCount {
        int32_t count;
        const wchar_t* text;
        float feedbackA, dampA, feedbackB, dampB;
    };
    static constexpr std::array<SpringCount, 3> kSpringCounts = {{
        {2, L"2", 0.151f, 0.247f, 0.436f, 0.151f},
        {3, L"3", 0.3f, 0.2f, 0.6f, 0.13f},
        {4, L"4", 0.5f, 0.16f, 0.8f, 0.1f},
    }};
    static constexpr float kMeterFloor = 1e-5f;
    static constexpr float kMeterLowest = -20.0f;
    static constexpr float kMeterHighest = 3.0f;

    fxRCM2RDualSpring();

    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    std::wstring getParameterText(int32_t index) override;
    int32_t getNumParameters() override { return kParameterCount; }
    void refresh() override;
    void prepare() override;
    void getNumOutputChannels(int32_t& mode) override { mode = 2; }
    void processBlock(const FxBlock& block) override;
    bool getMeterValue(int32_t kind, uint8_t* destination, int32_t size) override;
    int32_t getMeterKind(int32_t kind) override { return kind == 0 || kind == 1 ? 4 : 0; }

    // The spring count a value selects (NaN as 0).
    static const SpringCount& springCountFor(float v) noexcept;

    const springrevb& engine(int side) const noexcept { return side == 0 ? springA_ : springB_; }
    const FiltBiQuad& tone(int side) const noexcept { return side == 0 ? toneA_ : toneB_; }
    int32_t springCount(int side) const noexcept {
        return (side == 0 ? springCountA_ : springCountB_).load(std::memory_order_relaxed);
    }

private:
    void applyKnob(int side, int32_t role, float v);
    void designTone(int side);
    void runMeters(float* const* out, int32_t n, int32_t channels) noexcept;

    std::array<std::atomic<float>, kParameterCount> parameters_{};
    springrevb springA_, springB_;
    FiltBiQuad toneA_, toneB_;
    std::atomic<int32_t> springCountA_{3}, springCountB_{3};
    float link_ = 0.0f;
    bool linkReady_ = true;
    int32_t meterCount_ = 0;
    std::atomic<float> meterPeriod_{2205.0f};
    float peakA_ = kMeterFloor, peakB_ = kMeterFloor;
    std::atomic<float> meterA_{0.0f}, meterB_{0.0f};
};
