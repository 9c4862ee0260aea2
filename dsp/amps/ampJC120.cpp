#include "dsp/amps/ampJC120.h"

#include <cmath>

#include "dsp/amps/AmpCleanVoicing.h"
#include "dsp/amps/AmpStages.h"

namespace {

const std::array<AmpParameter, 5> kParameters{{
    {L"Bright", 0.0f},
    {L"PreampVol", 0.6f},
    {L"Treble", 0.4f},
    {L"Middle", 0.8f},
    {L"Bass", 0.6f},
}};

constexpr std::array<int32_t, 5> kDefaultOrder{1, 4, 3, 2, 0};
constexpr std::array<int32_t, 5> kReapplyOrder{1, 0, 4, 3, 2};

constexpr float kOutputGain = 0.9f;
constexpr int32_t kToneStackModel = 6;  // "Dlx65"
constexpr int kCabinetTaps = 512;

// The power stage of a solid-state amplifier: a gentle drive (10^0.6) around
// 0.1369, so it rounds off peaks rather than clipping.
const float kPowerDrive = static_cast<float>(std::pow(10.0, 0.6));
constexpr float kPowerOffset = 0.1369f;
// Sag: a slow 50 ms attack and a 150 ms recovery above 10^−0.35 of full scale.
const float kSagThreshold = static_cast<float>(std::pow(10.0, -0.35));
constexpr float kDcBlockHz = 20.0f;

constexpr JC120Variant kJC120{
    .cabinet = 23,
    .cabinetTaps = &cabinetTapsFixed<kCabinetTaps>,
    .records = &ampJC120::toneRecords,
};
constexpr JC120Variant kTellan{
    .cabinet = 28,
    .cabinetTaps = &cabinetTapsFollowingRate<kCabinetTaps>,
    .records = &ampJC120Tellan::toneRecords,
};

}  // namespace

std::span<const AmpRateRecords> ampJC120::toneRecords() {
    // Built once, on first construction, off the audio thread.
    static const AmpOneSplitterRecords records(clean_voicing::kJC120Rows, kAmpTwoRecordRates);
    return records.rates();
}

std::span<const AmpRateRecords> ampJC120Tellan::toneRecords() {
    static const AmpOneSplitterRecords records(clean_voicing::kJC120Rows, kAmpSixRecordRates);
    return records.rates();
}

ampJC120::ampJC120() : JC120Combo(kJC120) {}
ampJC120Tellan::ampJC120Tellan() : JC120Combo(kTellan) {}

JC120Combo::JC120Combo(const JC120Variant& variant)
    : AmpModel(kParameters), variant_(variant), records_(variant.records(), {&blocks_.voicing}) {
    construct(kDefaultOrder, kOutputGain);
}

void JC120Combo::fixTubeCurves() { blocks_.power.setCurve(kCleanPowerTube, kPowerDrive, 1.0f, kPowerOffset); }

void JC120Combo::prepare() {
    Blocks& b = blocks_;
    const float fs = sharedSampleRate();
    b.oversampling.prepare();
    b.tonestack.setModel(kToneStackModel);
    b.sag.setParameters(0.05f, 0.15f, kSagThreshold, 3.0f);
    b.inputLowShelf.setLowShelf(-15.0f, 560.0f, 2.0f);
    b.brightShelf.setHighShelf(6.0f, 1500.0f, 2.0f);
    b.postPeak.setPeak(-0.95f, 504.0f, 0.71f);
    b.postHighShelf.setHighShelf(0.2f, 2700.0f, 2.0f);
    b.postHighPass.setHighPass(0.0f, 94.0f, 1.2f);
    b.inputDcBlock.setDcBlockCutoff(kDcBlockHz);
    b.outputDcBlock.setDcBlockCutoff(kDcBlockHz);
    b.cabinet.setCabinet(variant_.cabinet);
    b.cabinet.setTapCount(variant_.cabinetTaps(fs));
    records_.select(fs);
    reapply(kReapplyOrder);
}

void JC120Combo::applyParameter(int32_t index, float v) {
    Blocks& b = blocks_;
    switch (index) {
        case kBright:
            bright_.store(v, std::memory_order_relaxed);
            break;
        case kPreampVol:
            // The splitter limits the knob to 0..1 at its lookup.
            b.voicing.setKnob(v);
            break;
        case kTreble:
        case kMiddle:
        case kBass:
            b.tonestack.setKnobs(value(kBass), value(kMiddle), value(kTreble));
            break;
        default:
            break;
    }
}

void JC120Combo::processChain(const float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    // Only exactly 1.0 switches the shelf in: 0.99, 1.5 and NaN leave it out.
    const bool bright = bright_.load(std::memory_order_relaxed) == 1.0f;

    b.inputDcBlock.processDcBlock(in, out, n);
    b.inputLowShelf.process(out, out, n);
    b.voicing.process(out, out, n);
    b.tonestack.process(out, out, n);
    if (bright)
        b.brightShelf.process(out, out, n);
    processPushPullOversampled(b.oversampling, b.power, out, n);
    b.outputDcBlock.processDcBlock(out, out, n);
    b.sag.process(out, out, n);
    processBiquadCascade<3>({&b.postPeak, &b.postHighShelf, &b.postHighPass}, out, out, n);
    b.cabinet.process(out, out, n);
    applyOutputGain(out, n);
}
