#include "dsp/pedals/dynamics/DynamicsFactories.h"

#include "dsp/framework/FxRegistry.h"
#include "dsp/pedals/dynamics/fxNoisegate.h"

namespace DSPLib {

void registerDynamicsFactories(FxRegistry& registry) {
    registry.add<fxNoisegate>("Noisegate");
    registry.add<fxNoisegate>("zorv.noisegate");
}

}  // namespace DSPLib
