/*
 * Turns knob values into per-voice targets and runs two chorus voices, one per stereo side,
 * through their own wet-signal filters into a common mid/side mix. setParameter stores the raw
 * knob value, derives what the audio path needs and publishes it through relaxed atomics or a
 * filter design call. processChunk loads the mix, width and pan values once per piece. Twin knobs
 * of the two voices can be linked, and then one set call leads to a second one for the other
 * voice. prepare goes back through setParameter with the stored values, so the sample-rate
 * conversions are written only once.
 */
#include "dsp/pedals/modulation/FxStereoChorusRack.h"

#include <algorithm>
#include <cmath>

#include "dsp/framework/DelayBPM.h"
#include "dsp/framework/FxLimits.h"
#include "dsp/framework/PotTaper.h"
#include "dsp/framework/StringFormat.h"
#include "dsp/framework/ValueLimits.h"
#include "dsp/pedals/modulation/ChorusBlocks.h"

namespace {

// Construction applies the defaults in this order, with the link guard still
// clear, so nothing is forwarded while they go in.
struct Default {
    int32_t index;
    float value;
};
constexpr Default kDefaults[] = {
    {FxStereoChorusRack::kRateA, 0.3f},   {FxStereoChorusRack::kDepthA, 0.5f},  {FxStereoChorusRack::kShapeA, 0.0f},
    {FxStereoChorusRack::kVoicesA, 0.3f}, {FxStereoChorusRack::kDelayA, 0.5f},  {FxStereoChorusRack::kLowCutA, 0.0f},
    {FxStereoChorusRack::kHighCutA, 1.0f}, {FxStereoChorusRack::kPanA, 0.0f},   {FxStereoChorusRack::kRateB, 0.0f},
    {FxStereoChorusRack::kDepthB, 0.5f},  {FxStereoChorusRack::kShapeB, 0.0f},  {FxStereoChorusRack::kVoicesB, 0.3f},
    {FxStereoChorusRack::kDelayB, 0.5f},  {FxStereoChorusRack::kLowCutB, 0.0f},  {FxStereoChorusRack::kHighCutB, 1.0f},
    {FxStereoChorusRack::kPanB, 1.0f},    {FxStereoChorusRack::kWidth, 0.2f},   {FxStereoChorusRack::kMix, 1.0f},
    {FxStereoChorusRack::kLink, 0.0f},    {FxStereoChorusRack::kSyncA, 0.0f},   {FxStereoChorusRack::kSyncB, 0.0f},
};

// What prepare applies again, in this order: everything that follows the rate.
constexpr int32_t kRateDependent[] = {
    FxStereoChorusRack::kDepthA,  FxStereoChorusRack::kDepthB,   FxStereoChorusRack::kDelayA,
    FxStereoChorusRack::kDelayB,  FxStereoChorusRack::kLowCutA,  FxStereoChorusRack::kHighCutA,
    FxStereoChorusRack::kLowCutB, FxStereoChorusRack::kHighCutB,
};

constexpr double kMaxDepthSeconds = 0.002;
// Tap offsets from the base delay, seconds.
constexpr double kTapOffsets[ChorusVoice::kMaxTaps] = {0.002, 0.004, 0.009, 0.019};
constexpr float kFilterQ = 2.0f;
constexpr int32_t kRateKind = 3;  // the default pot law
// Indexed directly by the code shapeOf returns, so the order must match ChorusVoice's shape codes.
constexpr const wchar_t* kShapeNames[] = {L"Sin", L"Tri", L"SawUp", L"SawDown"};

// Both corners are linear in the knob: the low cut spans 20 to 500 Hz, the high cut 1 to 18 kHz.
float lowCutHz(float x) noexcept { return 480.0f * limitToUnit(x) + 20.0f; }
float highCutHz(float x) noexcept { return 17000.0f * limitToUnit(x) + 1000.0f; }

// A 0..1 knob as a whole percentage, the product in float: 0.29 reads 29.
int32_t percentOf(float x) noexcept { return static_cast<int32_t>(limitToUnit(x) * 100.0f); }

// Selector positions travel as k·0.001, decoded against the midpoints (in float).
int32_t shapeOf(float x, float sineBelow) noexcept {
    // NaN fails every comparison below and would end up as the falling saw, so it is read as 0
    // first. Knob values of 0, 0.001, 0.002 and 0.003 give sine, triangle, rising saw and falling
    // saw.
    const float v = std::isnan(x) ? 0.0f : x;
    if (v < sineBelow)
        return ChorusVoice::sine;
    if (v < 0.0015f)
        return ChorusVoice::triangle;
    if (v < 0.0025f)
        return ChorusVoice::risingSaw;
    return ChorusVoice::fallingSaw;
}

std::wstring switchText(float x) { return x >= 0.5f ? L"ON" : L"OFF"; }

std::wstring panText(float x) {
    const float p = limitToUnit(x);
    // The cast truncates toward zero, so positions less than one percent off centre read "0". 0.25
    // reads "25L" and 1.0 reads "50R".
    const int32_t right = static_cast<int32_t>((p - 0.5f) * 100.0f);
    if (right == 0)
        return L"0";
    if (p < 0.5f)
        return formatWString(L"%dL", static_cast<int32_t>((0.5f - p) * 100.0f));
    return formatWString(L"%dR", right);
}

}  // namespace

