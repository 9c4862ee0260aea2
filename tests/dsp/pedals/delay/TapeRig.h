#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "tests/support/EffectRig.h"

inline std::vector<float> silence(size_t n) { return std::vector<float>(n, 0.0f); }

// A tape effect with the given settings, switched on and run on silence until
// its heads have settled near their times.
template <typename Fx>
std::unique_ptr<Fx> settledTapeEffect(std::initializer_list<std::pair<int32_t, float>> settings,
                                      size_t settle = 30000) {
    auto fx = std::make_unique<Fx>();
    for (const auto& [index, value] : settings)
        fx->setParameter(index, value);
    zorv::test::enable(*fx);
    zorv::test::renderStereo(*fx, silence(settle), silence(settle), 4096);
    return fx;
}

// Where a channel's echo shows: the frames at which |out − in| exceeds a floor.
inline std::vector<int32_t> echoFrames(const std::vector<float>& out, const std::vector<float>& in,
                                       float floor = 1e-4f) {
    std::vector<int32_t> frames;
    for (size_t i = 0; i < out.size(); ++i)
        if (std::fabs(out[i] - (i < in.size() ? in[i] : 0.0f)) > floor)
            frames.push_back(static_cast<int32_t>(i));
    return frames;
}
