/*
 * Runs one chorus voice per input side, then blends both wet signals into each output under a
 * shared spread and mix. Some knobs depend on others: the offset is part of depth B, and sync
 * bears on both rates, so changing either one applies its dependants again from their stored
 * values. Each voice has its own wet buffer because the final loop reads the two together.
 */
#include "dsp/pedals/modulation/FxChorusStereoPro.h"

#include <algorithm>

#include "dsp/framework/FxLimits.h"
#include "dsp/framework/UnitRange.h"
#include "dsp/pedals/modulation/ChorusBlocks.h"

namespace {

using Pro = FxChorusStereoPro;

// Depth B is not listed because applying the offset again brings it along.
const ProChorusVoicing kVoicing{
    .parameters = Pro::kParameterCount,
    .defaults = {0.0f, 0.0f, 0.0f, 0.0f, 0.2f, 0.7f, 0.2f, 0.7f, 0.0f, 0.5f, 0.0f},
    .rateDependent = {Pro::kRateA, Pro::kRateB, Pro::kOffsetB},
    .rateDependentCount = 3,
    .firstTapSeconds = 0.003,
};

constexpr double kOffsetScale = 0.001;  // seconds of offset at full turn

}  // namespace

FxChorusStereoPro::FxChorusStereoPro() : ProChorus(kVoicing) {
    wetA_.reserve(kMaxFxFrames);
    wetB_.reserve(kMaxFxFrames);
    construct();
}

// The steps lie 0.001 apart: 0 gives (+1, +1), 0.001 gives (−1, +1), 0.002 gives (+1, −1), and
// 0.0025 or more gives (−1, −1).
std::pair<float, float> FxChorusStereoPro::signsOf(float x) noexcept {
    const double v = limitToUnit(x);
    if (v < 0.0005)
        return {1.0f, 1.0f};
    if (v < 0.0015)
        return {-1.0f, 1.0f};
    if (v < 0.0025)
        return {1.0f, -1.0f};
    return {-1.0f, -1.0f};
}

void FxChorusStereoPro::applyParameter(int32_t index, float x) {
    switch (index) {
        case kVoices:
            setVoices(x);
            break;
        case kShape:
            setShape(x);
            break;
        case kSigns: {
            const auto [a, b] = signsOf(x);
            voiceA_.sign.store(a, std::memory_order_relaxed);
            voiceB_.sign.store(b, std::memory_order_relaxed);
            break;
        }
        case kOffsetB: {
            // At 48 kHz a knob of 0.5 gives 48000 · 0.5 · 0.001 = 24 samples.
            const double samples = static_cast<double>(sharedSampleRate()) * static_cast<double>(limitToUnit(x)) * kOffsetScale;
            offsetB_.store(static_cast<float>(samples), std::memory_order_relaxed);
            // Has to follow the store above, since depth B reads the offset from there.
            setParameter(kDepthB, stored(kDepthB));
            break;
        }
        case kRateA:
            setRate(voiceA_, x);
            break;
        case kDepthA:
            setDepth(voiceA_, x);
            break;
        case kRateB:
            setRate(voiceB_, x);
            break;
        case kDepthB:
            setDepth(voiceB_, x, offsetB());
            break;
        case kSpread:
            // Stores the weight s, not the knob value, so spread() returns 0.5 to 1: a knob of 0.2
            // gives 0.6.
            spread_.store(static_cast<float>(0.5 + 0.5 * static_cast<double>(limitToUnit(x))), std::memory_order_relaxed);
            break;
        case kMix:
            mix_.store(limitToUnit(x), std::memory_order_relaxed);
            break;
        case kSync:
            // The new setting goes in first, so that both rates are applied after it.
            setSync(x);
            setParameter(kRateA, stored(kRateA));
            setParameter(kRateB, stored(kRateB));
            break;
        default:
            break;
    }
}

void FxChorusStereoPro::processBlock(const FxBlock& block) {
    runProcessBlock(block, [this, channels = block.channels](float** in, float** out, int32_t n) {
        runChorusPieces(in, out, n, channels,
                        [this](const float* const* i, float* const* o, int32_t m, int32_t c) { processChunk(i, o, m, c); });
        // Nothing else writes the channels past the two voices.
        copyChannels(in + 2, out + 2, n, channels - 2);
    });
}

void FxChorusStereoPro::processChunk(const float* const* in, float* const* out, int32_t n, int32_t channels) noexcept {
    const float fs = sharedSampleRate();
    const float mix = mix_.load(std::memory_order_relaxed);
    float* wetA = runVoiceWet(voiceA_, wetA_, in[0], n, fs);
    // Voice B is not run here, so its line and phase stand still while the input is mono.
    if (channels == 1) {
        mixDryWet(in[0], wetA, out[0], n, mix);
        return;
    }
    // Both wet signals are complete before any output is written, as each side needs the two of
    // them.
    float* wetB = runVoiceWet(voiceB_, wetB_, in[1], n, fs);
    const float dry = 1.0f - mix;
    const float* inA = in[0];
    float* outA = out[0];
    const float s = spread();
    const float* inB = in[1];
    float* outB = out[1];
    for (int32_t i = 0; i < n; ++i) {
        // The weights s and 1 − s sum to 1, so spread moves the voices between the sides without
        // raising their total gain. With s = 0.6, this side takes 0.6 of A and 0.4 of B, and the
        // other side the reverse.
        outA[i] = ((1.0f - s) * wetB[i] + s * wetA[i]) * mix + dry * inA[i];
        outB[i] = ((1.0f - s) * wetA[i] + s * wetB[i]) * mix + dry * inB[i];
    }
}
