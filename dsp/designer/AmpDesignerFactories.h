#pragma once

namespace DSPLib {

class FxRegistry;

// The amp-designer family's registration: one line per stage id.
void registerAmpDesignerFactories(FxRegistry& registry);

}  // namespace DSPLib
