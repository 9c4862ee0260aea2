/*
 * Converts the knob values to filter, sweep and gain settings, which each chunk of audio reads as
 * it filters the input, runs the voice and adds the wet signal to the dry. Blocks are cut into
 * chunks of at most kMaxFxFrames, the size both scratch buffers are reserved for at construction.
 * The tap delays are no knob: the constructor alone turns them from seconds into samples.
 */
#include "dsp/pedals/modulation/FxBassChorus.h"

#include <algorithm>

#include "dsp/framework/FxLimits.h"
#include "dsp/framework/PotTaper.h"
#include "dsp/framework/StringFormat.h"
#include "dsp/framework/UnitRange.h"
#include "dsp/pedals/modulation/ChorusBlocks.h"

namespace {

// Tap delays, seconds: spread wide, so the four voices never line up.
constexpr double kTaps[ChorusVoice::kMaxTaps] = {0.003, 0.005, 0.01, 0.03};
constexpr double kDepthScale = 0.002;  // seconds of swing at full depth
constexpr float kLowCutQ = 0.7f;
constexpr int32_t kRateLaw = 0;  // the default pot law

// Shared by the filter and the knob text, so the two agree: 0.5 gives 480 · 0.5 + 20 = 260 Hz.
float lowCutHz(float x) noexcept { return 480.0f * limitToUnit(x) + 20.0f; }

}  // namespace

FxBassChorus::FxBassChorus() : ModulationEffect<5>(kParameterCount) {
    voice_.shape.store(ChorusVoice::sine, std::memory_order_relaxed);
    voice_.taps.store(ChorusVoice::kMaxTaps, std::memory_order_relaxed);
    const double fs = sharedSampleRate();
    for (std::size_t k = 0; k < ChorusVoice::kMaxTaps; ++k)
        voice_.tapDelay[k].store(static_cast<float>(kTaps[k] * fs), std::memory_order_relaxed);
    wet_.reserve(kMaxFxFrames);
    highPassed_.reserve(kMaxFxFrames);
    setParameter(kLevel, 0.5f);
    setParameter(kMix, 0.5f);
    setParameter(kRate, 0.3f);
    setParameter(kDepth, 0.5f);
    setParameter(kLowCut, 1.0f);
}

void FxBassChorus::applyParameter(int32_t index, float x) {
    switch (index) {
        case kLevel:
            level_.store(limitToUnit(x), std::memory_order_relaxed);
            break;
        case kMix:
            mix_.store(limitToUnit(x), std::memory_order_relaxed);
            break;
        case kLowCut:
            lowCut_.setHighPass(0.0f, lowCutHz(x), kLowCutQ);
            break;
        case kRate: {
            // The target is in hertz and each chunk passes the sample rate to the voice, so
            // prepare leaves this knob out.
            const double hz = static_cast<double>(PotTaper::law(kRateLaw, x)) * 9.92 + 0.08;
            voice_.rateTarget.store(static_cast<float>(hz), std::memory_order_relaxed);
            break;
        }
        case kDepth: {
            // In samples, hence tied to the current sample rate: at 48 kHz a knob of 0.5 gives
            // 48000 · 0.002 · 0.5 = 48.
            const double samples = static_cast<double>(sharedSampleRate()) * kDepthScale * static_cast<double>(limitToUnit(x));
            voice_.depthTarget.store(static_cast<float>(samples), std::memory_order_relaxed);
            break;
        }
        default:
            break;
    }
}

std::wstring FxBassChorus::getParameterText(int32_t index) {
    if (index == kLowCut)
        return formatWString(L"%1.0fHz", static_cast<double>(lowCutHz(stored(kLowCut))));
    return ModulationEffect<5>::getParameterText(index);
}

void FxBassChorus::refresh() { voice_.clearLine(); }

void FxBassChorus::prepare() {
    voice_.clearLineAndIndex();
    const int32_t order[] = {kLowCut, kDepth};
    reapply(order, 2);
}

void FxBassChorus::processBlock(const FxBlock& block) {
    runProcessBlock(block, [this, channels = block.channels](float** in, float** out, int32_t n) {
        for (int32_t pos = 0; pos < n; pos += kMaxFxFrames)
            processChunk(in[0] + pos, out[0] + pos, std::min(kMaxFxFrames, n - pos));
        // A record of more channels than the one it runs: the rest pass.
        copyChannels(in + 1, out + 1, n, channels - 1);
    });
}

void FxBassChorus::processChunk(const float* in, float* out, int32_t n) noexcept {
    // The filter writes to its own buffer because the loop below still needs the unfiltered input.
    float* fed = highPassed_.resize(n);
    lowCut_.process(in, fed, n);
    const float* wet = runVoiceWet(voice_, wet_, fed, n, sharedSampleRate());
    // Read once per chunk, so a knob moved meanwhile is heard from the next one. The defaults give
    // 0.5 · 0.5 = 0.25.
    const float gain = mix_.load(std::memory_order_relaxed) * level_.load(std::memory_order_relaxed);
    for (int32_t i = 0; i < n; ++i)
        out[i] = gain * wet[i] + in[i];
}
