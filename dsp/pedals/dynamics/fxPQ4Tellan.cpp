#include "dsp/pedals/dynamics/fxPQ4Tellan.h"

#include "dsp/framework/StringFormat.h"
#include "dsp/framework/UnitRange.h"

namespace {

// v·span in float, the offset added in double.
float sweep(float v, float span, float lowestHz) noexcept {
    return static_cast<float>(static_cast<double>(limitToUnit(v) * span) + static_cast<double>(lowestHz));
}

}  // namespace

fxPQ4Tellan::fxPQ4Tellan() {
    chain_ = {&bands_[0], &bands_[1], &bands_[2], &bands_[3]};
    // The values are still all 0 here: prepare reads them.
    prepare();
    for (int32_t i = 0; i < kParameterCount; ++i)
        setParameter(i, 0.5f);
}

float fxPQ4Tellan::lowMiddleFrequencyOf(float v) noexcept { return sweep(v, 1500.0f, 100.0f); }
float fxPQ4Tellan::highMiddleFrequencyOf(float v) noexcept { return sweep(v, 7500.0f, 500.0f); }

void fxPQ4Tellan::setParameter(int32_t index, float value) {
    if (!isParameterIndex(index))
        return;
    const float g = knobDecibels(value, kGainSpanDb, GainArithmetic::doublePrecision);
    switch (index) {
        case kLowGain:
            gainDb_[0] = g;
            designBand(bands_[0], kBands[0], g);
            break;
        case kLowMiddleGain:
            gainDb_[1] = g;
            designBand(bands_[1], kBands[1], g, frequencyHz_[0]);
            break;
        case kLowMiddleFrequency:
            frequencyHz_[0] = lowMiddleFrequencyOf(value);
            designBand(bands_[1], kBands[1], gainDb_[1], frequencyHz_[0]);
            break;
        case kHighMiddleGain:
            gainDb_[2] = g;
            designBand(bands_[2], kBands[2], g, frequencyHz_[1]);
            break;
        case kHighMiddleFrequency:
            frequencyHz_[1] = highMiddleFrequencyOf(value);
            designBand(bands_[2], kBands[2], gainDb_[2], frequencyHz_[1]);
            break;
        case kHighGain:
            gainDb_[3] = g;
            designBand(bands_[3], kBands[3], g);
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
    designBand(bands_[0], kBands[0], gainDb_[0]);
    designBand(bands_[1], kBands[1], gainDb_[1], frequencyHz_[0]);
    designBand(bands_[2], kBands[2], gainDb_[2], frequencyHz_[1]);
    designBand(bands_[3], kBands[3], gainDb_[3]);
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
    processBiquadCascade(chain_, in, in, n);
    const float g = level_.load(std::memory_order_relaxed);
    for (int32_t i = 0; i < n; ++i)
        out[i] = in[i] * g;
}
