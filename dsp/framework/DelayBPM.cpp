/*
 * Turns a knob into a table row and the row into a label or a time; both use divisionIndex, so
 * they agree.
 */
#include "dsp/framework/DelayBPM.h"

#include <cmath>

#include "dsp/framework/TempoDivisions.h"
#include "dsp/framework/ValueLimits.h"

int DelayBPM::divisionIndex(float v) noexcept {
    return limitIndex(static_cast<int>(limitToUnit(v) * 13.0f), kTempoDivisionCount);
}

std::wstring DelayBPM::divisionName(float v) {
    return std::wstring(tempoDivisions[static_cast<size_t>(divisionIndex(v))].name);
}

float DelayBPM::divisionSeconds(float v, float bpm) noexcept {
    if (!(bpm > 0.0f) || !std::isfinite(bpm))
        bpm = kFallbackTempo;
    const double length = tempoDivisions[static_cast<size_t>(divisionIndex(v))].length;
    // At 120 BPM a length of 0.25 gives 0.25 × 2 = 0.5 s.
    return static_cast<float>(length * (60.0 / static_cast<double>(bpm) * 4.0));
}
