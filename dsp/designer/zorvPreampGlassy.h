#pragma once

#include <cstdint>
#include <string>

#include "dsp/designer/DesignerStage.h"
#include "dsp/designer/PreampTubeSection.h"
#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FiltThreeBand.h"

// The clean, bright preamp of the amp designer, a mono stage: a switchable
// input high shelf, the three-band level control and the bright shelf at the
// base rate; then the tube section with nothing between the triodes (no high
// cut, so the top end stays open); then an output low and high shelf, always
// on. One knob sets both drive and level: it takes drive off the first triode
// as it adds level after the second. The tube types are exact codes; the
// second type sets a low cut at half its range. Registered as
// "zorv.glassypreamp".
class zorvPreampGlassy final : public DesignerStage {
public:
    static constexpr int32_t kParameterCount = 11;

    // Parameter indices.
    static constexpr int32_t kBright = 0;
    static constexpr int32_t kInShelfGain = 1;
    static constexpr int32_t kStage1Tube = 2;
    static constexpr int32_t kStage2Tube = 3;
    static constexpr int32_t kLevel = 4;
    static constexpr int32_t kTubeStage = 5;
    static constexpr int32_t kDrive = 6;
    static constexpr int32_t kOperatingPoint = 8;
    static constexpr int32_t kOutLowShelfGain = 9;
    static constexpr int32_t kOutHighShelfGain = 10;

    zorvPreampGlassy();

    std::wstring getParameterText(int32_t index) override;
    void prepare() override;
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    // The tube section, then the base-rate blocks in chain order.
    struct Blocks : PreampTubeSection {
        bool brightOn = false;  // the input shelf runs and the bright-on shelf is used
        FiltBiQuad inputShelf;
        FiltThreeBand level;
        FiltBiQuad brightOnShelf;
        FiltBiQuad brightOffShelf;
        FiltBiQuad outputLowShelf;
        FiltBiQuad outputHighShelf;
    };

    // Read-only view for measurement and tests.
    const Blocks& blocks() const noexcept { return blocks_; }

    // The tube-stage setting of a value: 1 above 0.5, else 2 (NaN as 0).
    static int tubeStageSettingOf(float v) noexcept;

protected:
    void apply(int32_t index, float value) override;

private:
    void processChain(const float* in, float* out, int32_t n) noexcept;

    Blocks blocks_;
};
