#include "dsp/amps/ampAC30TB.h"

#include <cmath>

#include "dsp/amps/AmpStages.h"

namespace {

const std::array<AmpParameter, 6> kParameters{{
    {L"PreampVol", 0.55f},
    {L"Treble", 0.65f},
    {L"Bass", 0.45f},
    {L"Presence", 0.05f},
    {L"Master", 0.7f},
    {L"Boost Swtich", 1.0f},
}};

// The defaults go in, and prepare applies the stored values again, in this
// order; the boost switch comes last.
constexpr std::array<int32_t, 6> kOrder{0, 4, 3, 2, 1, 5};

// A lightly driven first stage at a high operating point (it clips hard on
// the top above an input of about 0.076) into a hotter second stage.
const float kStage1Drive = static_cast<float>(std::pow(10.0, 0.6));
const float kStage2Drive = static_cast<float>(std::pow(10.0, 0.85));
constexpr float kStage1Offset = 0.53f;
constexpr float kStage2Offset = 0.12328f;

// The default pot law.
constexpr int32_t kMasterTaper = 0;
constexpr int32_t kToneStackModel = 4;  // "AC30TB"
constexpr int kCabinet = 18;
constexpr int kCabinetTaps = 512;
// A quick sag: 1 ms attack, 20 ms release, above 10^−0.845.
const float kSagThreshold = static_cast<float>(std::pow(10.0, -0.845));

// The boost shelves act at 3184 Hz at the raised rate, designed at
// 3184 / factor (a float division).
constexpr float kBoostShelfHz = 3184.0f;
// Both DC blockers keep this coefficient at every rate.
constexpr float kDcCoeff = 0.997f;

constexpr float kOutputGain = 3.0f;

// Table A, the gain splitter: from a thin edge at 0 to nearly full level,
// all bands alike, at 1.
const AmpToneRows kGainRows{{
    {0.003f, 0.003f, 0.015f, 300.0, 3200.0},
    {0.0096714934f, 0.0085386206f, 0.0345947f, 1900.0, 4790.0},
    {0.042489212f, 0.039090592f, 0.17163675f, 1650.0, 6800.0},
    {0.2453199f, 0.24154367f, 0.4435727f, 2120.0, 6330.0},
    {0.9949609f, 0.9949609f, 0.9949609f, 35.0, 3200.0},
}};

// Table B, the presence splitter: the high band falls as the knob rises, to
// nothing at 1.
const AmpToneRows kPresenceRows{{
    {0.69329345f, 0.58129352f, 0.57729358f, 120.0, 930.0},
    {0.69400895f, 0.52200908f, 0.51800913f, 170.0, 900.0},
    {0.69485044f, 0.39485073f, 0.38685074f, 280.0, 1400.0},
    {0.999999f, 0.58338785f, 0.20338826f, 35.0, 560.0},
    {0.69171715f, 0.44371739f, 0.0f, 580.0, 680.0},
}};

}  // namespace

const AmpToneRows& ampAC30TB::gainRows() noexcept { return kGainRows; }
const AmpToneRows& ampAC30TB::presenceRows() noexcept { return kPresenceRows; }

std::span<const AmpRateRecords> ampAC30TB::toneRecords() {
    // Built once, on first construction, off the audio thread.
    static const AmpTwoSplitterRecords records(kGainRows, kPresenceRows);
    return records.rates();
}

ampAC30TB::ampAC30TB()
    : AmpModel(kParameters), records_(toneRecords(), {&blocks_.gainSplitter, &blocks_.presenceSplitter}) {
    // The first prepare applies the switch's stored 0 (off); the defaults
    // then store 1.0 with the flag on.
    construct(kOrder, kOutputGain);
}

void ampAC30TB::fixTubeCurves() {
    fixTriodeStage(blocks_.tube1, kStage1Drive, kStage1Offset);
    fixTriodeStage(blocks_.tube2, kStage2Drive, kStage2Offset);
}

void ampAC30TB::fixTaperKind() { blocks_.master.setTaper(kMasterTaper); }

void ampAC30TB::prepare() {
    Blocks& b = blocks_;
    b.oversampling.prepare();
    b.tonestack.setModel(kToneStackModel);
    // A scoop at 500 Hz, the speaker's sparkle above 3 kHz and a little low thump.
    b.speakerPeak500.setPeak(-3.33f, 500.0f, 0.42f);
    b.speakerHighShelf.setHighShelf(8.18f, 3000.0f, 2.0f);
    b.speakerPeak100.setPeak(2.86f, 100.0f, 0.7f);
    b.sag.setParameters(0.001f, 0.02f, kSagThreshold, 4.5f);
    const float boostHz = kBoostShelfHz / static_cast<float>(b.oversampling.factor);
    b.boostOnShelf.setHighShelf(3.5f, boostHz, 2.0f);
    b.boostOffShelf.setHighShelf(-6.5f, boostHz, 2.0f);
    // Fixed, so they sit at about 21 Hz at 44100 and 46 Hz at 96000 (twice
    // that inside the raised rate).
    b.dcBlock1.setDcCoeff(kDcCoeff);
    b.dcBlock2.setDcCoeff(kDcCoeff);
    b.inputLowShelf.setLowShelf(-6.0f, 500.0f, 4.0f);
    b.cabinet.setCabinet(kCabinet);
    b.cabinet.setTapCount(kCabinetTaps);
    records_.select(sharedSampleRate());
    reapply(kOrder);
}

void ampAC30TB::applyParameter(int32_t index, float v) {
    Blocks& b = blocks_;
    switch (index) {
        case kPreampVol:
            // The splitter limits the knob to 0..1 at its lookup.
            b.gainSplitter.setKnob(v);
            break;
        case kTreble:
        case kBass:
            b.tonestack.setKnobs(value(kBass), kFixedMiddle, value(kTreble));
            break;
        case kPresence:
            b.presenceSplitter.setKnob(v);
            break;
        case kMaster:
            masterTarget_.store(PotTaper::law(b.master.kind, v), std::memory_order_relaxed);
            break;
        case kBoost:
            boostFlag_.store(boostOn(v) ? 1 : 0, std::memory_order_relaxed);
            break;
        default:
            break;
    }
}

void ampAC30TB::processChain(const float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    b.master.target = masterTarget_.load(std::memory_order_relaxed);
    FiltBiQuad& boostShelf = boostFlag_.load(std::memory_order_relaxed) == 1 ? b.boostOnShelf : b.boostOffShelf;

    float* up = b.oversampling.buffer(n);
    const int32_t m = b.oversampling.raised(n);
    b.gainSplitter.process(in, out, n);
    b.inputLowShelf.process(out, out, n);
    b.oversampling.up(out, up, n);
    b.oversampling.antiAlias1.process(up, up, m);
    b.tube1.processPolynomial(up, up, m);
    b.dcBlock1.processDcBlock(up, up, m);
    boostShelf.process(up, up, m);
    b.tube2.processPolynomial(up, up, m);
    b.oversampling.antiAlias2.process(up, up, m);
    b.oversampling.down(up, out, n);
    b.dcBlock2.processDcBlock(out, out, n);
    b.tonestack.process(out, out, n);
    applySmoothedGain(b.master, out, out, n);
    b.presenceSplitter.process(out, out, n);
    b.sag.process(out, out, n);
    processBiquadCascade<3>({&b.speakerPeak500, &b.speakerHighShelf, &b.speakerPeak100}, out, out, n);
    b.cabinet.process(out, out, n);
    applyOutputGain(out, n);
}
