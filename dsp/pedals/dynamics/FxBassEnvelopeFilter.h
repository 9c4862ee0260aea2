#pragma once

#include <cstdint>
#include <string>

#include "dsp/framework/KnobFrame.h"
#include "dsp/pedals/dynamics/SweptFilter.h"

// The bass envelope filter ("VESK.BassEnvelopeFilter"): a peak follower on
// the input moves a resonant low-, band- or high-pass between 200 Hz and the
// range's top. Mono; names are the defaults. Codes are int(v·10) in float,
// formed from the knob limited to 0..1:
//
//   0 mix         1.0  share of the filter; default text
//   1 type        0.3  3 "LP" low-pass, 4 "BP" band-pass, 6 "HP" high-pass;
//                      7 "MIX" band-pass added to the whole dry signal; any
//                      other code reads "MIX" and filters as a high-pass
//   2 direction   0.4  4 "UP": e = 1 − envelope, so the filter falls as the
//                      level rises and rests at the top; else "DOWN", rising
//                      from 200 Hz
//   3 range       0.4  4 "HI": top 2000 Hz; else "LO": 1600 Hz
//   4 resonance   0.5  Q = 3.999·v + 0.001 (2.0005); default text
//   5 sensitivity 0.5  2·v: scales the sweep span (and the detector when
//                      boosted); default text
//   6 boost       0.4  6 "ON": detector × sensitivity; else "OFF"
//
// f = (top − 200)·e·sensitivity + 200, held to 200..3200 Hz whatever the
// range. The constructor prepares, then stores the defaults; setParameter
// only stores (the chain decodes the stored knobs at each block). prepare
// computes the follower's coefficients (10 ms attack, 80 ms release) and
// resets nothing; refresh does nothing.
class FxBassEnvelopeFilter final : public KnobFrame<7> {
public:
    static constexpr int32_t kMix = 0;
    static constexpr int32_t kType = 1;
    static constexpr int32_t kDirection = 2;
    static constexpr int32_t kRange = 3;
    static constexpr int32_t kResonance = 4;
    static constexpr int32_t kSensitivity = 5;
    static constexpr int32_t kBoost = 6;
    static constexpr int32_t kParameterCount = 7;

    static constexpr float kSweepLowHz = 200.0f;
    static constexpr float kHighestHz = 3200.0f;

    FxBassEnvelopeFilter();

    std::wstring getParameterText(int32_t index) override;
    void refresh() override {}
    void prepare() override;
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    // The stored knobs decoded, as one block reads them.
    struct Settings {
        float mix, sensitivity, sweepHighHz, resonance;
        int32_t type;
        bool up, boost;
    };
    Settings settings() const noexcept;

    // The follower and the last sample's frequency, for tests.
    float envelope() const noexcept { return envelope_; }
    float frequency() const noexcept { return frequency_; }
    float attackCoef() const noexcept { return attackCoef_; }
    float releaseCoef() const noexcept { return releaseCoef_; }

private:
    void applyParameter(int32_t, float) override {}
    void processChain(const float* in, float* out, int32_t n, const Settings& s, float fs) noexcept;

    float attackCoef_ = 0.0f, releaseCoef_ = 0.0f;
    // Audio-thread state.
    float envelope_ = 0.0f;
    float frequency_ = 0.0f;
    SweptState state_;
};
