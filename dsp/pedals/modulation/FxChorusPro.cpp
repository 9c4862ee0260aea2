/*
 * Drives each voiced channel through a clamping curve into a chorus voice and adds the result to
 * the clean input. Both channels share one rate and one depth knob, which set the targets of the
 * first voice; the second voice copies the values the first has reached. The two scratch buffers
 * are shared as well, so one channel has to be finished before the next begins.
 */
#include "dsp/pedals/modulation/FxChorusPro.h"

#include <algorithm>
#include <cmath>

#include "dsp/framework/FxLimits.h"
#include "dsp/framework/UnitRange.h"
#include "dsp/pedals/modulation/ChorusBlocks.h"

namespace {

const ProChorusVoicing kVoicing{
    .parameters = FxChorusPro::kParameterCount,
    .defaults = {0.0f, 0.0f, 0.0f, 0.5f, 0.2f, 0.7f, 0.5f, 0.0f},
    .rateDependent = {FxChorusPro::kRate},
    .rateDependentCount = 1,
    .firstTapSeconds = 0.0021,
};

// The "12AX7" triode quartic at its full precision around 0 (c0 = 0, so
// silence stays silence). It inverts, with a slope of about −1.75 for small
// signals, and clamps at −0.618 and +0.833.
constexpr float kTriode[] = {-0.617680013f, 0.833280027f, -1.74584961f, -1.46326172f, 0.824145555f, 1.06626308f};

}  // namespace

// The defaults are applied from this body and not from the base constructor, because a virtual
// call made there would not reach this class's applyParameter.
FxChorusPro::FxChorusPro() : ProChorus(kVoicing) {
    curve_.setCurve(1.0f, 1.0f, 0.0f, kTriode[0], kTriode[1], 0.0f, kTriode[2], kTriode[3], kTriode[4], kTriode[5]);
    wet_.reserve(kMaxFxFrames);
    conditioned_.reserve(kMaxFxFrames);
    construct();
}

void FxChorusPro::applyParameter(int32_t index, float x) {
    switch (index) {
        case kVoices:
            setVoices(x);
            break;
        case kSign:
            // The first channel's sweep always runs forward.
            voiceB_.sign.store(limitToUnit(x) < 0.5f ? 1.0f : -1.0f, std::memory_order_relaxed);
            break;
        case kShape:
            setShape(x);
            break;
        case kDrive: {
            // Linear in decibels, then turned into a gain: the default 0.5 gives 18 · 0.5 − 6 = 3
            // dB, a factor of about 1.41.
            const double db = 18.0 * static_cast<double>(limitToUnit(x)) - 6.0;
            drive_.store(static_cast<float>(std::pow(10.0, db / 20.0)), std::memory_order_relaxed);
            break;
        }
        case kRate:
            setRate(voiceA_, x);
            break;
        case kDepth:
            setDepth(voiceA_, x);
            break;
        case kLevel:
            level_.store(limitToUnit(x), std::memory_order_relaxed);
            break;
        case kSync:
            // Set before the rate is applied again, because the knob's own stored value changes
            // only after this method returns.
            setSync(x);
            setParameter(kRate, stored(kRate));
            break;
        default:
            break;
    }
}

void FxChorusPro::processBlock(const FxBlock& block) {
    runProcessBlock(block, [this, channels = block.channels](float** in, float** out, int32_t n) {
        // The second channel runs only as the right of a stereo pair.
        const int32_t voiced = channels == 2 ? 2 : 1;
        runChorusPieces(in, out, n, voiced,
                        [this](const float* const* i, float* const* o, int32_t m, int32_t c) { processChunk(i, o, m, c); });
        copyChannels(in + voiced, out + voiced, n, channels - voiced);
    });
}

void FxChorusPro::processChunk(const float* const* in, float* const* out, int32_t n, int32_t channels) noexcept {
    // Has to run before the second channel, which takes over the rate and depth this pass ends
    // with.
    runChannel(voiceA_, true, in[0], out[0], n);
    if (channels == 2) {
        // One rate and depth: the right channel takes what the left pass glided to.
        voiceB_.rate = voiceA_.rate;
        voiceB_.depth = voiceA_.depth;
        runChannel(voiceB_, false, in[1], out[1], n);
    }
}

void FxChorusPro::runChannel(ChorusVoice& voice, bool glide, const float* in, float* out, int32_t n) noexcept {
    const float drive = driveGain();
    // Driven and shaped in a buffer of its own, so that the input stays clean for the dry part of
    // the sum.
    float* fed = conditioned_.resize(n);
    for (int32_t i = 0; i < n; ++i)
        fed[i] = in[i] * drive;
    curve_.processPolynomialAlt(fed, fed, n);
    const float* wet = runVoiceWet(voice, wet_, fed, n, sharedSampleRate(), glide);
    // The curve's clamps limit what enters the line, whatever the drive; this level scales only
    // what comes out of it.
    const float level = level_.load(std::memory_order_relaxed);
    for (int32_t i = 0; i < n; ++i)
        out[i] = wet[i] * level + in[i];
}
