/*
 * Each channel writes its input plus feedback into a ring, reads it back at a delay swept by a
 * cosine, and adds that tap to the dry signal. The channels share one set of gliding controls, but
 * each keeps its own ring, write index and LFO counter. Within a block the first channel's pass
 * advances the controls and the second runs on the values it left, so their order matters.
 */
#include "dsp/pedals/modulation/Flanger.h"

#include <cmath>

#include "dsp/framework/FilterConstants.h"
#include "dsp/pedals/modulation/ModulationGlide.h"
#include "dsp/pedals/modulation/WriteFirstTap.h"

namespace {

// These are fractions of the remaining distance per sample: at 0.01 about 37 % is left after 100
// samples, at 0.0005 after 2000.
constexpr double kRateGlide = 0.01;
constexpr double kMixGlide = 0.01;
constexpr double kDelayGlide = 0.0005;  // depth and a gliding centre
constexpr float kDelaySnap = 1e-5f;

}  // namespace

template <int32_t Channels>
Flanger<Channels>::Flanger(const FlangerVoicing& voicing)
    : ModulationEffect<5>(voicing.parameters), voicing_(voicing) {
    controls_.mix = voicing.initialMix;
    // The centre is kept in samples, so 5 ms would be 240 at 48 kHz.
    controls_.centre = static_cast<float>(voicing.startCentreSeconds * static_cast<double>(sharedSampleRate()));
    mixTarget_.store(voicing.mixTarget, std::memory_order_relaxed);
    feedback_.store(voicing.feedback, std::memory_order_relaxed);
}

template <int32_t Channels>
void Flanger<Channels>::refresh() {
    for (Channel& channel : channels_)
        channel.ring.fill(0.0f);
}

template <int32_t Channels>
void Flanger<Channels>::prepare() {
    for (Channel& channel : channels_) {
        channel.ring.fill(0.0f);
        channel.write = 0;
    }
    // A fixed centre of zero or less skips this step and leaves the centre target alone.
    if (voicing_.fixedCentreSeconds > 0.0)
        setCentre(voicing_.fixedCentreSeconds * static_cast<double>(sharedSampleRate()));
    reapply(voicing_.rateDependent.data(), static_cast<int32_t>(voicing_.rateDependent.size()));
}

template <int32_t Channels>
void Flanger<Channels>::processBlock(const FxBlock& block) {
    runProcessBlock(block, [this, channels = block.channels](float** in, float** out, int32_t n) {
        // One snapshot serves both passes, so a knob moved during the block cannot give the two
        // channels different targets.
        const Targets targets{rateTarget_.load(std::memory_order_relaxed),  mixTarget_.load(std::memory_order_relaxed),
                              depthTarget_.load(std::memory_order_relaxed), centreTarget_.load(std::memory_order_relaxed),
                              feedback_.load(std::memory_order_relaxed),    wetSign_.load(std::memory_order_relaxed)};
        if (!voicing_.glidesCentre)
            controls_.centre = targets.centre;
        runPass(channels_[0], in[0], out[0], n, 1.0f, targets, true);
        int32_t done = 1;
        if constexpr (Channels == 2) {
            // Exactly two channels are needed for the second pass; with one, or with three or
            // more, only channel 0 is processed and the rest are copied.
            if (channels == 2) {
                runPass(channels_[1], in[1], out[1], n, voicing_.rightSign, targets, false);
                done = 2;
            }
        }
        // Nothing else writes the channels the flanger leaves alone.
        copyChannels(in + done, out + done, n, channels - done);
    });
}

template <int32_t Channels>
void Flanger<Channels>::runPass(Channel& channel, const float* in, float* out, int32_t n, float sign,
                                const Targets& targets, bool glide) noexcept {
    const float fs = sharedSampleRate();
    const bool glideCentre = glide && voicing_.glidesCentre;
    Controls c = controls_;
    float* ring = channel.ring.data();
    int32_t w = channel.write;
    int32_t counter = channel.counter;
    float y = channel.y;
    float delay = channel.delay;
    for (int32_t i = 0; i < n; ++i) {
        if (glide) {
            c.rate = glideStep(c.rate, targets.rate, kRateGlide);
            c.mix = glideStep(c.mix, targets.mix, kMixGlide);
            c.depth = glideStepSnapping(c.depth, targets.depth, kDelayGlide, kDelaySnap);
            if (glideCentre)
                c.centre = glideStepSnapping(c.centre, targets.centre, kDelayGlide, kDelaySnap);
        }
        const float lfo = std::cos(kTwoPiFloat * c.rate * static_cast<float>(counter) / fs);
        ++counter;
        // The counter restarts after one full cycle: 96000 samples for 0.5 Hz at 48 kHz.
        if (static_cast<float>(counter) * c.rate >= fs)
            counter = 0;
        // With centre 240, depth 100 and sign 1 the delay starts at 340 and swings down to 140; a
        // sign of −1 mirrors the sweep.
        delay = sign * (lfo * c.depth) + c.centre;
        // The tap is located from w before it advances but read after the write, so a tap landing
        // on w gets the sample just stored.
        const TapPoints tap = writeFirstTap(w, delay, kRingLength);
        const float x = in[i];
        // Here y is still the tap read for the previous sample.
        ring[w] = targets.feedback * y + kInputGain * x;
        if (++w == kRingLength)
            w = 0;
        y = ring[tap.a] * (1.0f - tap.fraction) + ring[tap.b] * tap.fraction;
        out[i] = x + targets.wetSign * (c.mix * y);
    }
    channel.write = w;
    channel.counter = counter;
    channel.y = y;
    channel.delay = delay;
    if (glide)
        controls_ = c;
}

// The member templates are defined in this source file, so other sources can link only against
// these two channel counts.
template class Flanger<1>;
template class Flanger<2>;
