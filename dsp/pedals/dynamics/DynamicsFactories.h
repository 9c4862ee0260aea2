#pragma once

namespace DSPLib {

class FxRegistry;

// The dynamics family's registration: one line per id.
void registerDynamicsFactories(FxRegistry& registry);

}  // namespace DSPLib
