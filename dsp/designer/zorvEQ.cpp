#include "dsp/designer/zorvEQ.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/framework/FxLimits.h"
#include "dsp/framework/StringFormat.h"

namespace {

// New bands: flat at 100 Hz, Q 0.7, off.
constexpr float kNewGainDb = 0.0f;
constexpr float kNewHz = 100.0f;
constexpr float kNewQ = 0.7f;
// Design limits. At 0 Hz a peak has α = 0 and a double pole at z = 1, and
// below it an unstable pole; and the single-precision coefficients of a peak
// a little above 0 Hz already round a pole onto or outside the unit circle
// (most designs at 1 Hz, some up to about 5e-5 of the rate). So no band is
// designed below 2e-4 of the rate (8.8 Hz at 44.1 kHz, 9.6 Hz at 48 kHz),
// where every gain and Q up to 100 still rounds to a stable filter. Q takes
// at least 0.1.
constexpr double kLowestShareOfRate = 2e-4;
constexpr double kLowestQ = 0.1;
// The mix is used within 0..2: 2 already gives twice the equalised signal
// less the dry one, while a huge mix buries the signal in the rounding of
// mix·x (and an infinite one gives NaN).
constexpr float kMostMix = 2.0f;

// True when both poles of the filter's rounded coefficients lie strictly
// inside the unit circle (the stability triangle of z² + a1·z + a2).
bool polesInside(const FiltBiQuad& f) noexcept {
    const double a1 = f.a1, a2 = f.a2;
    return a2 < 1.0 && 1.0 + a1 + a2 > 0.0 && 1.0 - a1 + a2 > 0.0;
}

// The bands that are on, run in series as one cascade: the same results as
// running them in turn, with their feedback chains overlapping in time.
using OnBands = std::array<FiltBiQuad*, zorvEQ::kBands>;
template <std::size_t Count>
void cascadeOf(const OnBands& on, float* x, int32_t n) noexcept {
    std::array<FiltBiQuad*, Count> stages{};
    std::copy_n(on.begin(), Count, stages.begin());
    processBiquadCascade<Count>(stages, x, x, n);
}
using Cascade = void (*)(const OnBands&, float*, int32_t) noexcept;
constexpr std::array<Cascade, zorvEQ::kBands + 1> kCascades{nullptr,          &cascadeOf<1>, &cascadeOf<2>,
                                                            &cascadeOf<3>,    &cascadeOf<4>, &cascadeOf<5>,
                                                            &cascadeOf<6>,    &cascadeOf<7>, &cascadeOf<8>};

}  // namespace

zorvEQ::zorvEQ() : DesignerStage(kParameterCount) {
    blocks_.dry.reserve(kMaxFxFrames);
    for (int32_t k = 1; k <= kBands; ++k) {
        storeAndApply(gainIndex(k), kNewGainDb);
        storeAndApply(frequencyIndex(k), kNewHz);
        storeAndApply(qIndex(k), kNewQ);
        storeAndApply(onIndex(k), 0.0f);
    }
    storeAndApply(kMix, 1.0f);
    storeAndApply(kLevel, 0.5f);
}

void zorvEQ::prepare() {
    // Every band again for the new rate, and the level.
    applyAll();
}

float zorvEQ::mixAtUse(float v) noexcept { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, kMostMix); }

double zorvEQ::levelDbOf(float v) noexcept { return 12.0 * static_cast<double>(knobAtUse(v)) - 6.0; }

void zorvEQ::apply(int32_t index, float v) {
    Blocks& b = blocks_;
    if (index == kMix) {
        b.mix = mixAtUse(v);
    } else if (index == kLevel) {
        b.outputGain = static_cast<float>(std::pow(10.0, levelDbOf(v) / 20.0));
    } else if (index >= gainIndex(1) && index < kParameterCount) {
        const int32_t band = (index - gainIndex(1)) / 4;  // 0-based
        if (index == onIndex(band + 1))
            // Copied; it touches no filter, and only exactly 1.0 is on.
            b.bandOn[static_cast<std::size_t>(band)] = codeAtUse(v) == 1.0f;
        else
            designBand(band);
    }
}

void zorvEQ::designBand(int32_t band) noexcept {
    const int32_t k = band + 1;
    const float gainDb = value(gainIndex(k));
    const float hz = value(frequencyIndex(k));
    const float q = value(qIndex(k));
    // A gain or frequency that is not finite keeps the band's last design.
    if (!std::isfinite(gainDb) || !std::isfinite(hz))
        return;
    const float designHz = std::max(hz, static_cast<float>(kLowestShareOfRate * sharedSampleRate()));
    const float designQ = static_cast<float>(std::isnan(q) ? kLowestQ : std::max(kLowestQ, static_cast<double>(q)));
    // A design that comes out non-finite (the biquad refuses it) or that
    // rounds to an unstable filter (an extreme Q with a large boost) keeps the
    // band's last design.
    FiltBiQuad trial;
    if (!trial.setPeak(gainDb, designHz, designQ) || !polesInside(trial))
        return;
    blocks_.bands[static_cast<std::size_t>(band)].setCoefficients(trial.b0, trial.b1, trial.b2, trial.a1, trial.a2);
}

std::wstring zorvEQ::getParameterText(int32_t index) {
    if (index == kMix)
        return formatWString(L"%1.1f%%", static_cast<double>(100.0f * mixAtUse(value(kMix))));
    if (index == kLevel)
        return formatWString(L"%1.1fdB", levelDbOf(value(kLevel)));
    return FxCommon::getParameterText(index);
}

void zorvEQ::processChannels(float** inputs, float** outputs, int32_t frames) {
    runProcessMono(inputs, outputs, frames, [this](float* in, float* out, int32_t n) { processChain(in, out, n); });
}

void zorvEQ::processChain(float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    // 1. The dry copy, within its reserve.
    float* dry = b.dry.resize(n);
    std::memcpy(dry, in, sizeof(float) * static_cast<std::size_t>(n));
    // 2. The bands that are on, in order, in place on the input.
    OnBands on{};
    std::size_t count = 0;
    for (std::size_t k = 0; k < b.bands.size(); ++k)
        if (b.bandOn[k])
            on[count++] = &b.bands[k];
    if (count > 0)
        kCascades[count](on, in, n);
    // 3. Mix and level: mix·x in single precision, the rest in double.
    const double mix = b.mix;
    const float mixF = b.mix;
    const double dryShare = 1.0 - mix;
    const double gain = b.outputGain;
    for (int32_t i = 0; i < n; ++i)
        out[i] = static_cast<float>((static_cast<double>(dry[i]) * dryShare + static_cast<double>(mixF * in[i])) * gain);
}
