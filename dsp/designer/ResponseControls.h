#pragma once

#include <cmath>

#include "dsp/designer/DesignerStage.h"
#include "dsp/framework/PotTaper.h"

// The controls both stages that play a handed-in impulse response run after
// the convolution (the cabinet combination's response route and the
// impulse-response loader): a low cut and a high cut, each a Q-1 biquad whose
// cutoff follows the default potentiometer law, and the response's level.
namespace response_controls {

inline constexpr float kCutQ = 1.0f;

// The low cut: a high-pass from 20 to 700 Hz (699.19 Hz at the knob's end),
// off only at exactly 0 (NaN reads as 0): presets store that end.
inline float lowCutHz(float v) noexcept { return 20.0f + 680.0f * PotTaper::law(0, v); }
inline bool lowCutOn(float v) noexcept { return codeAtUse(v) != 0.0f; }

// The high cut: a low-pass from 3 to 14 kHz, off only at exactly 1.
inline float highCutHz(float v) noexcept { return 3000.0f + 11000.0f * PotTaper::law(0, v); }
inline bool highCutOn(float v) noexcept { return codeAtUse(v) != 1.0f; }

// The level, −24 to +6 dB (0 dB at 0.8): the gain computed in double, the
// figure for texts in float.
inline float levelDb(float v) noexcept { return 30.0f * knobAtUse(v) - 24.0f; }
inline float level(float v) noexcept {
    return static_cast<float>(std::pow(10.0, (30.0 * static_cast<double>(knobAtUse(v)) - 24.0) / 20.0));
}

// out = ((1 − wet)·in + wet·out)·level per sample: the response blended with
// the dry input, at the response's level.
inline void blendWithDry(const float* in, float* out, int n, float wet, float level) noexcept {
    const float dry = 1.0f - wet;
    for (int i = 0; i < n; ++i)
        out[i] = (dry * in[i] + wet * out[i]) * level;
}

}  // namespace response_controls
