#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "dsp/designer/DesignerStage.h"
#include "dsp/framework/AudioNonLinearCurve.h"
#include "dsp/framework/FiltAliasing.h"
#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FiltOnePole.h"
#include "dsp/framework/FiltThreeBand.h"
#include "dsp/framework/FloatBuffer.h"

// The general preamp of the amp designer, a mono stage: an input equaliser
// (low shelf, peak, high shelf), a three-band level control, a bright shelf
// and a DC blocker at the base rate; then, at twice the rate between the
// anti-aliasing FIRs, two triode stages (selectable 12AX7, 12AT7 or 12AU7)
// with a DC blocker and two high-cut low-passes between them; then a DC
// blocker and an output equaliser. The stage gains come from the tube-stage
// setting, the drive and the tube types and glide halfway to their targets
// once per block, so a new stage fades in. Registered as "zorv.preamp".
class zorvPreamp final : public DesignerStage {
public:
    static constexpr int32_t kParameterCount = 24;
    static constexpr int32_t kFactor = 2;

    // Parameter indices.
    static constexpr int32_t kInLowShelfOn = 0;
    static constexpr int32_t kInLowShelfGain = 1;
    static constexpr int32_t kInPeakOn = 2;
    static constexpr int32_t kInPeakGain = 3;
    static constexpr int32_t kInHighShelfOn = 4;
    static constexpr int32_t kInHighShelfGain = 5;
    static constexpr int32_t kOperatingPoint = 8;
    static constexpr int32_t kBright = 9;
    static constexpr int32_t kStage1Tube = 11;
    static constexpr int32_t kStage2Tube = 12;
    static constexpr int32_t kLevel = 13;
    static constexpr int32_t kTubeStage = 14;
    static constexpr int32_t kDrive = 15;
    static constexpr int32_t kLowCut = 16;
    static constexpr int32_t kHighCut = 17;
    static constexpr int32_t kOutLowShelfOn = 18;
    static constexpr int32_t kOutLowShelfGain = 19;
    static constexpr int32_t kOutPeakOn = 20;
    static constexpr int32_t kOutPeakGain = 21;
    static constexpr int32_t kOutHighShelfOn = 22;
    static constexpr int32_t kOutHighShelfGain = 23;

    // Tube types by curve index.
    static constexpr int kTube12AX7 = 0;
    static constexpr int kTube12AT7 = 1;
    static constexpr int kTube12AU7 = 2;

    zorvPreamp();

    std::wstring getParameterText(int32_t index) override;
    void prepare() override;
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    // The gain terms in dB.
    struct GainTerms {
        float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;  // tube-stage setting
        float va = 0.0f, vb = 0.0f;                        // stage drive
        float t1a = 0.0f, t1b = 0.0f;                      // stage-1 tube type
        float t2a = 0.0f, t2b = 0.0f;                      // stage-2 tube type
    };

    // One equaliser band and its switch (on for any value but exactly 0).
    struct EqBand {
        FiltBiQuad filter;
        bool on = false;
    };

    // The blocks, in the order of the description.
    struct Blocks {
        FiltThreeBand level;
        FloatBuffer oversampled;  // reserved for kFactor × 4096
        FiltOnePole dcBlock1;     // base rate, before up-sampling: the low cut
        FiltOnePole dcBlock2;     // raised rate, between the tube stages: the low cut
        FiltOnePole dcBlock3;     // base rate, after down-sampling: 30 Hz
        AudioNonLinearCurve tubeA;
        AudioNonLinearCurve tubeB;
        FiltAliasing antiAlias1;  // after up-sampling
        FiltAliasing antiAlias2;  // before down-sampling
        int32_t factor = kFactor;
        GainTerms terms;
        std::array<EqBand, 3> inputEq;   // low shelf, peak, high shelf
        std::array<EqBand, 3> outputEq;  // low shelf, peak, high shelf
        float lowCutRange = 245.0f;
        FiltBiQuad lowPass1;  // raised rate, the high cut
        FiltBiQuad lowPass2;
        bool brightOn = false;
        FiltBiQuad brightOnShelf;
        FiltBiQuad brightOffShelf;
        std::array<FiltOnePole, 4> smoothers;  // their y1 are the smoothed stage gains
        float operatingPoint = 0.1f;
        std::array<float, 4> targets{};  // linear: G0, G1 (inputs), G2, G3 (outputs)
    };

    // Read-only view for measurement and tests.
    const Blocks& blocks() const noexcept { return blocks_; }

    // The tube type (curve index) of a stage value: exactly 0, 0.001 or 0.002
    // (as floats, NaN as 0), or −1 for a value that selects none.
    static int tubeTypeOf(float v) noexcept;
    // The tube-stage setting 1..5 of a value (compared as a double, NaN as 0).
    static int tubeStageSettingOf(float v) noexcept;
    // The high cut in Hz of a knob value.
    static float highCutHz(float v) noexcept;

protected:
    void apply(int32_t index, float value) override;

private:
    void processChain(const float* in, float* out, int32_t n) noexcept;
    void applyTubeType(int stage, float v) noexcept;
    void applyTubeStage(float v) noexcept;
    void applyLowCut(float v) noexcept;
    void applyHighCut(float v) noexcept;
    void applyOperatingPoint(float v) noexcept;
    void recomputeTargets() noexcept;
    // The tube type a stage's text names: that of its stored value, or the
    // type in force when the value selects none.
    int tubeTypeForText(int stage) noexcept;

    Blocks blocks_;
    // The type each stage plays, written where the types are applied, read by the texts.
    std::array<std::atomic<int>, 2> typeInForce_{};
};
