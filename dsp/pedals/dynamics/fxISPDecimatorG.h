#pragma once

#include <array>
#include <cstdint>

#include "dsp/framework/FxCommon.h"
#include "dsp/pedals/dynamics/GateCore.h"
#include "dsp/pedals/dynamics/GateDetector.h"

// A one-knob, self-keyed three-band noise gate ("VESK.ISPDecimator"): it
// detects on the signal it gates (the third array is not read), its threshold
// knob runs in decibels from −100 dB to about −60 dB, and its band speeds are
// fixed at 80, 42 and 12 Hz (time constants of about 2.0, 3.8 and 13.3 ms), so
// hiss goes at once and low notes ring out. Mono: one instance per channel.
//
// Parameter 0, threshold, 0.01 (about −99.85 dB); default text and name.
//
// The constructor sets parameter 0 through the threshold map, then prepares.
// prepare designs the split and the fixed speeds for the shared rate and
// re-applies parameter 0; filter states and gains carry on.
class fxISPDecimatorG final : public FxCommon {
public:
    static constexpr int32_t kThreshold = 0;
    static constexpr int32_t kParameterCount = 1;
    static constexpr float kHighHz = 80.0f;
    static constexpr float kMidHz = 42.0f;
    static constexpr float kLowHz = 12.0f;

    fxISPDecimatorG();

    int32_t getNumParameters() override { return kParameterCount; }
    // Index 0 only; any other is ignored.
    void setParameter(int32_t index, float value) override;
    // The stored value; 0 for any index but 0.
    float getParameter(int32_t index) override;
    void refresh() override {}
    void prepare() override;
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    // The knob (limited to 0..1, NaN as 0) in dB: 40·p(v) − 100 on the
    // default taper p, summed in float.
    static float thresholdDb(float v) noexcept;
    // 10^(dB / 20) in float.
    static float thresholdOf(float v) noexcept;
    // The fixed band coefficients at a rate, with the float 2π.
    static GateSpeeds speedsAt(float sampleRate) noexcept;

    // --- state, for tests ---------------------------------------------------
    float thresholdLinear() const noexcept { return thresholdLinear_; }
    const GateDetector& detectHigh() const noexcept { return gate_.detectHigh; }
    const GateDetector& detectMid() const noexcept { return gate_.detectMid; }
    const GateDetector& detectLow() const noexcept { return gate_.detectLow; }

private:
    void applyThreshold() noexcept;

    std::array<float, kParameterCount> parameters_{};
    float thresholdLinear_ = 0.0f;
    GateCore<GateDetector, SelfKeyedSplit> gate_;
};
