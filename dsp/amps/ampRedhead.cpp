#include "dsp/amps/ampRedhead.h"

#include <cmath>

#include "dsp/amps/AmpStages.h"
#include "dsp/framework/UnitRange.h"

namespace {

const std::array<AmpParameter, 8> kParameters{{
    {L"Transency", 0.0f},
    {L"Turbo", 1.0f},
    {L"PreampVol", 0.7f},
    {L"Aural", 0.4f},
    {L"Bass", 0.6f},
    {L"Mid", 0.4f},
    {L"MidFreq", 0.4f},
    {L"Treble", 0.6f},
}};

constexpr std::array<int32_t, 8> kDefaultOrder{0, 1, 2, 3, 4, 5, 7, 6};
// The mid band is prepared at 700 Hz and moved back to "MidFreq" here.
constexpr std::array<int32_t, 6> kReapplyOrder{3, 5, 6, 4, 7, 2};

constexpr float kOutputGain = 2.5f;
constexpr int32_t kPreampTaper = 3;

// The power pair: a mild drive (10^0.3) around 0.2, so it only rounds off
// the loudest peaks.
const float kPowerDrive = static_cast<float>(std::pow(10.0, 0.3));
constexpr float kPowerOffset = 0.2f;
constexpr float kDcBlockHz = 20.0f;

// The sweepable middle: 200 Hz at 0 to 800 Hz at 1.
float midFrequencyOf(float v) noexcept { return 600.0f * limitToUnit(v) + 200.0f; }
constexpr float kBassHz = 82.0f;
constexpr float kTrebleHz = 4500.0f;
constexpr float kPreparedMidHz = 700.0f;

// The "Aural" voicing: a scooped tilt with the highs held up, its mids
// dipping deepest at full turn.
const AmpToneRows kAuralRows{{
    {0.44f, 0.15f, 0.56f, 35.0, 1280.0},
    {0.68f, 0.18f, 0.84f, 35.0, 1200.0},
    {0.8f, 0.2f, 0.95f, 35.0, 1161.0},
    {0.9f, 0.15f, 0.99f, 35.0, 1130.0},
    {0.88f, 0.03f, 0.98f, 35.0, 1240.0},
}};

// The speaker, as eight fixed sections in chain order: dips at 150, 73 and
// 500 Hz against boom and box, a 1.3 kHz presence lift, the cone's 7.2 kHz
// roll-off, a sharp 3.7 kHz dip, a 2.7 kHz edge and an 80.7 Hz high-pass.
void designSpeaker(std::array<FiltBiQuad, ampRedhead::kSpeakerFilters>& s) {
    s[0].setPeak(-6.0f, 150.0f, 3.0f);
    s[1].setPeak(-3.0f, 73.0f, 2.0f);
    s[2].setPeak(-6.0f, 500.0f, 1.0f);
    s[3].setPeak(4.0f, 1300.0f, 2.0f);
    s[4].setLowPass(0.0f, 7170.0f, 0.7f);
    s[5].setPeak(-10.0f, 3690.0f, 3.0f);
    s[6].setPeak(3.0f, 2700.0f, 4.0f);
    s[7].setHighPass(0.0f, 80.7f, 0.71f);
}

}  // namespace

const AmpToneRows& ampRedhead::auralRows() noexcept { return kAuralRows; }

std::span<const AmpRateRecords> ampRedhead::toneRecords() {
    // Built once, on first construction, off the audio thread.
    static const AmpOneSplitterRecords records(kAuralRows, kAmpTwoRecordRates);
    return records.rates();
}

ampRedhead::ampRedhead() : AmpModel(kParameters), records_(toneRecords(), {&blocks_.aural}) {
    construct(kDefaultOrder, kOutputGain);
}

void ampRedhead::fixTubeCurves() { blocks_.power.setCurve(kCleanPowerTube, kPowerDrive, 1.0f, kPowerOffset); }

void ampRedhead::fixTaperKind() { blocks_.preamp.setTaper(kPreampTaper); }

void ampRedhead::prepare() {
    Blocks& b = blocks_;
    b.transencyShelf.setHighShelf(6.0f, 1200.0f, 2.0f);
    b.turboShelf.setLowShelf(6.0f, 200.0f, 2.0f);
    b.bass.preparePeak(kBassHz, 1.0f);
    b.mid.preparePeak(kPreparedMidHz, 1.0f);
    b.treble.preparePeak(kTrebleHz, 0.5f);
    b.postPeak.setPeak(4.5f, 200.0f, 1.14f);
    b.inputDcBlock.setDcBlockCutoff(kDcBlockHz);
    b.outputDcBlock.setDcBlockCutoff(kDcBlockHz);
    b.preamp.setTaper(kPreampTaper);
    records_.select(sharedSampleRate());
    designSpeaker(b.speaker);
    reapply(kReapplyOrder);
}

void ampRedhead::applyParameter(int32_t index, float v) {
    Blocks& b = blocks_;
    switch (index) {
        case kTransency:
            transency_.store(v, std::memory_order_relaxed);
            break;
        case kTurbo:
            turbo_.store(v, std::memory_order_relaxed);
            break;
        case kPreampVol:
            // The law limits the position to 0..1, NaN as 0.
            preampTarget_.store(PotTaper::law(b.preamp.kind, v), std::memory_order_relaxed);
            break;
        case kAural:
            b.aural.setKnob(v);
            break;
        case kBass:
            bassDb_.store(eqKnobGainDb(v), std::memory_order_relaxed);
            break;
        case kMid:
            midDb_.store(eqKnobGainDb(v), std::memory_order_relaxed);
            break;
        case kMidFreq:
            // The glide keeps its gain; only the centre moves, at once.
            midHz_ = midFrequencyOf(v);
            b.mid.preparePeak(midHz_, 1.0f);
            break;
        case kTreble:
            trebleDb_.store(eqKnobGainDb(v), std::memory_order_relaxed);
            break;
        default:
            break;
    }
}

void ampRedhead::processChain(const float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    b.preamp.target = preampTarget_.load(std::memory_order_relaxed);
    // Above 0.5 is on; 0.5 itself and NaN are off.
    const bool transency = switchOnAbove(transency_.load(std::memory_order_relaxed), 0.5f);
    const bool turbo = switchOnAbove(turbo_.load(std::memory_order_relaxed), 0.5f);
    // Each band moves 1 % of the way to its target per block.
    b.bass.setPeakSmoothed(bassDb_.load(std::memory_order_relaxed));
    b.mid.setPeakSmoothed(midDb_.load(std::memory_order_relaxed));
    b.treble.setPeakSmoothed(trebleDb_.load(std::memory_order_relaxed));

    b.inputDcBlock.processDcBlock(in, out, n);
    b.aural.process(out, out, n);
    applySmoothedGain(b.preamp, out, out, n);
    if (transency)
        b.transencyShelf.process(out, out, n);
    if (turbo)
        b.turboShelf.process(out, out, n);
    // The treble band feeds the push half; the pair works on it in place.
    processBiquadCascade<3>({&b.bass, &b.mid, &b.treble}, out, out, n);
    b.power.process(out, n);
    b.outputDcBlock.processDcBlock(out, out, n);
    std::array<FiltBiQuad*, 1 + kSpeakerFilters> post{&b.postPeak};
    for (int k = 0; k < kSpeakerFilters; ++k)
        post[static_cast<std::size_t>(k) + 1] = &b.speaker[static_cast<std::size_t>(k)];
    processBiquadCascade<1 + kSpeakerFilters>(post, out, out, n);
    applyOutputGain(out, n);
}
