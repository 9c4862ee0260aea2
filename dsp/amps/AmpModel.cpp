/*
 * Holds an amplifier model's knob values and passes each accepted change on to the model.
 * Defaults, re-applied values and outside changes all go through setParameter, which stores the
 * value and then calls applyParameter.
 */
#include "dsp/amps/AmpModel.h"

namespace {

const wchar_t* const kUnnamed = L"Knob";

}  // namespace

AmpModel::AmpModel(std::span<const AmpParameter> table) : count_(static_cast<int32_t>(table.size())) {
    // Fills all eight slots: with a six-row table, slots 6 and 7 are named "Knob" and default to
    // 0.
    for (std::size_t i = 0; i < names_.size(); ++i) {
        const bool named = i < table.size() && table[i].name != nullptr;
        names_[i] = named ? table[i].name : kUnnamed;
        defaults_[i] = i < table.size() ? table[i].defaultValue : 0.0f;
        values_[i].store(0.0f, std::memory_order_relaxed);
    }
}

void AmpModel::setParameter(int32_t index, float value) {
    if (!isParameterIndex(index))
        return;
    // Stored before applying, because a model may read it back through value(), as ampAC30TB does
    // for bass and treble together.
    values_[static_cast<std::size_t>(index)].store(value, std::memory_order_relaxed);
    applyParameter(index, value);
}

float AmpModel::getParameter(int32_t index) { return isParameterIndex(index) ? value(index) : 0.0f; }

std::wstring AmpModel::getParameterName(int32_t index) {
    return isParameterIndex(index) ? names_[static_cast<std::size_t>(index)] : std::wstring(kUnnamed);
}

float AmpModel::defaultValue(int32_t index) const noexcept {
    return index >= 0 && index < count_ ? defaults_[static_cast<std::size_t>(index)] : 0.0f;
}

void AmpModel::construct(std::span<const int32_t> defaultOrder, float outputGain) {
    // These virtual calls reach the model's overrides only because construct runs from the model's
    // own constructor, not this base's.
    fixTubeCurves();
    fixTaperKind();
    // Every parameter is still 0 here; prepare re-applies them all the same.
    prepare();
    for (const int32_t index : defaultOrder)
        setParameter(index, defaultValue(index));
    outputGain_ = outputGain;
}

void AmpModel::reapply(std::span<const int32_t> order) {
    for (const int32_t index : order)
        setParameter(index, getParameter(index));
}

void AmpModel::processChannels(float** inputs, float** outputs, int32_t frames) {
    runProcessMono(inputs, outputs, frames,
                   [this](const float* in, float* out, int32_t n) { processChain(in, out, n); });
}
