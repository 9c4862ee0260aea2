#pragma once

#include <array>

#include "dsp/framework/FiltOnePole.h"
#include "dsp/pedals/modulation/SingleTapChorus.h"

// A warm single-tap stereo chorus: mix, rate (0.08–10 Hz along the default
// pot law), depth up to 2 ms, and a tone control, a one-pole low-pass of
// 500–8500 Hz over each whole output channel (dry included), as a bucket
// brigade chorus darkens everything that passes it. prepare applies tone,
// rate, depth and mix again, in that order. Registered as "ChorusAnalog".
class FxChorusAnalog final : public SingleTapChorus<2> {
public:
    enum Parameter : int32_t { kMix, kRate, kDepth, kTone, kParameterCount };

    FxChorusAnalog();

    const FiltOnePole& tone(int32_t channel) const noexcept { return tone_[channel == 1 ? 1 : 0]; }

private:
    void applyParameter(int32_t index, float x) override;
    void filterOutput(int32_t channel, float* out, int32_t n) noexcept override;

    std::array<FiltOnePole, 2> tone_{};
};
