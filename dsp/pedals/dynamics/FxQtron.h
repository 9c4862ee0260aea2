#pragma once

#include <cstdint>
#include <string>

#include "dsp/framework/KnobFrame.h"
#include "dsp/pedals/dynamics/SweptFilter.h"

// The Qtron envelope filter ("QTron"): a peak follower on the driven input
// moves a low-pass, a resonant peak or a high-pass inside the range. Mono;
// names are the defaults. Switches compare the stored value as given (NaN as
// 0), the mode in double:
//
//   0 mode      0.9  below 0.35 "LP"; below 0.45 "BP" (resonant peak);
//                    below 0.65 "HP"; else "MIX": 0.5·x + 0.5·peak
//   1 direction 0.4  below 0.5 "UP": rises from the bottom; else "DOWN":
//                    falls from the top
//   2 range     0.4  below 0.5 "HI": 400..2200 Hz; else "LO": 300..1400 Hz
//   3 resonance 0.5  Q = 7.3·v + 0.7 (4.35); default text
//   4 drive     0.5  detector gain 10^((30·v − 12)/20), −12..+18 dB; default text
//   5 spare     0.4  stored, read by nothing; default text
//
// The resonant peak is the +36 dB cookbook peak with its b-coefficients
// divided by 10^0.9: +18 dB at f, −18 dB far from it. The frequency is held
// to the range. The constructor prepares, then stores the defaults;
// setParameter only stores (the chain decodes the stored knobs at each
// block). prepare computes the follower's coefficients (15.9 ms attack,
// 122.4 ms release) and resets nothing; refresh does nothing.
class FxQtron final : public KnobFrame<6> {
public:
    static constexpr int32_t kMode = 0;
    static constexpr int32_t kDirection = 1;
    static constexpr int32_t kRange = 2;
    static constexpr int32_t kResonance = 3;
    static constexpr int32_t kDrive = 4;
    static constexpr int32_t kSpare = 5;
    static constexpr int32_t kParameterCount = 6;

    // 10^0.9: the amplitude of the +36 dB peak the resonant mode divides down.
    static constexpr float kPeakA = 7.943282f;

    FxQtron();

    std::wstring getParameterText(int32_t index) override;
    void refresh() override {}
    void prepare() override;
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    // The stored knobs decoded, as one block reads them.
    struct Settings {
        SweptMode mode;
        bool up;
        float sweepLowHz, sweepHighHz, resonance, drive;
    };
    Settings settings() const noexcept;
    // The spare knob's code int(v·10).
    int32_t spare() const noexcept { return knobCode(stored(kSpare)); }

    // The follower and the last sample's frequency, for tests.
    float envelope() const noexcept { return envelope_; }
    float frequency() const noexcept { return frequency_; }

private:
    void applyParameter(int32_t, float) override {}
    void processChain(const float* in, float* out, int32_t n, const Settings& s, float fs) noexcept;

    float attackCoef_ = 0.0f, releaseCoef_ = 0.0f;
    // Audio-thread state.
    float envelope_ = 0.0f;
    float frequency_ = 0.0f;
    float state1_ = 0.0f, state2_ = 0.0f;
};
