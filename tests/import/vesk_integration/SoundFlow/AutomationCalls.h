#pragma once

// One call of an automation callback as a test heard it, and a recorder that
// keeps them in order.

#include <cstdint>
#include <ostream>
#include <vector>

#include "import/vesk_integration/AudioProcessor/SPIndex.h"
#include "import/vesk_integration/SoundFlow/VeskSoundFlowModel.h"

namespace zorv::test {

struct Call {
    SPIndex position;
    int32_t parameter;
    float value;
    bool operator==(const Call& o) const {
        return position == o.position && parameter == o.parameter && value == o.value;
    }
};

inline std::ostream& operator<<(std::ostream& out, const Call& c) {
    return out << "((" << c.position.section << "," << c.position.row << "), " << c.parameter << ", " << c.value
               << ")";
}

using Calls = std::vector<Call>;

// A callback that appends every call to the list.
inline VeskSoundFlowModel::AutomationCallback recorderInto(Calls& calls) {
    return [&calls](SPIndex position, int32_t parameter, float value) { calls.push_back({position, parameter, value}); };
}

}  // namespace zorv::test
