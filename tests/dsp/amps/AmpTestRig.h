#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "dsp/framework/DenormalGuard.h"
#include "dsp/framework/IFxCommon.h"

namespace zorv::test {

// Runs an effect's first channel as the graph does: distinct input and output
// arrays, a non-null third array, denormals flushed, in blocks of `block`.
inline std::vector<float> renderMono(IFxCommon& fx, const std::vector<float>& in, int32_t block = 256) {
    ScopedDenormalGuard denormals;
    std::vector<float> out(in.size(), 0.0f);
    std::vector<float> input(static_cast<size_t>(block)), output(static_cast<size_t>(block)), dry(static_cast<size_t>(block));
    float* inputs[] = {input.data()};
    float* outputs[] = {output.data()};
    float* aux[] = {dry.data()};
    const int32_t total = static_cast<int32_t>(in.size());
    for (int32_t pos = 0; pos < total; pos += block) {
        const int32_t n = std::min(block, total - pos);
        std::copy_n(in.begin() + pos, n, input.begin());
        std::copy_n(in.begin() + pos, n, dry.begin());
        fx.processBlock(FxBlock{1, n, inputs, outputs, aux});
        std::copy_n(output.begin(), n, out.begin() + pos);
    }
    return out;
}

// Switches an effect on and runs silence past its switch point and fade-in.
inline void enable(IFxCommon& fx, int32_t frames = 2048) {
    fx.setEnabled(true);
    renderMono(fx, std::vector<float>(static_cast<size_t>(frames), 0.0f));
}

}  // namespace zorv::test
