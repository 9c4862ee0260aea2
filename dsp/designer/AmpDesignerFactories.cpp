#include "dsp/designer/AmpDesignerFactories.h"

#include "dsp/designer/zorvCab.h"
#include "dsp/designer/zorvCabAMCombine.h"
#include "dsp/designer/zorvPreamp.h"
#include "dsp/designer/zorvTonestackReorderParameter.h"
#include "dsp/framework/FxRegistry.h"

namespace DSPLib {

void registerAmpDesignerFactories(FxRegistry& registry) {
    registry.add<zorvPreamp>("zorv.preamp");
    registry.add<zorvTonestackReorderParameter>("zorv.tonestack");
    registry.add<zorvCab>("zorv.cab");
    registry.add<zorvCabAMCombine>("zorv.CabAMCombine");
}

}  // namespace DSPLib
