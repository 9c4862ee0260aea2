#include "dsp/pedals/modulation/FxOrangePhaser.h"

namespace {

constexpr float kDefaults[FxOrangePhaser::kParameterCount] = {0.5f, 0.3f};
constexpr PhaserDesign kDesign{.throb = false, .remap = true};
constexpr float kFeedback = 0.6f;
constexpr int32_t kDepthLaw = 4;

}  // namespace

FxOrangePhaser::FxOrangePhaser() : PhaserEffect(kParameterCount, kDesign, -0.6f, kFeedback) { construct(kDefaults); }

void FxOrangePhaser::applyParameter(int32_t index, float x) {
    switch (index) {
        case kDepth:
            // The law in double, rounded to float, then scaled in double.
            setDepth(-0.1 - phaser_knobs::kDepthSpan * static_cast<double>(PotTaper::law(kDepthLaw, x)));
            break;
        case kRate:
            setRate(phaser_knobs::rate(x));
            break;
        default:
            break;
    }
}

void FxOrangePhaser::processBlock(const FxBlock& block) {
    runProcessBlock(block, [this, channels = block.channels](float** in, float** out, int32_t n) {
        runLoops(in, out, n, channels, channels == 2 ? 2 : 1);
    });
}
