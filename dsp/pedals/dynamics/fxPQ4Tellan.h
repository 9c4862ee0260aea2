#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FxCommon.h"
#include "dsp/pedals/dynamics/EQBands.h"

// The four-band parametric equaliser ("PQ4Tellan"): a steep low shelf at
// 135 Hz, two peaks (Q 0.7) that sweep the low and the high middle, a steep
// high shelf at 6500 Hz (both shelves S = 1), and an output level; every gain
// spans −18..+18 dB. Mono.
//
//   0 low gain                0.5  v·36 − 18 dB, in double
//   1 low-middle gain         0.5
//   2 low-middle frequency    0.5  100..1600 Hz (850 Hz)
//   3 high-middle gain        0.5
//   4 high-middle frequency   0.5  500..8000 Hz (4250 Hz)
//   5 high gain               0.5
//   6 output level            0.5  10^((v·36 − 18)/20), in double
//
// The frequencies are v·1500 and v·7500 in float with the offset added in
// double. Each peak keeps its current gain and frequency, so moving one
// redesigns it with the other as it was. Order of construction: the bands'
// gains at 0 dB and the default frequencies, prepare (the four bands from
// those, then every parameter, still 0), then every parameter to 0.5 in index
// order. A set stores the dB or Hz value, redesigns its band, then stores the
// value. Chain: the four bands in place, then output = input × level.
class fxPQ4Tellan : public FxCommon {
public:
    static constexpr int32_t kLowGain = 0;
    static constexpr int32_t kLowMiddleGain = 1;
    static constexpr int32_t kLowMiddleFrequency = 2;
    static constexpr int32_t kHighMiddleGain = 3;
    static constexpr int32_t kHighMiddleFrequency = 4;
    static constexpr int32_t kHighGain = 5;
    static constexpr int32_t kLevel = 6;
    static constexpr int32_t kParameterCount = 7;
    static constexpr float kGainSpanDb = 36.0f;
    static constexpr EQBand kLowShelf{EQBandShape::lowShelf, 135.0f, 4.0f};
    static constexpr EQBand kHighShelf{EQBandShape::highShelf, 6500.0f, 4.0f};
    static constexpr float kPeakQ = 0.7f;
    static constexpr float kLowMiddleDefaultHz = 850.0f;
    static constexpr float kHighMiddleDefaultHz = 4250.0f;

    fxPQ4Tellan();

    int32_t getNumParameters() override { return kParameterCount; }
    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    std::wstring getParameterText(int32_t index) override;
    void refresh() override {}
    void prepare() override;
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    // The peak frequencies of values limited to 0..1.
    static float lowMiddleFrequencyOf(float v) noexcept;
    static float highMiddleFrequencyOf(float v) noexcept;

    // Read-only views for measurement and tests.
    float lowGainDb() const noexcept { return lowGainDb_; }
    float highGainDb() const noexcept { return highGainDb_; }
    const SweptPeak& lowMiddle() const noexcept { return lowMiddle_; }
    const SweptPeak& highMiddle() const noexcept { return highMiddle_; }
    float level() const noexcept { return level_.load(std::memory_order_relaxed); }

private:
    void designAll();
    void processChain(float* in, float* out, int32_t n) noexcept;

    std::array<std::atomic<float>, kParameterCount> values_{};
    // The bands in chain order, each with its current gain (and frequency).
    FiltBiQuad lowShelf_;
    float lowGainDb_ = 0.0f;
    SweptPeak lowMiddle_{kLowMiddleDefaultHz, kPeakQ};
    SweptPeak highMiddle_{kHighMiddleDefaultHz, kPeakQ};
    FiltBiQuad highShelf_;
    float highGainDb_ = 0.0f;
    std::atomic<float> level_{1.0f};
    std::array<FiltBiQuad*, 4> chain_{};
};
