/*
 * Runs the phaser loop in one of sixteen compiled variants, chosen once per call so that throb,
 * re-map and LFO shape cost no branch per sample. The entry point settles throb and re-map, a
 * second step the LFO shape, and the loop then works out its timing and processes the samples. It
 * works on local copies of the counter and last output and writes them back at the end, so
 * successive calls on a channel continue the same cycle and feedback path.
 */
#include "dsp/pedals/modulation/PhaserLoop.h"

#include <algorithm>
#include <cmath>

#include "dsp/framework/FilterConstants.h"

namespace {

constexpr float kReferenceRate = 44100.0f;
// The longest ramp or staircase period counted; only a shared rate far
// outside audio rates comes near it.
constexpr double kLongestPeriod = 1073741824.0;

// The floor of 2 leaves room for a rise and a fall of at least one sample each. The upper bound is
// applied before the cast, so an infinite period from a rate of 0 becomes 2^30.
int32_t wholePeriod(double samples) noexcept {
    if (!(samples >= 2.0))  // also NaN
        return 2;
    return static_cast<int32_t>(std::min(samples, kLongestPeriod));
}

// The block-constant part of the ramp and staircase shapes. The knob ranges
// keep the periods thousands of samples long; the bounds only keep the
// integer arithmetic defined at a nonsensical shared rate.
struct LfoTiming {
    int32_t period = 2;  // P, or int(2·H) for the staircase
    int32_t rise = 1;    // T
    float half = 1.0f;   // H
};

template <PhaserLfo Lfo>
LfoTiming lfoTiming(float rate, float fs) noexcept {
    LfoTiming t;
    if constexpr (Lfo == PhaserLfo::slowRise || Lfo == PhaserLfo::fastRise) {
        t.period = wholePeriod(static_cast<double>(fs / rate));
        const float share = Lfo == PhaserLfo::slowRise ? 0.9f : 0.1f;
        // Clamping to 1 … P − 1 keeps both divisors in lfoAt non-zero. At 1 Hz and 44100 Hz, P is
        // 44100 and the slow rise takes 39690 samples, the fast one 4410.
        t.rise = std::clamp(static_cast<int32_t>(share * static_cast<float>(t.period)), int32_t{1}, t.period - 1);
    } else if constexpr (Lfo == PhaserLfo::staircase) {
        t.half = fs / (2.0f * rate);
        t.period = wholePeriod(static_cast<double>(2.0f * t.half));
        // A rate of 0 makes H infinite, and the triangle would then be NaN; half the bounded
        // period replaces it.
        if (!(t.half > 0.0f) || !std::isfinite(t.half))
            t.half = 0.5f * static_cast<float>(t.period);
    }
    return t;
}

template <PhaserLfo Lfo>
float lfoAt(int32_t n, float phase, const LfoTiming& t) noexcept {
    if constexpr (Lfo == PhaserLfo::sine) {
        return std::sin(phase);
    } else if constexpr (Lfo == PhaserLfo::staircase) {
        const float m = static_cast<float>(n % t.period);
        const float triangle = (t.half - std::fabs(m - t.half)) * (2.0f / t.half) - 1.0f;
        // At m = H/4 the triangle is −0.5, so 1.5 rounds to 2 and the level is 2/3; at m = 0 it is
        // −1 and the level is +1.
        return std::round(-3.0f * triangle) / 3.0f;  // halves away from zero
    } else {
        const int32_t m = n % t.period;
        const float r = m < t.rise ? static_cast<float>(m) / static_cast<float>(t.rise)
                                   : 1.0f - static_cast<float>(m - t.rise) / static_cast<float>(t.period - t.rise);
        return 2.0f * r - 1.0f;
    }
}

template <int32_t Stages, bool Throb, bool Remap, PhaserLfo Lfo>
void runLoop(PhaserChannel<Stages>& channel, const PhaserControls& c, float fs, const float* in, float* out,
             int32_t n) noexcept {
    const LfoTiming timing = lfoTiming<Lfo>(c.rate, fs);
    const float ratio = fs / kReferenceRate;
    // With 0 active sections the chain passes u straight through, and the feedback still runs.
    const int32_t active = std::clamp(c.stages, int32_t{0}, Stages);
    const float e = c.intensity;
    int32_t counter = channel.counter;
    float y = channel.y;
    float coef = channel.coefficient;
    float lfo = channel.lfo;
    for (int32_t i = 0; i < n; ++i) {
        const float x = in[i];
        const float phase = kTwoPiFloat * c.rate * static_cast<float>(counter) / fs;
        float drive = x * c.inputGain;
        if constexpr (Throb) {
            const float w = std::cos(phase);
            // For e = 0.6 the factor swings from 1.0 at w = −1 to 1.6 at w = 1; for e = 0 it stays
            // at 1.6.
            drive = ((1.0f - e) + 0.6f + e * (w + 1.0f) / 2.0f) * drive;
        }
        // Here y is still the previous sample's output, which makes the feedback path one sample
        // long, across block boundaries too.
        const float u = drive + c.feedbackFactor * (y * c.feedback);
        lfo = lfoAt<Lfo>(counter, phase, timing);
        ++counter;
        // With depth −0.25 and offset −0.4 the coefficient runs from −0.4 at lfo = −1 to −0.65 at
        // lfo = +1.
        coef = (0.5f * lfo + 0.5f) * c.depth + c.offset;
        if constexpr (Remap)
            coef = remapCoefficient(coef, ratio);
        // Tested after the advance: at 1 Hz and 44100 Hz the counter runs 0 … 44099, and the phase
        // never reaches a full turn.
        if (static_cast<float>(counter) * c.rate >= fs)
            counter = 0;
        const double a = coef;
        // Inactive sections take the coefficient too, so one switched on later does not start from
        // an old value.
        for (AllPassStage& stage : channel.stages)
            stage.a = a;
        float v = u;
        for (int32_t s = 0; s < active; ++s)
            v = channel.stages[static_cast<size_t>(s)].process(v);
        y = v;
        out[i] = y * c.outputGain;
    }
    channel.counter = counter;
    channel.y = y;
    channel.coefficient = coef;
    channel.lfo = lfo;
}

template <int32_t Stages, bool Throb, bool Remap>
void runWithLfo(PhaserChannel<Stages>& channel, const PhaserControls& c, float fs, const float* in, float* out,
                int32_t n) noexcept {
    switch (c.lfo) {
        case PhaserLfo::slowRise:
            return runLoop<Stages, Throb, Remap, PhaserLfo::slowRise>(channel, c, fs, in, out, n);
        case PhaserLfo::fastRise:
            return runLoop<Stages, Throb, Remap, PhaserLfo::fastRise>(channel, c, fs, in, out, n);
        case PhaserLfo::staircase:
            return runLoop<Stages, Throb, Remap, PhaserLfo::staircase>(channel, c, fs, in, out, n);
        // A value outside the enum also runs the sine.
        case PhaserLfo::sine:
        default:
            return runLoop<Stages, Throb, Remap, PhaserLfo::sine>(channel, c, fs, in, out, n);
    }
}

}  // namespace

