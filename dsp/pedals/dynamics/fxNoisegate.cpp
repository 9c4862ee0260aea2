/*
 * Feeds one channel through a three-band gate core that listens to a separate key. setParameter
 * stores a knob value and at once derives the linear threshold or the band speeds from it, and
 * prepare derives both again from the stored values. processBlock then hands input, key and output
 * to the core.
 */
#include "dsp/pedals/dynamics/fxNoisegate.h"

fxNoisegate::fxNoisegate() {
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
    gate_.setThreshold(thresholdLinear_);
}

void fxNoisegate::applySpeed() noexcept {
    // The speeds depend on the sample rate, so prepare has to come through here after a change of
    // rate.
    gate_.setCoefficients(gateSpeeds(parameters_[kSpeed], sharedSampleRate()));
}

void fxNoisegate::prepare() {
    gate_.designSplits();
    applyThreshold();
    applySpeed();
}

void fxNoisegate::processBlock(const FxBlock& block) {
    // Returns before anything is written, so the output keeps its contents.
    if (block.frames <= 0 || block.channels <= 0 || !block.inputs || !block.outputs || !block.inputs[0] ||
        !block.outputs[0])
        return;
    const float* key = block.aux && block.aux[0] ? block.aux[0] : block.inputs[0];
    runProcess(block.inputs, block.outputs, block.frames, 1, [this, key](float** in, float** out, int32_t frames) {
        gate_.process(in[0], key, out[0], frames, ThreeBandOutput{});
    });
}