FxStereoChorusRack::FxStereoChorusRack() {
    wetA_.reserve(kMaxFxFrames);
    wetB_.reserve(kMaxFxFrames);
    // This first prepare still sees values_ all zero, so depths, delays and filters are set up for
    // knobs at 0 until the defaults below replace them.
    prepare();
    for (const Default& d : kDefaults)
        setParameter(d.index, d.value);
    linkGuard_ = true;
}

int32_t FxStereoChorusRack::shapeOfA(float x) noexcept { return shapeOf(x, 0.0005f); }

// Voice B's sine sits below a tenth of voice A's threshold; between the two it is a triangle.
int32_t FxStereoChorusRack::shapeOfB(float x) noexcept { return shapeOf(x, 0.00005f); }

// Four equal quarters of the knob, each threshold belonging to the larger count: 0.25 already
// gives 2 taps, and the default 0.3 does too. NaN gives 1 tap; unguarded it would fall through to
// 4.
int32_t FxStereoChorusRack::tapsOf(float x) noexcept {
    const float v = std::isnan(x) ? 0.0f : x;
    if (v < 0.25f)
        return 1;
    if (v < 0.5f)
        return 2;
    if (v < 0.75f)
        return 3;
    return 4;
}

void FxStereoChorusRack::setParameter(int32_t index, float x) {
    if (!isParameterIndex(index))
        return;
    // The store has to come before the switch: applyRate, forwardToTwin and linked read values_
    // rather than x. The value is kept unclamped, as getParameter returns it, and is limited only
    // where it is used.
    values_[static_cast<std::size_t>(index)].store(x, std::memory_order_relaxed);
    const float fs = sharedSampleRate();
    switch (index) {
        case kRateA:
        case kRateB: {
            const bool a = index == kRateA;
            applyRate(a ? voiceA_ : voiceB_, index, a ? kSyncA : kSyncB);
            forwardToTwin(index, a ? kRateB : kRateA);
            break;
        }
        case kDepthA:
        case kDepthB: {
            const bool a = index == kDepthA;
            // Depth in samples: at 48 kHz and the default 0.5 this is 48000 * 0.002 * 0.5 = 48.
            const double depth = static_cast<double>(fs) * kMaxDepthSeconds * static_cast<double>(limitToUnit(x));
            (a ? voiceA_ : voiceB_).depthTarget.store(static_cast<float>(depth), std::memory_order_relaxed);
            forwardToTwin(index, a ? kDepthB : kDepthA);
            break;
        }
        case kShapeA:
            voiceA_.shape.store(shapeOfA(x), std::memory_order_relaxed);
            break;
        case kShapeB:
            voiceB_.shape.store(shapeOfB(x), std::memory_order_relaxed);
            break;
        case kVoicesA:
        case kVoicesB:
            (index == kVoicesA ? voiceA_ : voiceB_).taps.store(tapsOf(x), std::memory_order_relaxed);
            break;
        case kDelayA:
        case kDelayB:
            applyDelays(index == kDelayA ? 0 : 1, x);
            break;
        case kLowCutA:
        case kLowCutB:
            (index == kLowCutA ? lowCutA_ : lowCutB_).setHighPass(0.0f, lowCutHz(x), kFilterQ);
            break;
        case kHighCutA:
        case kHighCutB:
            // The design keeps the corner below Nyquist (18 kHz at 32 kHz would be unstable).
            (index == kHighCutA ? highCutA_ : highCutB_).setLowPass(0.0f, highCutHz(x), kFilterQ);
            break;
        case kWidth: {
            const double w = limitToUnit(x);
            // Width raises the side by as many decibels as it lowers the mid. At the default 0.2
            // that is 2.4 dB each way, a side gain of about 1.32 and a mid gain of about 0.76; at
            // 0 both gains are 1.
            sideGain_.store(static_cast<float>(std::pow(10.0, 12.0 * w / 20.0)), std::memory_order_relaxed);
            midGain_.store(static_cast<float>(std::pow(10.0, -12.0 * w / 20.0)), std::memory_order_relaxed);
            break;
        }
        case kMix:
            mix_.store(limitToUnit(x), std::memory_order_relaxed);
            break;
        case kPanA:
        case kPanB:
            // Pans are gains in the output sum.
            (index == kPanA ? panA_ : panB_).store(limitToUnit(x), std::memory_order_relaxed);
            break;
        case kSyncA:
        case kSyncB: {
            const bool a = index == kSyncA;
            const int32_t rate = a ? kRateA : kRateB;
            // Sync selects which formula applyRate uses, so the rate is set again with its stored
            // value. With link on, this first forwards the rate while the twin still has its old
            // sync; forwarding the sync afterwards recomputes the twin's rate under the new one.
            setParameter(rate, value(rate));
            forwardToTwin(index, a ? kSyncB : kSyncA);
            break;
        }
        case kLink:
            // Switching the link on makes voice A the source: its rate, depth and sync overwrite
            // voice B's. Switching it off copies nothing, so both voices keep the values they
            // have.
            if (x > 0.5f) {
                // The guard stays set: each copy bounces back once.
                setParameter(kRateB, value(kRateA));
                setParameter(kDepthB, value(kDepthA));
                setParameter(kSyncB, value(kSyncA));
            }
            break;
        default:
            break;
    }
}

