/*
 * Fades an effect on and off along one linear gain table and supplies plain defaults for parameter
 * texts, tempo and block entry. setEnabled only leaves a request in atomics; the audio side acts
 * on it in switchStep, which the process driver calls once the block's outputs are written. There
 * one position runs down the table, the bypass state flips at the bottom, and the same position
 * runs back up over the following blocks. After switching on, fadeInStep moves a second position
 * over the inputs meanwhile.
 */
#include "dsp/framework/FxCommon.h"

#include <algorithm>
#include <cmath>

#include "dsp/framework/StringFormat.h"

namespace {
constexpr double kSwitchSeconds = 0.003;  // the fade of an on/off switch
}

FxCommon::FxCommon() {
    // Only LibCommon's empty prepare is reachable from here; derived effects
    // run their own set-up in their own constructors.
    rebuildRamp();
    tempo_.store(60.0f, std::memory_order_relaxed);
}

void FxCommon::rebuildRamp() {
    // At 44100 Hz this is floor(132.3) = 132 samples, with gains 0, 1/132 and so on up to 131/132.
    rampLength_ = std::floor(static_cast<float>(static_cast<double>(sharedSampleRate()) * kSwitchSeconds));
    // The negated comparison also catches NaN, for which the integer cast below would be
    // undefined.
    if (!(rampLength_ >= 0.0f) || !std::isfinite(rampLength_))
        rampLength_ = 0.0f;
    const int32_t length = static_cast<int32_t>(rampLength_);
    switchPos_.store(length, std::memory_order_relaxed);
    float* ramp = ramp_.resize(length);
    for (int32_t i = 0; i < length; ++i)
        ramp[i] = static_cast<float>(i) / rampLength_;
}

std::wstring FxCommon::getParameterText(int32_t index) {
    const float value = isParameterIndex(index) ? getParameter(index) : 0.0f;
    return formatWString(L"%1.1f", static_cast<double>(value * 10.0f));
}

std::wstring FxCommon::getParameterName(int32_t index) {
    return formatWString(L"%d", index);
}

void FxCommon::sampleRateChanged() {
    rebuildRamp();
    prepare();
}

void FxCommon::processBlock(const FxBlock& block) {
    if (block.frames <= 0 || block.channels <= 0 || !block.inputs || !block.outputs)
        return;
    processChannels(block.inputs, block.outputs, block.frames);
}

void FxCommon::processChannels(float**, float**, int32_t) {}

// The request is not compared with the present state, so repeating it still runs a full fade.
// enabled_ is read at the switch point, so the last call during a fade-out decides.
void FxCommon::setEnabled(bool enabled) {
    enabled_.store(enabled, std::memory_order_relaxed);
    rampingUp_.store(false, std::memory_order_relaxed);
    rampingDown_.store(true, std::memory_order_relaxed);
    // With a ramp of length 0 the position would be −1: the switch point is 0.
    switchPos_.store(std::max(0, static_cast<int32_t>(rampLength_ - 1.0f)), std::memory_order_relaxed);
}

void FxCommon::setTempo(float bpm) {
    // A zero, negative or non-finite tempo would become infinite delay lengths downstream.
    if (!(bpm > 0.0f) || !std::isfinite(bpm))
        return;
    // Stored before the hook runs, so a tempoChanged override that calls getTempo sees the new
    // value.
    tempo_.store(bpm, std::memory_order_relaxed);
    tempoChanged();
}

void FxCommon::fadeInStep(float** inputs, int32_t frames, int32_t channels) noexcept {
    const float* ramp = ramp_.dataConst();
    int32_t pos = fadeInPos_;
    for (int32_t i = 0; i < frames; ++i) {
        // Tested before the table is read, because the last entry is ramp[L − 1].
        if (static_cast<float>(pos) >= rampLength_) {
            fadingIn_ = false;
            refreshPending_ = false;
            break;
        }
        const float g = ramp[pos];
        for (int32_t ch = 0; ch < channels; ++ch)
            inputs[ch][i] *= g;
        ++pos;
    }
    fadeInPos_ = pos;
}

void FxCommon::switchStep(float** outputs, int32_t frames, int32_t channels) {
    const bool down = rampingDown_.load(std::memory_order_relaxed);
    const bool up = rampingUp_.load(std::memory_order_relaxed);
    if (!down && !up)
        return;
    const float* ramp = ramp_.dataConst();
    int32_t pos = switchPos_.load(std::memory_order_relaxed);
    if (down) {
        for (int32_t i = 0; i < frames; ++i) {
            // With L = 132 the fade starts at position 131 and uses ramp[130] down to ramp[0]; the
            // 132nd sample is the switch point.
            if (pos > 0) {
                --pos;
                const float g = ramp[pos];
                for (int32_t ch = 0; ch < channels; ++ch)
                    outputs[ch][i] *= g;
                continue;
            }
            // The silent switch point: the rest of the block is zero.
            pos = 0;
            for (int32_t ch = 0; ch < channels; ++ch)
                std::memset(outputs[ch] + i, 0, sizeof(float) * static_cast<size_t>(frames - i));
            const bool enabled = enabled_.load(std::memory_order_relaxed);
            rampingDown_.store(false, std::memory_order_relaxed);
            rampingUp_.store(true, std::memory_order_relaxed);
            refreshPending_ = true;
            // Takes effect with the next block, since runProcess has already tested it for this
            // one.
            bypassed_ = !enabled;
            if (enabled) {
                fadingIn_ = true;
                fadeInPos_ = 0;
            }
            break;
        }
    } else {
        for (int32_t i = 0; i < frames; ++i) {
            if (static_cast<float>(pos) >= rampLength_) {
                rampingUp_.store(false, std::memory_order_relaxed);
                refreshPending_ = false;
                break;
            }
            const float g = ramp[pos];
            for (int32_t ch = 0; ch < channels; ++ch)
                outputs[ch][i] *= g;
            ++pos;
        }
        if (static_cast<float>(pos) >= rampLength_ && rampingUp_.load(std::memory_order_relaxed)) {
            // The ramp ended on the block's last sample.
            rampingUp_.store(false, std::memory_order_relaxed);
            refreshPending_ = false;
        }
    }
    switchPos_.store(pos, std::memory_order_relaxed);
    if (refreshPending_) {
        refreshPending_ = false;
        refresh();
    }
}
