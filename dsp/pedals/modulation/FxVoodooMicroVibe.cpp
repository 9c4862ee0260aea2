#include "dsp/pedals/modulation/FxVoodooMicroVibe.h"

namespace {

constexpr float kDefaults[FxVoodooMicroVibe::kParameterCount] = {0.4f, 0.6f, 0.6f, 0.5f};
constexpr PhaserDesign kDesign{.throb = true, .remap = true};

}  // namespace

FxVoodooMicroVibe::FxVoodooMicroVibe() : PhaserEffect(kParameterCount, kDesign, -0.4f, 0.0f) {
    storeDefaults(kDefaults);
    prepare();
}

void FxVoodooMicroVibe::applyParameter(int32_t index, float x) {
    switch (index) {
        case kRate:
            setRate(phaser_knobs::vibeRate(x));
            break;
        case kIntensity:
            setIntensity(limitToUnit(x));
            setFeedback(phaser_knobs::vibeFeedback(x));
            break;
        case kDepth:
            setDepth(phaser_knobs::depth(x));
            break;
        default:
            break;
    }
}

void FxVoodooMicroVibe::processChannels(float** inputs, float** outputs, int32_t frames) {
    runProcessMono(inputs, outputs, frames, [this](const float* in, float* out, int32_t n) {
        runChannel(0, in, out, n, controls());
        runBodyVoicing(voicing_, out, out, n);
    });
}