// Clears the guard around the nested setParameter, whose own call to forwardToTwin then returns at
// once. Without it, A would set B and B would set A without end. Setting rate A stores and applies
// A, then stores and applies B, and stops there.
void FxStereoChorusRack::forwardToTwin(int32_t index, int32_t twin) {
    if (!linked() || !linkGuard_)
        return;
    linkGuard_ = false;
    setParameter(twin, value(index));
    linkGuard_ = true;
}

// Works from the stored knob values, so both must be in place before the call. The result is in Hz
// and does not depend on the sample rate, which is why prepare leaves the rates out. A division of
// 0.5 s gives 2 Hz.
void FxStereoChorusRack::applyRate(ChorusVoice& voice, int32_t rateIndex, int32_t syncIndex) noexcept {
    const float x = value(rateIndex);
    double hz = 0.0;
    if (value(syncIndex) < 0.5f) {
        // 0.08 Hz to 9.988 Hz along the default pot law.
        hz = static_cast<double>(PotTaper::law(kRateKind, x)) * 9.92 + 0.08;
    } else {
        // One cycle per division at the tempo of this moment.
        hz = 1.0 / static_cast<double>(DelayBPM::divisionSeconds(x, getTempo()));
    }
    voice.rateTarget.store(static_cast<float>(hz), std::memory_order_relaxed);
}

// Computes all four tap positions whatever the tap count, so a change of the voices knob only has
// to store the new count. At x = 0.5 the base is 10.5 ms; the first tap then sits at 12.5 ms and
// the fourth at 29.5 ms, which is 600 and 1416 samples at 48 kHz. v must be 0 or 1, as it also
// indexes baseDelayMs_.
void FxStereoChorusRack::applyDelays(int32_t v, float x) noexcept {
    ChorusVoice& voice = v == 0 ? voiceA_ : voiceB_;
    const float ms = static_cast<float>(19.0 * static_cast<double>(limitToUnit(x)) + 1.0);
    baseDelayMs_[static_cast<std::size_t>(v)].store(ms, std::memory_order_relaxed);
    const double base = static_cast<double>(ms) * 0.001;
    const double fs = sharedSampleRate();
    for (int32_t k = 0; k < ChorusVoice::kMaxTaps; ++k)
        voice.tapDelay[static_cast<std::size_t>(k)].store(static_cast<float>((base + kTapOffsets[k]) * fs),
                                                          std::memory_order_relaxed);
}

float FxStereoChorusRack::getParameter(int32_t index) { return isParameterIndex(index) ? value(index) : 0.0f; }