template <int32_t Stages>
void runPhaserLoop(PhaserChannel<Stages>& channel, const PhaserDesign& design, const PhaserControls& controls,
                   float fs, const float* in, float* out, int32_t n) noexcept {
    // An empty block leaves the channel's state untouched.
    if (n <= 0)
        return;
    // The re-map is the identity at the reference rate and is left out there.
    const bool remap = design.remap && fs != kReferenceRate;
    if (design.throb) {
        if (remap)
            runWithLfo<Stages, true, true>(channel, controls, fs, in, out, n);
        else
            runWithLfo<Stages, true, false>(channel, controls, fs, in, out, n);
    } else {
        if (remap)
            runWithLfo<Stages, false, true>(channel, controls, fs, in, out, n);
        else
            runWithLfo<Stages, false, false>(channel, controls, fs, in, out, n);
    }
}

// The template's body is in this file, so a section count other than 4 or 12 needs its own
// instantiation here to link.
template void runPhaserLoop<4>(PhaserChannel<4>&, const PhaserDesign&, const PhaserControls&, float, const float*,
                               float*, int32_t) noexcept;
template void runPhaserLoop<12>(PhaserChannel<12>&, const PhaserDesign&, const PhaserControls&, float, const float*,
                                float*, int32_t) noexcept;
