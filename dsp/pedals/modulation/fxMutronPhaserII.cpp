/*
 * Hands PhaserEffect three knob rows in Parameter order, the design flags and two coefficient
 * values, then calls construct.
 */
#include "dsp/pedals/modulation/fxMutronPhaserII.h"

namespace {

constexpr PhaserKnobRow kKnobs[fxMutronPhaserII::kParameterCount] = {
    {PhaserKnob::feedback, 0.6f}, {PhaserKnob::depth, 0.6f}, {PhaserKnob::rate, 0.3f}};
constexpr PhaserDesign kDesign{.throb = false, .remap = true};

}  // namespace

fxMutronPhaserII::fxMutronPhaserII() : PhaserEffect(kKnobs, kParameterCount, kDesign, -0.6f, 0.0f) { construct(); }
