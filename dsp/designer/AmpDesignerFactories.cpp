#include "dsp/designer/AmpDesignerFactories.h"

#include "dsp/framework/FxRegistry.h"

namespace DSPLib {

void registerAmpDesignerFactories(FxRegistry& registry) { static_cast<void>(registry); }

}  // namespace DSPLib
