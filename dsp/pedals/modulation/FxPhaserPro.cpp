/*
 * Supplies the knob table and handles two knobs itself: rows marked own go to applyOwnKnob, which
 * sets the rate or picks the LFO wave with its feedback factor. modeOf alone splits the mode knob,
 * so the sound and the displayed text agree.
 */
#include "dsp/pedals/modulation/FxPhaserPro.h"

namespace {

constexpr PhaserKnobRow kKnobs[FxPhaserPro::kParameterCount] = {
    {PhaserKnob::own, 0.3f}, {PhaserKnob::depth, 0.6f}, {PhaserKnob::feedback, 0.6f}, {PhaserKnob::own, 0.3f}};
constexpr PhaserDesign kDesign{.throb = false, .remap = true};
constexpr int32_t kRateLaw = 1;
// The shaped modes' stronger feedback, about 0.98 at the top of the knob.
constexpr float kShapedFeedback = 1.15f;

}  // namespace

FxPhaserPro::FxPhaserPro() : PhaserEffect(kKnobs, kParameterCount, kDesign, -0.6f, 0.0f) { construct(); }

int32_t FxPhaserPro::modeOf(float x) noexcept {
    // Up the knob the modes come in the order 1, 3, 2, 4: 0.45 gives 3 and 0.55 gives 2. The
    // default of 0.3 gives 1.
    if (!(x >= 0.4f))  // also NaN
        return 1;
    if (x < 0.5f)
        return 3;
    if (x < 0.6f)
        return 2;
    return 4;
}

void FxPhaserPro::applyOwnKnob(int32_t index, float x) {
    if (index == kRate) {
        // The law in double, rounded to float, then scaled in double.
        setRate(1.0 + 9.0 * static_cast<double>(PotTaper::law(kRateLaw, x)));
        return;
    }
    if (index != kMode)
        return;
    const int32_t mode = modeOf(x);
    switch (mode) {
        case 2:
            setLfo(PhaserLfo::slowRise, kShapedFeedback);
            break;
        case 3:
            setLfo(PhaserLfo::fastRise, kShapedFeedback);
            break;
        case 4:
            setLfo(PhaserLfo::staircase, kShapedFeedback);
            break;
        default:
            // Mode 1 lands here, the only one whose feedback factor stays at 1.
            setLfo(PhaserLfo::sine, 1.0f);
            break;
    }
    mode_.store(mode, std::memory_order_relaxed);
}

std::wstring FxPhaserPro::getParameterText(int32_t index) {
    if (index != kMode)
        return PhaserEffect::getParameterText(index);
    switch (modeOf(getParameter(index))) {
        case 2:
            return L"FALL";
        case 3:
            return L"RISE";
        case 4:
            return L"STEP";
        default:
            return L"NORM";
    }
}
