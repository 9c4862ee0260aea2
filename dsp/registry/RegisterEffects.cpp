#include "dsp/amps/AmpFactories.h"
#include "dsp/designer/AmpDesignerFactories.h"
#include "dsp/designer/pedal/PedalDesignerFactories.h"
#include "dsp/framework/FxRegistry.h"
#include "dsp/pedals/delay/DelayReverbFactories.h"
#include "dsp/pedals/drive/DriveFactories.h"
#include "dsp/pedals/dynamics/DynamicsFactories.h"
#include "dsp/pedals/modulation/ModulationFactories.h"

// Every effect family's registration, called explicitly: the linker keeps
// what is called and drops self-registering globals of static libraries.
extern "C" void zorvFillFxRegistry(DSPLib::FxRegistry& registry) {
    DSPLib::registerFrameworkFactories(registry);
    DSPLib::registerAmpFactories(registry);
    DSPLib::registerAmpDesignerFactories(registry);
    DSPLib::registerDriveFactories(registry);
    DSPLib::registerModulationFactories(registry);
    DSPLib::registerDelayReverbFactories(registry);
    DSPLib::registerDynamicsFactories(registry);
    DSPLib::registerPedalDesignerFactories(registry);
}
