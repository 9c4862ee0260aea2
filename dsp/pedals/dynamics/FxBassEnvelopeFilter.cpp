#include "dsp/pedals/dynamics/FxBassEnvelopeFilter.h"

#include <algorithm>
#include <cmath>

#include "dsp/framework/CompressorRules.h"

namespace {

constexpr float kAttackSeconds = 0.01f;
constexpr float kReleaseSeconds = 0.08f;
constexpr int32_t kLowPassCode = 3;
constexpr int32_t kBandPassCode = 4;
constexpr int32_t kHighPassCode = 6;
constexpr int32_t kAddedBandPassCode = 7;
constexpr int32_t kUpCode = 4;
constexpr int32_t kHighRangeCode = 4;
constexpr int32_t kBoostOnCode = 6;

}  // namespace

FxBassEnvelopeFilter::FxBassEnvelopeFilter() : KnobFrame<7>(kParameterCount) {
    const float defaults[kParameterCount] = {1.0f, 0.3f, 0.4f, 0.4f, 0.5f, 0.5f, 0.4f};
    construct(defaults);
}

void FxBassEnvelopeFilter::prepare() {
    const float fs = sharedSampleRate();
    attackCoef_ = compressorTimeCoefficient(kAttackSeconds, fs);
    releaseCoef_ = compressorTimeCoefficient(kReleaseSeconds, fs);
}

FxBassEnvelopeFilter::Settings FxBassEnvelopeFilter::settings() const noexcept {
    Settings s;
    s.mix = limitToUnit(stored(kMix));
    s.sensitivity = 2.0f * limitToUnit(stored(kSensitivity));
    s.sweepHighHz = knobCode(stored(kRange)) == kHighRangeCode ? 2000.0f : 1600.0f;
    s.resonance = static_cast<float>(3.999 * static_cast<double>(limitToUnit(stored(kResonance))) + 0.001);
    s.type = knobCode(stored(kType));
    s.up = knobCode(stored(kDirection)) == kUpCode;
    s.boost = knobCode(stored(kBoost)) == kBoostOnCode;
    return s;
}

std::wstring FxBassEnvelopeFilter::getParameterText(int32_t index) {
    if (!isParameterIndex(index))
        return FxCommon::getParameterText(index);
    const int32_t code = knobCode(stored(index));
    switch (index) {
    case kType:
        return code == kLowPassCode ? L"LP" : code == kBandPassCode ? L"BP" : code == kHighPassCode ? L"HP" : L"MIX";
    case kDirection:
        return code == kUpCode ? L"UP" : L"DOWN";
    case kRange:
        return code == kHighRangeCode ? L"HI" : L"LO";
    case kBoost:
        return code == kBoostOnCode ? L"ON" : L"OFF";
    default:
        return FxCommon::getParameterText(index);
    }
}

void FxBassEnvelopeFilter::processChannels(float** inputs, float** outputs, int32_t frames) {
    const Settings s = settings();
    const float fs = sharedSampleRate();
    runProcessMono(inputs, outputs, frames,
                   [&](const float* in, float* out, int32_t n) { processChain(in, out, n, s, fs); });
}

void FxBassEnvelopeFilter::processChain(const float* in, float* out, int32_t n, const Settings& s, float fs) noexcept {
    const float detectorGain = s.boost ? s.sensitivity : 1.0f;
    const float span = s.sweepHighHz - kSweepLowHz;
    const bool added = s.type == kAddedBandPassCode;
    float envelope = envelope_, f = frequency_;
    SweptState state = state_;
    for (int32_t i = 0; i < n; ++i) {
        const float x = in[i];
        envelope = followPeak(envelope, std::fabs(x) * detectorGain, attackCoef_, releaseCoef_);
        const float e = s.up ? 1.0f - envelope : envelope;
        f = std::clamp(span * e * s.sensitivity + kSweepLowHz, kSweepLowHz, kHighestHz);
        const SweepAngle angle = sweepAngle(f, fs);
        const float alpha = angle.sw / (2.0f * s.resonance);
        const SweptCoefficients c = s.type == kLowPassCode                              ? sweptLowPass(angle.cw, alpha)
                                    : s.type == kBandPassCode || s.type == kAddedBandPassCode ? sweptBandPass(angle.cw, alpha)
                                                                                               : sweptHighPass(angle.cw, alpha);
        const float y = state.step(c, x);
        out[i] = added ? s.mix * y + x : (1.0f - s.mix) * x + s.mix * y;
    }
    envelope_ = envelope;
    frequency_ = f;
    state_ = state;
}
