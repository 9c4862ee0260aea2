#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FxCommon.h"
#include "dsp/pedals/dynamics/EQBands.h"

// The three-band tone equaliser with a sweepable middle that a signal path
// may hold before the amplifier ("PreEQ", `FxPreEQ`) and after it
// ("PostEQ", `FxPostEQ`): the two are one design under two class names.
// Mono.
//
//   0 low gain          0.5  low shelf 100 Hz, S = 1, −15..+15 dB
//   1 middle gain       0.5  peak at the middle frequency, Q 1, −15..+15 dB
//   2 middle frequency  0.5  500..8000 Hz (4250 Hz)
//   3 high gain         0.5  high shelf 4000 Hz, S = 1, −15..+15 dB
//
// Gains v·30 − 15 in double, handed to the designs as float. The middle band
// keeps its current gain and frequency, so moving one redesigns it with the
// other as it was. A set designs first, then stores; prepare applies 0..3
// again in order, and the constructor stores the defaults and runs prepare.
// Chain: the low shelf and the middle filter the input in place, the high
// shelf reads the input and writes the output.
class PrePostEQ : public FxCommon {
public:
    static constexpr int32_t kLowGain = 0;
    static constexpr int32_t kMiddleGain = 1;
    static constexpr int32_t kMiddleFrequency = 2;
    static constexpr int32_t kHighGain = 3;
    static constexpr int32_t kParameterCount = 4;
    static constexpr float kGainSpanDb = 30.0f;
    static constexpr EQBand kLowShelf{EQBandShape::lowShelf, 100.0f, 4.0f};
    static constexpr EQBand kMiddle{EQBandShape::peak, 4250.0f, 1.0f};  // at its default frequency
    static constexpr EQBand kHighShelf{EQBandShape::highShelf, 4000.0f, 4.0f};

    int32_t getNumParameters() override { return kParameterCount; }
    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    std::wstring getParameterText(int32_t index) override;
    void refresh() override {}
    void prepare() override;
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    // v·7500 + 500 Hz of a value limited to 0..1.
    static float middleFrequencyOf(float v) noexcept;

    // Read-only views for measurement and tests.
    const SweptPeak& middle() const noexcept { return middle_; }

protected:
    PrePostEQ();

private:
    void processChain(float* in, float* out, int32_t n) noexcept;

    std::array<std::atomic<float>, kParameterCount> values_{};
    FiltBiQuad low_;
    SweptPeak middle_{kMiddle.frequencyHz, kMiddle.slopeOrQ};
    FiltBiQuad high_;
    std::array<FiltBiQuad*, 2> lowAndMiddle_{};
};
