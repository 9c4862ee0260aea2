#include "dsp/amps/ampPlexi.h"

#include <cmath>

#include "dsp/amps/AmpStages.h"
#include "dsp/amps/ampJCM800.h"

namespace {

const std::array<AmpParameter, 6> kParameters{{
    {L"Presence", 0.64f},
    {L"Bass", 0.6f},
    {L"Middle", 0.4f},
    {L"Treble", 0.6f},
    {L"Master", 0.7f},
    {L"PreampVol", 0.6f},
}};

// The defaults go in, and prepare applies the stored values again, in this order.
constexpr std::array<int32_t, 6> kOrder{5, 4, 0, 1, 2, 3};

// Two gently driven stages; the second sits close to the bottom of its curve,
// so it clips one side of the wave first.
const float kStage1Drive = static_cast<float>(std::pow(10.0, 0.725));
const float kStage2Drive = static_cast<float>(std::pow(10.0, 0.7));
constexpr float kStage1Offset = 0.123f;
constexpr float kStage2Offset = 0.01369f;

// The default pot law.
constexpr int32_t kMasterTaper = 0;
constexpr int32_t kToneStackModel = 1;
constexpr int kCabinet = 3;
constexpr int kCabinetTaps = 512;
const float kSagThreshold = static_cast<float>(std::pow(10.0, -0.575));

// A 244 Hz high-pass keeps the low strings from flooding the first stage.
constexpr float kInputHighPassHz = 244.0f;
// DC blockers the other way round from the JCM800's: 20 div factor inside the
// raised rate (so it acts at 20 Hz there), 20 Hz at the base rate.
constexpr int32_t kDcBlockHz = 20;

constexpr float kOutputGain = 1.5f;

// Table A, the gain splitter: nearly silent at 0, its crossovers falling as
// the knob opens the lows and mids.
const AmpToneRows kGainRows{{
    {0.0f, 0.0f, 0.0035f, 510.0, 3690.0},
    {0.00645175f, 0.02745175f, 0.25f, 130.0, 3510.0},
    {0.01348625f, 0.07298625f, 0.25f, 120.0, 1790.0},
    {0.092055f, 0.246055f, 0.5f, 100.0, 1180.0},
    {0.215278f, 0.649278f, 1.0f, 60.0, 1030.0},
}};

}  // namespace

const AmpToneRows& ampPlexi::gainRows() noexcept { return kGainRows; }

std::span<const AmpRateRecords> ampPlexi::toneRecords() {
    // Built once, on first construction, off the audio thread.
    static const AmpTwoSplitterRecords records(kGainRows, ampJCM800::presenceRows());
    return records.rates();
}

ampPlexi::ampPlexi() : AmpModel(kParameters), records_(toneRecords(), {&blocks_.gainSplitter, &blocks_.presenceSplitter}) {
    construct(kOrder, kOutputGain);
}

void ampPlexi::fixTubeCurves() {
    fixTriodeStage(blocks_.tube1, kStage1Drive, kStage1Offset);
    fixTriodeStage(blocks_.tube2, kStage2Drive, kStage2Offset);
}

void ampPlexi::fixTaperKind() { blocks_.master.setTaper(kMasterTaper); }

void ampPlexi::prepare() {
    Blocks& b = blocks_;
    b.oversampling.prepare();
    b.tonestack.setModel(kToneStackModel);
    b.sag.setParameters(0.005f, 0.065f, kSagThreshold, 6.5f);
    b.speakerLowPass.setLowPass(0.0f, 7500.0f, 0.95f);
    // A broad shelf (slope argument 0.54, S = 0.135) that leans the speaker
    // away from the lows above 600 Hz.
    b.speakerHighShelf.setHighShelf(-4.0f, 600.0f, 0.54f);
    b.inputHighPass.setHighPassCutoff(kInputHighPassHz);
    b.dcBlock1.setDcBlockCutoff(static_cast<float>(b.oversampling.designFrequency(kDcBlockHz)));
    b.dcBlock2.setDcBlockCutoff(static_cast<float>(kDcBlockHz));
    b.cabinet.setCabinet(kCabinet);
    b.cabinet.setTapCount(kCabinetTaps);
    records_.select(sharedSampleRate());
    reapply(kOrder);
}

void ampPlexi::applyParameter(int32_t index, float v) {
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

void ampPlexi::processChain(const float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    b.master.target = masterTarget_.load(std::memory_order_relaxed);

    float* up = b.oversampling.buffer(n);
    const int32_t m = b.oversampling.raised(n);
    b.inputHighPass.processHighPass(in, out, n);
    b.gainSplitter.process(out, out, n);
    b.oversampling.up(out, up, n);
    b.oversampling.antiAlias1.process(up, up, m);
    b.tube1.processPolynomial(up, up, m);
    b.dcBlock1.processDcBlock(up, up, m);
    b.tube2.processPolynomial(up, up, m);
    b.oversampling.antiAlias2.process(up, up, m);
    b.oversampling.down(up, out, n);
    b.dcBlock2.processDcBlock(out, out, n);
    b.tonestack.process(out, out, n);
    b.presenceSplitter.process(out, out, n);
    applySmoothedGain(b.master, out, out, n);
    b.sag.process(out, out, n);
    processBiquadCascade<2>({&b.speakerLowPass, &b.speakerHighShelf}, out, out, n);
    b.cabinet.process(out, out, n);
    applyOutputGain(out, n);
}
