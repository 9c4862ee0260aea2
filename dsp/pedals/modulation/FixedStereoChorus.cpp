/*
 * Each block is cut into pieces, and each piece is rendered by one or two voices into work
 * buffers, optionally filtered there, then mixed with the dry input into the outputs. The setters
 * store atomic targets or redesign filters; processChunk loads the mix and pans once per piece,
 * while the voices glide toward their rate and depth targets by themselves.
 */
#include "dsp/pedals/modulation/FixedStereoChorus.h"

#include <algorithm>
#include <cmath>

#include "dsp/framework/FxLimits.h"
#include "dsp/pedals/modulation/ChorusBlocks.h"

namespace {

// Voice A's two taps and voice B's, seconds: B sits closer, so the two
// sides detune at different delays.
constexpr double kTapsA[2] = {0.022, 0.024};
constexpr double kTapsB[2] = {0.012, 0.014};
constexpr float kTrebleHz = 3000.0f;
constexpr float kTrebleSlope = 4.0f;  // S = 1
constexpr float kBassHz = 100.0f;
constexpr float kBassQ = 1.0f;
constexpr double kFixedWidth = 0.4;

// Seconds become samples here, so this must run again when the rate changes: 0.022 s at 48 kHz is
// 1056 samples. Only taps 0 and 1 are set, matching the tap count of 2 stored in the constructor.
void setTaps(ChorusVoice& voice, const double (&seconds)[2], double fs) noexcept {
    for (std::size_t k = 0; k < 2; ++k)
        voice.tapDelay[k].store(static_cast<float>(seconds[k] * fs), std::memory_order_relaxed);
}

}  // namespace

// The voicing is held by reference, so the object passed in must outlive the effect.
FixedStereoChorus::FixedStereoChorus(const FixedStereoChorusVoicing& voicing)
    : ModulationEffect<5>(voicing.parameters), voicing_(voicing) {
    for (ChorusVoice* voice : {&voiceA_, &voiceB_}) {
        voice->shape.store(ChorusVoice::sine, std::memory_order_relaxed);
        voice->taps.store(2, std::memory_order_relaxed);
    }
    // 12 dB times 0.4 is 4.8 dB, giving about 1.738 for the side and 0.575 for the mid; the two
    // gains are reciprocal.
    sideGain_ = static_cast<float>(std::pow(10.0, 12.0 * kFixedWidth / 20.0));
    midGain_ = static_cast<float>(std::pow(10.0, -12.0 * kFixedWidth / 20.0));
    mix_.store(voicing.mix, std::memory_order_relaxed);
    wetA_.reserve(kMaxFxFrames);
    wetB_.reserve(kMaxFxFrames);
}

void FixedStereoChorus::setRates(double hz) noexcept {
    voiceA_.rateTarget.store(static_cast<float>(hz), std::memory_order_relaxed);
    voiceB_.rateTarget.store(static_cast<float>(0.1 * hz), std::memory_order_relaxed);
}

void FixedStereoChorus::setDepths(double samples) noexcept {
    for (ChorusVoice* voice : {&voiceA_, &voiceB_})
        voice->depthTarget.store(static_cast<float>(samples), std::memory_order_relaxed);
}

void FixedStereoChorus::setPans(double a, double b) noexcept {
    panA_.store(static_cast<float>(a), std::memory_order_relaxed);
    panB_.store(static_cast<float>(b), std::memory_order_relaxed);
}

void FixedStereoChorus::setTreble(float db) noexcept {
    trebleA_.setHighShelf(db, kTrebleHz, kTrebleSlope);
    trebleB_.setHighShelf(db, kTrebleHz, kTrebleSlope);
}

void FixedStereoChorus::setBass(float db) noexcept {
    bassA_.setPeak(db, kBassHz, kBassQ);
    bassB_.setPeak(db, kBassHz, kBassQ);
}

// The write indices can stay, since a zeroed line reads as silence from any position.
void FixedStereoChorus::refresh() {
    voiceA_.clearLine();
    voiceB_.clearLine();
}

void FixedStereoChorus::prepare() {
    voiceA_.clearLineAndIndex();
    voiceB_.clearLineAndIndex();
    const double fs = sharedSampleRate();
    // Tap delays and the depth target are held in samples, so both are rebuilt from the current
    // rate; 2 ms of swing is 96 samples at 48 kHz.
    setTaps(voiceA_, kTapsA, fs);
    setTaps(voiceB_, kTapsB, fs);
    reapply(voicing_.rateDependent.data(), voicing_.parameters);
}

void FixedStereoChorus::processBlock(const FxBlock& block) {
    runProcessBlock(block, [this, channels = block.channels](float** in, float** out, int32_t n) {
        runChorusPieces(in, out, n, channels,
                        [this](const float* const* i, float* const* o, int32_t m, int32_t c) { processChunk(i, o, m, c); });
        // Nothing else writes the channels past the two voices.
        copyChannels(in + 2, out + 2, n, channels - 2);
    });
}

void FixedStereoChorus::processChunk(const float* const* in, float* const* out, int32_t n, int32_t channels) noexcept {
    const float fs = sharedSampleRate();
    const float mix = mix_.load(std::memory_order_relaxed);
    const float gain = voicing_.outputGain;
    float* wetA = runVoiceWet(voiceA_, wetA_, in[0], n, fs);
    // Each wet signal through its treble shelf, then its bass peak.
    if (voicing_.filtered)
        processBiquadCascade<2>({&trebleA_, &bassA_}, wetA, wetA, n);
    // A one-channel piece returns before voice B is touched, so its line, phase and filter
    // memories stand still meanwhile.
    if (channels == 1) {
        mixDryWet(in[0], wetA, out[0], n, mix, gain);
        return;
    }
    float* wetB = runVoiceWet(voiceB_, wetB_, in[1], n, fs);
    if (voicing_.filtered)
        processBiquadCascade<2>({&trebleB_, &bassB_}, wetB, wetB, n);
    MidSideMix stereo;
    stereo.side = sideGain_;
    stereo.mid = midGain_;
    stereo.panA = panA_.load(std::memory_order_relaxed);
    stereo.panB = panB_.load(std::memory_order_relaxed);
    stereo.mix = mix;
    stereo.gain = gain;
    // With wet A = 1 and wet B = 0, mid is 0.288 and side 0.869, so the matrix gives 1.157 and
    // −0.581. Pans of 0.6 and 0.4 turn that into about 0.114 left and 0.461 right, before mix and
    // gain.
    mixMidSide(wetA, wetB, in[0], in[1], out[0], out[1], n, stereo);
}
