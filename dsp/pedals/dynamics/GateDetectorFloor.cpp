/*
 * Writes one smoothed gain per sample, holding the state in locals meanwhile.
 */
#include "dsp/pedals/dynamics/GateDetectorFloor.h"

void GateDetectorFloor::process(const float* in, float* out, int32_t n) noexcept {
    Run run(*this);
    for (int32_t i = 0; i < n; ++i)
        out[i] = run.step(in[i]);
    run.store(*this);
}
