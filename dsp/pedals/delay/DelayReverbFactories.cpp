#include "dsp/pedals/delay/DelayReverbFactories.h"

#include "dsp/framework/FxRegistry.h"
#include "dsp/pedals/delay/FxDelayBasic.h"

namespace DSPLib {

void registerDelayReverbFactories(FxRegistry& registry) { registry.add<FxDelayBasic>("VESK.Delay"); }

}  // namespace DSPLib
