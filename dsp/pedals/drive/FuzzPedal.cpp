#include "dsp/pedals/drive/FuzzPedal.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "dsp/framework/FxLimits.h"
#include "dsp/framework/ValueLimits.h"
#include "dsp/pedals/drive/DryWetMix.h"

namespace {

// Nearly no bass at any setting (the fuzz would only fart): a thin, dark
// setting at 0, a mid-forward one at 0.75 and a full, open top at 1.
const AmpToneRows kToneRows{{
    {0.042168f, 0.042168f, 0.0f, 90.0, 630.0},
    {0.042125f, 0.042125f, 0.02f, 50.0, 830.0},
    {0.037057f, 0.129057f, 0.145057f, 470.0, 1570.0},
    {0.036755f, 0.748755f, 0.684755f, 600.0, 1220.0},
    {0.030262f, 1.0f, 1.0f, 590.0, 2210.0},
}};

constexpr double kInputHighPassRadians = 125.66370964050293;   // 2π·20 Hz
constexpr double kOutputHighPassRadians = 376.99112892150879;  // 2π·60 Hz: takes the clipper's offset away

float highPassCoefficient(double radians, float fs) noexcept {
    return static_cast<float>(std::exp(-radians / static_cast<double>(fs)));
}

}  // namespace

const AmpToneRows& FuzzPedal::toneRows() noexcept { return kToneRows; }

float FuzzPedal::outputFactorOf(float v) noexcept {
    const double x = limitToUnit(v);
    const double x2 = x * x;
    return static_cast<float>(1.0049686 * x - 4.9826275 * x2 + 14.010824 * x2 * x - 13.627608 * x2 * x2 +
                              4.5934432 * x2 * x2 * x);
}

FuzzPedal::FuzzPedal(const FuzzLayout& layout, std::span<const AmpRateRecords> records)
    : KnobFrame(layout.parameterCount), layout_(layout), records_(records, {&blocks_.tone}) {
    Blocks& b = blocks_;
    if (layout_.limitedCurve)
        setDriveCurve(b.oversampled.clipper, layout_.curve, 1.0f);
    else
        b.oversampled.useAsymmetricClip(AsymmetricClipSet::one);
    b.volume.setTaper(kVolumeKind);
    if (layout_.octaveVoice) {
        b.octave.emplace();
        b.octave->buffer.reserve(kMaxFxFrames);
    }
    construct(layout_.defaults.data());
}

void FuzzPedal::prepare() {
    Blocks& b = blocks_;
    const float fs = sharedSampleRate();
    b.oversampled.prepare();
    if (!layout_.limitedCurve)
        b.inputHighPass.hpCoeff = highPassCoefficient(kInputHighPassRadians, fs);
    b.outputHighPass.hpCoeff = highPassCoefficient(kOutputHighPassRadians, fs);
    if (layout_.outputLowPassHz > 0.0f)
        b.outputLowPass.setCutoff(layout_.outputLowPassHz);
    if (b.octave) {
        OctaveVoice& o = *b.octave;
        o.voice.configure(static_cast<double>(fs), kSequenceMs, kSeekWindowMs, kOverlapMs);
        // The library grows its buffers on first use: once, here, so that no
        // block allocates. Later rates only configure; the voice keeps its audio.
        if (!o.voice.isWarm())
            o.voice.warmUp(1.0, 1.0);
        o.voice.setPitchOctaves(1.0);
        o.lowPass.setLowPass(0.0f, kOctaveLowPassHz, kOctaveQ);
        o.highPass.setHighPass(0.0f, kOctaveHighPassHz, kOctaveQ);
    }
    // At a rate without a record the tone keeps the one it has (44100 Hz at first).
    records_.select(fs);
    reapply(layout_.reapply.data(), layout_.reapplyCount);
}

void FuzzPedal::applyParameter(int32_t index, float v) {
    Blocks& b = blocks_;
    switch (layout_.knobs[static_cast<std::size_t>(index)]) {
        case FuzzKnob::outputFactor:
            outputFactor_.store(outputFactorOf(v), std::memory_order_relaxed);
            break;
        case FuzzKnob::volume:
            volumeTarget_.store(PotTaper::law(kVolumeKind, v), std::memory_order_relaxed);
            break;
        case FuzzKnob::tone:
            // The splitter limits the knob at its lookup; 1.0 reads the last row alone.
            b.tone.setKnob(v);
            break;
        case FuzzKnob::highShelf:
            b.highShelf.setHighShelf(12.0f * limitToUnit(v) - 12.0f, kShelfHz, kShelfSlope);
            break;
        case FuzzKnob::mix:
            mix_.store(limitToUnit(v), std::memory_order_relaxed);
            break;
        case FuzzKnob::octave:
            octaveLevel_.store(limitToUnit(v), std::memory_order_relaxed);
            break;
    }
}

std::span<const float> FuzzPedal::octaveBlock() const noexcept {
    if (!blocks_.octave)
        return {};
    const FloatBuffer& buffer = blocks_.octave->buffer;
    return {buffer.data(), static_cast<std::size_t>(buffer.size())};
}

void FuzzPedal::processChannels(float** inputs, float** outputs, int32_t frames) {
    runProcessMono(inputs, outputs, frames, [this](const float* in, float* out, int32_t n) {
        if (layout_.limitedCurve)
            processLimited(in, out, n);
        else
            processChain(in, out, n);
    });
}

// The hard fuzz: tone, ±1, curve, FIR, high-pass, output factor.
void FuzzPedal::processLimited(const float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    b.tone.process(in, out, n);
    for (int32_t i = 0; i < n; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    b.oversampled.process(out, n, false);
    b.outputHighPass.processHighPass(out, out, n);
    const float factor = outputFactor_.load(std::memory_order_relaxed);
    for (int32_t i = 0; i < n; ++i)
        out[i] *= factor;
}

void FuzzPedal::processChain(const float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    b.inputHighPass.processHighPass(in, out, n);
    b.tone.process(out, out, n);
    if (b.octave)
        blendOctave(out, n);
    b.oversampled.process(out, n, true);
    b.outputHighPass.processHighPass(out, out, n);
    b.outputLowPass.process(out, out, n);
    if (b.octave) {
        b.highShelf.process(out, out, n);
        mixDryWet(in, out, n, mix_.load(std::memory_order_relaxed));
    }
    b.volume.target = volumeTarget_.load(std::memory_order_relaxed);
    applySmoothedGain(b.volume, out, out, n);
    for (int32_t i = 0; i < n; ++i)
        out[i] *= kFixedOutput;
}

// out = 0.5·(octave·level) + 0.5·out: the product in float, the sum in
// double. The voice writes what it has to the front of the buffer; the rest
// keeps this block's copy, so while it fills (the first blocks) the blend
// carries the unshifted signal there.
void FuzzPedal::blendOctave(float* out, int32_t n) noexcept {
    OctaveVoice& o = *blocks_.octave;
    float* octave = o.buffer.resize(n);
    std::copy_n(out, n, octave);
    o.received = o.voice.process(octave, octave, n);
    o.highPass.process(octave, octave, n);
    o.lowPass.process(octave, octave, n);
    const float level = octaveLevel_.load(std::memory_order_relaxed);
    for (int32_t i = 0; i < n; ++i)
        out[i] = static_cast<float>(0.5 * static_cast<double>(octave[i] * level) + 0.5 * static_cast<double>(out[i]));
}
