#include "dsp/amps/AmpFactories.h"

#include "dsp/amps/ampAC30TB.h"
#include "dsp/amps/ampHiwatt103.h"
#include "dsp/amps/ampJCM800.h"
#include "dsp/amps/ampJCM900.h"
#include "dsp/amps/ampPlexi.h"
#include "dsp/framework/FxRegistry.h"

namespace DSPLib {

void registerAmpFactories(FxRegistry& registry) {
    registry.add<ampJCM800>("JCM800");
    registry.add<ampJCM900>("JCM900");
    registry.add<ampPlexi>("Plexi");
    registry.add<ampAC30TB>("AC Boost");
    registry.add<ampHiwatt103>("Hiwatt103");
}

}  // namespace DSPLib
