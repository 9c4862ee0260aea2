#pragma once

#include <string>

#include "dsp/framework/LibCommon.h"

// Turns a tempo-sync knob into a note length and a note length into seconds
// at a tempo, from the one table of tempo divisions. The tempo-synced delays,
// tremolos, panners and choruses hold one each. Everything reads only the
// shared table, so the operations are static; divisionName builds a string
// and is for parameter texts only, never for processing.
class DelayBPM : public LibCommon {
public:
    // Row int(v·13) of the table, the product in float and truncated; v is
    // limited to 0..1 first (NaN counts as 0), so only v = 1.0 reaches "1/1".
    static int divisionIndex(float v) noexcept;

    // A copy of the label of row divisionIndex(v).
    static std::wstring divisionName(float v);

    // length × (60 / bpm × 4) seconds: a beat is a quarter note. The tempo
    // term is in double, the result in float. A tempo ≤ 0 or not finite
    // counts as 60 BPM, the framework's starting tempo, so callers never turn
    // an infinite or negative time into a delay-line index.
    static float divisionSeconds(float v, float bpm) noexcept;

    static constexpr float kFallbackTempo = 60.0f;
};
