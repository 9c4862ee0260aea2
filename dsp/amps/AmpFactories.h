#pragma once

namespace DSPLib {

class FxRegistry;

// The amplifier family's registration: one line per id of the fixed models.
void registerAmpFactories(FxRegistry& registry);

}  // namespace DSPLib
