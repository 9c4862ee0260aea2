#include "dsp/amps/ampHiwatt103.h"

#include <cmath>

#include "dsp/amps/AmpStages.h"
#include "dsp/amps/ampJCM800.h"

namespace {

const std::array<AmpParameter, 7> kParameters{{
    {L"PreampVol", 0.6f},
    {L"Bass", 0.6f},
    {L"Treble", 0.7f},
    {L"Middle", 0.4f},
    {L"Master", 0.7f},
    {L"Presence", 0.64f},
    {L"Bright", 0.0f},
}};

// The defaults go in, and prepare applies the stored values again, in this
// order. "Bright" is in neither: it stays 0 until set, and its flag keeps
// whatever was set across rate changes.
constexpr std::array<int32_t, 6> kOrder{0, 4, 5, 1, 3, 2};

// Two stages at the same light drive, which keeps the amplifier clean and loud.
const float kStageDrive = static_cast<float>(std::pow(10.0, 0.6));
constexpr float kStage1Offset = 0.123f;
constexpr float kStage2Offset = 0.12f;

constexpr int32_t kMasterTaper = 3;
constexpr int32_t kToneStackModel = 11;  // "DR103"
constexpr int kCabinet = 39;
constexpr int kCabinetTaps = 512;
const float kSagThreshold = static_cast<float>(std::pow(10.0, -0.825));

// The input band: a 194 Hz high-pass and a 3800 Hz one-pole low-pass.
constexpr float kInputHighPassHz = 194.0f;
constexpr float kInputLowPassHz = 3800.0f;
// DC blockers: the first at the raised rate with a base-rate coefficient,
// the second at the base rate at 20 div factor.
constexpr int32_t kDcBlockHz = 20;

// Applied after the second DC blocker, ahead of the sag; nothing follows the cabinet.
constexpr float kPostStageGain = 3.0f;

// Table A, the gain splitter: nearly silent at 0, almost flat and full at 1.
const AmpToneRows kGainRows{{
    {0.0004f, 0.003f, 0.005f, 90.0, 3010.0},
    {0.015f, 0.024f, 0.024f, 80.0, 3020.0},
    {0.119f, 0.14f, 0.14f, 60.0, 3060.0},
    {0.48f, 0.52f, 0.52f, 70.0, 710.0},
    {0.98f, 0.98f, 0.99f, 35.0, 3220.0},
}};

}  // namespace

const AmpToneRows& ampHiwatt103::gainRows() noexcept { return kGainRows; }

std::span<const AmpRateRecords> ampHiwatt103::toneRecords() {
    // Built once, on first construction, off the audio thread.
    static const AmpTwoSplitterRecords records(kGainRows, ampJCM800::presenceRows());
    return records.rates();
}

ampHiwatt103::ampHiwatt103()
    : AmpModel(kParameters), records_(toneRecords(), {&blocks_.gainSplitter, &blocks_.presenceSplitter}) {
    construct(kOrder, kPostStageGain);
}

void ampHiwatt103::fixTubeCurves() {
    fixTriodeStage(blocks_.tube1, kStageDrive, kStage1Offset);
    fixTriodeStage(blocks_.tube2, kStageDrive, kStage2Offset);
}

void ampHiwatt103::fixTaperKind() { blocks_.master.setTaper(kMasterTaper); }

void ampHiwatt103::prepare() {
    Blocks& b = blocks_;
    b.oversampling.prepare();
    b.tonestack.setModel(kToneStackModel);
    b.sag.setParameters(0.005f, 0.075f, kSagThreshold, 6.5f);
    b.cabinet.setCabinet(kCabinet);
    b.cabinet.setTapCount(kCabinetTaps);
    records_.select(sharedSampleRate());
    // Bright off darkens the input above 2300 Hz; bright on lifts it above 3500 Hz.
    b.brightOffLowPass.setLowPass(0.0f, 2300.0f, 0.7f);
    b.brightOnShelf.setHighShelf(6.0f, 3500.0f, 4.0f);
    b.speakerLowShelf.setLowShelf(5.0f, 180.0f, 3.0f);
    b.inputHighPass.setHighPassCutoff(kInputHighPassHz);
    b.inputLowPass.setCutoff(kInputLowPassHz);
    b.dcBlock1.setDcBlockCutoff(static_cast<float>(kDcBlockHz));
    b.dcBlock2.setDcBlockCutoff(static_cast<float>(b.oversampling.designFrequency(kDcBlockHz)));
    reapply(kOrder);
}

void ampHiwatt103::applyParameter(int32_t index, float v) {
    Blocks& b = blocks_;
    switch (index) {
        case kPreampVol:
            // The splitter limits the knob to 0..1 at its lookup.
            b.gainSplitter.setKnob(v);
            break;
        case kBass:
        case kTreble:
        case kMiddle:
            // The stack takes them in its own order: bass, middle, treble.
            b.tonestack.setKnobs(value(kBass), value(kMiddle), value(kTreble));
            break;
        case kMaster:
            masterTarget_.store(PotTaper::law(b.master.kind, v), std::memory_order_relaxed);
            break;
        case kPresence:
            b.presenceSplitter.setKnob(v);
            break;
        case kBright:
            // Compared with 0.5 by the chain (above is on; NaN is off).
            bright_.store(v, std::memory_order_relaxed);
            break;
        default:
            break;
    }
}

void ampHiwatt103::processChain(const float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    b.master.target = masterTarget_.load(std::memory_order_relaxed);
    FiltBiQuad& brightFilter =
        switchOnAbove(bright_.load(std::memory_order_relaxed), 0.5f) ? b.brightOnShelf : b.brightOffLowPass;

    float* up = b.oversampling.buffer(n);
    const int32_t m = b.oversampling.raised(n);
    b.inputHighPass.processHighPass(in, out, n);
    b.inputLowPass.process(out, out, n);
    b.gainSplitter.process(out, out, n);
    brightFilter.process(out, out, n);
    b.oversampling.up(out, up, n);
    b.oversampling.antiAlias1.process(up, up, m);
    b.tube1.processPolynomial(up, up, m);
    b.dcBlock1.processDcBlock(up, up, m);
    b.tube2.processPolynomial(up, up, m);
    b.oversampling.antiAlias2.process(up, up, m);
    b.oversampling.down(up, out, n);
    b.dcBlock2.processDcBlock(out, out, n);
    // The model's gain stands here, not after the cabinet.
    applyOutputGain(out, n);
    b.presenceSplitter.process(out, out, n);
    b.tonestack.process(out, out, n);
    applySmoothedGain(b.master, out, out, n);
    b.sag.process(out, out, n);
    b.speakerLowShelf.process(out, out, n);
    b.cabinet.process(out, out, n);
}
