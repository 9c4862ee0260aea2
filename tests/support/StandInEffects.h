#pragma once

// Stand-in registries for tests of the processor and the signal path: the
// pass-through effect under the ids of the processor's fixed blocks and the
// global equaliser (whose own effects may not exist yet), with the real
// dual-path effects. Header only: include it in binaries that link
// zorv_effects.

#include <initializer_list>
#include <string>

#include "dsp/framework/FxRegistry.h"
#include "dsp/framework/fxDummy.h"
#include "dsp/pedals/dynamics/fxMixer.h"
#include "dsp/pedals/dynamics/fxSplitter.h"

namespace zorv::test {

inline constexpr std::initializer_list<const char*> kProcessorStandInIds = {
    "Dummy", "zorv.filter", "zorv.noisegate", "zorv.roomControl", "zorv.humReduction", "VESK.EQ4"};

// The pass-through under each id, plus "VESK.Splitter" and "VESK.Mixer".
inline DSPLib::FxRegistry standInRegistry(std::initializer_list<const char*> passThroughIds = kProcessorStandInIds) {
    DSPLib::FxRegistry registry(DSPLib::FxRegistry::Check::none);
    for (const char* id : passThroughIds)
        registry.add<fxDummy>(id);
    registry.add<fxSplitter>("VESK.Splitter");
    registry.add<fxMixer>("VESK.Mixer");
    return registry;
}

}  // namespace zorv::test
