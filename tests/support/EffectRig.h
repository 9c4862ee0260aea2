#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "dsp/framework/DenormalGuard.h"
#include "dsp/framework/IFxCommon.h"

namespace zorv::test {

// Runs an effect's first channel as the graph does, with `key` as the third
// array (a gate's key; the dry input elsewhere): distinct input, output and
// key arrays, denormals flushed, in blocks of `block`. The key may be shorter
// than the input; it is then padded with silence.
inline std::vector<float> renderKeyed(IFxCommon& fx, const std::vector<float>& in, const std::vector<float>& key,
                                      int32_t block = 256) {
    ScopedDenormalGuard denormals;
    std::vector<float> out(in.size(), 0.0f);
    std::vector<float> input(static_cast<size_t>(block)), output(static_cast<size_t>(block)), third(static_cast<size_t>(block));
    float* inputs[] = {input.data()};
    float* outputs[] = {output.data()};
    float* aux[] = {third.data()};
    const int32_t total = static_cast<int32_t>(in.size());
    for (int32_t pos = 0; pos < total; pos += block) {
        const int32_t n = std::min(block, total - pos);
        std::copy_n(in.begin() + pos, n, input.begin());
        for (int32_t i = 0; i < n; ++i)
            third[static_cast<size_t>(i)] = static_cast<size_t>(pos + i) < key.size() ? key[static_cast<size_t>(pos + i)] : 0.0f;
        fx.processBlock(FxBlock{1, n, inputs, outputs, aux});
        std::copy_n(output.begin(), n, out.begin() + pos);
    }
    return out;
}

// Runs an effect's first channel as the graph does, its input also the third
// array (the dry input).
inline std::vector<float> renderMono(IFxCommon& fx, const std::vector<float>& in, int32_t block = 256) {
    return renderKeyed(fx, in, in, block);
}

// Left and right channels of a stereo render.
struct StereoSignal {
    std::vector<float> left;
    std::vector<float> right;
};

// Runs a two-channel effect as the graph does: distinct input, output and
// third arrays for both channels, denormals flushed, in blocks of `block`.
// The right input may be shorter than the left; it is then padded with silence.
inline StereoSignal renderStereo(IFxCommon& fx, const std::vector<float>& left, const std::vector<float>& right,
                                 int32_t block = 256) {
    ScopedDenormalGuard denormals;
    const size_t total = left.size();
    StereoSignal out{std::vector<float>(total, 0.0f), std::vector<float>(total, 0.0f)};
    const size_t b = static_cast<size_t>(block);
    std::vector<float> inL(b), inR(b), outL(b), outR(b), dryL(b), dryR(b);
    float* inputs[] = {inL.data(), inR.data()};
    float* outputs[] = {outL.data(), outR.data()};
    float* aux[] = {dryL.data(), dryR.data()};
    for (size_t pos = 0; pos < total; pos += b) {
        const size_t n = std::min(b, total - pos);
        for (size_t i = 0; i < n; ++i) {
            inL[i] = dryL[i] = left[pos + i];
            inR[i] = dryR[i] = pos + i < right.size() ? right[pos + i] : 0.0f;
        }
        fx.processBlock(FxBlock{2, static_cast<int32_t>(n), inputs, outputs, aux});
        std::copy_n(outL.begin(), n, out.left.begin() + static_cast<std::ptrdiff_t>(pos));
        std::copy_n(outR.begin(), n, out.right.begin() + static_cast<std::ptrdiff_t>(pos));
    }
    return out;
}

// Switches an effect on and runs silence past its switch point and fade-in,
// on as many channels as it writes.
inline void enable(IFxCommon& fx, int32_t frames = 2048) {
    fx.setEnabled(true);
    const std::vector<float> silence(static_cast<size_t>(frames), 0.0f);
    int32_t mode = 1;
    fx.getNumOutputChannels(mode);
    if (mode >= 2) {
        renderStereo(fx, silence, silence);
    } else {
        renderMono(fx, silence);
    }
}

}  // namespace zorv::test
