#include "dsp/amps/ampJCM900.h"

#include <cmath>

#include "dsp/amps/AmpStages.h"
#include "dsp/amps/ampJCM800.h"

namespace {

const std::array<AmpParameter, 6> kParameters{{
    {L"Presence", 0.64f},
    {L"Bass", 0.6f},
    {L"Middle", 0.4f},
    {L"Treble", 0.7f},
    {L"Master", 0.7f},
    {L"PreampVol", 0.65f},
}};

// The defaults go in, and prepare applies the stored values again, in this order.
constexpr std::array<int32_t, 6> kOrder{5, 4, 0, 1, 2, 3};

// The JCM800's stage offsets the other way round, and a second stage driven
// at 10^1.0.
const float kStage1Drive = static_cast<float>(std::pow(10.0, 1.1));
const float kStage2Drive = static_cast<float>(std::pow(10.0, 1.0));
constexpr float kStage1Offset = 0.12f;
constexpr float kStage2Offset = 0.123f;

constexpr int32_t kMasterTaper = 3;
constexpr int32_t kToneStackModel = 1;
// Sag: a slower attack and recovery than the JCM800's, from a lower
// threshold (10^−0.91) at a gentler ratio.
const float kSagThreshold = static_cast<float>(std::pow(10.0, -0.91));

// Between the stages a low-pass takes the fizz off the first stage before the
// second, designed at 2500 div factor and acting at 2500 Hz at the raised rate.
constexpr int32_t kInterStageLowPassHz = 2500;
// DC blockers: the first at the raised rate with a base-rate coefficient,
// the second at the base rate at 20 div factor.
constexpr int32_t kDcBlockHz = 20;

constexpr float kOutputGain = 0.8f;

}  // namespace

const AmpToneRows& ampJCM900::gainRows() noexcept {
    // The JCM800's gain table, with less high band and less low and mid at
    // three quarters of the knob.
    static const AmpToneRows rows = [] {
        AmpToneRows r = ampJCM800::gainRows();
        r[3] = {0.223251f, 0.226051f, 0.7f, 80.0, 1390.0};
        return r;
    }();
    return rows;
}

std::span<const AmpRateRecords> ampJCM900::toneRecords() {
    // Built once, on first construction, off the audio thread.
    static const AmpTwoSplitterRecords records(gainRows(), ampJCM800::presenceRows());
    return records.rates();
}

ampJCM900::ampJCM900() : AmpModel(kParameters), records_(toneRecords(), {&blocks_.gainSplitter, &blocks_.presenceSplitter}) {
    // The cabinet is chosen only at the listed rates; until then it is the
    // 44100 Hz one, as for an instance moved from there.
    blocks_.cabinet.setCabinetAtRate(44100.0f, kCabinet);
    blocks_.cabinet.setTapCount(kCabinetTaps);
    construct(kOrder, kOutputGain);
}

void ampJCM900::fixTubeCurves() {
    fixTriodeStage(blocks_.tube1, kStage1Drive, kStage1Offset);
    fixTriodeStage(blocks_.tube2, kStage2Drive, kStage2Offset);
}

void ampJCM900::fixTaperKind() { blocks_.master.setTaper(kMasterTaper); }

void ampJCM900::prepare() {
    Blocks& b = blocks_;
    b.oversampling.prepare();
    b.tonestack.setModel(kToneStackModel);
    b.sag.setParameters(0.01f, 0.085f, kSagThreshold, 3.5f);
    // The records and the cabinet of a listed rate, both or neither.
    if (records_.select(sharedSampleRate())) {
        b.cabinet.setCabinet(kCabinet);
        b.cabinet.setTapCount(kCabinetTaps);
    }
    b.speakerLowPass.setLowPass(0.0f, 7800.0f, 0.95f);
    b.speakerHighShelf.setHighShelf(4.2f, 3000.0f, 2.0f);
    b.speakerPeak.setPeak(3.5f, 100.0f, 1.0f);
    // The input scoop: lows and highs down, and a very wide (Q 0.13) dip around 1 kHz.
    b.inputLowShelf.setLowShelf(-6.64f, 739.0f, 4.0f);
    b.inputPeak.setPeak(-5.0f, 1000.0f, 0.13f);
    b.inputHighShelf.setHighShelf(-5.9f, 4100.0f, 4.0f);
    b.interStageLowPass.setLowPass(0.0f, static_cast<float>(b.oversampling.designFrequency(kInterStageLowPassHz)), 0.7f);
    b.dcBlock1.setDcBlockCutoff(static_cast<float>(kDcBlockHz));
    b.dcBlock2.setDcBlockCutoff(static_cast<float>(b.oversampling.designFrequency(kDcBlockHz)));
    reapply(kOrder);
}

void ampJCM900::applyParameter(int32_t index, float v) {
    Blocks& b = blocks_;
    switch (index) {
        case kPresence:
            // The splitter limits the knob to 0..1 at its lookup.
            b.presenceSplitter.setKnob(v);
            break;
        case kBass:
        case kMiddle:
        case kTreble:
            b.tonestack.setKnobs(value(kBass), value(kMiddle), value(kTreble));
            break;
        case kMaster:
            masterTarget_.store(PotTaper::law(b.master.kind, v), std::memory_order_relaxed);
            break;
        case kPreampVol:
            b.gainSplitter.setKnob(v);
            break;
        default:
            break;
    }
}

void ampJCM900::processChain(const float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    b.master.target = masterTarget_.load(std::memory_order_relaxed);

    float* up = b.oversampling.buffer(n);
    const int32_t m = b.oversampling.raised(n);
    processBiquadCascade<3>({&b.inputLowShelf, &b.inputPeak, &b.inputHighShelf}, in, out, n);
    b.gainSplitter.process(out, out, n);
    b.oversampling.up(out, up, n);
    b.oversampling.antiAlias1.process(up, up, m);
    b.tube1.processPolynomial(up, up, m);
    b.dcBlock1.processDcBlock(up, up, m);
    b.interStageLowPass.process(up, up, m);
    b.tube2.processPolynomial(up, up, m);
    b.oversampling.antiAlias2.process(up, up, m);
    b.oversampling.down(up, out, n);
    b.dcBlock2.processDcBlock(out, out, n);
    b.presenceSplitter.process(out, out, n);
    b.tonestack.process(out, out, n);
    applySmoothedGain(b.master, out, out, n);
    b.sag.process(out, out, n);
    processBiquadCascade<3>({&b.speakerLowPass, &b.speakerHighShelf, &b.speakerPeak}, out, out, n);
    b.cabinet.process(out, out, n);
    applyOutputGain(out, n);
}
