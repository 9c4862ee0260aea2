#include "dsp/pedals/modulation/FxMicroVibe.h"

namespace {

constexpr float kDefaults[FxMicroVibe::kParameterCount] = {0.3f, 0.6f, 0.6f, 0.5f};
constexpr PhaserDesign kDesign{.throb = false, .remap = false};

}  // namespace

FxMicroVibe::FxMicroVibe() : PhaserEffect(kParameterCount, kDesign, -0.6f, 0.0f) { storeDefaults(kDefaults); }

void FxMicroVibe::applyParameter(int32_t index, float x) {
    switch (index) {
        case kRate:
            setRate(phaser_knobs::vibeRate(x));
            break;
        case kFeedback:
            setFeedback(phaser_knobs::feedback(x));
            break;
        case kDepth:
            setDepth(phaser_knobs::depth(x));
            break;
        default:
            break;
    }
}

void FxMicroVibe::processChannels(float** inputs, float** outputs, int32_t frames) {
    runProcessMono(inputs, outputs, frames, [this](const float* in, float* out, int32_t n) {
        runChannel(0, in, out, n, controls());
        runBodyVoicing(voicing_, out, out, n);
    });
}
