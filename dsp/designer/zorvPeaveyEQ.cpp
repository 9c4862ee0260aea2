/*
 * Turns nine knob values into eight peaking filters and one linear gain, then runs a mono block
 * through them in series. Knob values reach the audio by way of apply, which rewrites blocks_;
 * processChain reads only that state. prepare applies the whole set again.
 */
#include "dsp/designer/zorvPeaveyEQ.h"

#include <cmath>

#include "dsp/framework/StringFormat.h"

zorvPeaveyEQ::zorvPeaveyEQ() : DesignerStage(kParameterCount) {
    // Every band flat, the level at 0 dB.
    for (int32_t i = 0; i < kParameterCount; ++i)
        storeAndApply(i, 0.5f);
}

void zorvPeaveyEQ::prepare() { applyAll(); }

// A knob at 0 gives −15 dB, at 0.5 it gives 0 dB and at 0.8 it gives 9 dB.
float zorvPeaveyEQ::gainDbOf(float v) noexcept { return knobAtUse(v) * 30.0f - 15.0f; }

// The level at 0.75 means 7.5 dB, a factor of about 2.37. An index outside 0..8 changes nothing.
void zorvPeaveyEQ::apply(int32_t index, float v) {
    Blocks& b = blocks_;
    if (index == kLevel) {
        // 10^((30v − 15)/20), in double.
        b.outputGain = static_cast<float>(std::pow(10.0, (30.0 * static_cast<double>(knobAtUse(v)) - 15.0) / 20.0));
    } else if (index >= 0 && index < kBands) {
        const std::size_t band = static_cast<std::size_t>(index);
        b.bands[band].setPeak(gainDbOf(v), kBandHz[band], kBandQ);
    }
}

std::wstring zorvPeaveyEQ::getParameterText(int32_t index) {
    // The check comes first, so value is read only for a valid index.
    if (!isParameterIndex(index))
        return FxCommon::getParameterText(index);
    return formatWString(L"%1.1fdB", static_cast<double>(gainDbOf(value(index))));
}

void zorvPeaveyEQ::processChannels(float** inputs, float** outputs, int32_t frames) {
    runProcessMono(inputs, outputs, frames,
                   [this](const float* in, float* out, int32_t n) { processChain(in, out, n); });
}

void zorvPeaveyEQ::processChain(const float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    // The bands in order, from in to out (the input stays as it was), then the level.
    std::array<FiltBiQuad*, kBands> bands{};
    for (std::size_t k = 0; k < bands.size(); ++k)
        bands[k] = &b.bands[k];
    // The cascade must fill out before the level loop, which scales out in place.
    processBiquadCascade<kBands>(bands, in, out, n);
    const float gain = b.outputGain;
    for (int32_t i = 0; i < n; ++i)
        out[i] *= gain;
}
