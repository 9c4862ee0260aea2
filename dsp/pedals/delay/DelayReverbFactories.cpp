#include "dsp/pedals/delay/DelayReverbFactories.h"

#include "dsp/framework/FxRegistry.h"

namespace DSPLib {

void registerDelayReverbFactories(FxRegistry& registry) { static_cast<void>(registry); }

}  // namespace DSPLib
