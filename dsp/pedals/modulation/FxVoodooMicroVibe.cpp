/*
 * Supplies the knob table and loop design. The frame keeps a pointer to kKnobs, so the table needs
 * static storage, but copies kDesign.
 */
#include "dsp/pedals/modulation/FxVoodooMicroVibe.h"

namespace {

constexpr PhaserKnobRow kKnobs[FxVoodooMicroVibe::kParameterCount] = {
    {PhaserKnob::vibeRate, 0.4f}, {PhaserKnob::intensity, 0.6f}, {PhaserKnob::depth, 0.6f}, {PhaserKnob::stored, 0.5f}};
constexpr PhaserDesign kDesign{.throb = true, .remap = true};

}  // namespace

FxVoodooMicroVibe::FxVoodooMicroVibe() : MonoPhaserVibe(kKnobs, kParameterCount, kDesign, -0.4f) {
    storeDefaults();
    prepare();
}
