#include "dsp/amps/ampDeluxe65.h"

#include <cmath>

#include "dsp/amps/AmpCleanVoicing.h"

namespace {

const std::array<AmpParameter, 4> kParameters{{
    {L"PreampVol", 0.6f},
    {L"Treble", 0.7f},
    {L"Bass", 0.4f},
    {nullptr, 0.0f},  // bright switch
}};

constexpr std::array<int32_t, 4> kDefaultOrder{0, 1, 2, 3};
// Bass (2) comes before treble here, and it brings the middle up to date:
// a rate change is one of the ways the stack learns a new volume.
constexpr std::array<int32_t, 4> kReapplyOrder{0, 2, 1, 3};

constexpr float kOutputGain = 0.25f;
constexpr int32_t kToneStackModel = 6;  // "Dlx65"

// Power tubes: driven harder than the Twin's (10^2.2), around the same 0.205.
const float kPowerDrive = static_cast<float>(std::pow(10.0, 2.2));
constexpr float kPowerOffset = 0.205f;
// Sag: a 5 ms attack and a quick 20 ms recovery above 10^−0.615 of full scale.
const float kSagThreshold = static_cast<float>(std::pow(10.0, -0.615));
constexpr float kDcBlockHz = 20.0f;

}  // namespace

std::span<const AmpRateRecords> ampDeluxe65::toneRecords() {
    // Built once, on first construction, off the audio thread.
    static const AmpOneSplitterRecords records(clean_voicing::kDeluxe65Rows, kAmpTwoRecordRates);
    return records.rates();
}

ampDeluxe65::ampDeluxe65() : AmpModel(kParameters), records_(toneRecords(), {&blocks_.voicing}) {
    construct(kDefaultOrder, kOutputGain);
}

void ampDeluxe65::fixTubeCurves() { blocks_.power.setCurve(kCleanPowerTube, kPowerDrive, 1.0f, kPowerOffset); }

void ampDeluxe65::prepare() {
    Blocks& b = blocks_;
    const float fs = sharedSampleRate();
    b.oversampling.prepare();
    b.brightShelf.setHighShelf(3.5f, 3184.0f, 2.0f);
    b.normalShelf.setHighShelf(-3.5f, 3184.0f, 2.0f);
    b.tonestack.setModel(kToneStackModel);
    b.sag.setParameters(0.005f, 0.02f, kSagThreshold, 4.5f);
    b.postHighPass.setHighPass(0.0f, 65.8f, 0.7f);
    b.inputDcBlock.setDcBlockCutoff(kDcBlockHz);
    b.outputDcBlock.setDcBlockCutoff(kDcBlockHz);
    b.cabinet.setCabinet(kCabinet);
    b.cabinet.setTapCount(kCabinetTaps);
    records_.select(fs);
    reapply(kReapplyOrder);
}

void ampDeluxe65::applyParameter(int32_t index, float v) {
    Blocks& b = blocks_;
    switch (index) {
        case kPreampVol:
            // The voicing only: the stack's middle follows at the next
            // treble or bass change, or the next prepare.
            b.voicing.setKnob(v);
            break;
        case kTreble:
        case kBass:
            b.tonestack.setKnobs(value(kBass), value(kPreampVol), value(kTreble));
            break;
        case kBright:
            bright_.store(v, std::memory_order_relaxed);
            break;
        default:
            break;
    }
}

void ampDeluxe65::processChain(const float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    // Above 0.5 is bright; 0.5 itself and NaN are normal.
    FiltBiQuad& shelf = switchOnAbove(bright_.load(std::memory_order_relaxed), 0.5f) ? b.brightShelf : b.normalShelf;

    b.inputDcBlock.processDcBlock(in, out, n);
    shelf.process(out, out, n);
    b.voicing.process(out, out, n);
    b.tonestack.process(out, out, n);
    processPushPullOversampled(b.oversampling, b.power, out, n);
    b.outputDcBlock.processDcBlock(out, out, n);
    b.sag.process(out, out, n);
    b.postHighPass.process(out, out, n);
    b.cabinet.process(out, out, n);
    applyOutputGain(out, n);
}
