#include "dsp/pedals/dynamics/fxNoisegate.h"

#include <algorithm>

#include "dsp/framework/FxLimits.h"

fxNoisegate::fxNoisegate() {
    for (FloatBuffer* b : {&highBuf_, &midBuf_, &lowBuf_, &inLow1000Buf_, &inLow300Buf_})
        b->resize(kMaxFxFrames);
    setParameter(kThreshold, kDefaultThreshold);
    setParameter(kSpeed, kDefaultSpeed);
    // The base constructor cannot reach this prepare: without it the
    // crossovers would have no cutoffs.
    prepare();
}

void fxNoisegate::setParameter(int32_t index, float value) {
    if (index < 0 || index >= kParameterCount)
        return;
    parameters_[static_cast<size_t>(index)] = value;
    if (index == kThreshold)
        applyThreshold();
    else if (index == kSpeed)
        applySpeed();
}

float fxNoisegate::getParameter(int32_t index) {
    return index >= 0 && index < kParameterCount ? parameters_[static_cast<size_t>(index)] : 0.0f;
}

void fxNoisegate::applyThreshold() noexcept {
    thresholdLinear_ = gateThreshold(parameters_[kThreshold]);
    detectHigh_.threshold = thresholdLinear_;
    detectMid_.threshold = thresholdLinear_;
    detectLow_.threshold = thresholdLinear_;
}

void fxNoisegate::applySpeed() noexcept {
    const GateSpeeds speeds = gateSpeeds(parameters_[kSpeed], sharedSampleRate());
    detectHigh_.coef = speeds.high;
    detectMid_.coef = speeds.mid;
    detectLow_.coef = speeds.low;
}

void fxNoisegate::prepare() {
    keySplitHigh_.setCutoff(kGateSplitHighHz);
    keySplitLow_.setCutoff(kGateSplitLowHz);
    inSplitHigh_.setCutoff(kGateSplitHighHz);
    inSplitLow_.setCutoff(kGateSplitLowHz);
    applyThreshold();
    applySpeed();
}

void fxNoisegate::processBlock(const FxBlock& block) {
    if (block.frames <= 0 || block.channels <= 0 || !block.inputs || !block.outputs || !block.inputs[0] ||
        !block.outputs[0])
        return;
    const float* key = block.aux && block.aux[0] ? block.aux[0] : block.inputs[0];
    runProcess(block.inputs, block.outputs, block.frames, 1, [this, key](float** in, float** out, int32_t frames) {
        for (int32_t pos = 0; pos < frames; pos += kMaxFxFrames)
            processChain(in[0] + pos, key + pos, out[0] + pos, std::min(kMaxFxFrames, frames - pos));
    });
}

void fxNoisegate::processChain(const float* in, const float* key, float* out, int32_t n) noexcept {
    float* high = highBuf_.data();
    float* mid = midBuf_.data();
    float* low = lowBuf_.data();
    float* a = inLow1000Buf_.data();
    float* b = inLow300Buf_.data();
    // The key's bands, the two low-passes in parallel.
    gateLowPasses(keySplitHigh_, keySplitLow_, key, high, low, n);
    for (int32_t i = 0; i < n; ++i) {
        mid[i] = high[i] - low[i];
        high[i] = key[i] - high[i];
    }
    // Each band's gain, in place.
    detectGateBands(detectHigh_, detectMid_, detectLow_, high, mid, low, n);
    // The input split the same way, each band under its gain.
    gateLowPasses(inSplitHigh_, inSplitLow_, in, a, b, n);
    for (int32_t i = 0; i < n; ++i)
        out[i] = (in[i] - a[i]) * high[i] + (a[i] - b[i]) * mid[i] + b[i] * low[i];
}
