#include "dsp/designer/AmpDesignerFactories.h"

#include "dsp/designer/zorvPreamp.h"
#include "dsp/designer/zorvTonestackReorderParameter.h"
#include "dsp/framework/FxRegistry.h"

namespace DSPLib {

void registerAmpDesignerFactories(FxRegistry& registry) {
    registry.add<zorvPreamp>("zorv.preamp");
    registry.add<zorvTonestackReorderParameter>("zorv.tonestack");
}

}  // namespace DSPLib