std::wstring FxStereoChorusRack::getParameterText(int32_t index) {
    if (!isParameterIndex(index))
        return FxCommon::getParameterText(index);
    const float x = value(index);
    switch (index) {
        case kRateA:
        case kRateB: {
            const bool a = index == kRateA;
            // Sync is on from 0.5, the division text only above it.
            if (value(a ? kSyncA : kSyncB) > 0.5f)
                return DelayBPM::divisionName(x);
            // Shows the rate applyRate last computed, so the text needs no second copy of the pot
            // law.
            const float hz = (a ? voiceA_ : voiceB_).rateTarget.load(std::memory_order_relaxed);
            return formatWString(L"%1.2fHz", static_cast<double>(hz));
        }
        case kShapeA:
            return kShapeNames[shapeOfA(x)];
        case kShapeB:
            return kShapeNames[shapeOfB(x)];
        case kVoicesA:
        case kVoicesB:
            return formatWString(L"%d", tapsOf(x));
        case kLowCutA:
        case kLowCutB: {
            // One decimal below 100 Hz, none from there on: a knob at 0 reads "20.0Hz", one at 0.5
            // reads "260Hz".
            const float hz = lowCutHz(x);
            return hz < 100.0f ? formatWString(L"%1.1fHz", static_cast<double>(hz))
                               : formatWString(L"%1.0fHz", static_cast<double>(hz));
        }
        case kHighCutA:
        case kHighCutB: {
            // The knob's corner, even where the design holds it below Nyquist.
            const float hz = highCutHz(x);
            const double khz = static_cast<double>(hz / 1000.0f);
            // The choice is made on the value in Hz: 9500 Hz reads "9.5KHz", 18000 Hz reads
            // "18KHz".
            return hz < 10000.0f ? formatWString(L"%1.1fKHz", khz) : formatWString(L"%1.0fKHz", khz);
        }
        case kWidth:
        case kMix:
            return formatWString(L"%d", percentOf(x));
        case kPanA:
        case kPanB:
            return panText(x);
        case kSyncA:
        case kSyncB:
        case kLink:
            // Link reads "ON" at exactly 0.5 although it switches on only above it.
            return switchText(x);
        default:
            // The depth and delay knobs end up here and use the base class's text.
            return FxCommon::getParameterText(index);
    }
}

void FxStereoChorusRack::refresh() {
    voiceA_.clearLine();
    voiceB_.clearLine();
}

void FxStereoChorusRack::prepare() {
    voiceA_.clearLineAndIndex();
    voiceB_.clearLineAndIndex();
    // The wet path restarts from the silent lines as a whole: filter memories
    // left from the old rate would ring through the new designs (a corner held
    // just below Nyquist turns them into a burst of 20 dB and more).
    for (FiltBiQuad* filter : {&lowCutA_, &highCutA_, &lowCutB_, &highCutB_})
        filter->clearState();
    // With link on, the two depth entries also forward to each other, which changes nothing
    // because linked depths already hold the same value.
    for (const int32_t index : kRateDependent)
        setParameter(index, value(index));
}

void FxStereoChorusRack::processBlock(const FxBlock& block) {
    runProcessBlock(block, [this, channels = block.channels](float** in, float** out, int32_t n) {
        runChorusPieces(in, out, n, channels,
                        [this](const float* const* i, float* const* o, int32_t m, int32_t c) { processChunk(i, o, m, c); });
    });
}

// Voice A always runs; voice B, the width and the pans take part only when there is a second
// channel. The wet buffers are filtered in place.
void FxStereoChorusRack::processChunk(const float* const* in, float* const* out, int32_t n, int32_t channels) noexcept {
    const float fs = sharedSampleRate();
    const float mix = mix_.load(std::memory_order_relaxed);
    float* wetA = runVoiceWet(voiceA_, wetA_, in[0], n, fs);
    // Each wet signal through its low cut, then its high cut.
    processBiquadCascade<2>({&lowCutA_, &highCutA_}, wetA, wetA, n);
    // Must return before in[1] and out[1] are touched, since a one-channel record has neither.
    // Voice B's line and filters stand still meanwhile.
    if (channels == 1) {
        mixDryWet(in[0], wetA, out[0], n, mix);
        return;
    }
    // Both voices have read their inputs before the final mix first writes to out.
    float* wetB = runVoiceWet(voiceB_, wetB_, in[1], n, fs);
    processBiquadCascade<2>({&lowCutB_, &highCutB_}, wetB, wetB, n);
    MidSideMix stereo;
    stereo.side = sideGain_.load(std::memory_order_relaxed);
    stereo.mid = midGain_.load(std::memory_order_relaxed);
    stereo.panA = panA_.load(std::memory_order_relaxed);
    stereo.panB = panB_.load(std::memory_order_relaxed);
    stereo.mix = mix;
    mixMidSide(wetA, wetB, in[0], in[1], out[0], out[1], n, stereo);
}
