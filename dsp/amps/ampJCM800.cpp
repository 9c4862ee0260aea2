#include "dsp/amps/ampJCM800.h"

#include <cmath>

#include "dsp/amps/AmpStages.h"

namespace {

const std::array<AmpParameter, 7> kParameters{{
    {L"Presence", 0.64f},
    {L"Bass", 0.6f},
    {L"Middle", 0.4f},
    {L"Treble", 0.7f},
    {L"Master", 0.7f},
    {L"PreampVol", 0.7f},
    {nullptr, 0.0f},
}};

// The defaults go in in this order; the switch (6) stays 0.
constexpr std::array<int32_t, 6> kDefaultOrder{5, 4, 0, 1, 2, 3};
// prepare applies every stored value again in this order.
constexpr std::array<int32_t, 7> kReapplyOrder{5, 4, 0, 1, 2, 3, 6};

// Stage drives: 10^1.1 for the first stage and the boosted second, 10^0.7 otherwise.
const float kDriveHigh = static_cast<float>(std::pow(10.0, 1.1));
const float kDriveLow = static_cast<float>(std::pow(10.0, 0.7));
constexpr float kStage1Offset = kHighGainStage1Offset;
constexpr float kStage2Offset = kHighGainStage2Offset;

constexpr int32_t kMasterTaper = 3;
constexpr int32_t kToneStackModel = 1;
constexpr int kCabinet = 20;
constexpr int kCabinetTaps = 512;
// Sag: a fast attack and a slower recovery above 10^−0.825 of full scale.
const float kSagThreshold = static_cast<float>(std::pow(10.0, -0.825));

// A 184 Hz high-pass keeps the low strings from blocking the first stage.
constexpr float kInputHighPassHz = 184.0f;
// Between the stages a low shelf thins the lows before the second stage,
// designed at 2200 div factor and acting at 2200 Hz at the raised rate.
constexpr int32_t kInterStageShelfHz = 2200;
// DC blockers: the first runs at the raised rate with a base-rate coefficient
// (so it acts at 40 Hz), the second at the base rate at 20 div factor.
constexpr int32_t kDcBlockHz = 20;

// Table A, the gain splitter: from a thin, nearly silent edge at 0 to full
// low and mid gain at 1.
const AmpToneRows kGainRows{{
    {0.0f, 0.0f, 0.0056f, 550.0, 4200.0},
    {0.0048f, 0.0064f, 0.115992f, 2220.0, 5980.0},
    {0.0275212f, 0.0387212f, 0.4f, 360.0, 4130.0},
    {0.31893f, 0.32293f, 1.0f, 80.0, 1390.0},
    {0.667965f, 0.647965f, 1.0f, 660.0, 1010.0},
}};

// Table B, the presence splitter: flat at 0, rising mids and highs toward 1.
const AmpToneRows kPresenceRows{{
    {0.27025634f, 0.27025634f, 0.27025634f, 100.0, 3020.0},
    {0.20796825f, 0.29196826f, 0.29196826f, 100.0, 3000.0},
    {0.21145016f, 0.33745006f, 0.33745006f, 260.0, 3000.0},
    {0.20999979f, 0.2616308f, 0.68163037f, 110.0, 860.0},
    {0.2044709f, 0.79247028f, 0.9604702f, 440.0, 2840.0},
}};

}  // namespace

const AmpToneRows& ampJCM800::gainRows() noexcept { return kGainRows; }
const AmpToneRows& ampJCM800::presenceRows() noexcept { return kPresenceRows; }

std::span<const AmpRateRecords> ampJCM800::toneRecords() {
    // Built once, on first construction, off the audio thread.
    static const AmpTwoSplitterRecords records(kGainRows, kPresenceRows);
    return records.rates();
}

ampJCM800::ampJCM800()
    : AmpModel(kParameters),
      records_(toneRecords(), {&blocks_.gainSplitter, &blocks_.presenceSplitter}),
      stage2InputGain_(kDriveLow) {
    construct(kDefaultOrder, 1.0f);
}

