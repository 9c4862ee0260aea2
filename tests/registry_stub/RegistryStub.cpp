/*
 * Fills the given registry with the framework's own factories alone.
 */
#include "dsp/framework/FxRegistry.h"

extern "C" void zorvFillFxRegistry(DSPLib::FxRegistry& registry) {
    DSPLib::registerFrameworkFactories(registry);
}
