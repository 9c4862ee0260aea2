/*
 * Turns the stored pedal position into a centre and Q target once per block, then lets the voice
 * chase both sample by sample. The voice holds everything that lasts between blocks: the glided
 * values, the filter state and the settings of the last design.
 */
#include "dsp/pedals/dynamics/WahPedal.h"

#include <cmath>

namespace {

constexpr double kGlide = 0.01;
// 10^(26/40): the amplitude of the +26 dB peak.
const float kPeakA = static_cast<float>(std::pow(10.0, 26.0 / 40.0));
constexpr float kDryMixAbove = 0.65f;

}  // namespace

WahPedal::WahPedal() : KnobFrame<1>(1) {
    const float defaults[] = {kDefaultPedal};
    construct(defaults);
}

float WahPedal::targetFrequency(float pedal) noexcept {
    // The default pedal of 0.3 gives 1600 · 0.3 + 400 = 880 Hz here and a Q of 1.912 below.
    return static_cast<float>(1600.0 * static_cast<double>(limitToUnit(pedal)) + 400.0);
}

float WahPedal::targetQ(float pedal) noexcept {
    return static_cast<float>(2.2 - 0.96 * static_cast<double>(limitToUnit(pedal)));
}

void WahPedal::processChannels(float** inputs, float** outputs, int32_t frames) {
    const float pedal = stored(kPedal);
    const float freqTarget = targetFrequency(pedal), qTarget = targetQ(pedal);
    const bool mixDry = switchValue(pedal) > kDryMixAbove;
    const float fs = sharedSampleRate();
    runProcessMono(inputs, outputs, frames, [&](const float* in, float* out, int32_t n) {
        voice_.process(in, out, n, freqTarget, qTarget, mixDry, fs);
    });
}

void WahPedal::Voice::process(const float* in, float* out, int32_t n, float freqTarget, float qTarget, bool mixDry,
                              float fs) noexcept {
    for (int32_t i = 0; i < n; ++i) {
        freqNow = sweepGlide(freqNow, freqTarget, kGlide);
        qNow = sweepGlide(qNow, qTarget, kGlide);
        // The designed values start at −1, −1 and 0, which the glide cannot equal, so the first
        // sample designs the filter before its coefficients are used.
        if (freqNow != designedFreq || qNow != designedQ || fs != designedRate) {
            const SweepAngle angle = sweepAngle(freqNow, fs);
            coefficients = sweptPeak(angle.cw, angle.sw / (2.0f * qNow), kPeakA, 1.0f);
            designedFreq = freqNow;
            designedQ = qNow;
            designedRate = fs;
        }
        // Kept because the dry mix needs it after the filter step, and out may be the same buffer
        // as in.
        const float x = in[i];
        const float y = state.step(coefficients, x);
        out[i] = mixDry ? 0.5f * y + 0.5f * x : y;
    }
}
