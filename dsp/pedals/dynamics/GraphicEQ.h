#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FiltOnePole.h"
#include "dsp/framework/FxCommon.h"
#include "dsp/pedals/dynamics/EQBands.h"

// Text rule of a graphic equaliser's decibel values.
enum class GraphicEQText : uint8_t {
    signedDecibels,  // signedDecibelText: "+0.00dB", "-10.0dB"
    plainDecibels,   // decibelText: "0.0dB", "15.0dB"
};

// Everything that sets one fixed-band graphic equaliser apart from the others:
// its bands, the precision of their gain rule and their text, and the stages
// after them. Parameters 0..N−1 are the bands in order, each −15..+15 dB; then
// the output level when there is one, then the two corner filters.
template <std::size_t N>
struct GraphicEQDesign {
    std::array<EQBand, N> bands;
    GainArithmetic bandGain;  // of v·30 − 15
    GraphicEQText text;       // of the bands and the level
    // Output level after the bands, v·span − span/2 dB (0: no level stage).
    float levelSpanDb = 0.0f;
    GainArithmetic levelGain = GainArithmetic::singlePrecision;
    // A one-pole high-pass (2..500 Hz) and low-pass (5000..30000 Hz) between
    // the bands and the level, which take the subsonic rumble and the
    // ultrasonic hash off a long chain of boosted bands.
    bool cornerFilters = false;
    float highPassDefault = 0.0f;
    float lowPassDefault = 0.0f;
};

// The graphic equalisers ("VESK.EQ4", "VESK.EQ6", "VESK.EQ10",
// "VESK.BassEQ"): a series of biquads at fixed frequencies whose only controls
// are their gains, then the design's output stages. Mono.
//
// Chain of one block: the bands filter the input in place; without output
// stages the last band reads the input and writes the output. With a level
// alone, output = input × level. With the corner filters, the high-pass runs
// in place, the low-pass writes the output and the level scales it.
//
// Order of construction: every value at its default, then prepare. A set
// stores the value, then redesigns only what that index drives (the state
// words stay); prepare applies every index again in order, so the bands and
// corner filters follow a new rate without a click.
template <std::size_t N>
class GraphicEQ : public FxCommon {
public:
    static constexpr std::size_t kBands = N;
    static constexpr float kBandSpanDb = 30.0f;

    int32_t getNumParameters() override { return count_; }
    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    std::wstring getParameterText(int32_t index) override;
    void refresh() override {}
    void prepare() override;
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    // Parameter indices beyond the bands; −1 where the design has no such stage.
    int32_t levelIndex() const noexcept { return levelIndex_; }
    int32_t highPassIndex() const noexcept { return highPassIndex_; }
    int32_t lowPassIndex() const noexcept { return lowPassIndex_; }

    // Read-only views for measurement and tests.
    const GraphicEQDesign<N>& design() const noexcept { return design_; }
    const FiltBiQuad& band(std::size_t i) const noexcept { return bands_[i]; }
    const FiltOnePole& highPass() const noexcept { return highPass_; }
    const FiltOnePole& lowPass() const noexcept { return lowPass_; }
    float level() const noexcept { return level_.load(std::memory_order_relaxed); }

    // The corner frequencies of parameter values (limited to 0..1).
    static float highPassHz(float v) noexcept;
    static float lowPassHz(float v) noexcept;

protected:
    explicit GraphicEQ(const GraphicEQDesign<N>& design);

private:
    static constexpr std::size_t kMaxParameters = N + 3;

    void apply(int32_t index, float v);
    void processChain(float* in, float* out, int32_t n) noexcept;

    const GraphicEQDesign<N>& design_;
    int32_t levelIndex_ = -1;
    int32_t highPassIndex_ = -1;
    int32_t lowPassIndex_ = -1;
    int32_t count_ = static_cast<int32_t>(N);
    std::array<std::atomic<float>, kMaxParameters> values_{};
    std::array<FiltBiQuad, N> bands_;
    FiltOnePole highPass_;  // processHighPass, its factor written from parameter N+1
    FiltOnePole lowPass_;   // process, after setCutoff from parameter N+2
    std::atomic<float> level_{1.0f};
    // The bands in chain order, for the cascade.
    std::array<FiltBiQuad*, N> all_{};
    std::array<FiltBiQuad*, N - 1> allButLast_{};
};

extern template class GraphicEQ<4>;
extern template class GraphicEQ<6>;
extern template class GraphicEQ<7>;
extern template class GraphicEQ<10>;
