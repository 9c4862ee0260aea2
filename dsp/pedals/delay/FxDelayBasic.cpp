/*
 * Runs a mono feedback delay whose length glides toward a target set by the time value, the sync
 * switch and the tempo. setParameter keeps the raw value and also turns it into working state for
 * the audio loop: level, feedback, the line's target and the shelf. prepare and tempoChanged
 * rebuild from the raw values. processSamples glides, writes and reads once per frame and carries
 * the last echo into the next call.
 */
#include "dsp/pedals/delay/FxDelayBasic.h"

#include <cstddef>

#include "dsp/framework/UnitRange.h"

namespace {

// Sync is left out, so prepare relies on syncSwitch_ already holding the right value when the time
// is applied.
constexpr int32_t kReapplyOrder[] = {FxDelayBasic::kLevel, FxDelayBasic::kFeedback, FxDelayBasic::kTime,
                                     FxDelayBasic::kTone};

}  // namespace

FxDelayBasic::FxDelayBasic() {
    // First with every parameter 0, as a freshly built effect.
    prepare();
    // The first prepare copied the zero parameters into level and feedback, so both are set again
    // here.
    level_.store(0.6f, std::memory_order_relaxed);
    feedback_.store(0.6f, std::memory_order_relaxed);
    syncSwitch_.store(1.0f, std::memory_order_relaxed);
    for (std::size_t i = 0; i < kDefaults.size(); ++i)
        parameters_[i].store(kDefaults[i], std::memory_order_relaxed);
    tone_.setHighShelf(-kShelfRangeDb, kShelfFrequency, kShelfSlope);
    // Then the defaults, from an empty line that glides up to its time.
    prepare();
}

void FxDelayBasic::setParameter(int32_t index, float value) {
    if (!isParameterIndex(index))
        return;
    applyParameter(index, value);
    parameters_[static_cast<std::size_t>(index)].store(value, std::memory_order_relaxed);
}

float FxDelayBasic::getParameter(int32_t index) {
    if (!isParameterIndex(index))
        return 0.0f;
    return parameters_[static_cast<std::size_t>(index)].load(std::memory_order_relaxed);
}

std::wstring FxDelayBasic::getParameterText(int32_t index) {
    const float sync = syncSwitch_.load(std::memory_order_relaxed);
    // The label takes the line's target, not its gliding position, so it shows the final time at
    // once.
    if (index == kTime)
        return times_.label(getParameter(kTime), sync, line_.target(), sharedSampleRate());
    if (index == kSync)
        return times_.switchText(getParameter(kSync));
    return FxCommon::getParameterText(index);
}

void FxDelayBasic::applyParameter(int32_t index, float value) {
    switch (index) {
        case kTime:
            applyTime(value);
            break;
        case kFeedback:
            feedback_.store(limitToUnit(value), std::memory_order_relaxed);
            break;
        case kLevel:
            level_.store(limitToUnit(value), std::memory_order_relaxed);
            break;
        case kTone:
            // The gain runs from −18 dB at 0 to 0 dB at 1, so the shelf only cuts; 0.5 gives −9
            // dB.
            tone_.setHighShelf((limitToUnit(value) - 1.0f) * kShelfRangeDb, kShelfFrequency, kShelfSlope);
            break;
        case kSync:
            syncSwitch_.store(value, std::memory_order_relaxed);
            // The switch is stored first because applyTime reads syncSwitch_ to decide whether the
            // unchanged time value means seconds or a division.
            applyTime(getParameter(kTime));
            break;
        default:
            break;
    }
}

void FxDelayBasic::applyTime(float value) {
    const float rate = sharedSampleRate();
    const bool synced = times_.timeSynced(syncSwitch_.load(std::memory_order_relaxed));
    // With v = 0.6 at 44100 Hz the free time is 0.001 + 0.999 · 0.6 = 0.6004 s, about 26478
    // samples; synced, the same value picks row int(7.8) = 7.
    line_.setTarget(synced ? DelayTime::syncedSamples(value, getTempo(), rate)
                           : DelayTime::freeSamples(DelayTime::linearSeconds(value, kFreeMinSeconds, kFreeSpanSeconds),
                                                    rate));
}

void FxDelayBasic::refresh() {
    line_.clear();
    // The last read and the shelf's memory belong to the echoes just cleared:
    // left alone, one stale sample would re-enter the loop after the switch.
    lastEcho_ = 0.0f;
    tone_.clearState();
}

void FxDelayBasic::tempoChanged() { applyTime(getParameter(kTime)); }

void FxDelayBasic::prepare() {
    line_.restart();
    lastEcho_ = 0.0f;
    for (int32_t index : kReapplyOrder)
        applyParameter(index, getParameter(index));
}

void FxDelayBasic::processChannels(float** inputs, float** outputs, int32_t frames) {
    runProcess(inputs, outputs, frames, 1,
               [this](float** in, float** out, int32_t n) { processSamples(in[0], out[0], n); });
}

void FxDelayBasic::processSamples(const float* in, float* out, int32_t n) noexcept {
    const float feedback = feedback_.load(std::memory_order_relaxed);
    const float level = level_.load(std::memory_order_relaxed);
    float echo = lastEcho_;
    for (int32_t i = 0; i < n; ++i) {
        line_.glide(kGlideFactor, kGlideSnap);
        // Here echo still holds the previous frame's read, taken before level and shelf, so
        // neither changes how fast the repeats decay.
        line_.write(echo * feedback + inputGain_ * in[i]);
        echo = line_.read();
        out[i] = echo * level;
    }
    lastEcho_ = echo;
    // The shelf darkens the echoes at the output only, then the dry joins at unity.
    tone_.process(out, out, n);
    // The dry signal is read again after out has served as the echo buffer, so in and out must be
    // separate.
    for (int32_t i = 0; i < n; ++i)
        out[i] = in[i] + out[i];
}
