#include "dsp/pedals/modulation/ModulationFactories.h"

#include "dsp/framework/FxRegistry.h"
#include "dsp/pedals/modulation/FxBassStereoChorus.h"
#include "dsp/pedals/modulation/FxStereoChorusRack.h"

namespace DSPLib {

void registerModulationFactories(FxRegistry& registry) {
    registry.add<FxStereoChorusRack>("VESK.StereoChorusRack");
    registry.add<FxBassStereoChorus>("VESK.BassStereoChorus");
}

}  // namespace DSPLib
