/*
 * Filters a mono signal through a low shelf, a movable middle peak and a high shelf. Each set
 * redesigns the band concerned and records the raw knob value, which prepare later reads back to
 * design all the bands for the current rate.
 */
#include "dsp/pedals/dynamics/PrePostEQ.h"

#include "dsp/framework/StringFormat.h"
#include "dsp/framework/UnitRange.h"

PrePostEQ::PrePostEQ() {
    // The defaults must be in place before prepare runs, because it designs from the stored
    // values.
    for (std::atomic<float>& v : values_)
        v.store(0.5f, std::memory_order_relaxed);
    // The cascade holds pointers to this object's own filters, so they stay valid only while the
    // object keeps its address.
    lowAndMiddle_ = {&low_, &middle_.filter};
    // The base constructor cannot reach this prepare.
    prepare();
}

float PrePostEQ::middleFrequencyOf(float v) noexcept { return limitToUnit(v) * 7500.0f + 500.0f; }

void PrePostEQ::setParameter(int32_t index, float value) {
    if (!isParameterIndex(index))
        return;
    // Worked out for every index, though the frequency case does not use it; 0.75 gives 0.75·30 −
    // 15 = 7.5 dB.
    const float g = knobDecibels(value, kGainSpanDb, GainArithmetic::doublePrecision);
    switch (index) {
        case kLowGain:
            designBand(low_, kLowShelf, g);
            break;
        case kMiddleGain:
            middle_.setGain(g);
            break;
        case kMiddleFrequency:
            middle_.setFrequency(middleFrequencyOf(value));
            break;
        // Only kHighGain can arrive here, since other indices were handled or refused above.
        default:
            designBand(high_, kHighShelf, g);
            break;
    }
    values_[static_cast<std::size_t>(index)].store(value, std::memory_order_relaxed);
}

float PrePostEQ::getParameter(int32_t index) {
    return isParameterIndex(index) ? values_[static_cast<std::size_t>(index)].load(std::memory_order_relaxed) : 0.0f;
}

std::wstring PrePostEQ::getParameterText(int32_t index) {
    if (!isParameterIndex(index))
        return FxCommon::getParameterText(index);
    const float v = getParameter(index);
    if (index == kMiddleFrequency)
        return formatWString(L"%1.1fHz", static_cast<double>(middleFrequencyOf(v)));
    return decibelText(knobDecibels(v, kGainSpanDb, GainArithmetic::doublePrecision));
}

void PrePostEQ::prepare() {
    for (int32_t i = 0; i < kParameterCount; ++i)
        setParameter(i, getParameter(i));
}

void PrePostEQ::processChannels(float** inputs, float** outputs, int32_t frames) {
    runProcessMono(inputs, outputs, frames, [this](float* in, float* out, int32_t n) { processChain(in, out, n); });
}

void PrePostEQ::processChain(float* in, float* out, int32_t n) noexcept {
    processBiquadCascade(lowAndMiddle_, in, in, n);
    high_.process(in, out, n);
}
