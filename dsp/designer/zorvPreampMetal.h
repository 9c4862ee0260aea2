#pragma once

#include <cstdint>
#include <string>

#include "dsp/designer/DesignerStage.h"
#include "dsp/designer/PreampTubeSection.h"
#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FiltThreeBand.h"

// The high-gain preamp of the amp designer, a mono stage: three fixed input
// cuts (−12 dB below 150 Hz, −6.5 dB at 350 Hz, −8.5 dB above 3500 Hz), so
// the hot first triode sees a tight, mid-forward signal; the three-band level
// control, a 450 Hz peak and a 2500 Hz high shelf set by two knobs, and a
// fixed −3.5 dB shelf above 3184 Hz; then the tube section with the high-cut
// pair at fixed corners (1154 and 1275 Hz designed, acting at twice that at
// the raised rate) between the triodes; then an output low shelf, a peak of
// adjustable frequency and a high shelf, always on. Three tube-stage settings
// (4 to 6), the tube types read by ranges. Registered as "zorv.metalpreamp".
class zorvPreampMetal final : public DesignerStage {
public:
    static constexpr int32_t kParameterCount = 12;

    // Parameter indices.
    static constexpr int32_t kStage1Tube = 0;
    static constexpr int32_t kStage2Tube = 1;
    static constexpr int32_t kLevel = 2;
    static constexpr int32_t kMidGain = 3;
    static constexpr int32_t kPresenceGain = 4;
    static constexpr int32_t kTubeStage = 5;
    static constexpr int32_t kDrive = 6;
    static constexpr int32_t kOperatingPoint = 7;
    static constexpr int32_t kOutLowShelfGain = 8;
    static constexpr int32_t kOutPeakGain = 9;
    static constexpr int32_t kOutPeakFrequency = 10;
    static constexpr int32_t kOutHighShelfGain = 11;

    zorvPreampMetal();

    std::wstring getParameterText(int32_t index) override;
    void prepare() override;
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    // The tube section, then the base-rate blocks in chain order.
    struct Blocks : PreampTubeSection {
        FiltBiQuad inputLowShelf;  // fixed
        FiltBiQuad inputPeak;      // fixed
        FiltBiQuad inputHighShelf;  // fixed
        FiltThreeBand level;
        FiltBiQuad midPeak;        // parameter 3
        FiltBiQuad presenceShelf;  // parameter 4
        FiltBiQuad fixedShelf;
        FiltBiQuad lowPass1;  // raised rate, fixed corners
        FiltBiQuad lowPass2;
        FiltBiQuad outputLowShelf;
        FiltBiQuad outputPeak;
        FiltBiQuad outputHighShelf;
        // The output peak's terms: each of parameters 9 and 10 writes one and
        // designs with the other as it stands.
        float outputPeakDb = 0.0f;
        float outputPeakHz = 500.0f;
    };

    // Read-only view for measurement and tests.
    const Blocks& blocks() const noexcept { return blocks_; }

    // The tube-stage setting 4, 5 or 6 of a value: 4 below 0.4, 5 below 0.6,
    // else 6 (compared as a double, NaN as 0).
    static int tubeStageSettingOf(float v) noexcept;
    // The output peak frequency of a knob: 500..1000 Hz.
    static float outputPeakHzOf(float v) noexcept;

protected:
    void apply(int32_t index, float value) override;

private:
    void processChain(const float* in, float* out, int32_t n) noexcept;

    Blocks blocks_;
};
