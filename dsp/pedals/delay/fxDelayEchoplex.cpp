/*
 * Turns knob values into loop factors, a delay target and filter settings, then renders echoes
 * block by block. processBlock draws the wobble and cuts the block into chunks. runChunk scales
 * the input into echoes_, lets runSide replace it with finished echoes, and adds the untouched dry
 * signal. Line, loop filter and last echo live in members, so one chunk carries on where the
 * previous one ended.
 */
#include "dsp/pedals/delay/fxDelayEchoplex.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "dsp/framework/FxLimits.h"
#include "dsp/framework/UnitRange.h"

namespace {

// Sync (7) comes last because it applies the time again. Input gain (0) and spread (6) are absent:
// what they store does not depend on the sample rate.
constexpr int32_t kPrepareOrder[] = {2, 1, 3, 4, 5, 7};
constexpr float kDefaults[fxDelayEchoplex::kParameterCount] = {0.5f, 0.6f, 0.6f, 0.75f, 0.5f, 0.5f, 0.5f, 1.0f};
// Time (3) precedes sync (7), whose case reads the stored time back; the other way round it would
// work from a time not yet set.
constexpr int32_t kConstructionOrder[] = {0, 2, 1, 3, 4, 5, 6, 7};

constexpr float kShelfSlope = 0.7f;

float shelfDb(float v) noexcept { return 20.0f * limitToUnit(v) - 10.0f; }

}  // namespace

fxDelayEchoplex::fxDelayEchoplex() : KnobFrame(kParameterCount) {
    for (auto& buffer : echoes_)
        buffer.resize(kMaxFxFrames);
    setTapeCurve(saturation_);
    for (int32_t index : kConstructionOrder)
        setParameter(index, kDefaults[index]);
    prepare();
}

// The polynomial bends the knob so that short times get more travel. At 44100 Hz, 0 gives 0.08 s
// or 3528 samples; 0.5 gives about 0.264 s and 1 about 0.699 s.
float fxDelayEchoplex::freeSamples(float v, float rate) noexcept {
    const double x = static_cast<double>(limitToUnit(v));
    const double taper = 0.31467932 * x * x + 0.37623838 * x + 0.16335705 * x * x * x + 0.1445363 * x * x * x * x;
    return static_cast<float>((taper * 0.62 + 0.08) * static_cast<double>(rate));
}

void fxDelayEchoplex::applyParameter(int32_t index, float value) {
    switch (index) {
        case kInputGain:
            inputGain_.store(std::pow(10.0f, (30.0f * limitToUnit(value) - 15.0f) / 20.0f), std::memory_order_relaxed);
            break;
        case kFeedback:
            feedback_.store(kFeedbackScale * limitToUnit(value), std::memory_order_relaxed);
            break;
        case kEchoLevel:
            echoLevel_.store(limitToUnit(value), std::memory_order_relaxed);
            break;
        case kTime: {
            const float rate = sharedSampleRate();
            const float samples = times_.timeSynced(syncSwitch_.load(std::memory_order_relaxed))
                                      ? DelayTime::syncedSamples(value, getTempo(), rate)
                                      : freeSamples(value, rate);
            // Only the target changes here. runSide glides toward it sample by sample, covering
            // about 63 % of a change in 1000 samples, so the time does not jump.
            for (auto& head : heads_)
                head.line.setTarget(samples);
            break;
        }
        case kShelf2500:
            for (auto& shelf : shelf2500_)
                shelf.setLowShelf(shelfDb(value), 2500.0f, kShelfSlope);
            break;
        case kShelf150:
            for (auto& shelf : shelf150_)
                shelf.setLowShelf(shelfDb(value), 150.0f, kShelfSlope);
            break;
        case kSpread:
            spread_.store(limitToUnit(value), std::memory_order_relaxed);
            break;
        case kSync:
            // Store the switch first: the time case reads it to choose between synced and free.
            syncSwitch_.store(value, std::memory_order_relaxed);
            applyParameter(kTime, getParameter(kTime));
            break;
        default:
            break;
    }
}

std::wstring fxDelayEchoplex::getParameterText(int32_t index) {
    if (index == kTime)
        return times_.label(getParameter(kTime), syncSwitch_.load(std::memory_order_relaxed), heads_[0].line.target(),
                            sharedSampleRate());
    if (index == kSync)
        return times_.switchText(getParameter(kSync));
    return FxCommon::getParameterText(index);
}

