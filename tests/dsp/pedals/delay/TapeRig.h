#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

// Where a channel's echo shows: the frames at which |out − in| exceeds a floor.
inline std::vector<int32_t> echoFrames(const std::vector<float>& out, const std::vector<float>& in,
                                       float floor = 1e-4f) {
    std::vector<int32_t> frames;
    for (size_t i = 0; i < out.size(); ++i)
        if (std::fabs(out[i] - (i < in.size() ? in[i] : 0.0f)) > floor)
            frames.push_back(static_cast<int32_t>(i));
    return frames;
}
