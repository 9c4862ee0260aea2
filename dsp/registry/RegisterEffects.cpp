#include "dsp/amps/AmpFactories.h"
#include "dsp/framework/FxRegistry.h"

// Every effect family's registration, called explicitly: the linker keeps
// what is called and drops self-registering globals of static libraries.
extern "C" void zorvFillFxRegistry(DSPLib::FxRegistry& registry) {
    DSPLib::registerFrameworkFactories(registry);
    DSPLib::registerAmpFactories(registry);
}
