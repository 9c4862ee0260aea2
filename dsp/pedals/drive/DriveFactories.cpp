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

namespace DSPLib {

void registerDriveFactories(FxRegistry& registry) {
    registry.add<FxTS9>("VESK.TS9");
    registry.add<fxDistortionTS9>("DistortionTS9");
    registry.add<fxOverdriveTellan>("OverdriveTellan");
    registry.add<FxBooster>("Booster");
    registry.add<FxBoosterTreble>("TrebleBooster");
    registry.add<FxTrebleBooster>("VESK.TrebleBooster");
    registry.add<FxBoosterBasic>("VESK.Booster");
    registry.add<fxSparkBooster>("VESK.SparkBooster");
    registry.add<fxKlonCentaur>("VESK.KlonCentaur");
    registry.add<fxBKTubeDriver>("VESK.BKTubeDriver");
    registry.add<fxVoxV810ValveTone>("VESK.VoxV810");
}

}  // namespace DSPLib
