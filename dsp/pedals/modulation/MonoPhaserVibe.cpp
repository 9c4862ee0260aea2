/*
 * Phases channel 0 with controls snapshotted once per lambda call, then voices the finished output
 * in place.
 */
#include "dsp/pedals/modulation/MonoPhaserVibe.h"

void MonoPhaserVibe::processChannels(float** inputs, float** outputs, int32_t frames) {
    runProcessMono(inputs, outputs, frames, [this](const float* in, float* out, int32_t n) {
        runChannel(0, in, out, n, controls());
        runBodyVoicing(voicing_, out, out, n);
    });
}
