#include "dsp/amps/ampPoweramp.h"

#include <cmath>

#include "dsp/amps/AmpBassVoicing.h"
#include "dsp/amps/AmpStages.h"
#include "dsp/amps/ampBassman.h"

namespace {

const std::array<AmpParameter, 5> kParameters{{
    {L"PreampVol", 0.7f},
    {L"Presence", 0.4f},
    {L"Bass", 0.6f},
    {L"Middle", 0.4f},
    {L"Treble", 0.6f},
}};

constexpr std::array<int32_t, 5> kDefaultOrder{0, 1, 2, 3, 4};
constexpr std::array<int32_t, 5> kReapplyOrder{1, 3, 2, 4, 0};

constexpr float kOutputGain = 2.0f;
constexpr int32_t kDriveTaper = 3;
constexpr std::array<float, 3> kRecordRates{44100.0f, 32000.0f, 22050.0f};

// The power pair: a mild drive (10^0.3) around 0.2, the drive knob ahead of
// it doing the work.
const float kPowerDrive = static_cast<float>(std::pow(10.0, 0.3));
constexpr float kPowerOffset = 0.2f;
// Sag: a 50 ms attack and a 200 ms recovery above 10^−0.3535 of full scale.
const float kSagThreshold = static_cast<float>(std::pow(10.0, -0.3535));
constexpr float kDcBlockHz = 20.0f;

}  // namespace

std::span<const AmpRateRecords> ampPoweramp::toneRecords() {
    // Built once, on first construction, off the audio thread.
    static const AmpOneSplitterRecords records(ampBassman::presenceRows(), kRecordRates);
    return records.rates();
}

ampPoweramp::ampPoweramp() : AmpModel(kParameters), records_(toneRecords(), {&blocks_.presence}) {
    construct(kDefaultOrder, kOutputGain);
}

void ampPoweramp::fixTubeCurves() { blocks_.power.setCurve(kCleanPowerTube, kPowerDrive, 1.0f, kPowerOffset); }

void ampPoweramp::fixTaperKind() { blocks_.drive.setTaper(kDriveTaper); }

void ampPoweramp::prepare() {
    Blocks& b = blocks_;
    b.sag.setParameters(0.05f, 0.2f, kSagThreshold, 3.0f);
    b.bass.setPeak(0.0f, kBassHz, 1.0f);
    b.middle.setPeak(0.0f, kMiddleHz, 1.0f);
    b.treble.setPeak(0.0f, kTrebleHz, 1.0f);
    designBassPostVoicing(b.lowPeak, b.midDip, b.highShelf);
    b.inputDcBlock.setDcBlockCutoff(kDcBlockHz);
    b.outputDcBlock.setDcBlockCutoff(kDcBlockHz);
    b.drive.setTaper(kDriveTaper);
    b.cabinet.setCabinet(kCabinet);
    b.cabinet.setTapCount(kCabinetTaps);
    records_.select(sharedSampleRate());
    reapply(kReapplyOrder);
}

void ampPoweramp::applyParameter(int32_t index, float v) {
    Blocks& b = blocks_;
    switch (index) {
        case kPreampVol:
            // The law limits the position to 0..1, NaN as 0.
            driveTarget_.store(PotTaper::law(b.drive.kind, v), std::memory_order_relaxed);
            break;
        case kPresence:
            b.presence.setKnob(v);
            break;
        // The EQ changes at once, from the next block.
        case kBass:
            b.bass.setPeak(eqKnobGainDb(v), kBassHz, 1.0f);
            break;
        case kMiddle:
            b.middle.setPeak(eqKnobGainDb(v), kMiddleHz, 1.0f);
            break;
        case kTreble:
            b.treble.setPeak(eqKnobGainDb(v), kTrebleHz, 1.0f);
            break;
        default:
            break;
    }
}

void ampPoweramp::processChain(const float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    b.drive.target = driveTarget_.load(std::memory_order_relaxed);

    b.inputDcBlock.processDcBlock(in, out, n);
    processBiquadCascade<3>({&b.bass, &b.middle, &b.treble}, out, out, n);
    b.presence.process(out, out, n);
    // The drive feeds the push half; the pair works on it in place.
    applySmoothedGain(b.drive, out, out, n);
    b.power.process(out, n);
    b.outputDcBlock.processDcBlock(out, out, n);
    b.sag.process(out, out, n);
    processBiquadCascade<3>({&b.lowPeak, &b.midDip, &b.highShelf}, out, out, n);
    b.cabinet.process(out, out, n);
    applyOutputGain(out, n);
}
