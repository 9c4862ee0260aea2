/*
 * Supplies the knob table, one row per parameter index, and the design flags with which
 * MonoPhaserVibe does all the processing.
 */
#include "dsp/pedals/modulation/FxMicroVibe.h"

namespace {

constexpr PhaserKnobRow kKnobs[FxMicroVibe::kParameterCount] = {
    {PhaserKnob::vibeRate, 0.3f}, {PhaserKnob::feedback, 0.6f}, {PhaserKnob::depth, 0.6f}, {PhaserKnob::stored, 0.5f}};
constexpr PhaserDesign kDesign{.throb = false, .remap = false};

}  // namespace

FxMicroVibe::FxMicroVibe() : MonoPhaserVibe(kKnobs, kParameterCount, kDesign, -0.6f) { storeDefaults(); }
