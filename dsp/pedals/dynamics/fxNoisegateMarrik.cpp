#include "dsp/pedals/dynamics/fxNoisegateMarrik.h"

#include <cmath>

fxNoisegateMarrik::fxNoisegateMarrik() {
    setParameter(kThreshold, 0.5f);
    setParameter(kSpeed, 0.5f);
    parameters_[kMode] = 0.4f;
    modeSwitch_.store(0.4f, std::memory_order_relaxed);
    outputLowPass_.setCutoff(kOutputLowPassHz);
    // The base constructor cannot reach this prepare: without it the splits
    // would have no cutoffs.
    prepare();
}

bool fxNoisegateMarrik::gatesHighBandOnly(float mode) noexcept { return !std::isnan(mode) && mode > 0.5f; }

void fxNoisegateMarrik::setParameter(int32_t index, float value) {
    if (!isParameterIndex(index))
        return;
    parameters_[static_cast<size_t>(index)] = value;
    apply(index);
}

float fxNoisegateMarrik::getParameter(int32_t index) {
    return isParameterIndex(index) ? parameters_[static_cast<size_t>(index)] : 0.0f;
}

std::wstring fxNoisegateMarrik::getParameterText(int32_t index) {
    if (index == kMode) {
        const float v = std::isnan(parameters_[kMode]) ? 0.0f : parameters_[kMode];
        return v < 0.5f ? L"MUTE" : L"REDUC";
    }
    return FxCommon::getParameterText(index);
}

void fxNoisegateMarrik::apply(int32_t index) noexcept {
    const float v = parameters_[static_cast<size_t>(index)];
    if (index == kThreshold) {
        thresholdLinear_ = gateThreshold(v);
        gate_.setThreshold(thresholdLinear_);
    } else if (index == kSpeed) {
        gate_.setCoefficients(gateSpeeds(v, sharedSampleRate()));
    } else {
        modeSwitch_.store(v, std::memory_order_relaxed);
    }
}

void fxNoisegateMarrik::prepare() {
    gate_.designSplits();
    // Designed here too, so the one-pole keeps its 1000 Hz after a change of
    // rate; its state carries on.
    outputLowPass_.setCutoff(kOutputLowPassHz);
    apply(kThreshold);
    apply(kSpeed);
}

void fxNoisegateMarrik::processBlock(const FxBlock& block) {
    if (block.frames <= 0 || block.channels <= 0 || !block.inputs || !block.outputs || !block.inputs[0] ||
        !block.outputs[0])
        return;
    const float* key = block.aux && block.aux[0] ? block.aux[0] : block.inputs[0];
    runProcess(block.inputs, block.outputs, block.frames, 1, [this, key](float** in, float** out, int32_t frames) {
        processChain(in[0], key, out[0], frames);
    });
}

void fxNoisegateMarrik::processChain(const float* in, const float* key, float* out, int32_t n) noexcept {
    if (!gatesHighBandOnly(modeSwitch_.load(std::memory_order_relaxed))) {
        gate_.process(in, key, out, n, ThreeBandOutput{});
        return;
    }
    // Only the high band is gated; A passes as it is, and the sum passes the
    // one-pole, open or not.
    FiltOnePole::LowPassRun darken(outputLowPass_);
    gate_.process(in, key, out, n, [&darken](float x, float a, float, float high, float, float) {
        return darken.step((x - a) * high + a);
    });
    darken.store(outputLowPass_);
}
