#include "dsp/amps/ampBogner.h"

#include <cmath>

#include "dsp/amps/AmpStages.h"
#include "dsp/amps/ampJCM800.h"

namespace {

const std::array<AmpParameter, 7> kParameters{{
    {L"PreampVol", 0.6f},
    {L"Treble", 0.7f},
    {L"Middle", 0.3f},
    {L"Bass", 0.6f},
    {L"Presence", 0.5f},
    {L"Master", 0.7f},
    {nullptr, 0.0f},
}};

// The defaults go in, and prepare applies the stored values again, in this
// order; the channel last.
constexpr std::array<int32_t, 7> kOrder{0, 5, 4, 3, 2, 1, 6};

// The channels: 25 and 20 dB into the stages, or 14 dB into each.
const ampBogner::Drives kHighGain{static_cast<float>(std::pow(10.0, 1.25)), 10.0f};
const float kLowDrive = static_cast<float>(std::pow(10.0, 0.7));
const ampBogner::Drives kLowGain{kLowDrive, kLowDrive};

constexpr int32_t kMasterTaper = 3;
constexpr int32_t kToneStackModel = 1;
// Sag: 5 ms attack, 85 ms release above 10^−0.45, ratio 6.5.
const float kSagThreshold = static_cast<float>(std::pow(10.0, -0.45));
constexpr float kInputHighPassHz = 157.0f;
// The low-pass between the stages, designed at f div factor: 1250 Hz at the
// base rate, acting at 2500 Hz at the raised one.
constexpr int32_t kInterStageLowPassHz = 2500;
// DC blockers: inside the raised rate at 20 Hz of the base rate (acting at
// 40 Hz), after it at 20 div factor.
constexpr int32_t kDcBlockHz = 20;
constexpr float kOutputGain = 2.0f;

// The gain splitter at 44100: a thin, bright edge at 0 to full lows and mids at 1.
const AmpToneRows kGainRows44{{
    {0.0f, 0.0f, 0.014f, 550.0, 4200.0},
    {0.0048f, 0.0064f, 0.115992f, 2220.0, 5980.0},
    {0.0275212f, 0.0387212f, 0.4f, 360.0, 4130.0},
    {0.127572f, 0.129172f, 0.4f, 80.0, 1390.0},
    {0.667965f, 0.647965f, 1.0f, 660.0, 1010.0},
}};

// At 32000 the same, with the first row's highs lower.
const AmpToneRows kGainRows32 = [] {
    AmpToneRows rows = kGainRows44;
    rows[0].high = 0.0056f;
    return rows;
}();

// At 22050 a voicing of its own: far more gain at every knob, near-unity highs.
const AmpToneRows kGainRows22{{
    {0.1f, 0.1f, 0.020313f, 610.0, 3240.0},
    {0.200297f, 0.312297f, 0.960297f, 100.0, 1980.0},
    {0.381108f, 0.485108f, 0.981108f, 130.0, 1400.0},
    {0.498904f, 0.578904f, 0.986904f, 170.0, 1190.0},
    {0.655517f, 0.735517f, 0.991517f, 720.0, 1250.0},
}};

constexpr std::array<float, 3> kRecordRates{44100.0f, 32000.0f, 22050.0f};

}  // namespace

const AmpToneRows& ampBogner::gainRows44100() noexcept { return kGainRows44; }
const AmpToneRows& ampBogner::gainRows32000() noexcept { return kGainRows32; }
const AmpToneRows& ampBogner::gainRows22050() noexcept { return kGainRows22; }

std::span<const AmpRateRecords> ampBogner::toneRecords() {
    // Built once, on first construction, off the audio thread.
    static const AmpTwoSplitterRateRecords<kRecordRates.size()> records(
        {&kGainRows44, &kGainRows32, &kGainRows22}, ampJCM800::presenceRows(), kRecordRates);
    return records.rates();
}

ampBogner::Drives ampBogner::drives(bool lowGain) noexcept { return lowGain ? kLowGain : kHighGain; }

