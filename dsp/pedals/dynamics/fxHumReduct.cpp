/*
 * Maps the two knobs onto the base class's comb, the first choosing its mains period and the
 * second its depth.
 */
#include "dsp/pedals/dynamics/fxHumReduct.h"

#include <cmath>

#include "dsp/framework/ValueLimits.h"

namespace {
constexpr double kAmountScale = 0.6;
}

// The 0.6 matches an amount knob at 1.0, since prepare applies only the mains again.
fxHumReduct::fxHumReduct() : HumReducer(1.0f, 1.0f, 0.6f) {
    prepare();
}

bool fxHumReduct::isFiftyHertz(float v) noexcept {
    return (std::isnan(v) ? 0.0f : v) < 0.5f;
}

void fxHumReduct::setParameter(int32_t index, float v) {
    if (!isParameterIndex(index))
        return;
    store(index, v);
    if (index == kMains)
        setMains(isFiftyHertz(v) ? 50.0f : 60.0f);
    else
        setAmount(static_cast<float>(static_cast<double>(limitToUnit(v)) * kAmountScale));
}

std::wstring fxHumReduct::getParameterText(int32_t index) {
    if (index == kMains)
        return isFiftyHertz(value(kMains)) ? L"50Hz" : L"60Hz";
    return HumReducer::getParameterText(index);
}

void fxHumReduct::prepare() {
    clearHistory();
    // Passing the stored value through setParameter keeps the 50 or 60 Hz choice.
    setParameter(kMains, value(kMains));
}
