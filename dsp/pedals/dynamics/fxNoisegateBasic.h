#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "dsp/framework/FxCommon.h"
#include "dsp/pedals/dynamics/GateCore.h"
#include "dsp/pedals/dynamics/GateDetectorFloor.h"

// A self-keyed three-band noise gate ("VESK.NoiseGate"): it detects on the
// signal it gates, opens and closes each band at its own attack and release,
// and lets closed bands either mute or fall to −20 dB, so a note's tail fades
// under the hiss instead of stopping. Mono: one instance per channel; the
// third array is not read.
//
// Parameters (names are the defaults):
//   0 threshold  0.01  gateThreshold, −80 dB at 0 to about −52 dB at 1; "%1.1f" of v × 10
//   1 attack     0.7   opening speed per band, the gate's speed map (130v + 15,
//                      70v + 7 and 20v + 2 Hz); "%1.1f"
//   2 release    0.7   closing speed, the high band's map (130v + 15 Hz) in all
//                      three bands; "%1.1f"
//   3 mode       1.0   above 0.5 "MUTE" (floor 0), otherwise "REDUC" (floor
//                      0.1); NaN reads as 0
//
// Stores, then acts. The constructor sets the four defaults through the
// setters and the floors to 0, then prepares. prepare designs the split for
// the shared rate and re-applies 3, 0, 1 and 2 in that order; filter states
// and gains carry on. The input's split is the key's own pair of one-poles.
class fxNoisegateBasic final : public FxCommon {
public:
    static constexpr int32_t kThreshold = 0;
    static constexpr int32_t kAttack = 1;
    static constexpr int32_t kRelease = 2;
    static constexpr int32_t kMode = 3;
    static constexpr int32_t kParameterCount = 4;
    static constexpr float kReduceFloor = 0.1f;  // −20 dB

    fxNoisegateBasic();

    int32_t getNumParameters() override { return kParameterCount; }
    // An index outside 0..3 is ignored.
    void setParameter(int32_t index, float value) override;
    // The stored value; 0 outside 0..3.
    float getParameter(int32_t index) override;
    std::wstring getParameterText(int32_t index) override;
    void refresh() override {}
    void prepare() override;
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    // The floor a mode value gives: 0 above 0.5, else 0.1 (NaN as 0).
    static float floorOf(float mode) noexcept;

    // --- state, for tests ---------------------------------------------------
    float thresholdLinear() const noexcept { return thresholdLinear_; }
    const GateDetectorFloor& detectHigh() const noexcept { return gate_.detectHigh; }
    const GateDetectorFloor& detectMid() const noexcept { return gate_.detectMid; }
    const GateDetectorFloor& detectLow() const noexcept { return gate_.detectLow; }
    const FiltOnePole& splitHigh() const noexcept { return gate_.keySplit.high; }
    const FiltOnePole& splitLow() const noexcept { return gate_.keySplit.low; }

private:
    void apply(int32_t index) noexcept;

    std::array<float, kParameterCount> parameters_{};
    float thresholdLinear_ = 0.0f;
    GateCore<GateDetectorFloor, SelfKeyedSplit> gate_;
};
