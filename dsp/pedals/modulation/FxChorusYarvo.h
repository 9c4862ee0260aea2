#pragma once

#include <array>
#include <atomic>
#include <string>

#include "dsp/framework/BodyVoicing.h"
#include "dsp/pedals/modulation/SingleTapChorus.h"

// A single-tap stereo chorus with two voicings: "Analog1" passes each whole
// output channel (dry included) through the fixed body voicing, "Analog2"
// leaves it plain. Rate 0.08–10 Hz along the default pot law, depth up to
// 2 ms; the page shows mix and depth on a 0–6 scale. prepare designs the
// voicing of both channels, then applies voicing, rate, depth and mix again,
// in that order. Registered as "ChorusYarvo".
class FxChorusYarvo final : public SingleTapChorus<2> {
public:
    enum Parameter : int32_t { kRate, kMix, kDepth, kVoicingSwitch, kParameterCount };

    FxChorusYarvo();

    std::wstring getParameterText(int32_t index) override;

    // "Analog1" above 0.5; NaN reads "Analog2", as processing does.
    static bool isAnalog1(float x) noexcept { return x > 0.5f; }

    const BodyVoicing& voicing(int32_t channel) const noexcept { return voicing_[channel == 1 ? 1 : 0]; }

private:
    void applyParameter(int32_t index, float x) override;
    void designFixedFilters() override;
    void filterOutput(int32_t channel, float* out, int32_t n) noexcept override;

    std::atomic<bool> analog1_{false};
    std::array<BodyVoicing, 2> voicing_{};
};
