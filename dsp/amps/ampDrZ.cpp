#include "dsp/amps/ampDrZ.h"

#include <cmath>

namespace {

const std::array<AmpParameter, 3> kParameters{{
    {L"Treble", 0.7f},
    {L"Bass", 0.6f},
    {L"PreampVol", 0.5f},
}};

// The defaults go in, and prepare applies the stored values again, in this order.
constexpr std::array<int32_t, 3> kOrder{2, 1, 0};

// The power tube as this model gives it (fewer digits than the clean combos').
constexpr RationalCurveShape kPowerTube{-0.60028f, 1.0f, 0.4920639f, -2.206259f, 1.0f, -0.6478665f, 1.3620616f};
const float kPowerDrive = static_cast<float>(std::pow(10.0, 1.65));

// Sag: 5 ms attack, 200 ms release above 10^−0.625, ratio 5.5.
const float kSagThreshold = static_cast<float>(std::pow(10.0, -0.625));
constexpr int kCabinet = 18;
constexpr int kCabinetTaps = 512;
// One DC blocker after the power stage, at 20 div factor.
constexpr int32_t kDcBlockHz = 20;
constexpr float kOutputGain = 0.3f;

// The gain splitter. At 0.5 the second crossover lies below the first, so
// the mid band turns negative-going there: used as it stands.
const AmpToneRows kGainRows{{
    {0.001f, 0.0f, 0.04f, 160.0, 580.0},
    {0.007f, 0.0f, 0.2f, 160.0, 580.0},
    {0.0588f, 0.4f, 0.4f, 180.0, 90.0},
    {0.3605f, 0.7f, 0.7f, 90.0, 1600.0},
    {1.0f, 1.0f, 1.0f, 35.0, 2180.0},
}};

}  // namespace

const RationalCurveShape& ampDrZ::powerTube() noexcept { return kPowerTube; }
float ampDrZ::powerDrive() noexcept { return kPowerDrive; }
const AmpToneRows& ampDrZ::gainRows() noexcept { return kGainRows; }

std::span<const AmpRateRecords> ampDrZ::toneRecords() {
    // Built once, on first construction, off the audio thread.
    static const AmpOneSplitterRecords records(kGainRows, kAmpTwoRecordRates);
    return records.rates();
}

ampDrZ::ampDrZ() : AmpModel(kParameters), records_(toneRecords(), {&blocks_.gainSplitter}) {
    construct(kOrder, kOutputGain);
}

void ampDrZ::fixTubeCurves() {
    // Not re-zeroed: the push-pull difference cancels the resting output.
    blocks_.power.setCurve(kPowerTube, kPowerDrive, 1.0f, kPowerOffset);
}

void ampDrZ::prepare() {
    Blocks& b = blocks_;
    const float fs = sharedSampleRate();
    b.oversampling.prepare();
    b.tonestack.setModel(kToneStackModel);
    b.sag.setParameters(0.005f, 0.2f, kSagThreshold, 5.5f);
    b.cabinet.setCabinet(kCabinet);
    b.cabinet.setTapCount(kCabinetTaps);
    records_.select(fs);
    b.highShelf.setHighShelf(6.5f, 2000.0f, 2.7f);
    b.midCut.setPeak(-2.95f, 470.0f, 0.67f);
    b.lowPeak.setPeak(8.0f, 100.0f, 1.0f);
    b.dcBlock.setDcBlockCutoff(static_cast<float>(b.oversampling.designFrequency(kDcBlockHz)));
    reapply(kOrder);
}

void ampDrZ::applyParameter(int32_t index, float v) {
    Blocks& b = blocks_;
    switch (index) {
        case kTreble:
        case kBass:
            // The middle is always half, whatever the stack held before.
            b.tonestack.setKnobs(value(kBass), kMiddle, value(kTreble));
            break;
        case kPreampVol:
            // The splitter limits the knob to 0..1 at its lookup.
            b.gainSplitter.setKnob(v);
            break;
        default:
            break;
    }
}

void ampDrZ::processChain(const float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    float* up = b.oversampling.buffer(n);
    const int32_t m = b.oversampling.raised(n);
    b.gainSplitter.process(in, out, n);
    b.tonestack.process(out, out, n);
    b.oversampling.up(out, up, n);
    b.oversampling.antiAlias1.process(up, up, m);
    b.power.process(up, m);
    b.oversampling.antiAlias2.process(up, up, m);
    b.oversampling.down(up, out, n);
    b.dcBlock.processDcBlock(out, out, n);
    b.sag.process(out, out, n);
    processBiquadCascade<3>({&b.highShelf, &b.midCut, &b.lowPeak}, out, out, n);
    b.cabinet.process(out, out, n);
    applyOutputGain(out, n);
}
