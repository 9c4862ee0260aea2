/*
 * Loads a caller's saturation curve with one fixed parameter set.
 */
#include "dsp/pedals/delay/TapeTransport.h"

void setTapeCurve(AudioNonLinearCurve& curve) noexcept {
    curve.setCurve(0.5f, 2.0f, 0.0f, -0.4534f, 0.4966f, 0.0f, -1.3f, -1.1f, 1.8f, 2.166f);
}
