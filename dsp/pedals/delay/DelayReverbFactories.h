#pragma once

namespace DSPLib {

class FxRegistry;

// The delay and reverb family's registration: one line per id.
void registerDelayReverbFactories(FxRegistry& registry);

}  // namespace DSPLib
