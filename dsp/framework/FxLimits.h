#pragma once

#include <cstdint>

// The most frames any effect is ever handed in one processBlock call. The
// multi-channel wrapper cuts longer records into chunks of at most this many,
// so an effect can reserve its work buffers once, in prepare, for this length.
inline constexpr int32_t kMaxFxFrames = 4096;
