/*
 * Sweeps a resonant filter by the loudness of the input. The signal is split at 200 Hz: the upper
 * part goes through the swept filter and the lower part is added back unswept. A separate copy,
 * peaked at 800 Hz, drives an envelope follower that moves the filter frequency at each sample.
 * Knobs are read into one Settings value per block, while the envelope, frequency and filter state
 * carry over to the next block.
 */
#include "dsp/pedals/dynamics/MuTronFilter.h"

#include <algorithm>
#include <cmath>

#include "dsp/framework/CompressorRules.h"
#include "dsp/framework/FxLimits.h"

namespace {

constexpr float kAttackSeconds = 0.0159f;
constexpr float kReleaseSeconds = 0.1224f;
constexpr float kSplitHz = 200.0f;
constexpr float kSplitQ = 0.7f;

}  // namespace

MuTronFilter::MuTronFilter(RangeRule rule, float defaultRange) : KnobFrame<5>(kParameterCount), rangeRule_(rule) {
    work_.reserve(kMaxFxFrames);
    const float defaults[kParameterCount] = {0.3f, 0.5f, 0.5f, defaultRange, 0.4f};
    construct(defaults);
}

void MuTronFilter::prepare() {
    const float fs = sharedSampleRate();
    attackCoef_ = compressorTimeCoefficient(kAttackSeconds, fs);
    releaseCoef_ = compressorTimeCoefficient(kReleaseSeconds, fs);
    detectorEq_.setPeak(6.0f, 800.0f, 1.0f);
    lowPass_.setLowPass(0.0f, kSplitHz, kSplitQ);
    highPass_.setHighPass(0.0f, kSplitHz, kSplitQ);
}

MuTronFilter::Settings MuTronFilter::settings() const noexcept {
    Settings s;
    s.mode = sweptModeOf(stored(kMode));
    s.down = switchValue(stored(kDirection)) < 0.5f;
    const float range = switchValue(stored(kRange));
    // The rule decides which side of the switch gives the wide sweep; a value of exactly 0.5 is
    // narrow under both.
    const bool wide = rangeRule_ == RangeRule::wideBelowHalf ? range < 0.5f : range > 0.5f;
    s.sweepLowHz = wide ? 200.0f : 100.0f;
    s.sweepHighHz = wide ? 3000.0f : 1200.0f;
    // Q runs from 2 to 8, with 5 at the middle of the knob.
    s.resonanceQ = static_cast<float>(6.0 * static_cast<double>(limitToUnit(stored(kResonance))) + 2.0);
    // The detector gain runs from −12 to +8 dB; a knob at 0.6 gives 0 dB, a factor of 1.
    s.inputGain =
        static_cast<float>(std::pow(10.0, (20.0 * static_cast<double>(limitToUnit(stored(kSensitivity))) - 12.0) / 20.0));
    return s;
}

std::wstring MuTronFilter::getParameterText(int32_t index) {
    if (!isParameterIndex(index))
        return FxCommon::getParameterText(index);
    const Settings s = settings();
    switch (index) {
    case kMode:
        return sweptModeText(s.mode, L"N");
    case kRange:
        return switchValue(stored(kRange)) < 0.5f ? L"LOW" : L"HIGH";
    case kDirection:
        return s.down ? L"DOWN" : L"UP";
    default:
        return FxCommon::getParameterText(index);
    }
}

void MuTronFilter::processChannels(float** inputs, float** outputs, int32_t frames) {
    const Settings s = settings();
    const float fs = sharedSampleRate();
    runProcessMono(inputs, outputs, frames, [&](float* in, float* out, int32_t n) { processChain(in, out, n, s, fs); });
}

void MuTronFilter::processChain(float* in, float* out, int32_t n, const Settings& s, float fs) noexcept {
    float* work = work_.resize(n);  // within the reserved 4096 frames: no allocation
    // out serves as scratch for the detector signal until the last loop overwrites it. Both this
    // filter and the high-pass must read in before the low-pass replaces its contents.
    detectorEq_.processBlock(in, out, n);
    highPass_.processBlock(in, work, n);

    const float span = s.sweepHighHz - s.sweepLowHz;
    const bool mixed = s.mode == SweptMode::mixed;
    float envelope = envelope_, f = frequency_;
    double s1 = state1_, s2 = state2_;
    for (int32_t i = 0; i < n; ++i) {
        envelope = followPeak(envelope, out[i] * s.inputGain, attackCoef_, releaseCoef_);
        f = s.down ? s.sweepLowHz + span * envelope : s.sweepHighHz - span * envelope;
        // An envelope above 1 overshoots the range. At 1.2 in the wide range the second case gives
        // 3000 − 3360 = −360 Hz, which is held at 200 Hz.
        f = std::clamp(f, s.sweepLowHz, s.sweepHighHz);
        const SweepAngle angle = sweepAngle(f, fs);
        const float alpha = angle.sw / (2.0f * s.resonanceQ);
        SweptCoefficients c;
        if (s.mode == SweptMode::lowPass) {
            c = sweptLowPass(angle.cw, alpha);
        } else if (s.mode == SweptMode::highPass) {
            c = sweptHighPass(angle.cw, alpha);
        } else {
            // A peaking filter for the remaining modes, mixed included. Dividing by norm makes the
            // leading feedback coefficient 1. Far from the centre the gain is level, 1.5 / kPeakP;
            // at the centre it is kPeakP squared times that, 1.5 · kPeakP.
            const float k = angle.sw / s.resonanceQ;
            const float peakI = k * kPeakP, peakJ = k / kPeakP, level = 3.0f / (2.0f * kPeakP), norm = 1.0f + peakJ;
            c.b0 = (1.0f + peakI) * level / norm;
            c.b1 = -2.0f * angle.cw * level / norm;
            c.b2 = (1.0f - peakI) * level / norm;
            c.a1 = -2.0f * angle.cw / norm;
            c.a2 = (1.0f - peakJ) / norm;
        }
        const double x = work[i];
        const double y = c.b0 * x + s1;
        // s1 takes the old s2, so it must be updated first.
        s1 = c.b1 * x + s2 - c.a1 * y;
        s2 = c.b2 * x - c.a2 * y;
        // Mixed mode averages the filtered signal with the unswept upper band.
        work[i] = mixed ? static_cast<float>(0.5 * x + 0.5 * y) : static_cast<float>(y);
    }
    envelope_ = envelope;
    frequency_ = f;
    state1_ = s1;
    state2_ = s2;

    lowPass_.processBlock(in, in, n);
    for (int32_t i = 0; i < n; ++i)
        out[i] = work[i] + in[i];
}
