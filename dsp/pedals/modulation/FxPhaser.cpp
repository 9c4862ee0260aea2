#include "dsp/pedals/modulation/FxPhaser.h"

namespace {

constexpr float kDefaults[FxPhaser::kParameterCount] = {0.6f, 0.3f, 1.0f, 0.5f};
constexpr PhaserDesign kDesign{.throb = false, .remap = false};

}  // namespace

FxPhaser::FxPhaser() : PhaserEffect(kParameterCount, kDesign, -0.6f, 0.0f) { storeDefaults(kDefaults); }

void FxPhaser::applyParameter(int32_t index, float x) {
    switch (index) {
        case kFeedback:
            setFeedback(phaser_knobs::feedback(x));
            break;
        case kRate:
            setRate(phaser_knobs::rate(x));
            break;
        case kDepth:
            setDepth(phaser_knobs::depth(x));
            break;
        default:
            break;
    }
}

void FxPhaser::processChannels(float** inputs, float** outputs, int32_t frames) {
    runProcessMono(inputs, outputs, frames,
                   [this](const float* in, float* out, int32_t n) { runChannel(0, in, out, n, controls()); });
}
