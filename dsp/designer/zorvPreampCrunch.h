#pragma once

#include <cstdint>
#include <string>

#include "dsp/designer/DesignerStage.h"
#include "dsp/designer/PreampTubeSection.h"
#include "dsp/framework/AudioNonLinearCurve.h"
#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FiltThreeBand.h"
#include "dsp/framework/FloatBuffer.h"

// The crunch preamp of the amp designer, a mono stage: a switchable input
// high-pass and a fixed −7.5 dB low shelf at 150 Hz (keeping the lows from
// blurring the first triode), then two three-band level controls in parallel
// whose outputs are averaged; then the tube section with a DC blocker between
// the triodes, where the second triode can be swapped for a sign-symmetric
// diode curve (a softer, rounder clip that takes no operating point); then a
// switchable output low shelf (depth) and mid peak (scoop). The tube types
// are read by ranges. Registered as "zorv.crunchpreamp".
class zorvPreampCrunch final : public DesignerStage {
public:
    static constexpr int32_t kParameterCount = 17;

    // Parameter indices.
    static constexpr int32_t kHighPassOn = 0;
    static constexpr int32_t kHighPassFrequency = 1;
    static constexpr int32_t kStored2 = 2;
    static constexpr int32_t kSecondLevel = 3;
    static constexpr int32_t kFirstLevel = 4;
    static constexpr int32_t kStage1Tube = 5;
    static constexpr int32_t kStage2Tube = 6;
    static constexpr int32_t kTubeStage = 7;
    static constexpr int32_t kDrive = 8;
    static constexpr int32_t kDiode = 10;
    static constexpr int32_t kDiodeGain = 11;
    static constexpr int32_t kOperatingPoint = 12;
    static constexpr int32_t kDepthOn = 13;
    static constexpr int32_t kDepthGain = 14;
    static constexpr int32_t kScoopOn = 15;
    static constexpr int32_t kScoopGain = 16;

    zorvPreampCrunch();

    std::wstring getParameterText(int32_t index) override;
    void prepare() override;
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    // A switchable filter (on for any value but exactly 0, or as its parameter says).
    struct Switched {
        FiltBiQuad filter;
        bool on = false;
    };

    // The tube section, then the base-rate blocks in chain order.
    struct Blocks : PreampTubeSection {
        FloatBuffer second;  // the second control's output, reserved for 4096
        Switched inputHighPass;
        FiltBiQuad inputLowShelf;  // fixed
        FiltThreeBand firstLevel;
        FiltThreeBand secondLevel;
        AudioNonLinearCurve diode;  // in place of triode B while on
        bool diodeOn = false;
        Switched depth;  // output low shelf
        Switched scoop;  // output peak
    };

    // Read-only view for measurement and tests.
    const Blocks& blocks() const noexcept { return blocks_; }

protected:
    void apply(int32_t index, float value) override;

private:
    void processChain(const float* in, float* out, int32_t n) noexcept;

    Blocks blocks_;
};
