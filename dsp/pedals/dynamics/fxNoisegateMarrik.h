#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "dsp/framework/FiltOnePole.h"
#include "dsp/framework/FxCommon.h"
#include "dsp/pedals/dynamics/GateCore.h"
#include "dsp/pedals/dynamics/GateDetector.h"

// A key-driven three-band noise gate ("NoisegateMarrik"). Mono: one instance
// per channel. It detects on the block's third array (the key; inside a chain
// the clean signal that entered the enclosing serial group, so a gate after a
// drive keys on the clean guitar) and splits its input with second-order
// low-passes. In its second mode only the high band is gated and the result
// always passes a 1 kHz one-pole, so that mode sounds darker even with the
// gate open.
//
// Parameters (names are the defaults):
//   0 threshold  0.5  gateThreshold (0.00081098 at 0.5); "%1.1f" of v × 10
//   1 speed      0.5  gateSpeeds (80, 42 and 12 Hz at 0.5); "%1.1f"
//   2 mode       0.4  text "MUTE" below 0.5 and "REDUC" from 0.5, while the
//                     high-band path runs only above 0.5 (NaN reads as 0)
//
// Stores, then acts. The constructor sets 0 and 1 through the setter and the
// mode directly, then prepares. prepare designs the key's one-poles, the
// input's low-passes and the output one-pole for the shared rate and
// re-applies 0 and 1; filter states and gains carry on.
class fxNoisegateMarrik final : public FxCommon {
public:
    static constexpr int32_t kThreshold = 0;
    static constexpr int32_t kSpeed = 1;
    static constexpr int32_t kMode = 2;
    static constexpr int32_t kParameterCount = 3;
    static constexpr float kOutputLowPassHz = 1000.0f;

    fxNoisegateMarrik();

    int32_t getNumParameters() override { return kParameterCount; }
    // An index outside 0..2 is ignored.
    void setParameter(int32_t index, float value) override;
    // The stored value; 0 outside 0..2.
    float getParameter(int32_t index) override;
    std::wstring getParameterText(int32_t index) override;
    void refresh() override {}
    // Reads the input, output and key of channel 0 (keys on the input when
    // the record brings no key).
    void processBlock(const FxBlock& block) override;
    void prepare() override;

    // Whether a mode value runs the high-band path (above 0.5; NaN as 0).
    static bool gatesHighBandOnly(float mode) noexcept;

    // --- state, for tests ---------------------------------------------------
    float thresholdLinear() const noexcept { return thresholdLinear_; }
    const GateDetector& detectHigh() const noexcept { return gate_.detectHigh; }
    const GateDetector& detectMid() const noexcept { return gate_.detectMid; }
    const GateDetector& detectLow() const noexcept { return gate_.detectLow; }
    const FiltBiQuad& inSplitHigh() const noexcept { return gate_.inSplit.high; }
    const FiltBiQuad& inSplitLow() const noexcept { return gate_.inSplit.low; }
    const FiltOnePole& outputLowPass() const noexcept { return outputLowPass_; }

private:
    void apply(int32_t index) noexcept;
    void processChain(const float* in, const float* key, float* out, int32_t n) noexcept;

    std::array<float, kParameterCount> parameters_{};
    float thresholdLinear_ = 0.0f;
    GateCore<GateDetector, BiquadGateSplit> gate_;
    // A copy of parameter 2, read by the audio thread.
    std::atomic<float> modeSwitch_{0.0f};
    FiltOnePole outputLowPass_;
};
