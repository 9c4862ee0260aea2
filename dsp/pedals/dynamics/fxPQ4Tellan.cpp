/*
 * Shapes one channel with four biquads in series and scales the result by an output level.
 * setParameter converts a knob value to decibels, hertz or a linear gain and redesigns the band
 * concerned; prepare repeats this for the stored values after a change of rate. The text is
 * computed from the stored value by the same conversions, so it needs no state of its own.
 */
#include "dsp/pedals/dynamics/fxPQ4Tellan.h"

#include "dsp/framework/StringFormat.h"
#include "dsp/framework/UnitRange.h"

namespace {

// v·span in float, the offset added in double.
float sweep(float v, float span, float lowestHz) noexcept {
    // The limit comes before the scaling: a value of 1.5 is stored as 1.5 but gives 1 × 1500 + 100
    // = 1600 Hz for the low middle.
    return static_cast<float>(static_cast<double>(limitToUnit(v) * span) + static_cast<double>(lowestHz));
}

}  // namespace

fxPQ4Tellan::fxPQ4Tellan() {
    chain_ = {&lowShelf_, &lowMiddle_.filter, &highMiddle_.filter, &highShelf_};
    // The values are still all 0 here: prepare reads them.
    prepare();
    // Moves the bands from the zeros that prepare has just applied (−18 dB, 100 Hz and 500 Hz) to
    // flat: 0.5 × 36 − 18 = 0 dB.
    for (int32_t i = 0; i < kParameterCount; ++i)
        setParameter(i, 0.5f);
}

float fxPQ4Tellan::lowMiddleFrequencyOf(float v) noexcept { return sweep(v, 1500.0f, 100.0f); }
float fxPQ4Tellan::highMiddleFrequencyOf(float v) noexcept { return sweep(v, 7500.0f, 500.0f); }

void fxPQ4Tellan::setParameter(int32_t index, float value) {
    if (!isParameterIndex(index))
        return;
    // Computed for every index but used by the four gain cases only; 0.75 gives 9 dB.
    const float g = knobDecibels(value, kGainSpanDb, GainArithmetic::doublePrecision);
    switch (index) {
        case kLowGain:
            lowGainDb_ = g;
            designBand(lowShelf_, kLowShelf, g);
            break;
        case kLowMiddleGain:
            lowMiddle_.setGain(g);
            break;
        case kLowMiddleFrequency:
            lowMiddle_.setFrequency(lowMiddleFrequencyOf(value));
            break;
        case kHighMiddleGain:
            highMiddle_.setGain(g);
            break;
        case kHighMiddleFrequency:
            highMiddle_.setFrequency(highMiddleFrequencyOf(value));
            break;
        case kHighGain:
            highGainDb_ = g;
            designBand(highShelf_, kHighShelf, g);
            break;
        default:
            level_.store(knobLevel(value, kGainSpanDb, GainArithmetic::doublePrecision), std::memory_order_relaxed);
            break;
    }
    values_[static_cast<std::size_t>(index)].store(value, std::memory_order_relaxed);
}

float fxPQ4Tellan::getParameter(int32_t index) {
    return isParameterIndex(index) ? values_[static_cast<std::size_t>(index)].load(std::memory_order_relaxed) : 0.0f;
}

std::wstring fxPQ4Tellan::getParameterText(int32_t index) {
    if (!isParameterIndex(index))
        return FxCommon::getParameterText(index);
    // Pure functions of the stored value: what the band plays.
    const float v = getParameter(index);
    if (index == kLowMiddleFrequency)
        return formatWString(L"%1.0fHz", static_cast<double>(lowMiddleFrequencyOf(v)));
    if (index == kHighMiddleFrequency)
        return formatWString(L"%1.0fHz", static_cast<double>(highMiddleFrequencyOf(v)));
    return decibelText(knobDecibels(v, kGainSpanDb, GainArithmetic::doublePrecision));
}

void fxPQ4Tellan::designAll() {
    designBand(lowShelf_, kLowShelf, lowGainDb_);
    lowMiddle_.redesign();
    highMiddle_.redesign();
    designBand(highShelf_, kHighShelf, highGainDb_);
}

void fxPQ4Tellan::prepare() {
    designAll();
    for (int32_t i = 0; i < kParameterCount; ++i)
        setParameter(i, getParameter(i));
}

void fxPQ4Tellan::processChannels(float** inputs, float** outputs, int32_t frames) {
    runProcessMono(inputs, outputs, frames, [this](float* in, float* out, int32_t n) { processChain(in, out, n); });
}

void fxPQ4Tellan::processChain(float* in, float* out, int32_t n) noexcept {
    // The cascade writes back into its input buffer, which the level loop below then reads.
    processBiquadCascade(chain_, in, in, n);
    // Loaded once, so the whole run of samples has one level.
    const float g = level_.load(std::memory_order_relaxed);
    for (int32_t i = 0; i < n; ++i)
        out[i] = in[i] * g;
}
