#pragma once

#include <array>
#include <cstdint>

#include "dsp/designer/DesignerStage.h"
#include "dsp/designer/PreampTubeSection.h"
#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FiltThreeBand.h"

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
    static constexpr int32_t kFactor = PreampTubeSection::kFactor;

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
    static constexpr int kTube12AX7 = PreampTubeSection::kTube12AX7;
    static constexpr int kTube12AT7 = PreampTubeSection::kTube12AT7;
    static constexpr int kTube12AU7 = PreampTubeSection::kTube12AU7;

    zorvPreamp();

    std::wstring getParameterText(int32_t index) override;
    void prepare() override;
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    using GainTerms = PreampTubeSection::GainTerms;

    // One equaliser band and its switch (on for any value but exactly 0).
    struct EqBand {
        FiltBiQuad filter;
        bool on = false;
    };

    // The blocks: the tube section (DC blockers, triodes, FIRs, stage gains),
    // then those of the base rate in the order of the description.
    struct Blocks : PreampTubeSection {
        FiltThreeBand level;
        std::array<EqBand, 3> inputEq;   // low shelf, peak, high shelf
        std::array<EqBand, 3> outputEq;  // low shelf, peak, high shelf
        FiltBiQuad lowPass1;  // raised rate, the high cut
        FiltBiQuad lowPass2;
        bool brightOn = false;
        FiltBiQuad brightOnShelf;
        FiltBiQuad brightOffShelf;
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
    void applyLowCut(float v) noexcept;
    void applyHighCut(float v) noexcept;
    // The tube type a stage's text names: that of its stored value, or the
    // type in force when the value selects none.
    int tubeTypeForText(int stage) noexcept;

    Blocks blocks_;
};
