/*
 * Binds each drive pedal class to the string id it is registered under. The ids do not follow the
 * class names throughout, so check both when adding or changing a line.
 */
#include "dsp/pedals/drive/DriveFactories.h"

#include "dsp/framework/FxRegistry.h"
#include "dsp/pedals/drive/FxTS9.h"
#include "dsp/pedals/drive/fxDistortionTS9.h"
#include "dsp/pedals/drive/fxOverdriveTellan.h"
#include "dsp/pedals/drive/FxBooster.h"
#include "dsp/pedals/drive/FxBoosterBasic.h"
#include "dsp/pedals/drive/FxBoosterTreble.h"
#include "dsp/pedals/drive/FxTrebleBooster.h"
#include "dsp/pedals/drive/fxBKTubeDriver.h"
#include "dsp/pedals/drive/fxKlonCentaur.h"
#include "dsp/pedals/drive/fxSparkBooster.h"
#include "dsp/pedals/drive/fxVoxV810ValveTone.h"
#include "dsp/pedals/drive/fxFulltoneOCD.h"
#include "dsp/pedals/drive/fxDistortionOCD.h"
#include "dsp/pedals/drive/fxHarmonixBigMuff.h"
#include "dsp/pedals/drive/fxBigMuff.h"
#include "dsp/pedals/drive/fxBassBigMuff.h"
#include "dsp/pedals/drive/fxFuzz.h"
#include "dsp/pedals/drive/fxFuzzBasic.h"
#include "dsp/pedals/drive/fxZvexFuzzFactory.h"

namespace DSPLib {

void registerDriveFactories(FxRegistry& registry) {
    registry.add<FxTS9>("VESK.TS9");
    registry.add<fxDistortionTS9>("DistortionTS9");
    registry.add<fxOverdriveTellan>("OverdriveTellan");
    registry.add<FxBooster>("Booster");
    // This id and the next differ only in the prefix but name different classes: the plain one is
    // FxBoosterTreble, the prefixed one FxTrebleBooster.
    registry.add<FxBoosterTreble>("TrebleBooster");
    registry.add<FxTrebleBooster>("VESK.TrebleBooster");
    // The prefixed id belongs to FxBoosterBasic; plain "Booster" above is FxBooster.
    registry.add<FxBoosterBasic>("VESK.Booster");
    registry.add<fxSparkBooster>("VESK.SparkBooster");
    registry.add<fxKlonCentaur>("VESK.KlonCentaur");
    registry.add<fxBKTubeDriver>("VESK.BKTubeDriver");
    registry.add<fxVoxV810ValveTone>("VESK.VoxV810");
    registry.add<fxFulltoneOCD>("VESK.FulltoneOCD");
    // Here the id shares nothing with the class name, so a search for one will not find the other.
    registry.add<fxDistortionOCD>("SABdriver");
    registry.add<fxHarmonixBigMuff>("VESK.HarmonixBigMuff");
    registry.add<fxBigMuff>("GuitarMuff");
    registry.add<fxBassBigMuff>("BassBigMuff");
    registry.add<fxFuzz>("Fuzz");
    // As with the boosters, the prefix selects the basic class, and plain "Fuzz" is fxFuzz.
    registry.add<fxFuzzBasic>("VESK.Fuzz");
    registry.add<fxZvexFuzzFactory>("VESK.FuzzFactory");
}

}  // namespace DSPLib
