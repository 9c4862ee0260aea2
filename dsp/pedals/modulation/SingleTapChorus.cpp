#include "dsp/pedals/modulation/SingleTapChorus.h"

#include <cmath>

#include "dsp/framework/PotTaper.h"
#include "dsp/framework/ValueLimits.h"
#include "dsp/pedals/modulation/ModulationGlide.h"
#include "dsp/pedals/modulation/WriteFirstTap.h"

namespace {

constexpr double kRateGlide = 0.01;
constexpr double kDepthGlide = 0.0005;
constexpr double kBaseDelaySeconds = 0.0021;
constexpr float kTwoPi = 6.28318548f;
constexpr int32_t kDefaultLaw = 0;

}  // namespace

template <int32_t Lines>
SingleTapChorus<Lines>::SingleTapChorus(const SingleTapChorusVoicing& voicing) : voicing_(voicing) {
    mix_.store(voicing.mix, std::memory_order_relaxed);
}

template <int32_t Lines>
void SingleTapChorus<Lines>::construct() {
    prepare();
    for (int32_t i = 0; i < voicing_.parameters; ++i)
        setParameter(i, voicing_.defaults[static_cast<std::size_t>(i)]);
}

template <int32_t Lines>
void SingleTapChorus<Lines>::setParameter(int32_t index, float value) {
    if (!isParameterIndex(index))
        return;
    applyParameter(index, value);
    values_[static_cast<std::size_t>(index)].store(value, std::memory_order_relaxed);
}

template <int32_t Lines>
float SingleTapChorus<Lines>::getParameter(int32_t index) {
    return isParameterIndex(index) ? stored(index) : 0.0f;
}

template <int32_t Lines>
void SingleTapChorus<Lines>::setRateFromKnob(float x) noexcept {
    const double hz = static_cast<double>(PotTaper::law(kDefaultLaw, x)) * voicing_.rateSpan + voicing_.rateFloor;
    rateTarget_.store(static_cast<float>(hz), std::memory_order_relaxed);
}

template <int32_t Lines>
void SingleTapChorus<Lines>::setDepthFromKnob(float x) noexcept {
    setDepthTarget(sharedSampleRate() * kDepthScale * limitToUnit(x));
}

template <int32_t Lines>
void SingleTapChorus<Lines>::filterOutput(int32_t, float*, int32_t) noexcept {}

template <int32_t Lines>
void SingleTapChorus<Lines>::refresh() {
    for (Line& line : lines_)
        line.samples.fill(0.0f);
}

template <int32_t Lines>
void SingleTapChorus<Lines>::prepare() {
    for (Line& line : lines_) {
        line.samples.fill(0.0f);
        line.write = 0;
    }
    baseDelay_.store(static_cast<float>(kBaseDelaySeconds * static_cast<double>(sharedSampleRate())),
                     std::memory_order_relaxed);
    designFixedFilters();
    for (int32_t k = 0; k < voicing_.parameters; ++k) {
        const int32_t index = voicing_.rateDependent[static_cast<std::size_t>(k)];
        setParameter(index, stored(index));
    }
}

template <int32_t Lines>
void SingleTapChorus<Lines>::processBlock(const FxBlock& block) {
    runProcessBlock(block, [this, channels = block.channels](float** in, float** out, int32_t n) {
        runPass(lines_[0], in[0], out[0], n, 1.0f, true);
        filterOutput(0, out[0], n);
        int32_t done = 1;
        if constexpr (Lines == 2) {
            if (channels == 2) {
                runPass(lines_[1], in[1], out[1], n, -1.0f, false);
                filterOutput(1, out[1], n);
                done = 2;
            }
        }
        // Nothing else writes the channels the chorus leaves alone.
        copyChannels(in + done, out + done, n, channels - done);
    });
}

template <int32_t Lines>
void SingleTapChorus<Lines>::runPass(Line& line, const float* in, float* out, int32_t n, float sign,
                                     bool glide) noexcept {
    const float fs = sharedSampleRate();
    const float rateGoal = rateTarget_.load(std::memory_order_relaxed);
    const float depthGoal = depthTarget_.load(std::memory_order_relaxed);
    const float m = mix_.load(std::memory_order_relaxed);
    const float base = baseDelay_.load(std::memory_order_relaxed);
    float r = rate_, d = depth_;
    float* samples = line.samples.data();
    int32_t w = line.write;
    int32_t p = line.phase;
    float delay = line.delay;
    for (int32_t i = 0; i < n; ++i) {
        if (glide) {
            r = glideStep(r, rateGoal, kRateGlide);
            d = glideStep(d, depthGoal, kDepthGlide);
        }
        const float v = std::cos(kTwoPi * r * static_cast<float>(p) / fs);
        ++p;
        if (static_cast<float>(p) * r >= fs)
            p = 0;
        delay = base + sign * (d * v);
        const TapPoints tap = writeFirstTap(w, delay, kLineLength);
        const float x = in[i];
        samples[w] = x;
        if (++w == kLineLength)
            w = 0;
        const double f = tap.fraction;
        const float blend = static_cast<float>(static_cast<double>(samples[tap.a]) * (1.0 - f) +
                                               f * static_cast<double>(samples[tap.b]));
        out[i] = blend * m + x;
    }
    line.write = w;
    line.phase = p;
    line.delay = delay;
    if (glide) {
        rate_ = r;
        depth_ = d;
    }
}

template class SingleTapChorus<1>;
template class SingleTapChorus<2>;