void ampJCM800::fixTubeCurves() {
    fixTriodeStage(blocks_.tube1, kDriveHigh, kStage1Offset);
    fixTriodeStage(blocks_.tube2, kDriveLow, kStage2Offset);
}

void ampJCM800::fixTaperKind() { blocks_.master.setTaper(kMasterTaper); }

void ampJCM800::prepare() {
    Blocks& b = blocks_;
    const float fs = sharedSampleRate();
    b.oversampling.prepare();
    b.tonestack.setModel(kToneStackModel);
    b.sag.setParameters(0.005f, 0.075f, kSagThreshold, 6.5f);
    b.cabinet.setCabinet(kCabinet);
    b.cabinet.setTapCount(kCabinetTaps);
    records_.select(fs);
    b.speakerHighShelf.setHighShelf(-1.44f, 2000.0f, 2.0f);
    b.speakerPeak58.setPeak(7.0f, 58.0f, 6.0f);
    b.speakerPeak100.setPeak(8.5f, 100.0f, 1.0f);
    b.inputHighPass.setHighPassCutoff(kInputHighPassHz);
    b.interStageShelf.setLowShelf(-8.5f, static_cast<float>(b.oversampling.designFrequency(kInterStageShelfHz)), 2.0f);
    b.dcBlock1.setDcBlockCutoff(static_cast<float>(kDcBlockHz));
    b.dcBlock2.setDcBlockCutoff(static_cast<float>(b.oversampling.designFrequency(kDcBlockHz)));
    reapply(kReapplyOrder);
}

void ampJCM800::applyParameter(int32_t index, float v) {
    Blocks& b = blocks_;
    switch (index) {
        case kPresence:
            // The splitter limits the knob to 0..1 at its lookup.
            b.presenceSplitter.setKnob(v);
            break;
        case kBass:
        case kMiddle:
        case kTreble:
            // Whichever knob moved, the stack takes all three (limited at its lookup).
            b.tonestack.setKnobs(value(kBass), value(kMiddle), value(kTreble));
            break;
        case kMaster:
            // The law limits the position to 0..1, NaN as 0.
            masterTarget_.store(PotTaper::law(b.master.kind, v), std::memory_order_relaxed);
            break;
        case kPreampVol:
            b.gainSplitter.setKnob(v);
            break;
        case kStage2Boost:
            // Exactly 0.5 is on; NaN is off.
            stage2InputGain_.store(switchOnAtOrAbove(v, 0.5f) ? kDriveHigh : kDriveLow, std::memory_order_relaxed);
            break;
        default:
            break;
    }
}

void ampJCM800::processChain(const float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    b.tube2.setInputGain(stage2InputGain_.load(std::memory_order_relaxed));
    b.master.target = masterTarget_.load(std::memory_order_relaxed);

    float* up = b.oversampling.buffer(n);
    const int32_t m = b.oversampling.raised(n);
    b.inputHighPass.processHighPass(in, out, n);
    b.gainSplitter.process(out, out, n);
    b.oversampling.up(out, up, n);
    b.oversampling.antiAlias1.process(up, up, m);
    b.tube1.processPolynomial(up, up, m);
    b.dcBlock1.processDcBlock(up, up, m);
    b.interStageShelf.process(up, up, m);
    b.tube2.processPolynomial(up, up, m);
    b.oversampling.antiAlias2.process(up, up, m);
    b.oversampling.down(up, out, n);
    b.dcBlock2.processDcBlock(out, out, n);
    b.presenceSplitter.process(out, out, n);
    b.tonestack.process(out, out, n);
    applySmoothedGain(b.master, out, out, n);
    b.sag.process(out, out, n);
    processBiquadCascade<3>({&b.speakerHighShelf, &b.speakerPeak58, &b.speakerPeak100}, out, out, n);
    b.cabinet.process(out, out, n);
    applyOutputGain(out, n);
}
