#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "dsp/designer/DesignerStage.h"
#include "dsp/framework/FiltBiQuad.h"

// The eight-band graphic EQ of the amp designer, a mono stage: peaking bands
// of Q 0.7 at 100, 200, 400, 800, 1600, 2000, 4000 and 6400 Hz, each ±15 dB
// from its knob (0.5 is flat), then an output level of ±15 dB. Nothing glides:
// a knob takes effect at the next block. Registered as "zorv.peaveyeq".
class zorvPeaveyEQ final : public DesignerStage {
public:
    static constexpr int32_t kBands = 8;
    static constexpr int32_t kParameterCount = kBands + 1;
    static constexpr int32_t kLevel = kBands;
    static constexpr std::array<float, kBands> kBandHz{100.0f, 200.0f, 400.0f, 800.0f,
                                                       1600.0f, 2000.0f, 4000.0f, 6400.0f};
    static constexpr float kBandQ = 0.7f;

    zorvPeaveyEQ();

    std::wstring getParameterText(int32_t index) override;
    void prepare() override;
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    struct Blocks {
        std::array<FiltBiQuad, kBands> bands;
        float outputGain = 1.0f;
    };

    // Read-only view for measurement and tests.
    const Blocks& blocks() const noexcept { return blocks_; }

    // A knob's gain in dB: 30v − 15 (v limited to 0..1).
    static float gainDbOf(float v) noexcept;

protected:
    void apply(int32_t index, float value) override;

private:
    void processChain(const float* in, float* out, int32_t n) noexcept;

    Blocks blocks_;
};
