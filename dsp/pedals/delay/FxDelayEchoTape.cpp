/*
 * Turns the input into one mono echo signal that is metered, saturated, run through three delay
 * heads, combined by head mode, shelved and added to the dry sides. Knob values arrive through
 * applyParameter, which converts them into gains, codes, filter designs or head targets; runChunk
 * reads the atomic ones once per chunk. Head times hang on both the sync switch and the sample
 * rate, so applyTimes runs from either knob and again in prepare, once the heads have restarted.
 * Successive chunks reuse the same echo buffers.
 */
#include "dsp/pedals/delay/FxDelayEchoTape.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "dsp/framework/DelayBPM.h"
#include "dsp/framework/FxLimits.h"
#include "dsp/framework/StringFormat.h"
#include "dsp/framework/UnitRange.h"

namespace {

// Index 13 is left for last in the constructor: index 7 aims the heads from the stored time, which
// does not hold its default yet.
constexpr int32_t kConstructionOrder[] = {0, 6, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12};
// Time and the shelves depend on the sample rate, so a new rate needs them applied again; gains,
// balance, feedback and head mode do not.
constexpr int32_t kPrepareOrder[] = {2, 13, 8, 9, 10, 5, 4};
constexpr float kDefaults[FxDelayEchoTape::kParameterCount] = {0.5f, 0.5f, 0.5f, 0.006f, 0.5f, 0.5f, 0.5f,
                                                               1.0f, 0.5f, 0.5f, 0.5f,  0.5f, 0.5f, 0.75f};

// Free head times: a + b·v ms.
constexpr double kFreeMs[FxDelayEchoTape::kHeadCount][2] = {{69.0, 108.0}, {131.0, 206.0}, {189.0, 300.0}};

constexpr float kBassHz = 125.0f;
constexpr float kTrebleHz = 3500.0f;
constexpr float kShelfSlope = 4.0f;
constexpr double kMeterWindowSeconds = 0.05;

float decibelGain(float v) noexcept { return std::pow(10.0f, (30.0f * limitToUnit(v) - 15.0f) / 20.0f); }
float shelfDb(float v) noexcept { return 24.0f * limitToUnit(v) - 12.0f; }

// The dB texts: one decimal at the low end (at or below −10 dB for the gains,
// below −10 dB for the shelves), two below +10 dB, one above.
std::wstring gainText(float db, bool lowIncludesTen) {
    // Only a value of exactly −10 dB tells the two rules apart: the gains print "-10.0dB", the
    // shelves "-10.00dB".
    if (lowIncludesTen ? db <= -10.0f : db < -10.0f)
        return formatWString(L"%1.1fdB", static_cast<double>(db));
    if (db < 0.0f)
        return formatWString(L"%1.2fdB", static_cast<double>(db));
    if (db < 10.0f)
        return formatWString(L"+%1.2fdB", static_cast<double>(db));
    return formatWString(L"+%1.1fdB", static_cast<double>(db));
}

std::wstring balanceText(float v) {
    v = limitToUnit(v);
    if (v < 0.5f) {
        // The cast drops the fraction: 0.25 reads "25L", and a value less than one hundredth from
        // the centre reads "0" without a side.
        const int n = static_cast<int>((0.5f - v) * 100.0f);
        return n == 0 ? std::wstring(L"0") : formatWString(L"%dL", n);
    }
    const int n = static_cast<int>((v - 0.5f) * 100.0f);
    return n == 0 ? std::wstring(L"0") : formatWString(L"%dR", n);
}

}  // namespace

FxDelayEchoTape::FxDelayEchoTape() : KnobFrame(kParameterCount) {
    echoBuffer_.resize(kMaxFxFrames);
    for (auto& buffer : headOutputs_)
        buffer.resize(kMaxFxFrames);
    refresh();
    setTapeCurve(saturation_);
    for (int32_t index : kConstructionOrder)
        setParameter(index, kDefaults[index]);
    setParameter(kTime, kDefaults[kTime]);
    meterDb_.store(0.0f, std::memory_order_relaxed);
}

// The first head sits at v · 7.2/13, the others at fixed steps above it. The steps are 1/13 and
// 4/13 while the first is below 1/13, then 3/13 and 6/13: 0.1 gives about 0.055, 0.132 and 0.363,
// while 0.75 gives 0.415, 0.646 and 0.877.
std::array<float, FxDelayEchoTape::kHeadCount> FxDelayEchoTape::headDivisions(float time) noexcept {
    const float d = static_cast<float>(static_cast<double>(limitToUnit(time)) * 7.2 / 13.0);
    if (d < 0.07692308f)
        return {d, d + 0.07692308f, d + 0.30769232f};
    return {d, d + 0.23076923f, d + 0.46153846f};
}

