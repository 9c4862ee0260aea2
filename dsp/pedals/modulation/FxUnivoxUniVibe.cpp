/*
 * Chains a phaser, an optional chorus and a body voicing for up to two channels, each stage
 * working in place on the output of the one before. The chorus is configured once in the
 * constructor; the knobs only set the phaser and switch the chorus in or out.
 */
#include "dsp/pedals/modulation/FxUnivoxUniVibe.h"

namespace {

// The rows marked own are the ones applyOwnKnob handles.
constexpr PhaserKnobRow kKnobs[FxUnivoxUniVibe::kParameterCount] = {
    {PhaserKnob::own, 0.4f}, {PhaserKnob::own, 0.0f}, {PhaserKnob::intensity, 0.6f}};
constexpr PhaserDesign kDesign{.throb = true, .remap = true};
constexpr float kOffset = -0.4f;
constexpr float kDepth = 0.25f;  // upward

}  // namespace

FxUnivoxUniVibe::FxUnivoxUniVibe() : PhaserEffect(kKnobs, kParameterCount, kDesign, kOffset, 0.0f) {
    setDepth(kDepth);
    // A fast shallow voice A against a slow one, 20 and 10.5 ms apart at the
    // base, panned a little to either side, wide, and wet only.
    chorus_.setRate(0, 4.0f);
    chorus_.setRate(1, 0.4f);
    chorus_.setDepth(0, 0.5f);
    chorus_.setDepth(1, 0.5f);
    chorus_.setSineShape(0);
    chorus_.setSineShape(1);
    chorus_.setTaps(0, 2);
    chorus_.setTaps(1, 2);
    chorus_.setVoiceDelays(0, 1.0f);
    chorus_.setVoiceDelays(1, 0.5f);
    chorus_.setPan(0, 0.75f);
    chorus_.setPan(1, 0.25f);
    chorus_.setGainPair(0.4f);
    chorus_.setMix(1.0f);
    storeDefaults();
    prepare();
}

void FxUnivoxUniVibe::applyOwnKnob(int32_t index, float x) {
    // The default 0.4 gives 4.6 Hz.
    if (index == kRate)
        setRate(1.0 + 9.0 * static_cast<double>(limitToUnit(x)));
    else if (index == kMode)
        chorusOn_.store(runsChorus(x), std::memory_order_relaxed);
}

void FxUnivoxUniVibe::prepare() {
    for (BodyVoicing& channel : voicing_)
        designBodyVoicing(channel);
    chorus_.setSampleRate(sharedSampleRate());
}

std::wstring FxUnivoxUniVibe::getParameterText(int32_t index) {
    if (index == kMode)
        return readsChorus(getParameter(index)) ? L"CHORUS" : L"VIBRATO";
    return PhaserEffect::getParameterText(index);
}

void FxUnivoxUniVibe::processBlock(const FxBlock& block) {
    runProcessBlock(block, [this, channels = block.channels](float** in, float** out, int32_t n) {
        const int32_t run = channels > 1 ? 2 : 1;
        // Read once, so both channels run on the same settings.
        const PhaserControls c = controls();
        for (int32_t ch = 0; ch < run; ++ch)
            runChannel(ch, in[ch], out[ch], n, c);
        // Needs both channels phased first, hence the separate loops before and after it. While
        // switched off, the chorus is not run at all.
        if (chorusOn_.load(std::memory_order_relaxed))
            chorus_.process(out, out, n, run);
        for (int32_t ch = 0; ch < run; ++ch)
            runBodyVoicing(voicing_[static_cast<size_t>(ch)], out[ch], out[ch], n);
        // Copies nothing for one or two channels, as the count is then 0.
        copyChannels(in + run, out + run, n, channels - run);
    });
}
