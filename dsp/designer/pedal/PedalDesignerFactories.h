#pragma once

namespace DSPLib {

class FxRegistry;

// The pedal-designer family's registration: one line per stage id.
void registerPedalDesignerFactories(FxRegistry& registry);

}  // namespace DSPLib