// Takes the time as an argument because setParameter acts before it stores: during a time change,
// getParameter(kTime) still returns the old value.
void FxDelayEchoTape::applyTimes(float time) {
    const float rate = sharedSampleRate();
    if (times_.timeSynced(syncSwitch_.load(std::memory_order_relaxed))) {
        const auto divisions = headDivisions(time);
        for (int k = 0; k < kHeadCount; ++k)
            heads_[static_cast<size_t>(k)].line.setTarget(
                DelayTime::syncedSamples(divisions[static_cast<size_t>(k)], getTempo(), rate));
        return;
    }
    // At 0.75 the heads aim at 150, 285.5 and 414 ms; the 0.001 turns them into seconds.
    const double v = static_cast<double>(limitToUnit(time));
    for (int k = 0; k < kHeadCount; ++k)
        heads_[static_cast<size_t>(k)].line.setTarget(
            DelayTime::freeSamples((kFreeMs[k][0] + kFreeMs[k][1] * v) * 0.001, rate));
}

void FxDelayEchoTape::applyParameter(int32_t index, float value) {
    switch (index) {
        case kInputGain:
            inputGain_.store(decibelGain(value), std::memory_order_relaxed);
            break;
        case kOutputGain:
            outputGain_.store(decibelGain(value), std::memory_order_relaxed);
            break;
        case kBalance: {
            // Only the far side is turned down: 0.25 gives left 1 and right 0.5, and the centre
            // leaves both at 1.
            const float v = limitToUnit(value);
            echoGainLeft_.store(v <= 0.5f ? 1.0f : 2.0f * (1.0f - v), std::memory_order_relaxed);
            echoGainRight_.store(v <= 0.5f ? 2.0f * v : 1.0f, std::memory_order_relaxed);
            break;
        }
        case kWobble: {
            const double v = static_cast<double>(limitToUnit(value));
            wobbleMax_.store(static_cast<float>((0.0003 + 0.0004 * v) * 44100.0), std::memory_order_relaxed);
            wobbleMin_.store(static_cast<float>((0.0001 + 0.0002 * v) * 44100.0), std::memory_order_relaxed);
            break;
        }
        case kHeadMode:
            // Codes lie a thousandth apart, so the head combinations fill only the bottom of the
            // range: 0.006 gives 6, while 0.5 gives 500, which runChunk plays without delay.
            headMode_.store(static_cast<int32_t>(limitToUnit(value) * 1000.0f), std::memory_order_relaxed);
            break;
        case kBass:
            bassShelf_.setLowShelf(shelfDb(value), kBassHz, kShelfSlope);
            break;
        case kTreble:
            trebleShelf_.setHighShelf(shelfDb(value), kTrebleHz, kShelfSlope);
            break;
        case kSync:
            // The switch must be stored first, since applyTimes reads it to choose between
            // divisions and milliseconds.
            syncSwitch_.store(value, std::memory_order_relaxed);
            applyTimes(getParameter(kTime));
            break;
        case kFeedback:
            feedback_.store(limitToUnit(value), std::memory_order_relaxed);
            break;
        case kEchoLevel:
            echoLevel_.store(limitToUnit(value), std::memory_order_relaxed);
            break;
        case kTime:
            applyTimes(value);
            break;
        default:  // 8..10: stored only
            break;
    }
}

std::wstring FxDelayEchoTape::getParameterText(int32_t index) {
    switch (index) {
        case kInputGain:
        case kOutputGain:
            return gainText(30.0f * limitToUnit(getParameter(index)) - 15.0f, true);
        case kBass:
        case kTreble:
            return gainText(shelfDb(getParameter(index)), false);
        case kBalance:
            return balanceText(getParameter(index));
        case kHeadMode:
            return formatWString(L"Mode: %d", headMode() + 1);
        case kSync:
            return times_.switchText(getParameter(kSync));
        case kHead1Time:
        case kHead1Time + 1:
        case kHead1Time + 2: {
            const int k = index - kHead1Time;
            if (times_.textSynced(syncSwitch_.load(std::memory_order_relaxed)))
                return DelayBPM::divisionName(headDivisions(getParameter(kTime))[static_cast<size_t>(k)]);
            // What plays: the bounded target.
            const float rate = sharedSampleRate();
            const float ms = rate > 0.0f ? heads_[static_cast<size_t>(k)].line.target() / rate * 1000.0f : 0.0f;
            return formatWString(L"%1.0f", static_cast<double>(ms));
        }
        default:
            return FxCommon::getParameterText(index);
    }
}

void FxDelayEchoTape::refresh() {
    echoBuffer_.clear();
    for (auto& buffer : headOutputs_)
        buffer.clear();
    for (auto& head : heads_)
        head.restart();
}

// The restart has to come first: it puts the head times at 0, and reapplying index 13 then sets
// their targets for the current rate.
void FxDelayEchoTape::prepare() {
    refresh();
    reapply(kPrepareOrder, static_cast<int32_t>(std::size(kPrepareOrder)));
}

