#include "dsp/pedals/modulation/FxOrangePhaser.h"

namespace {

constexpr PhaserKnobRow kKnobs[FxOrangePhaser::kParameterCount] = {{PhaserKnob::own, 0.5f}, {PhaserKnob::rate, 0.3f}};
constexpr PhaserDesign kDesign{.throb = false, .remap = true};
constexpr float kFeedback = 0.6f;
constexpr int32_t kDepthLaw = 4;

}  // namespace

FxOrangePhaser::FxOrangePhaser() : PhaserEffect(kKnobs, kParameterCount, kDesign, -0.6f, kFeedback) { construct(); }

void FxOrangePhaser::applyOwnKnob(int32_t index, float x) {
    // The depth: the law in double, rounded to float, then scaled in double.
    if (index == kDepth)
        setDepth(-0.1 - phaser_knobs::kDepthSpan * static_cast<double>(PotTaper::law(kDepthLaw, x)));
}
