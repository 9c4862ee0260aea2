#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "dsp/designer/DesignerStage.h"
#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FloatBuffer.h"

// The eight-band parametric EQ of the amp designer, a mono stage: each band a
// peaking filter with its gain in dB, centre in Hz and Q taken as they are
// (not as 0..1 knobs) and an on value that lets it filter only at exactly
// 1.0; then a dry/wet mix and an output level of ±6 dB. A new stage passes
// its input bit for bit. Nothing glides: a value takes effect at the next
// block. Registered as "zorv.eq".
//
// Parameters: 0 the mix, 1 the level knob, then for band k = 1..8 its gain
// at 4k − 2, frequency at 4k − 1, Q at 4k and on value at 4k + 1.
class zorvEQ final : public DesignerStage {
public:
    static constexpr int32_t kBands = 8;
    static constexpr int32_t kParameterCount = 2 + 4 * kBands;
    static constexpr int32_t kMix = 0;
    static constexpr int32_t kLevel = 1;

    // The indices of band k (1..8).
    static constexpr int32_t gainIndex(int32_t k) noexcept { return 4 * k - 2; }
    static constexpr int32_t frequencyIndex(int32_t k) noexcept { return 4 * k - 1; }
    static constexpr int32_t qIndex(int32_t k) noexcept { return 4 * k; }
    static constexpr int32_t onIndex(int32_t k) noexcept { return 4 * k + 1; }

    zorvEQ();

    std::wstring getParameterText(int32_t index) override;
    void prepare() override;
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    struct Blocks {
        float mix = 1.0f;         // as used: limited to 0..2
        float outputGain = 1.0f;  // linear
        FloatBuffer dry;          // the block's input, reserved for 4096
        std::array<FiltBiQuad, kBands> bands;
        std::array<bool, kBands> bandOn{};
    };

    // Read-only view for measurement and tests.
    const Blocks& blocks() const noexcept { return blocks_; }

    // The mix as used: limited to 0..2, NaN as 0.
    static float mixAtUse(float v) noexcept;
    // The level knob's gain in dB: 12v − 6 (v limited to 0..1).
    static double levelDbOf(float v) noexcept;

protected:
    void apply(int32_t index, float value) override;

private:
    void designBand(int32_t band) noexcept;
    void processChain(float* in, float* out, int32_t n) noexcept;

    Blocks blocks_;
};
