/*
 * Filters a mono signal with a high-pass, then applies a gliding level and a fixed gain.
 * setParameter stores the knob value and at once either redesigns the filter or publishes a level
 * target, which processChain picks up when the next block starts. prepare sends the stored values
 * back through setParameter, so both knobs take one path.
 */
#include "dsp/pedals/dynamics/FxHpfPro.h"

#include "dsp/framework/StringFormat.h"
#include "dsp/framework/ValueLimits.h"

namespace {

constexpr float kQ = 0.7f;
constexpr float kOutputGain = 2.0f;
constexpr int32_t kLevelKind = 0;  // the default pot law

}  // namespace

FxHpfPro::FxHpfPro() {
    // Must precede prepare, which reads these values back; from the zeroed array it would set 35
    // Hz and a silent level target.
    values_[kFrequency].store(0.6f, std::memory_order_relaxed);
    values_[kLevel].store(0.5f, std::memory_order_relaxed);
    level_.clear();
    level_.setTaper(kLevelKind);
    prepare();
}

float FxHpfPro::cornerOf(float v) noexcept {
    // At the default 0.6 this gives 165·0.6 + 35 = 134 Hz.
    return static_cast<float>(165.0 * static_cast<double>(limitToUnit(v)) + 35.0);
}

void FxHpfPro::setParameter(int32_t index, float v) {
    if (!isParameterIndex(index))
        return;
    // The value is kept unlimited, so getParameter returns what was set; cornerOf does its own
    // limiting.
    values_[static_cast<size_t>(index)].store(v, std::memory_order_relaxed);
    if (index == kFrequency)
        highPass_.setHighPass(0.0f, cornerOf(v), kQ);
    else
        levelTarget_.store(PotTaper::law(kLevelKind, v), std::memory_order_relaxed);
}

float FxHpfPro::getParameter(int32_t index) {
    return isParameterIndex(index) ? values_[static_cast<size_t>(index)].load(std::memory_order_relaxed) : 0.0f;
}

std::wstring FxHpfPro::getParameterText(int32_t index) {
    if (index == kFrequency)
        return formatWString(L"%1.0fHz", static_cast<double>(cornerOf(getParameter(kFrequency))));
    return FxCommon::getParameterText(index);
}

void FxHpfPro::prepare() {
    setParameter(kFrequency, getParameter(kFrequency));
    setParameter(kLevel, getParameter(kLevel));
}

void FxHpfPro::processChannels(float** inputs, float** outputs, int32_t frames) {
    runProcessMono(inputs, outputs, frames,
                   [this](const float* in, float* out, int32_t n) { processChain(in, out, n); });
}

void FxHpfPro::processChain(const float* in, float* out, int32_t n) noexcept {
    highPass_.process(in, out, n);
    level_.target = levelTarget_.load(std::memory_order_relaxed);
    // Runs in place on the filter's output, so it has to follow the filter.
    applySmoothedGain(level_, out, out, n);
    for (int32_t i = 0; i < n; ++i)
        out[i] *= kOutputGain;
}
