/*
 * Ties each amp-designer stage class to the string id that names it in an FxRegistry. The work is
 * a single run of add calls on the registry the caller passes in, with no state kept here; the
 * class headers are needed because add takes the class itself as its template argument.
 */
#include "dsp/designer/AmpDesignerFactories.h"

#include "dsp/designer/CombineFIR.h"
#include "dsp/designer/zorvCab.h"
#include "dsp/designer/zorvCabAMCombine.h"
#include "dsp/designer/zorvIRLoader.h"
#include "dsp/designer/zorvPoweramp.h"
#include "dsp/designer/zorvPowerampCrunch.h"
#include "dsp/designer/zorvPowerampGlassy.h"
#include "dsp/designer/zorvPowerampMetal.h"
#include "dsp/designer/zorvEQ.h"
#include "dsp/designer/zorvPeaveyEQ.h"
#include "dsp/designer/zorvPreamp.h"
#include "dsp/designer/zorvPreampCrunch.h"
#include "dsp/designer/zorvPreampGlassy.h"
#include "dsp/designer/zorvPreampMetal.h"
#include "dsp/designer/zorvTonestackReorderParameter.h"
#include "dsp/designer/zorvTransformer.h"
#include "dsp/framework/FxRegistry.h"

namespace DSPLib {

void registerAmpDesignerFactories(FxRegistry& registry) {
    registry.add<zorvPreamp>("zorv.preamp");
    registry.add<zorvTonestackReorderParameter>("zorv.tonestack");
    registry.add<zorvPoweramp>("zorv.poweramp");
    // The variant word leads in this id but ends the class name, as in the other crunch, glassy
    // and metal lines, so an id can't be worked out from its class.
    registry.add<zorvPowerampCrunch>("zorv.crunchpoweramp");
    registry.add<zorvPowerampGlassy>("zorv.glassypoweramp");
    registry.add<zorvPowerampMetal>("zorv.metalpoweramp");
    registry.add<zorvTransformer>("zorv.transformer");
    registry.add<zorvCab>("zorv.cab");
    registry.add<zorvCabAMCombine>("zorv.CabAMCombine");
    registry.add<zorvIRLoader>("zorv.IRLoader");
    registry.add<CombineFIR>("zorv.combineFIR");
    registry.add<zorvPreampGlassy>("zorv.glassypreamp");
    registry.add<zorvPreampCrunch>("zorv.crunchpreamp");
    registry.add<zorvPreampMetal>("zorv.metalpreamp");
    registry.add<zorvPeaveyEQ>("zorv.peaveyeq");
    registry.add<zorvEQ>("zorv.eq");
}

}  // namespace DSPLib
