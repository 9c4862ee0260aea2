#pragma once

#include <cstdint>

#include "dsp/framework/KnobFrame.h"
#include "dsp/pedals/dynamics/SweptFilter.h"

// The wah pedal ("CryWah", "VESK.CryWah": one implementation, bit-identical
// output). The pedal sweeps a +26 dB peak from 400 Hz at the heel to
// 2000 Hz at the toe while its Q falls from 2.2 to 1.24; above 0.65 the dry
// signal is mixed back in half and half. Mono; texts and names are the
// defaults.
//
//   0 pedal 0.3   f = 1600·v + 400 Hz, Q = 2.2 − 0.96·v (v limited, in double)
//
// Centre and Q glide 1 % of the way to the pedal's target per sample, so a
// pedal move never steps the filter; a new pedal starts from 400 Hz and
// Q 1.24. The coefficients follow the glide every sample (a glide that has
// settled in float keeps the last set). The dry-mix switch compares the pedal
// as given (NaN as 0), so a value above 1 mixes too. prepare clears the two
// state words and keeps the glide; refresh does nothing.
class WahPedal : public KnobFrame<1> {
public:
    static constexpr int32_t kPedal = 0;
    static constexpr float kDefaultPedal = 0.3f;

    // The glide and filter, for the effect's chain and for tests.
    struct Voice {
        float freqNow = 400.0f;
        float qNow = 1.24f;
        SweptState state;
        SweptCoefficients coefficients;
        float designedFreq = -1.0f, designedQ = -1.0f, designedRate = 0.0f;

        void process(const float* in, float* out, int32_t n, float freqTarget, float qTarget, bool mixDry,
                     float fs) noexcept;
    };

    // The target centre and Q of a pedal position.
    static float targetFrequency(float pedal) noexcept;
    static float targetQ(float pedal) noexcept;

    void prepare() override { voice_.state = SweptState{}; }
    void refresh() override {}
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    const Voice& voice() const noexcept { return voice_; }

protected:
    WahPedal();

private:
    void applyParameter(int32_t, float) override {}

    Voice voice_;
};

class FxCryWah final : public WahPedal {};
class FxCryWahVesk final : public WahPedal {};
