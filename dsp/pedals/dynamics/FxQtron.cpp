/*
 * Sweeps a second-order filter with the level of its own input. Each block decodes the stored
 * knobs once into Settings; then, for each sample, a peak follower moves the frequency and the
 * coefficients are computed afresh. The follower uses the coefficients from prepare, and its
 * envelope and the two filter state words carry over between blocks, also across a mode change.
 */
#include "dsp/pedals/dynamics/FxQtron.h"

#include <algorithm>
#include <cmath>

#include "dsp/framework/CompressorRules.h"

namespace {

constexpr float kAttackSeconds = 0.0159f;
constexpr float kReleaseSeconds = 0.1224f;

}  // namespace

FxQtron::FxQtron() : KnobFrame<6>(kParameterCount) {
    const float defaults[kParameterCount] = {0.9f, 0.4f, 0.4f, 0.5f, 0.5f, 0.4f};
    construct(defaults);
}

void FxQtron::prepare() {
    const float fs = sharedSampleRate();
    // Both coefficients depend on the sample rate, so prepare has to run again when the shared
    // rate changes.
    attackCoef_ = compressorTimeCoefficient(kAttackSeconds, fs);
    releaseCoef_ = compressorTimeCoefficient(kReleaseSeconds, fs);
}

FxQtron::Settings FxQtron::settings() const noexcept {
    Settings s;
    s.mode = sweptModeOf(stored(kMode));
    s.up = switchValue(stored(kDirection)) < 0.5f;
    const bool high = switchValue(stored(kRange)) < 0.5f;
    s.sweepLowHz = high ? 400.0f : 300.0f;
    s.sweepHighHz = high ? 2200.0f : 1400.0f;
    // With the knob limited to 0..1, this stays within 0.7 to 8, so the divisions by it in
    // processChain never meet zero.
    s.resonance = static_cast<float>(7.3 * static_cast<double>(limitToUnit(stored(kResonance))) + 0.7);
    // At 0.5 the exponent is (15 − 12)/20, so the gain is +3 dB, about 1.41.
    s.drive = static_cast<float>(std::pow(10.0, (30.0 * static_cast<double>(limitToUnit(stored(kDrive))) - 12.0) / 20.0));
    return s;
}

std::wstring FxQtron::getParameterText(int32_t index) {
    if (!isParameterIndex(index))
        return FxCommon::getParameterText(index);
    const Settings s = settings();
    switch (index) {
    case kMode:
        return sweptModeText(s.mode, L"MIX");
    case kDirection:
        return s.up ? L"UP" : L"DOWN";
    case kRange:
        // The exact float comparison holds because settings assigns this very literal.
        return s.sweepHighHz == 2200.0f ? L"HI" : L"LO";
    default:
        return FxCommon::getParameterText(index);
    }
}

void FxQtron::processChannels(float** inputs, float** outputs, int32_t frames) {
    const Settings s = settings();
    const float fs = sharedSampleRate();
    runProcessMono(inputs, outputs, frames,
                   [&](const float* in, float* out, int32_t n) { processChain(in, out, n, s, fs); });
}

void FxQtron::processChain(const float* in, float* out, int32_t n, const Settings& s, float fs) noexcept {
    const float span = s.sweepHighHz - s.sweepLowHz;
    float envelope = envelope_, f = frequency_;
    float s1 = state1_, s2 = state2_;
    for (int32_t i = 0; i < n; ++i) {
        const float x = in[i];
        envelope = followPeak(envelope, std::fabs(x) * s.drive, attackCoef_, releaseCoef_);
        // In the high range the span is 1800 Hz: an envelope of 0.25 gives 850 Hz going up and
        // 1750 Hz going down.
        f = s.up ? span * envelope + s.sweepLowHz : s.sweepHighHz - span * envelope;
        // Drive can push the envelope past 1; at 1.2 the upward sweep would reach 2560 Hz and is
        // held at 2200.
        f = std::clamp(f, s.sweepLowHz, s.sweepHighHz);
        const SweepAngle angle = sweepAngle(f, fs);
        SweptCoefficients c;
        switch (s.mode) {
        case SweptMode::lowPass:
            c = sweptLowPass(angle.cw, angle.sw / (2.0f * s.resonance));
            break;
        case SweptMode::highPass:
            c = sweptHighPass(angle.cw, angle.sw / (2.0f * s.resonance));
            break;
        // The band-pass and mixed modes share this peak; they differ only in the output line
        // below.
        default:
            c = sweptPeak(angle.cw, angle.sw / s.resonance, kPeakA, kPeakA);
            break;
        }
        // y in double; the state words stay float.
        const double y = static_cast<double>(c.b0) * x + s1;
        // s1 takes the previous sample's s2, so it must be updated before s2 is overwritten.
        s1 = static_cast<float>(static_cast<double>(c.b1) * x + s2 - static_cast<double>(c.a1) * y);
        s2 = static_cast<float>(static_cast<double>(c.b2) * x - static_cast<double>(c.a2) * y);
        // In the mix a tone at the peak gets about 0.5 + 0.5·7.94 = 4.47, one far from it about
        // 0.56.
        out[i] = s.mode == SweptMode::mixed ? static_cast<float>(0.5 * x + 0.5 * y) : static_cast<float>(y);
    }
    envelope_ = envelope;
    frequency_ = f;
    state1_ = s1;
    state2_ = s2;
}
