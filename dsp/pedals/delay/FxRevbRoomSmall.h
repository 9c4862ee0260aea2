#pragma once

#include "dsp/pedals/delay/RoomReverb.h"

// The amplifier designer's room control: a small, dark room (comb feedback
// 0.756 to 0.868, damping 0.7 to 0.8), early taps by time constants, so the
// pattern keeps its timing at every rate. Mono, one instance per channel.
// The processor manager holds it as a fixed block. Registered as
// "zorv.roomControl".
inline constexpr RoomVoicing kRoomControlVoicing{
    .sizeBase = 0.2,
    .sizeSpan = 0.4,
    .dampBase = 0.7,
    .dampSpan = 0.1,
    .taps = EarlyReflectionRing::TapRule::timeConstant,
    .outputs = 1,
};

class FxRevbRoomSmall final : public RoomReverb {
public:
    FxRevbRoomSmall() : RoomReverb(kRoomControlVoicing) {}
};
