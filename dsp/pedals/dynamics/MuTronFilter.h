#pragma once

#include <cstdint>
#include <string>

#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FloatBuffer.h"
#include "dsp/framework/KnobFrame.h"
#include "dsp/pedals/dynamics/SweptFilter.h"

// The MuTron envelope filters ("MuTron", "VESK.MuTronIII": one
// implementation, only the range switch differs). A peak follower on the
// input through a presence peak (+6 dB at 800 Hz) moves a resonant filter;
// only the band above 200 Hz goes through it, and the band below 200 Hz is
// added back dry. Mono; names are the defaults. Switches compare the stored
// value as given (NaN as 0):
//
//   0 mode        0.3  "LP" below 0.35, "BP" below 0.45, "HP" below 0.65,
//                      else "N" (in double): band-pass and "N" use a scaled
//                      peak, flat at 3/(2P) far from f and 1.5·P at f
//                      (P = 10^0.9); "N" adds half the high band to half of it
//   1 resonance   0.5  Q = 6·v + 2 (2..8); default text
//   2 sensitivity 0.5  detector gain 10^((20·v − 12)/20), −12..+8 dB
//   3 range       0.4  (MuTronIII 0.6) "LOW" below 0.5, else "HIGH";
//                      MuTron: 200..3000 Hz below 0.5, else 100..1200 Hz;
//                      MuTronIII: 200..3000 Hz above 0.5, else 100..1200 Hz
//   4 direction   0.4  below 0.5 "DOWN": rises from the bottom; else "UP":
//                      falls from the top
//
// Per block: the detector peak into the output buffer, the 200 Hz high-pass
// into the work buffer, the swept filter (in double) over the work buffer,
// the 200 Hz low-pass over the caller's input buffer in place (the input
// holds the low band afterwards), then output = work + low band. The
// constructor runs prepare (the follower's coefficients, 15.9 ms and
// 122.4 ms, and the three fixed filters), then stores the defaults;
// setParameter only stores. Nothing is cleared by prepare, refresh or
// switching.
class MuTronFilter : public KnobFrame<5> {
public:
    static constexpr int32_t kMode = 0;
    static constexpr int32_t kResonance = 1;
    static constexpr int32_t kSensitivity = 2;
    static constexpr int32_t kRange = 3;
    static constexpr int32_t kDirection = 4;
    static constexpr int32_t kParameterCount = 5;
    // 10^0.9 as a float.
    static constexpr float kPeakP = 7.943282f;

    // How the range switch reads its stored value.
    enum class RangeRule { wideBelowHalf, wideAboveHalf };

    std::wstring getParameterText(int32_t index) override;
    void refresh() override {}
    void prepare() override;
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    // The stored knobs decoded, as one block reads them.
    struct Settings {
        SweptMode mode;
        bool down;
        float sweepLowHz, sweepHighHz, resonanceQ, inputGain;
    };
    Settings settings() const noexcept;

    // The follower and the last sample's frequency, for tests.
    float envelope() const noexcept { return envelope_; }
    float frequency() const noexcept { return frequency_; }

protected:
    MuTronFilter(RangeRule rule, float defaultRange);

private:
    void applyParameter(int32_t, float) override {}
    void processChain(float* in, float* out, int32_t n, const Settings& s, float fs) noexcept;

    const RangeRule rangeRule_;
    float attackCoef_ = 0.0f, releaseCoef_ = 0.0f;
    // Audio-thread state.
    float envelope_ = 0.0f;
    float frequency_ = 0.0f;
    double state1_ = 0.0, state2_ = 0.0;
    FloatBuffer work_;
    FiltBiQuad detectorEq_, highPass_, lowPass_;
};

class FxMuTron final : public MuTronFilter {
public:
    FxMuTron() : MuTronFilter(RangeRule::wideBelowHalf, 0.4f) {}
};

class FxMuTronIII final : public MuTronFilter {
public:
    FxMuTronIII() : MuTronFilter(RangeRule::wideAboveHalf, 0.6f) {}
};
