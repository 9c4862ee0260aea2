#include "dsp/amps/ampBassman.h"

#include <algorithm>
#include <cmath>

#include "dsp/amps/AmpStages.h"

namespace {

const std::array<AmpParameter, 6> kParameters{{
    {nullptr, 1.0f},  // input position
    {L"Presence", 0.4f},
    {L"Middle", 0.8f},
    {L"Bass", 0.6f},
    {L"Treble", 0.6f},
    {L"PreampVol", 0.7f},
}};

constexpr std::array<int32_t, 6> kDefaultOrder{0, 5, 1, 3, 2, 4};
constexpr std::array<int32_t, 6> kReapplyOrder{0, 1, 2, 3, 4, 5};

constexpr int32_t kToneStackModel = 0;
constexpr int kTaps44100 = 347;
constexpr int kTaps32000 = 250;
// The model's own level per table rate; 32000 plays 6 dB louder, as voiced.
constexpr float kOutputGain44100 = 0.1f;
constexpr float kOutputGain32000 = 0.2f;

// The power pair is driven very hard (10^2.25) around 0.479 and halved, so it
// squares off early: the tweed's compressed, hairy break-up.
const float kPowerDrive = static_cast<float>(std::pow(10.0, 2.25));
constexpr float kPowerOffset = 0.479f;
constexpr float kPowerOutputGain = 0.5f;
// Sag: a 1 ms attack and a 133 ms recovery above 10^−0.35 of full scale.
const float kSagThreshold = static_cast<float>(std::pow(10.0, -0.35));
// The darker input: a one-pole low-pass at 2084 Hz.
constexpr float kInputLowPassHz = 2084.0f;
constexpr float kDcBlockHz = 20.0f;

// The preamp voicing: nearly silent and bright at 0, a flat band from
// 100 Hz to 3 kHz at full volume.
const AmpToneRows kPreampRows{{
    {0.0005f, 0.002f, 0.002f, 500.0, 3020.0},
    {0.0159620997f, 0.0115669947f, 0.0873869658f, 990.0, 4400.0},
    {0.089039214f, 0.0710818544f, 0.537973225f, 1750.0, 6200.0},
    {0.261175513f, 0.249203935f, 0.668209016f, 840.0, 5360.0},
    {0.999f, 0.999f, 0.999f, 100.0, 3010.0},
}};

// The presence voicing: a mid-forward tilt whose highs rise with the knob.
const AmpToneRows kPresenceRows{{
    {0.300748438f, 0.417319745f, 0.271605641f, 60.0, 1700.0},
    {0.356401831f, 0.414687485f, 0.356401831f, 140.0, 2820.0},
    {0.325248092f, 0.44181934f, 0.44181934f, 140.0, 3000.0},
    {0.311270833f, 0.486127734f, 0.544413388f, 220.0, 1440.0},
    {0.357286185f, 0.532143116f, 0.707f, 500.0, 1750.0},
}};

// A position the truncation is defined for: NaN as 0, limited to −2..2.
int32_t inputPositionOf(float v) noexcept {
    if (std::isnan(v))
        return 0;
    return static_cast<int32_t>(std::clamp(v, -2.0f, 2.0f));
}

}  // namespace

const AmpToneRows& ampBassman::preampRows() noexcept { return kPreampRows; }
const AmpToneRows& ampBassman::presenceRows() noexcept { return kPresenceRows; }

std::span<const AmpRateRecords> ampBassman::toneRecords() {
    // Built once, on first construction, off the audio thread.
    static const AmpTwoSplitterRecords records(kPreampRows, kPresenceRows);
    return records.rates();
}

ampBassman::ampBassman()
    : AmpModel(kParameters),
      records_(toneRecords(), {&blocks_.preampVoicing, &blocks_.presenceVoicing}),
      modelOutputGain_(kOutputGain44100) {
    // Until a prepare at a listed rate the model plays as one moved there
    // from 44100: that rate's cabinet, records and level.
    blocks_.cabinet.setCabinetAtRate(44100.0f, kCabinet);
    blocks_.cabinet.setTapCount(kTaps44100);
    construct(kDefaultOrder, 1.0f);
}

void ampBassman::fixTubeCurves() { blocks_.power.setCurve(kCleanPowerTube, kPowerDrive, kPowerOutputGain, kPowerOffset); }

void ampBassman::prepare() {
    Blocks& b = blocks_;
    const float fs = sharedSampleRate();
    b.oversampling.prepare();
    b.tonestack.setModel(kToneStackModel);
    b.sag.setParameters(0.001f, 0.133f, kSagThreshold, 4.0f);
    b.inputLowPass.setCutoff(kInputLowPassHz);
    b.lowPeak.setPeak(5.5f, 100.0f, 0.96f);
    b.secondPeak.setPeak(-4.67f, 202.0f, 2.03f);
    b.highShelf.setHighShelf(4.18f, 2700.0f, 2.0f);
    b.inputDcBlock.setDcBlockCutoff(kDcBlockHz);
    b.outputDcBlock.setDcBlockCutoff(kDcBlockHz);
    // At any other rate the cabinet, the records and the level stay.
    if (fs == 44100.0f || fs == 32000.0f) {
        b.cabinet.setCabinet(kCabinet);
        b.cabinet.setTapCount(fs == 44100.0f ? kTaps44100 : kTaps32000);
    }
    if (records_.select(fs))
        modelOutputGain_.store(fs == 44100.0f ? kOutputGain44100 : kOutputGain32000, std::memory_order_relaxed);
    reapply(kReapplyOrder);
}

void ampBassman::applyParameter(int32_t index, float v) {
    Blocks& b = blocks_;
    switch (index) {
        case kInput:
            inputPosition_.store(inputPositionOf(v), std::memory_order_relaxed);
            break;
        case kPresence:
            // The splitters limit the knob to 0..1 at their lookup.
            b.presenceVoicing.setKnob(v);
            break;
        case kMiddle:
        case kBass:
        case kTreble:
            b.tonestack.setKnobs(value(kBass), value(kMiddle), value(kTreble));
            break;
        case kPreampVol:
            b.preampVoicing.setKnob(v);
            break;
        default:
            break;
    }
}

void ampBassman::processChain(const float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    const bool darkInput = inputPosition_.load(std::memory_order_relaxed) == 0;
    const float gain = modelOutputGain_.load(std::memory_order_relaxed);

    b.inputDcBlock.processDcBlock(in, out, n);
    b.preampVoicing.process(out, out, n);
    if (darkInput)
        b.inputLowPass.process(out, out, n);
    b.tonestack.process(out, out, n);
    b.presenceVoicing.process(out, out, n);
    processPushPullOversampled(b.oversampling, b.power, out, n);
    b.outputDcBlock.processDcBlock(out, out, n);
    b.sag.process(out, out, n);
    processBiquadCascade<3>({&b.lowPeak, &b.secondPeak, &b.highShelf}, out, out, n);
    b.cabinet.process(out, out, n);
    applyModelGain(out, n, gain);
}
