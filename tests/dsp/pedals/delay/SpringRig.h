#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "dsp/framework/DenormalGuard.h"
#include "dsp/framework/IFxCommon.h"

namespace zorv::test {

// Runs one or two channels through an effect (or an engine's own
// processBlock) in blocks whose lengths cycle through `blocks`, with
// distinct input, output and third arrays and denormals flushed. `in` holds
// one signal per channel, all of one length; the outputs come back the same.
inline std::vector<std::vector<float>> renderInBlocks(IFxCommon& fx, const std::vector<std::vector<float>>& in,
                                                      const std::vector<int32_t>& blocks) {
    ScopedDenormalGuard denormals;
    const size_t channels = in.size();
    const size_t total = in[0].size();
    std::vector<std::vector<float>> out(channels, std::vector<float>(total, 0.0f));
    const int32_t longest = *std::max_element(blocks.begin(), blocks.end());
    std::vector<std::vector<float>> input(channels, std::vector<float>(static_cast<size_t>(longest)));
    std::vector<std::vector<float>> output(input), third(input);
    std::vector<float*> ins, outs, aux;
    for (size_t ch = 0; ch < channels; ++ch) {
        ins.push_back(input[ch].data());
        outs.push_back(output[ch].data());
        aux.push_back(third[ch].data());
    }
    size_t pos = 0;
    for (size_t k = 0; pos < total; ++k) {
        const size_t n = std::min(static_cast<size_t>(blocks[k % blocks.size()]), total - pos);
        for (size_t ch = 0; ch < channels; ++ch) {
            std::copy_n(in[ch].begin() + static_cast<std::ptrdiff_t>(pos), n, input[ch].begin());
            std::copy_n(input[ch].begin(), n, third[ch].begin());
        }
        fx.processBlock(FxBlock{static_cast<int32_t>(channels), static_cast<int32_t>(n), ins.data(), outs.data(),
                                aux.data()});
        for (size_t ch = 0; ch < channels; ++ch)
            std::copy_n(output[ch].begin(), n, out[ch].begin() + static_cast<std::ptrdiff_t>(pos));
        pos += n;
    }
    return out;
}

// The first frame at which a and b differ (a.size() when they never do).
inline size_t firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    return static_cast<size_t>(std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin());
}

}  // namespace zorv::test
