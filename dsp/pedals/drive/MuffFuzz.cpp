/*
 * Runs a mono fuzz chain in which the layout picks the clipper, the sustain pot law, the input
 * high-pass and the last stage. Knob changes become atomic targets, or go straight to the tone
 * splitter, and processChain reads the targets once per block. The constructor fixes the clipper
 * and pot laws, while prepare derives what depends on the sample rate.
 */
#include "dsp/pedals/drive/MuffFuzz.h"

#include <cmath>
#include <cstddef>

#include "dsp/framework/ValueLimits.h"
#include "dsp/pedals/drive/DryWetMix.h"

namespace {

// A bassy, mid-scooped setting at 0, the muff's deep scoop at 0.25–0.75 and a
// bright, thin one at 1; the crossovers stay between 500 Hz and 4 kHz.
const AmpToneRows kToneRows{{
    {0.6863945f, 0.4763945f, 0.014f, 510.0, 1240.0},
    {1.0f, 0.19727708f, 0.4982418f, 660.0, 4030.0},
    {0.3742981f, 0.10829809f, 0.5002981f, 540.0, 3360.0},
    {0.25658426f, 0.08858426f, 0.8165842f, 500.0, 3200.0},
    {0.14054161f, 0.00054162f, 1.0f, 620.0, 2460.0},
}};

}  // namespace

const AmpToneRows& MuffFuzz::toneRows() noexcept { return kToneRows; }

// blocks_ is declared before records_, so the tone block already exists when the selector takes
// its address.
MuffFuzz::MuffFuzz(const MuffLayout& layout, std::span<const AmpRateRecords> records)
    : KnobFrame(MuffLayout::kKnobs), layout_(layout), records_(records, {&blocks_.tone}) {
    Blocks& b = blocks_;
    if (layout_.asymmetricClip)
        b.oversampled.useAsymmetricClip(AsymmetricClipSet::two);
    else
        setDriveCurve(b.oversampled.clipper, layout_.curve, 1.0f);
    b.sustain.setTaper(layout_.sustainKind);
    b.volume.setTaper(kVolumeKind);
    // Comes last, in this body, because virtual calls made from the base constructor would not
    // reach this class's overrides.
    construct(layout_.defaults.data());
}

void MuffFuzz::prepare() {
    Blocks& b = blocks_;
    const float fs = sharedSampleRate();
    b.oversampled.prepare();
    // For a 100 Hz corner at 44100 Hz this is exp(−628.3/44100), about 0.986.
    b.inputHighPass.hpCoeff = static_cast<float>(std::exp(-layout_.highPassRadians / static_cast<double>(fs)));
    b.preClipLowPass.setCutoff(kPreClipLowPassHz);
    b.firstLowPass.setCutoff(kFirstLowPassHz);
    b.secondLowPass.setCutoff(kSecondLowPassHz);
    b.dcBlocker.dcCoeff = kDcBlocker;
    // At a rate without a record the tone keeps the one it has (44100 Hz at first).
    records_.select(fs);
    reapply(layout_.reapply.data(), MuffLayout::kKnobs);
}

void MuffFuzz::applyParameter(int32_t index, float v) {
    Blocks& b = blocks_;
    // The index is only a position; the layout gives its role. It is not checked here, so it must
    // be 0 to 2.
    switch (layout_.knobs[static_cast<std::size_t>(index)]) {
        case MuffKnob::volume:
            volumeTarget_.store(PotTaper::law(kVolumeKind, v), std::memory_order_relaxed);
            break;
        case MuffKnob::tone:
            // The splitter limits the knob at its lookup; 1.0 reads the last row alone.
            b.tone.setKnob(v);
            break;
        case MuffKnob::sustain:
            sustainTarget_.store(PotTaper::law(layout_.sustainKind, v), std::memory_order_relaxed);
            break;
        case MuffKnob::blend:
            blend_.store(limitToUnit(v), std::memory_order_relaxed);
            break;
    }
}

void MuffFuzz::processChannels(float** inputs, float** outputs, int32_t frames) {
    runProcessMono(inputs, outputs, frames,
                   [this](const float* in, float* out, int32_t n) { processChain(in, out, n); });
}

void MuffFuzz::processChain(const float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    b.sustain.target = sustainTarget_.load(std::memory_order_relaxed);
    applySmoothedGain(b.sustain, in, out, n);
    b.inputHighPass.processHighPass(out, out, n);
    b.preClipLowPass.process(out, out, n);
    // The flag must match the clipper chosen in the constructor, since it also decides whether a
    // FIR runs before the clipper.
    b.oversampled.process(out, n, layout_.asymmetricClip);
    b.dcBlocker.processDcBlock(out, out, n);
    b.firstLowPass.process(out, out, n);
    b.secondLowPass.process(out, out, n);
    b.tone.process(out, out, n);
    if (layout_.dryBlend) {
        // Needs the dry signal still intact in `in`, so the steps after the sustain gain work in
        // place on `out`.
        mixDryWet(in, out, n, blend_.load(std::memory_order_relaxed));
    } else {
        b.volume.target = volumeTarget_.load(std::memory_order_relaxed);
        applySmoothedGain(b.volume, out, out, n);
    }
}
