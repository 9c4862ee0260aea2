#pragma once

#include <array>
#include <cstdint>

#include "dsp/framework/FiltOnePole.h"
#include "dsp/framework/FxCommon.h"
#include "dsp/pedals/dynamics/GateCore.h"
#include "dsp/pedals/dynamics/GateDetector.h"

// The three-band noise gate ("Noisegate", and "zorv.noisegate" as the gate
// stage in front of the path). Mono: one instance per channel. The key (the
// block's third array; inside a chain the clean signal that entered the
// enclosing serial group) is split into three bands, each band opens or
// closes its own detector, and the detectors' gains scale the same three
// bands of the input. Hiss lives in the high band, which closes fastest; the
// low band closes slowest, so a decaying low note is not cut short.
//
// Parameters (texts and names are the defaults):
//   0 threshold  0.01   gateThreshold: −80 dB at 0 to about −52 dB at 1
//   1 speed      0.01   gateSpeeds: band smoothing frequencies
//   2 (none)     0      stored, read by nothing
class fxNoisegate : public FxCommon {
public:
    static constexpr int32_t kParameterCount = 3;
    static constexpr int32_t kThreshold = 0;
    static constexpr int32_t kSpeed = 1;
    static constexpr float kDefaultThreshold = 0.01f;
    static constexpr float kDefaultSpeed = 0.01f;

    fxNoisegate();

    int32_t getNumParameters() override { return kParameterCount; }
    // Stores the value as given; 0 and 1 then set the detectors. An index
    // outside 0..2 is ignored.
    void setParameter(int32_t index, float value) override;
    // The stored value; 0 outside 0..2.
    float getParameter(int32_t index) override;
    void refresh() override {}
    // Reads the input, output and key of channel 0 (keys on the input when
    // the record brings no key).
    void processBlock(const FxBlock& block) override;
    // The four crossovers for the shared rate, then parameters 0 and 1 again.
    // Filter states and band gains carry on.
    void prepare() override;

    // --- state, for tests ---------------------------------------------------
    float thresholdLinear() const noexcept { return thresholdLinear_; }
    const GateDetector& detectHigh() const noexcept { return gate_.detectHigh; }
    const GateDetector& detectMid() const noexcept { return gate_.detectMid; }
    const GateDetector& detectLow() const noexcept { return gate_.detectLow; }
    const FiltOnePole& keySplitHigh() const noexcept { return gate_.keySplit.high; }
    const FiltOnePole& keySplitLow() const noexcept { return gate_.keySplit.low; }

private:
    void applyThreshold() noexcept;
    void applySpeed() noexcept;

    std::array<float, kParameterCount> parameters_{};
    float thresholdLinear_ = 0.0f;
    // The key's and the input's one-pole splits and the three detectors.
    GateCore<GateDetector, OnePoleGateSplit> gate_;
};
