/*
 * Runs a single channel of the PhaserEffect base, set up by the knob table below.
 */
#include "dsp/pedals/modulation/FxPhaser.h"

namespace {

constexpr PhaserKnobRow kKnobs[FxPhaser::kParameterCount] = {
    {PhaserKnob::feedback, 0.6f}, {PhaserKnob::rate, 0.3f}, {PhaserKnob::depth, 1.0f}, {PhaserKnob::stored, 0.5f}};
constexpr PhaserDesign kDesign{.throb = false, .remap = false};

}  // namespace

FxPhaser::FxPhaser() : PhaserEffect(kKnobs, kParameterCount, kDesign, -0.6f, 0.0f) { storeDefaults(); }

void FxPhaser::processChannels(float** inputs, float** outputs, int32_t frames) {
    // controls() is called inside the lambda, so the knobs are read afresh for each run of
    // samples.
    runProcessMono(inputs, outputs, frames,
                   [this](const float* in, float* out, int32_t n) { runChannel(0, in, out, n, controls()); });
}
