#pragma once

namespace DSPLib {

class FxRegistry;

// The drive family's registration: one line per id.
void registerDriveFactories(FxRegistry& registry);

}  // namespace DSPLib
