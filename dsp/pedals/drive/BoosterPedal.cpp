/*
 * Runs a booster's mono chain and turns knob values into its settings. The layout maps each
 * parameter index to a knob kind, and applyParameter acts on that kind. Gain, volume and voicing
 * go into relaxed atomics that processChain loads as it runs a block, while the shelf knobs set
 * their filters directly. prepare computes what depends on the sample rate and then sets the
 * layout's listed knobs again.
 */
#include "dsp/pedals/drive/BoosterPedal.h"

#include <cmath>
#include <cstddef>

#include "dsp/framework/UnitRange.h"
#include "dsp/pedals/drive/DriveCurve.h"

namespace {

constexpr float kTrebleHz = 3000.0f;
constexpr float kBassHz = 100.0f;
constexpr float kShelfSlope = 4.0f;  // slope argument 4: S = 1, the steepest shelf without overshoot
// The spark booster's voicings: a 400 Hz mid hump or a broad 200 Hz low lift, both +5 dB.
constexpr float kBoostDb = 5.0f;
constexpr float kMidBoostHz = 400.0f;
constexpr float kMidBoostQ = 0.7f;
constexpr float kLowBoostHz = 200.0f;
constexpr float kLowBoostSlope = 0.7f;

// −12 dB at 0, flat at 0.5, +12 dB at 1.
float shelfDb(float v) noexcept { return 24.0f * limitToUnit(v) - 12.0f; }

}  // namespace

float BoosterPedal::volumeFactorOf(float v) noexcept {
    const float exponent = shelfDb(v) / 20.0f;
    return static_cast<float>(std::pow(10.0, static_cast<double>(exponent)));
}

// NaN would fail both comparisons and select neither boost, so the mid boost for NaN depends on
// applyParameter storing 0 instead.
BoosterPedal::Boost BoosterPedal::boostOf(float voicing) noexcept {
    const double v = voicing;
    if (v < 0.2)
        return Boost::mid;
    return v > 0.8 ? Boost::low : Boost::none;
}

// Only a reference to the layout is kept, so the layout must outlive the pedal.
BoosterPedal::BoosterPedal(const BoosterLayout& layout)
    : KnobFrame(layout.parameterCount), layout_(layout) {
    setRationalStage(blocks_.stage, kBoosterCurve, decadeGain(layout_.stageGainExponent));
    blocks_.gain.setTaper(kGainKind);
    // Called from this constructor's body, so virtual calls reach this class's overrides with
    // layout_ and blocks_ already built.
    construct(layout_.defaults.data());
}

void BoosterPedal::prepare() {
    Blocks& b = blocks_;
    const float fs = sharedSampleRate();
    b.firstDcBlocker.dcCoeff = kDcBlocker;
    b.secondDcBlocker.dcCoeff = kDcBlocker;
    if (layout_.filters == BoosterFilters::treble) {
        // The coefficient nears 1 as the rate rises, which holds the corner in place: 6283 rad/s
        // at 44100 Hz gives exp(−0.1425) = 0.867.
        b.inputHighPass.hpCoeff = static_cast<float>(std::exp(-layout_.highPassRadians / static_cast<double>(fs)));
        b.outputLowPass.setCutoff(layout_.lowPassHz);
    }
    if (layout_.filters == BoosterFilters::voiced) {
        b.midBoost.setPeak(kBoostDb, kMidBoostHz, kMidBoostQ);
        b.lowBoost.setLowShelf(kBoostDb, kLowBoostHz, kLowBoostSlope);
    }
    // Shelf coefficients depend on the sample rate, so a layout with shelf knobs has to list them
    // here; the gain, volume and voicing values do not depend on it.
    reapply(layout_.reapply.data(), layout_.reapplyCount);
}

void BoosterPedal::applyParameter(int32_t index, float v) {
    Blocks& b = blocks_;
    switch (layout_.knobs[static_cast<std::size_t>(index)]) {
        case BoosterKnob::gain:
            gainTarget_.store(PotTaper::law(kGainKind, v), std::memory_order_relaxed);
            break;
        // Both v = 1 and v = 2 give 0.9; limiting the product instead would let v = 2 reach 1.
        case BoosterKnob::scaledGain:
            // The knob is limited, not the product.
            gainTarget_.store(PotTaper::law(kGainKind, static_cast<float>(0.9 * static_cast<double>(limitToUnit(v)))),
                              std::memory_order_relaxed);
            break;
        case BoosterKnob::treble:
            b.trebleShelf.setHighShelf(shelfDb(v), kTrebleHz, kShelfSlope);
            break;
        case BoosterKnob::bass:
            b.bassShelf.setLowShelf(shelfDb(v), kBassHz, kShelfSlope);
            break;
        case BoosterKnob::volume:
            volume_.store(volumeFactorOf(v), std::memory_order_relaxed);
            break;
        case BoosterKnob::voicing:
            // Compared as given, NaN as 0 (the mid boost, as at the default).
            voicing_.store(std::isnan(v) ? 0.0f : v, std::memory_order_relaxed);
            break;
    }
}

void BoosterPedal::processChannels(float** inputs, float** outputs, int32_t frames) {
    runProcessMono(inputs, outputs, frames,
                   [this](const float* in, float* out, int32_t n) { processChain(in, out, n); });
}

void BoosterPedal::processChain(const float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    b.gain.target = gainTarget_.load(std::memory_order_relaxed);
    if (layout_.filters == BoosterFilters::treble) {
        // The high-pass comes first: the gain stage sees only the top.
        b.inputHighPass.processHighPass(in, out, n);
        applySmoothedGain(b.gain, out, out, n);
    } else {
        // Either branch leaves its result in out, so every later step works in place.
        applySmoothedGain(b.gain, in, out, n);
    }
    b.firstDcBlocker.processDcBlock(out, out, n);
    b.stage.processRational(out, out, n);
    b.secondDcBlocker.processDcBlock(out, out, n);
    // Layouts without shelves return inside this switch, so volume_ has no effect on them.
    switch (layout_.filters) {
        case BoosterFilters::none:
            return;
        case BoosterFilters::treble:
            b.outputLowPass.process(out, out, n);
            return;
        case BoosterFilters::shelving:
        case BoosterFilters::voiced:
            break;
    }
    b.bassShelf.processBlock(out, out, n);
    b.trebleShelf.processBlock(out, out, n);
    // The same condition as in prepare, which gives these two filters their coefficients only for
    // voiced layouts.
    if (layout_.filters == BoosterFilters::voiced) {
        // A boost out of the chain keeps its state for when it returns.
        switch (boostOf(voicing_.load(std::memory_order_relaxed))) {
            case Boost::mid:
                b.midBoost.processBlock(out, out, n);
                break;
            case Boost::low:
                b.lowBoost.processBlock(out, out, n);
                break;
            case Boost::none:
                break;
        }
    }
    const float volume = volume_.load(std::memory_order_relaxed);
    for (int32_t i = 0; i < n; ++i)
        out[i] *= volume;
}