ampBogner::ampBogner() : AmpModel(kParameters), records_(toneRecords(), {&blocks_.gainSplitter, &blocks_.presenceSplitter}) {
    // prepare chooses the cabinet only at 44100 and 32000: until then the
    // 44100 response, so an instance made elsewhere plays as one moved there
    // from 44100 (and never another amplifier's speaker).
    blocks_.cabinet.setCabinetAtRate(44100.0f, kCabinet);
    blocks_.cabinet.setTapCount(kCabinetTaps);
    construct(kOrder, kOutputGain);
}

void ampBogner::fixTubeCurves() {
    fixTriodeStage(blocks_.tube1, kHighGain.stage1, kHighGainStage1Offset);
    fixTriodeStage(blocks_.tube2, kHighGain.stage2, kHighGainStage2Offset);
}

void ampBogner::fixTaperKind() { blocks_.master.setTaper(kMasterTaper); }

void ampBogner::prepare() {
    Blocks& b = blocks_;
    const float fs = sharedSampleRate();
    b.oversampling.prepare();
    b.tonestack.setModel(kToneStackModel);
    b.sag.setParameters(0.005f, 0.085f, kSagThreshold, 6.5f);
    // By exact rate: 44100 and 32000 take their records and the cabinet,
    // 22050 its records only; any other rate keeps both.
    records_.select(fs);
    if (fs == 44100.0f || fs == 32000.0f) {
        b.cabinet.setCabinet(kCabinet);
        b.cabinet.setTapCount(kCabinetTaps);
    }
    b.postLowPass.setLowPass(0.0f, 7000.0f, 0.7f);
    b.postHighShelf.setHighShelf(4.18f, 1520.0f, 2.0f);
    b.postLowPeak.setPeak(6.5f, 90.0f, 1.0f);
    b.inputHighPass.setHighPassCutoff(kInputHighPassHz);
    b.inputMidCut.setPeak(-6.0f, 430.0f, 0.36f);
    b.interStageLowPass.setLowPass(0.0f, static_cast<float>(b.oversampling.designFrequency(kInterStageLowPassHz)),
                                   0.7f);
    b.dcBlock1.setDcBlockCutoff(static_cast<float>(kDcBlockHz));
    b.dcBlock2.setDcBlockCutoff(static_cast<float>(b.oversampling.designFrequency(kDcBlockHz)));
    reapply(kOrder);
}

void ampBogner::applyParameter(int32_t index, float v) {
    Blocks& b = blocks_;
    switch (index) {
        case kPreampVol:
            // The splitters limit the knob to 0..1 at their lookup.
            b.gainSplitter.setKnob(v);
            break;
        case kTreble:
        case kMiddle:
        case kBass:
            b.tonestack.setKnobs(value(kBass), value(kMiddle), value(kTreble));
            break;
        case kPresence:
            b.presenceSplitter.setKnob(v);
            break;
        case kMaster:
            masterTarget_.store(PotTaper::law(b.master.kind, v), std::memory_order_relaxed);
            break;
        case kChannel: {
            // Exactly 0.5 is the low-gain channel, NaN the high-gain one. The
            // stages are written again in full, their shapes unchanged, under
            // the node lock the callers take.
            const Drives d = drives(switchOnAtOrAbove(v, 0.5f));
            writeTriodeStage(b.tube1, d.stage1, kHighGainStage1Offset);
            writeTriodeStage(b.tube2, d.stage2, kHighGainStage2Offset);
            break;
        }
        default:
            break;
    }
}

void ampBogner::processChain(const float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    b.master.target = masterTarget_.load(std::memory_order_relaxed);

    b.inputHighPass.processHighPass(in, out, n);
    b.inputMidCut.process(out, out, n);
    b.gainSplitter.process(out, out, n);
    processTwoTubeStages(b.oversampling, b.tube1, b.dcBlock1, b.tube2, out, n,
                         [&b](float* up, int32_t m) { b.interStageLowPass.processBlock(up, up, m); });
    b.dcBlock2.processDcBlock(out, out, n);
    b.sag.process(out, out, n);
    b.presenceSplitter.process(out, out, n);
    b.tonestack.process(out, out, n);
    applySmoothedGain(b.master, out, out, n);
    processBiquadCascade<3>({&b.postLowPass, &b.postHighShelf, &b.postLowPeak}, out, out, n);
    b.cabinet.process(out, out, n);
    applyOutputGain(out, n);
}
