/*
 * Binds the modulation classes to the string ids they are registered under. One function makes all
 * the calls, in order, on the registry it is given, and keeps no state of its own. The ids are
 * literals independent of the class names and in several places differ from them, so look a pedal
 * up by its id here before assuming which class it is.
 */
#include "dsp/pedals/modulation/ModulationFactories.h"

#include "dsp/framework/FxRegistry.h"
#include "dsp/pedals/modulation/FxBassChorus.h"
#include "dsp/pedals/modulation/FxBassStereoChorus.h"
#include "dsp/pedals/modulation/FxChorusAnalog.h"
#include "dsp/pedals/modulation/FxChorusCloner.h"
#include "dsp/pedals/modulation/FxChorusPro.h"
#include "dsp/pedals/modulation/FxChorusStereo.h"
#include "dsp/pedals/modulation/FxChorusStereoPro.h"
#include "dsp/pedals/modulation/FxChorusYarvo.h"
#include "dsp/pedals/modulation/FxFlanger.h"
#include "dsp/pedals/modulation/FxFlangerPro.h"
#include "dsp/pedals/modulation/FxFlangerStereo.h"
#include "dsp/pedals/modulation/FxMicroVibe.h"
#include "dsp/pedals/modulation/FxMoogRingModulator.h"
#include "dsp/pedals/modulation/FxOrangePhaser.h"
#include "dsp/pedals/modulation/FxPanner.h"
#include "dsp/pedals/modulation/FxPhaser.h"
#include "dsp/pedals/modulation/FxPhaserPro.h"
#include "dsp/pedals/modulation/FxSmallCloneChorus.h"
#include "dsp/pedals/modulation/FxStereoChorusRack.h"
#include "dsp/pedals/modulation/FxTremolo.h"
#include "dsp/pedals/modulation/FxTremoloStereo.h"
#include "dsp/pedals/modulation/FxUnivoxUniVibe.h"
#include "dsp/pedals/modulation/FxVibrato.h"
#include "dsp/pedals/modulation/FxVoodooMicroVibe.h"
#include "dsp/pedals/modulation/SyncedTremolo.h"
#include "dsp/pedals/modulation/fxEVH117Flanger.h"
#include "dsp/pedals/modulation/fxMoogMF103Phaser.h"
#include "dsp/pedals/modulation/fxMutronPhaserII.h"

namespace DSPLib {

// No id occurs twice in this list. Keep it so when adding a line, comparing the whole string,
// prefix and case included.
void registerModulationFactories(FxRegistry& registry) {
    registry.add<FxStereoChorusRack>("VESK.StereoChorusRack");
    registry.add<FxBassStereoChorus>("VESK.BassStereoChorus");
    // Choruses on the rack's voice step with fixed or reduced controls.
    registry.add<FxChorusStereo>("VESK.ChorusStereo");
    registry.add<FxSmallCloneChorus>("VESK.SmallClone");
    registry.add<FxBassChorus>("VESK.BassChorus");
    registry.add<FxChorusStereoPro>("VESK.ChorusStereoPro");
    registry.add<FxChorusPro>("VESK.ChorusPro");
    // Flangers, single-tap choruses and the vibrato.
    registry.add<FxFlanger>("Flanger");
    // Differs from the id "Flanger" above by the prefix alone, yet names another class, so the
    // prefix can't be dropped when ids are compared.
    registry.add<FxFlangerStereo>("VESK.Flanger");
    registry.add<FxFlangerPro>("VESK.FlangerPro");
    registry.add<fxEVH117Flanger>("VESK.EVH117");
    registry.add<FxChorusAnalog>("ChorusAnalog");
    registry.add<FxChorusYarvo>("ChorusYarvo");
    // The id leaves out the "Chorus" of the class name.
    registry.add<FxChorusCloner>("Cloner");
    registry.add<FxVibrato>("Vibrato01");
    // All-pass phasers and phaser vibes.
    registry.add<FxPhaser>("Phaser");
    registry.add<fxMutronPhaserII>("VESK.MutronPhaserII");
    registry.add<FxOrangePhaser>("VESK.OrangePhaser");
    registry.add<FxPhaserPro>("VESK.PhaserPro");
    registry.add<fxMoogMF103Phaser>("VESK.MoogMF103Phaser");
    // The names cross here: FxMicroVibe goes under "MiniVibe", while the id ending in "MicroVibe"
    // on the next line belongs to FxVoodooMicroVibe.
    registry.add<FxMicroVibe>("MiniVibe");
    registry.add<FxVoodooMicroVibe>("VESK.MicroVibe");
    registry.add<FxUnivoxUniVibe>("VESK.UniVibe");
    // Tremolos, ring modulator and auto-panner.
    registry.add<FxTremolo>("Tremolo");
    registry.add<FxDemeterTremulatorTremolo>("VESK.Tremulator");
    // One letter and the prefix separate this id from the one above: "Tremolator" with an o,
    // "Tremulator" with a u. The class name has the u spelling, so copy the id, not the class
    // name.
    registry.add<FxTremoloTremulator>("Tremolator");
    registry.add<FxTremoloStereo>("VESK.TremoloStereo");
    registry.add<FxMoogRingModulator>("VESK.MoogRingModulator");
    registry.add<FxPanner>("VESK.StereoPanner");
}

}  // namespace DSPLib
