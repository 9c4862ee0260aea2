#include "dsp/pedals/drive/DriveFactories.h"

#include "dsp/framework/FxRegistry.h"
#include "dsp/pedals/drive/FxTS9.h"
#include "dsp/pedals/drive/fxDistortionTS9.h"
#include "dsp/pedals/drive/fxOverdriveTellan.h"

namespace DSPLib {

void registerDriveFactories(FxRegistry& registry) {
    registry.add<FxTS9>("VESK.TS9");
    registry.add<fxDistortionTS9>("DistortionTS9");
    registry.add<fxOverdriveTellan>("OverdriveTellan");
}

}  // namespace DSPLib