void fxDelayEchoplex::refresh() {
    for (auto& head : heads_)
        head.line.clear();
}

void fxDelayEchoplex::prepare() {
    refresh();
    for (auto& voicing : voicing_)
        designBodyVoicing(voicing);
    for (auto& filter : loopFilters_)
        filter.setCutoff(kLoopCutoffHz);
    reapply(kPrepareOrder, static_cast<int32_t>(std::size(kPrepareOrder)));
}

void fxDelayEchoplex::processBlock(const FxBlock& block) {
    runProcessBlock(block, [this, &block](float** in, float** out, int32_t n) {
        // Drawn before the block is cut up, so its chunks share one wobble. A draw of 16384 gives
        // 8.82 + 13.23 · 0.5 = 15.435.
        wobble_[0] = tapeWobble(kWobbleMin, kWobbleMax, random_.next());
        if (block.channels > 1)
            wobble_[1] = tapeWobble(kWobbleMin, kWobbleMax, random_.next());
        runTapeChunks(in, out, n, block.channels,
                      [this](const float* inL, const float* inR, float* outL, float* outR, int32_t frames) {
                          runChunk(inL, inR, outL, outR, frames);
                      });
    });
}

void fxDelayEchoplex::runSide(int side, float* buffer, int32_t n, float feedback, float echoLevel) noexcept {
    const auto s = static_cast<size_t>(side);
    TapeHead& head = heads_[s];
    const float wobble = wobble_[s];
    // The curve acts on the input alone, before the loop, so repeats are not saturated again.
    saturation_.processPolynomialAlt(buffer, buffer, n);
    FiltOnePole::LowPassRun loop(loopFilters_[s]);
    float last = head.lastEcho;
    for (int32_t i = 0; i < n; ++i) {
        head.line.glide(TapeHead::kGlideFactor, TapeHead::kGlideSnap, wobble);
        head.line.write(last * feedback + buffer[i]);
        last = head.line.read();
        // Level is applied outside the loop: at 0 the echoes are silent but keep circulating in
        // the line.
        buffer[i] = last * echoLevel;
        // Only the fed-back echo passes the loop's low-pass.
        last = loop.step(last);
    }
    // Hand the local filter state and last echo back, or the next chunk would resume from stale
    // values.
    loop.store(loopFilters_[s]);
    head.lastEcho = last;
    shelf2500_[s].process(buffer, buffer, n);
    shelf150_[s].process(buffer, buffer, n);
    runBodyVoicing(voicing_[s], buffer, buffer, n);
}

void fxDelayEchoplex::runChunk(const float* inL, const float* inR, float* outL, float* outR, int32_t n) noexcept {
    const float inputGain = inputGain_.load(std::memory_order_relaxed);
    const float feedback = feedback_.load(std::memory_order_relaxed);
    const float echoLevel = echoLevel_.load(std::memory_order_relaxed);
    float* eL = echoes_[0].data();
    for (int32_t i = 0; i < n; ++i)
        eL[i] = inL[i] * inputGain;
    runSide(0, eL, n, feedback, echoLevel);
    if (!inR) {
        for (int32_t i = 0; i < n; ++i)
            outL[i] = eL[i] + inL[i];
        return;
    }
    float* eR = echoes_[1].data();
    for (int32_t i = 0; i < n; ++i)
        eR[i] = inR[i] * inputGain;
    runSide(1, eR, n, feedback, echoLevel);

    const float spread = spread_.load(std::memory_order_relaxed);
    // In both branches own and across add up to 1. At 0.75, half the left echo stays left and half
    // joins the right, whose own echo is unchanged.
    if (spread > 0.5f) {
        const float own = 2.0f * (1.0f - spread);
        const float across = 2.0f * (spread - 0.5f);
        for (int32_t i = 0; i < n; ++i) {
            // Read all four samples before writing, so the outputs may share the inputs' memory.
            const float l = eL[i], r = eR[i], dryL = inL[i], dryR = inR[i];
            outL[i] = dryL + own * l;
            outR[i] = dryR + r + across * l;
        }
    } else {
        const float across = 2.0f * (0.5f - spread);
        const float own = 2.0f * spread;
        for (int32_t i = 0; i < n; ++i) {
            const float l = eL[i], r = eR[i], dryL = inL[i], dryR = inR[i];
            outL[i] = dryL + l + across * r;
            outR[i] = dryR + own * r;
        }
    }
}
