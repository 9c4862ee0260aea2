#pragma once

namespace DSPLib {

class FxRegistry;

// The modulation family's registration: one line per id.
void registerModulationFactories(FxRegistry& registry);

}  // namespace DSPLib
