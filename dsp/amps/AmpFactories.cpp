#include "dsp/amps/AmpFactories.h"

#include "dsp/amps/ampJCM800.h"
#include "dsp/framework/FxRegistry.h"

namespace DSPLib {

void registerAmpFactories(FxRegistry& registry) { registry.add<ampJCM800>("JCM800"); }

}  // namespace DSPLib
