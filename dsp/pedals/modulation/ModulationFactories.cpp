#include "dsp/pedals/modulation/ModulationFactories.h"

#include "dsp/framework/FxRegistry.h"

namespace DSPLib {

void registerModulationFactories(FxRegistry& registry) { static_cast<void>(registry); }

}  // namespace DSPLib
