#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "dsp/framework/DenormalGuard.h"
#include "dsp/framework/IFxCommon.h"
#include "tests/support/Reference.h"
#include "tests/support/Signals.h"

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

// Steady-state gain of a sine at f through an effect's first channel, run as
// the graph does (distinct arrays, the third the dry input), in blocks of 256
// (see sineGain). The effect is expected to be switched on and settled.
inline double effectSineGain(IFxCommon& fx, double f, double sampleRate) {
    std::vector<float> input(256), third(256);
    return sineGain(
        [&](const float* in, float* out, int n) {
            std::copy_n(in, n, input.begin());
            std::copy_n(in, n, third.begin());
            float* inputs[] = {input.data()};
            float* outputs[] = {out};
            float* aux[] = {third.data()};
            fx.processBlock(FxBlock{1, n, inputs, outputs, aux});
        },
        f, sampleRate);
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

// Runs an effect over records of `channels` channels whose arrays hold one
// pointer per signal of `in` (four for the dual-path effects: path B at
// channel c + 2), as the graph does: distinct input, output and third arrays,
// in blocks of `block`. Every output starts each block filled with
// `sentinel`, so a channel the effect leaves alone comes back holding it.
inline std::vector<std::vector<float>> renderWide(IFxCommon& fx, const std::vector<std::vector<float>>& in,
                                                  int32_t channels, int32_t block = 256, float sentinel = 0.0f) {
    ScopedDenormalGuard denormals;
    const size_t width = in.size();
    const size_t total = in.empty() ? 0 : in[0].size();
    const size_t b = static_cast<size_t>(block);
    std::vector<std::vector<float>> out(width, std::vector<float>(total, 0.0f));
    std::vector<std::vector<float>> input(width, std::vector<float>(b)), output(input), dry(input);
    std::vector<float*> inputs, outputs, aux;
    for (size_t ch = 0; ch < width; ++ch) {
        inputs.push_back(input[ch].data());
        outputs.push_back(output[ch].data());
        aux.push_back(dry[ch].data());
    }
    for (size_t pos = 0; pos < total; pos += b) {
        const size_t n = std::min(b, total - pos);
        for (size_t ch = 0; ch < width; ++ch) {
            std::copy_n(in[ch].begin() + static_cast<std::ptrdiff_t>(pos), n, input[ch].begin());
            std::copy_n(input[ch].begin(), n, dry[ch].begin());
            std::fill_n(output[ch].begin(), n, sentinel);
        }
        fx.processBlock(FxBlock{channels, static_cast<int32_t>(n), inputs.data(), outputs.data(), aux.data()});
        for (size_t ch = 0; ch < width; ++ch)
            std::copy_n(output[ch].begin(), n, out[ch].begin() + static_cast<std::ptrdiff_t>(pos));
    }
    return out;
}

// Hands an effect a one-channel record of 0 frames, as a host may.
inline void processEmptyBlock(IFxCommon& fx) {
    float in = 0.0f, out = 0.0f, third = 0.0f;
    float* inputs[] = {&in};
    float* outputs[] = {&out};
    float* aux[] = {&third};
    fx.processBlock(FxBlock{1, 0, inputs, outputs, aux});
}

// Switches an effect on and runs silence past its switch point and fade-in,
// on as many channels as it writes. A dual-path effect takes records of two
// channels with `width` (4) pointers.
inline void enable(IFxCommon& fx, int32_t frames = 2048, int32_t width = 0) {
    fx.setEnabled(true);
    const std::vector<float> silence(static_cast<size_t>(frames), 0.0f);
    int32_t mode = 1;
    fx.getNumOutputChannels(mode);
    if (width > 2) {
        renderWide(fx, std::vector<std::vector<float>>(static_cast<size_t>(width), silence), 2);
    } else if (mode >= 2) {
        renderStereo(fx, silence, silence);
    } else {
        renderMono(fx, silence);
    }
}

// The impulse response of a mono effect once it is on: switched on past its
// fade (see enable), then an impulse of `height` at frame 0 and silence,
// `frames` long, in blocks of `block`.
inline std::vector<float> impulseResponse(IFxCommon& fx, int32_t frames, float height = 1.0f, int32_t block = 256) {
    enable(fx);
    return renderMono(fx, impulse(frames, 0, height), block);
}

// The same for a two-channel effect, with impulses of `left` and `right` on
// the two inputs (0 for none).
inline StereoSignal impulseResponseStereo(IFxCommon& fx, int32_t frames, float left, float right,
                                          int32_t block = 256) {
    enable(fx);
    return renderStereo(fx, impulse(frames, 0, left), impulse(frames, 0, right), block);
}

}  // namespace zorv::test
