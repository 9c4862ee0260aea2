#include "dsp/pedals/modulation/SingleTapChorus.h"

#include "dsp/framework/PotTaper.h"
#include "dsp/framework/ValueLimits.h"

namespace {

constexpr double kBaseDelaySeconds = 0.0021;
constexpr int32_t kDefaultLaw = 0;

}  // namespace

template <int32_t Lines>
SingleTapChorus<Lines>::SingleTapChorus(const SingleTapChorusVoicing& voicing)
    : ModulationEffect<4>(voicing.parameters), voicing_(voicing) {
    mix_.store(voicing.mix, std::memory_order_relaxed);
}

template <int32_t Lines>
void SingleTapChorus<Lines>::setRateFromKnob(float x) noexcept {
    const double hz = static_cast<double>(PotTaper::law(kDefaultLaw, x)) * voicing_.rateSpan + voicing_.rateFloor;
    rateTarget_.store(static_cast<float>(hz), std::memory_order_relaxed);
}

// The target is in samples, 96 at full depth and 48 kHz, so it has to be set again whenever the
// sample rate changes.
template <int32_t Lines>
void SingleTapChorus<Lines>::setDepthFromKnob(float x) noexcept {
    setDepthTarget(sharedSampleRate() * kDepthScale * limitToUnit(x));
}

// The default leaves the output as the line wrote it; an owner overrides this to filter dry and
// wet together.
template <int32_t Lines>
void SingleTapChorus<Lines>::filterOutput(int32_t, float*, int32_t) noexcept {}

template <int32_t Lines>
void SingleTapChorus<Lines>::refresh() {
    for (SingleTapLine& line : lines_)
        line.clear();
}

template <int32_t Lines>
void SingleTapChorus<Lines>::prepare() {
    for (SingleTapLine& line : lines_)
        line.restart();
    // The result is usually fractional, 100.8 samples at 48 kHz; the line blends two neighbouring
    // samples to read it.
    baseDelay_.store(static_cast<float>(kBaseDelaySeconds * static_cast<double>(sharedSampleRate())),
                     std::memory_order_relaxed);
    designFixedFilters();
    reapply(voicing_.rateDependent.data(), voicing_.parameters);
}

template <int32_t Lines>
void SingleTapChorus<Lines>::processBlock(const FxBlock& block) {
    runProcessBlock(block, [this, channels = block.channels](float** in, float** out, int32_t n) {
        const SingleTapLine::Settings settings{
            rateTarget_.load(std::memory_order_relaxed), depthTarget_.load(std::memory_order_relaxed),
            baseDelay_.load(std::memory_order_relaxed), mix_.load(std::memory_order_relaxed), sharedSampleRate()};
        lines_[0].run(in[0], out[0], n, 1.0f, true, glides_, settings);
        filterOutput(0, out[0], n);
        // Counts the channels already written, so that the copy starts after them. With one line
        // and two channels it stays 1 and channel 1 is copied; with four channels three are
        // copied, even when there are two lines.
        int32_t done = 1;
        if constexpr (Lines == 2) {
            if (channels == 2) {
                // The inverted tap, with the glides as channel 0's pass left them.
                lines_[1].run(in[1], out[1], n, -1.0f, false, glides_, settings);
                filterOutput(1, out[1], n);
                done = 2;
            }
        }
        // Nothing else writes the channels the chorus leaves alone.
        copyChannels(in + done, out + done, n, channels - done);
    });
}

// The member definitions live in this source file, so both sizes the header declares extern must
// be instantiated here.
template class SingleTapChorus<1>;
template class SingleTapChorus<2>;
