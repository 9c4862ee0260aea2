/*
 * Ties the pedal delay's class to the id "ZPDelay.DelayI" in the registry passed in.
 */
#include "dsp/designer/pedal/PedalDesignerFactories.h"

#include "dsp/designer/pedal/FxZorvPedalDelayI.h"
#include "dsp/framework/FxRegistry.h"

namespace DSPLib {

void registerPedalDesignerFactories(FxRegistry& registry) {
    registry.add<FxZorvPedalDelayI>("ZPDelay.DelayI");
}

}  // namespace DSPLib