void FxDelayEchoTape::processBlock(const FxBlock& block) {
    runProcessBlock(block, [this, &block](float** in, float** out, int32_t n) {
        const float lo = wobbleMin_.load(std::memory_order_relaxed);
        const float hi = wobbleMax_.load(std::memory_order_relaxed);
        // Drawn once, ahead of the chunks, so that the wobble does not jump at a chunk border
        // inside the block.
        wobble_ = tapeWobble(lo, hi, random_.next());
        runTapeChunks(in, out, n, block.channels,
                      [this](const float* inL, const float* inR, float* outL, float* outR, int32_t frames) {
                          runChunk(inL, inR, outL, outR, frames);
                      });
    });
}

// Handles at most kMaxFxFrames frames, the size of the echo buffers. A null inR means a mono
// input; a non-null outR needs inR as well, because the right dry is read from it. Outputs are
// written only after the echo is finished.
void FxDelayEchoTape::runChunk(const float* inL, const float* inR, float* outL, float* outR, int32_t n) noexcept {
    const float inputGain = inputGain_.load(std::memory_order_relaxed);
    const float outputGain = outputGain_.load(std::memory_order_relaxed);
    const float feedback = feedback_.load(std::memory_order_relaxed);
    const float echoLevel = echoLevel_.load(std::memory_order_relaxed);
    const float gainL = echoGainLeft_.load(std::memory_order_relaxed);
    const float gainR = echoGainRight_.load(std::memory_order_relaxed);
    const int32_t mode = headMode_.load(std::memory_order_relaxed);
    // At 48000 Hz this is 2400 frames. Count and peak are members, so a window can span several
    // chunks.
    const float window = static_cast<float>(kMeterWindowSeconds * static_cast<double>(sharedSampleRate()));
    float* echo = echoBuffer_.data();

    // Echo input and its meter: the frame that closes a window adds no peak.
    for (int32_t i = 0; i < n; ++i) {
        const float e = inR ? (inL[i] * inputGain + inR[i] * inputGain) * 0.5f : inL[i] * inputGain;
        echo[i] = e;
        if (static_cast<float>(meterCount_) < window) {
            meterPeak_ = std::max(meterPeak_, std::fabs(e));
            ++meterCount_;
        } else {
            // Silence gives minus infinity here, and the lowest reading is stored in its place.
            // Finite values are stored unlimited; getMeterValue clamps them.
            const float db = 20.0f * std::log10(meterPeak_);
            meterDb_.store(std::isfinite(db) ? db : kMeterLowest, std::memory_order_relaxed);
            meterCount_ = 0;
            meterPeak_ = 0.0f;
        }
    }
    saturation_.processPolynomialAlt(echo, echo, n);

    float* h1 = headOutputs_[0].data();
    float* h2 = headOutputs_[1].data();
    float* h3 = headOutputs_[2].data();
    const float wobble = wobble_;
    // The three heads run in any mode, so a newly selected head already has the recent input on
    // its line. Their outputs need separate buffers because echo is still the input of this loop;
    // the switch below then overwrites it with the chosen sum, unscaled.
    for (int32_t i = 0; i < n; ++i) {
        h1[i] = heads_[0].process(echo[i], feedback, wobble);
        h2[i] = heads_[1].process(echo[i], feedback, wobble);
        h3[i] = heads_[2].process(echo[i], feedback, wobble);
    }
    switch (mode) {
        case 0: std::copy_n(h1, n, echo); break;
        case 1: std::copy_n(h2, n, echo); break;
        case 2: std::copy_n(h3, n, echo); break;
        case 3: for (int32_t i = 0; i < n; ++i) echo[i] = h1[i] + h3[i]; break;
        case 4: for (int32_t i = 0; i < n; ++i) echo[i] = h1[i] + h2[i]; break;
        case 5: for (int32_t i = 0; i < n; ++i) echo[i] = h2[i] + h3[i]; break;
        case 6: for (int32_t i = 0; i < n; ++i) echo[i] = h1[i] + h2[i] + h3[i]; break;
        default: break;  // the saturated input, without delay
    }
    for (int32_t i = 0; i < n; ++i)
        echo[i] *= echoLevel;
    bassShelf_.process(echo, echo, n);
    trebleShelf_.process(echo, echo, n);

    // Both sides take the same echo and differ only in balance gain and dry. The input gain does
    // not touch the dry, the output gain does.
    for (int32_t i = 0; i < n; ++i)
        outL[i] = (echo[i] * gainL + inL[i]) * outputGain;
    if (outR)
        for (int32_t i = 0; i < n; ++i)
            outR[i] = (echo[i] * gainR + inR[i]) * outputGain;
}

bool FxDelayEchoTape::getMeterValue(int32_t kind, uint8_t* destination, int32_t size) {
    if (!destination || getMeterKind(kind) == 0 || size < 4)
        return false;
    const float reading = std::clamp(meterDb_.load(std::memory_order_relaxed), kMeterLowest, kMeterHighest);
    // Copied as bytes, so the destination needs no float alignment; a refused call leaves it
    // untouched.
    std::memcpy(destination, &reading, sizeof reading);
    return true;
}
