#pragma once

#include "dsp/pedals/delay/FxRevbRoomSmall.h"

// The stereo form of the room control: one instance for both channels, the
// ring fed the mean of the two shelved inputs, a tail network per side, and
// the first input channel as the dry of both outputs. Registered as
// "zorv.roomControlDesktop".
inline constexpr RoomVoicing kRoomControlDesktopVoicing{
    .sizeBase = kRoomControlVoicing.sizeBase,
    .sizeSpan = kRoomControlVoicing.sizeSpan,
    .dampBase = kRoomControlVoicing.dampBase,
    .dampSpan = kRoomControlVoicing.dampSpan,
    .taps = kRoomControlVoicing.taps,
    .outputs = 2,
};

class FxRevbZORV final : public RoomReverb {
public:
    FxRevbZORV() : RoomReverb(kRoomControlDesktopVoicing) {}
};
