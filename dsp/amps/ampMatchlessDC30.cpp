#include "dsp/amps/ampMatchlessDC30.h"

#include <cmath>

#include "dsp/amps/AmpStages.h"
#include "dsp/amps/ampAC30TB.h"

namespace {

const std::array<AmpParameter, 5> kParameters{{
    {L"PreampVol", 0.6f},
    {L"Bass", 0.6f},
    {L"Treble", 0.7f},
    {L"Presence", 0.1f},
    {L"Master", 0.6f},
}};

// The defaults go in, and prepare applies the stored values again, in this
// order: the gain knob before the tone controls, which take it as their middle.
constexpr std::array<int32_t, 5> kOrder{0, 4, 3, 1, 2};

// A lightly driven first stage at a high operating point (0.53, close to the
// upper clamp, so it clips early on the top) into a hotter second stage.
const float kStage1Drive = static_cast<float>(std::pow(10.0, 0.2));
const float kStage2Drive = static_cast<float>(std::pow(10.0, 0.7));
constexpr float kStage1Offset = 0.53f;
constexpr float kStage2Offset = 0.12328f;

constexpr int32_t kMasterTaper = 3;
constexpr int32_t kToneStackModel = 10;  // "DC30"
constexpr int kCabinet = 38;
constexpr int kCabinetTaps = 512;
const float kSagThreshold = static_cast<float>(std::pow(10.0, -0.825));

// DC blockers: the first at the raised rate with a base-rate coefficient (so
// it acts at 40 Hz), the second at the base rate at 20 div factor.
constexpr int32_t kDcBlockHz = 20;

constexpr float kOutputGain = 2.0f;

// Table A, the gain splitter: nearly silent at 0; from a quarter turn up the
// lows stay small (0.004 to 0.014) below a crossover of 400 to 640 Hz, and
// at 1 they are gone while mids and highs pass at unity.
const AmpToneRows kGainRows{{
    {0.0f, 0.007f, 0.01f, 2110.0, 3100.0},
    {0.004f, 0.017659f, 0.113659f, 400.0, 4880.0},
    {0.004f, 0.085914f, 0.473914f, 450.0, 5180.0},
    {0.014338f, 0.466338f, 0.838338f, 640.0, 4490.0},
    {0.0f, 1.0f, 1.0f, 620.0, 2000.0},
}};

}  // namespace

const AmpToneRows& ampMatchlessDC30::gainRows() noexcept { return kGainRows; }

std::span<const AmpRateRecords> ampMatchlessDC30::toneRecords() {
    // Built once, on first construction, off the audio thread.
    static const AmpToneRecord gain44 = makeToneRecord(kGainRows, 44100.0);
    static const AmpToneRecord gain32 = makeToneRecord(kGainRows, 32000.0);
    // Table B plays its 44100 coefficients at 32000 too, so there its
    // crossovers sit at 32000/44100 of the listed frequencies: this model's
    // presence voicing at that rate, kept as it is.
    static const AmpToneRecord presence44 = makeToneRecord(ampAC30TB::presenceRows(), 44100.0);
    static const std::array<AmpRateRecords, 2> rates{{
        {44100.0f, {gain44.data(), presence44.data()}},
        {32000.0f, {gain32.data(), presence44.data()}},
    }};
    return rates;
}

ampMatchlessDC30::ampMatchlessDC30()
    : AmpModel(kParameters), records_(toneRecords(), {&blocks_.gainSplitter, &blocks_.presenceSplitter}) {
    // The tone stack then holds (0.6, 0.6, 0.7): the gain default is its middle.
    construct(kOrder, kOutputGain);
}

void ampMatchlessDC30::fixTubeCurves() {
    fixTriodeStage(blocks_.tube1, kStage1Drive, kStage1Offset);
    fixTriodeStage(blocks_.tube2, kStage2Drive, kStage2Offset);
}

void ampMatchlessDC30::fixTaperKind() { blocks_.master.setTaper(kMasterTaper); }

void ampMatchlessDC30::prepare() {
    Blocks& b = blocks_;
    b.oversampling.prepare();
    b.tonestack.setModel(kToneStackModel);
    b.sag.setParameters(0.005f, 0.075f, kSagThreshold, 6.5f);
    b.cabinet.setCabinet(kCabinet);
    b.cabinet.setTapCount(kCabinetTaps);
    records_.select(sharedSampleRate());
    // A bright top, a scoop at 470 Hz and a little low thump.
    b.speakerHighShelf.setHighShelf(6.5f, 2000.0f, 2.7f);
    b.speakerPeak470.setPeak(-2.95f, 470.0f, 0.67f);
    b.speakerPeak100.setPeak(3.0f, 100.0f, 1.0f);
    b.dcBlock1.setDcBlockCutoff(static_cast<float>(kDcBlockHz));
    b.dcBlock2.setDcBlockCutoff(static_cast<float>(b.oversampling.designFrequency(kDcBlockHz)));
    reapply(kOrder);
}

void ampMatchlessDC30::applyParameter(int32_t index, float v) {
    Blocks& b = blocks_;
    switch (index) {
        case kPreampVol:
            // The splitter alone: the tone stack's middle takes the gain knob
            // only when Bass or Treble is applied (or the rate changes).
            b.gainSplitter.setKnob(v);
            break;
        case kBass:
        case kTreble:
            // Limited at the stack's lookup, the middle included.
            b.tonestack.setKnobs(value(kBass), value(kPreampVol), value(kTreble));
            break;
        case kPresence:
            b.presenceSplitter.setKnob(v);
            break;
        case kMaster:
            masterTarget_.store(PotTaper::law(b.master.kind, v), std::memory_order_relaxed);
            break;
        default:
            break;
    }
}

void ampMatchlessDC30::processChain(const float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    b.master.target = masterTarget_.load(std::memory_order_relaxed);

    float* up = b.oversampling.buffer(n);
    const int32_t m = b.oversampling.raised(n);
    // No input filter: the splitter reads the input itself.
    b.gainSplitter.process(in, out, n);
    b.oversampling.up(out, up, n);
    b.oversampling.antiAlias1.process(up, up, m);
    b.tube1.processPolynomial(up, up, m);
    b.dcBlock1.processDcBlock(up, up, m);
    b.tube2.processPolynomial(up, up, m);
    b.oversampling.antiAlias2.process(up, up, m);
    b.oversampling.down(up, out, n);
    b.dcBlock2.processDcBlock(out, out, n);
    b.tonestack.process(out, out, n);
    applySmoothedGain(b.master, out, out, n);
    b.presenceSplitter.process(out, out, n);
    b.sag.process(out, out, n);
    processBiquadCascade<3>({&b.speakerHighShelf, &b.speakerPeak470, &b.speakerPeak100}, out, out, n);
    b.cabinet.process(out, out, n);
    applyOutputGain(out, n);
}
