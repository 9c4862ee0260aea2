#pragma once

#include <string>

#include "dsp/pedals/modulation/Flanger.h"

// The stereo flanger with every control: rate (1–10 Hz along the default
// pot law), sweep depth, a centre of 0.1–4.1 ms, feedback, and the polarity
// of the wet signal ("Even" adds it, "Odd" subtracts it, which moves the
// notches to the peaks). The depth never exceeds the centre (nor 4 ms), so
// the sweep never reaches below the newest sample; setting the centre
// recomputes the depth from the stored depth knob. Mix fixed at 0.7.
// Registered as "VESK.FlangerPro".
class FxFlangerPro final : public Flanger<2> {
public:
    enum Parameter : int32_t { kRate, kDepth, kCentre, kFeedback, kPolarity, kParameterCount };

    FxFlangerPro();

    std::wstring getParameterText(int32_t index) override;

    // "Odd" from 0.5 on; NaN reads "Even", as processing does.
    static bool isOdd(float x) noexcept { return x >= 0.5f; }

private:
    void applyParameter(int32_t index, float x) override;
    void applyDepth(float x) noexcept;
};
