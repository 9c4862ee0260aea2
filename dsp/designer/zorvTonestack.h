#pragma once

#include <array>
#include <cstdint>

#include "dsp/designer/DesignerStage.h"
#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/Tonestack.h"

// The tone stack of the amp designer, a mono stage of twelve parameters that
// works in one of two modes, picked by the type (parameter 0):
//  - tone-stack mode: one of nine modelled tone circuits (the Tonestack
//    block) with its bass, middle and treble knobs; two types follow it with
//    a fixed peak that one knob drives (150 Hz for the 57 Deluxe circuit,
//    700 Hz for the AC30 top-boost one);
//  - equaliser mode: four peaking filters in series (Q 1) whose gains glide
//    1 % of the way to their targets once per block.
// The type is an exact value k/1000 (k = 0..15, as floats); any other value
// plays the Bassman circuit. Only the tone-stack decorator
// ("zorv.tonestack") creates it, and shows the host the knobs of the type.
class zorvTonestack final : public DesignerStage {
public:
    static constexpr int32_t kParameterCount = 12;

    // Parameter indices.
    static constexpr int32_t kType = 0;
    static constexpr int32_t kKnob1 = 1;  // bass
    static constexpr int32_t kKnob2 = 2;  // middle
    static constexpr int32_t kKnob3 = 3;  // treble
    static constexpr int32_t kGain1 = 4;  // then the frequency of the band, then the next gain...
    static constexpr int32_t kFreq1 = 5;
    static constexpr int32_t kGain2 = 6;
    static constexpr int32_t kFreq2 = 7;
    static constexpr int32_t kGain3 = 8;
    static constexpr int32_t kFreq3 = 9;
    static constexpr int32_t kGain4 = 10;
    static constexpr int32_t kFreq4 = 11;
    static constexpr int32_t kBandCount = 4;

    enum Mode : int32_t { kToneStackMode = 0, kEqualiserMode = 1 };

    // What a type runs: the mode, the tone-stack model (tone-stack mode) and
    // whether the post peak follows.
    struct TypeInfo {
        Mode mode;
        int32_t model;
        bool postPeak;
    };
    // The type of a value: exactly k/1000 as a float for k = 0..15, NaN as 0;
    // any other value is the Bassman circuit in tone-stack mode.
    static TypeInfo typeOf(float v) noexcept;

    zorvTonestack();

    std::wstring getParameterText(int32_t index) override;
    void prepare() override;
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    // The blocks, in the order of the description.
    struct Blocks {
        std::array<FiltBiQuad, kBandCount> peaks;  // P1..P4, equaliser mode
        FiltBiQuad postPeak;                       // P5, after the tone stack for two types
        std::array<float, kBandCount> gainTargetsDb{};
        int32_t mode = kToneStackMode;
        int32_t postPeakOn = 0;
        Tonestack toneStack;
    };

    // Read-only view for measurement and tests.
    const Blocks& blocks() const noexcept { return blocks_; }

protected:
    void apply(int32_t index, float value) override;

private:
    void applyType(float v) noexcept;
    void applyKnobs() noexcept;
    void applyBandFrequency(int32_t band, float v) noexcept;
    void processChain(const float* in, float* out, int32_t n) noexcept;

    Blocks blocks_;
};
