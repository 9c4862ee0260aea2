#pragma once

#include "dsp/pedals/delay/RoomReverb.h"

// The room reverb pedal: a mid-sized to large room (comb feedback 0.868 to
// 0.9576) with a wide damping range, early taps at fixed sample counts at
// every rate. Mono, one instance per channel. Registered as "RevbRoom".
inline constexpr RoomVoicing kRevbRoomVoicing{
    .sizeBase = 0.6,
    .sizeSpan = 0.32,
    .dampBase = 0.1,
    .dampSpan = 0.8,
    .taps = EarlyReflectionRing::TapRule::fixed,
    .outputs = 1,
};

class FxRevbRoom final : public RoomReverb {
public:
    FxRevbRoom() : RoomReverb(kRevbRoomVoicing) {}
};
