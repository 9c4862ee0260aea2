#include "dsp/pedals/dynamics/DynamicsFactories.h"

#include "dsp/framework/FxRegistry.h"

namespace DSPLib {

void registerDynamicsFactories(FxRegistry& registry) { static_cast<void>(registry); }

}  // namespace DSPLib
