#include "tests/conformance/ConformanceRig.h"

namespace zorv::conformance {

// One entry per id that differs from what the suite expects of every effect,
// each with its reason. Everything registered and not listed here is held to
// the defaults. For example:
//
//   {.id = "VESK.ISPDecimator", .reason = "draws dither noise", .deterministic = false},
const std::vector<ConformanceEntry>& conformanceEntries() {
    static const std::vector<ConformanceEntry> entries{
        {.id = "VESK.Mixer", .reason = "dual-path layout: path B at channel c + 2", .recordChannels = 4},
        {.id = "VESK.Splitter", .reason = "dual-path layout: path B at channel c + 2", .recordChannels = 4,
         .writesPathB = true},
    };
    return entries;
}

}  // namespace zorv::conformance
