#pragma once

#include <utility>

#include "dsp/framework/FxRegistry.h"

namespace zorv::test {

// For its lifetime the process-wide registry holds the given effects instead
// of the program's own, so effects made by id (MultiChannelFx, createFxById)
// are the stand-ins. The program's registry is filled first and swapped back
// when the scope ends; build the stand-ins with FxRegistry::Check::none to
// register test classes under the program's ids.
//
// Wrappers made inside the scope must not outlive it: a later channel change
// asks the registry again.
class RegistryScope {
public:
    explicit RegistryScope(DSPLib::FxRegistry standIns) : held_(std::move(standIns)) {
        std::swap(DSPLib::FxRegistry::global(), held_);
    }
    ~RegistryScope() { std::swap(DSPLib::FxRegistry::global(), held_); }
    RegistryScope(const RegistryScope&) = delete;
    RegistryScope& operator=(const RegistryScope&) = delete;

private:
    DSPLib::FxRegistry held_;
};

}  // namespace zorv::test
