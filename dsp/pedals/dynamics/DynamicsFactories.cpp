#include "dsp/pedals/dynamics/DynamicsFactories.h"

#include "dsp/framework/FxRegistry.h"
#include "dsp/pedals/dynamics/FxHpfPro.h"
#include "dsp/pedals/dynamics/FxNoiseFilter.h"
#include "dsp/pedals/dynamics/FxNoiseFilterBasic.h"
#include "dsp/pedals/dynamics/fxEQAttack.h"
#include "dsp/pedals/dynamics/fxHumReduct.h"
#include "dsp/pedals/dynamics/fxHumReduction.h"
#include "dsp/pedals/dynamics/fxManleyPultecEQ.h"
#include "dsp/pedals/dynamics/fxMixer.h"
#include "dsp/pedals/dynamics/fxNoisegate.h"
#include "dsp/pedals/dynamics/fxSplitter.h"

namespace DSPLib {

void registerDynamicsFactories(FxRegistry& registry) {
    registry.add<fxNoisegate>("Noisegate");
    registry.add<fxNoisegate>("zorv.noisegate");
    registry.add<fxSplitter>("VESK.Splitter");
    registry.add<fxMixer>("VESK.Mixer");
    registry.add<fxHumReduction>("zorv.humReduction");
    registry.add<fxHumReduct>("VESK.HumReduct");
    registry.add<FxNoiseFilter>("NoiseFilter");
    registry.add<FxNoiseFilterBasic>("VESK.NoiseFilter");
    registry.add<FxHpfPro>("HPFPRObass");
    registry.add<fxEQAttack>("AttackEQ");
    registry.add<fxManleyPultecEQ>("VESK.ManleyEQ");
}

}  // namespace DSPLib
