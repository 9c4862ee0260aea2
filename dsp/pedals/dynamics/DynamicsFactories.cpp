#include "dsp/pedals/dynamics/DynamicsFactories.h"

#include "dsp/framework/FxRegistry.h"
#include "dsp/pedals/dynamics/fxMixer.h"
#include "dsp/pedals/dynamics/fxNoisegate.h"
#include "dsp/pedals/dynamics/fxSplitter.h"

namespace DSPLib {

void registerDynamicsFactories(FxRegistry& registry) {
    registry.add<fxNoisegate>("Noisegate");
    registry.add<fxNoisegate>("zorv.noisegate");
    registry.add<fxSplitter>("VESK.Splitter");
    registry.add<fxMixer>("VESK.Mixer");
}

}  // namespace DSPLib
