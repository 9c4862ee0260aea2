#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "dsp/framework/FiltOnePole.h"
#include "dsp/framework/FloatBuffer.h"
#include "dsp/framework/FxCommon.h"

// The four-band crossover equaliser ("GraphicalEQ7"): three one-pole
// low-passes at 400, 1000 and 2500 Hz split the signal into four
// complementary bands (below 400 Hz, 400–1000, 1000–2500, above 2500 Hz),
// each weighted by its own gain and summed again under a master level. It has
// no resonant filters: at equal gains the bands add back to the input.
// Mono.
//
//   0..3 band gains  0.5  10^((30v − 15)/20), in double, stored as float
//   4    level       0.5  the same rule
//
// Order of construction: prepare (the cutoffs, then every parameter, still
// 0), then all five values to 0.5 and all five gains to 1. A set stores the
// gain, then the value. Texts are the gains in dB without a unit ("-15.0").
class fxGraphicalEQ7 : public FxCommon {
public:
    static constexpr int32_t kParameterCount = 5;
    static constexpr int32_t kLevel = 4;
    static constexpr float kGainSpanDb = 30.0f;
    static constexpr std::array<float, 3> kCrossoversHz{400.0f, 1000.0f, 2500.0f};

    fxGraphicalEQ7();

    int32_t getNumParameters() override { return kParameterCount; }
    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    std::wstring getParameterText(int32_t index) override;
    void refresh() override {}
    void prepare() override;
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    // Read-only views for tests: the linear gain of an index (bands, then the level).
    float gain(int32_t index) const noexcept { return gains_[static_cast<std::size_t>(index)].load(std::memory_order_relaxed); }
    const FiltOnePole& lowPass(std::size_t i) const noexcept { return lowPasses_[i]; }

private:
    void processChain(const float* in, float* out, int32_t n) noexcept;

    std::array<std::atomic<float>, kParameterCount> values_{};
    std::array<std::atomic<float>, kParameterCount> gains_{};  // bandGain 0..3, then level
    std::array<FiltOnePole, 3> lowPasses_;                     // 400, 1000, 2500 Hz
    // The three low-pass outputs and bands 2 to 4, reserved for 4096 frames.
    FloatBuffer lp400_, lp1000_, lp2500_;
    FloatBuffer band2_, band3_, band4_;
};
