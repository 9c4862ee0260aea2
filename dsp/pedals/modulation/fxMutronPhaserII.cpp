#include "dsp/pedals/modulation/fxMutronPhaserII.h"

namespace {

constexpr float kDefaults[fxMutronPhaserII::kParameterCount] = {0.6f, 0.6f, 0.3f};
constexpr PhaserDesign kDesign{.throb = false, .remap = true};

}  // namespace

fxMutronPhaserII::fxMutronPhaserII() : PhaserEffect(kParameterCount, kDesign, -0.6f, 0.0f) { construct(kDefaults); }

void fxMutronPhaserII::applyParameter(int32_t index, float x) {
    switch (index) {
        case kFeedback:
            setFeedback(phaser_knobs::feedback(x));
            break;
        case kDepth:
            setDepth(phaser_knobs::depth(x));
            break;
        case kRate:
            setRate(phaser_knobs::rate(x));
            break;
        default:
            break;
    }
}

void fxMutronPhaserII::processBlock(const FxBlock& block) {
    runProcessBlock(block, [this, channels = block.channels](float** in, float** out, int32_t n) {
        runLoops(in, out, n, channels, 1);
    });
}
