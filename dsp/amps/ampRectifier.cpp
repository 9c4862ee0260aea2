#include "dsp/amps/ampRectifier.h"

#include <cmath>

#include "dsp/amps/AmpStages.h"
#include "dsp/amps/ampJCM800.h"

namespace {

const std::array<AmpParameter, 7> kRectifierParameters{{
    {L"Master", 0.7f},
    {L"Presence", 0.6f},
    {L"Bass", 0.6f},
    {L"Middle", 0.2f},
    {L"Treble", 0.7f},
    {L"PreampVol", 0.6f},
    {nullptr, 1.0f},
}};

const std::array<AmpParameter, 8> kYarvoParameters{{
    {L"Master", 0.6f},
    {L"Presence", 0.7f},
    {L"Bass", 0.6f},
    {L"Middle", 0.3f},
    {L"Treble", 0.7f},
    {L"PreampVol", 0.6f},
    {nullptr, 0.4f},
    {nullptr, 0.6f},
}};

// The defaults go in, and prepare applies the stored values again, in this
// order: the gain first, the tone stack once per knob, the knobs last.
constexpr std::array<int32_t, 7> kRectifierOrder{5, 0, 1, 2, 3, 4, 6};
constexpr std::array<int32_t, 8> kYarvoOrder{5, 0, 1, 2, 3, 4, 6, 7};

// Both stages clip hard against their limits, far from the triode's:
// the first drives 23.9 dB into it, the second 26.7 dB in and 9 dB out.
const AmpRectifierCore::Curve kCurveA{static_cast<float>(std::pow(10.0, 1.195)),
                                      0.66f,
                                      0.08478f,
                                      1.0f,
                                      0.46043f,
                                      0.07210508f,
                                      -0.2987565f,
                                      -0.9283828f,
                                      -0.5848546f,
                                      1.0f};
const AmpRectifierCore::Curve kCurveB{static_cast<float>(std::pow(10.0, 1.335)),
                                      0.67f,
                                      0.20388f,
                                      1.0f,
                                      0.3777861f,
                                      0.1746677f,
                                      -0.04989135f,
                                      -1.010186f,
                                      -0.8366326f,
                                      static_cast<float>(std::pow(10.0, 0.45))};

constexpr int32_t kMasterTaper = 0;
constexpr int32_t kToneStackModel = 3;  // "Rect2"
// A quick sag: 5 ms attack, 20 ms release above 10^−0.625, ratio 5.
const float kSagThreshold = static_cast<float>(std::pow(10.0, -0.625));
// One DC blocker, inside the raised rate with the coefficient of 20 div
// factor at the base rate, so it acts at 20 Hz.
constexpr int32_t kDcBlockHz = 20;
// The one-pole between the stages, a float division: 797.5 Hz at the base
// rate, acting at 1595 Hz at the raised one.
constexpr double kInterStageLowPassHz = 1595.0;

// The gain splitter: from −68 dB at 0 to nearly unity mids at 1.
const AmpToneRows kGainRows{{
    {0.0004f, 0.0004f, 0.000616243982f, 150.0, 1700.0},
    {0.000948484987f, 0.00100967404f, 0.03830643f, 1555.0, 3395.0},
    {0.0142423399f, 0.0310702454f, 0.483740836f, 130.0, 2695.0},
    {0.114573322f, 0.353529543f, 0.881925702f, 215.0, 1435.0},
    {0.216116279f, 0.885866821f, 0.828651965f, 240.0, 720.0},
}};

const RectifierVariant kRectifier{
    .toneRecords = &ampRectifier::toneRecords,
    .order = kRectifierOrder,
    .cabinet = 12,
    .cabinetTaps = &cabinetTapsFixed<512>,
    .midCutDb = -6.19f,
    .midCutQ = 0.54f,
    .speakerVoicing = true,
    .knobShelves = false,
};

const RectifierVariant kYarvo{
    .toneRecords = &ampRectifierYarvo::toneRecords,
    .order = kYarvoOrder,
    .cabinet = 11,
    .cabinetTaps = &cabinetTapsFollowingRate<512>,
    .midCutDb = -4.19f,
    .midCutQ = 0.6f,
    .speakerVoicing = false,
    .knobShelves = true,
};

void setStageCurve(AudioNonLinearCurve& stage, const AmpRectifierCore::Curve& c) noexcept {
    // setCurve re-zeroes at the offset, so c0 comes out as listed.
    stage.setCurve(c.inGain, c.outGain, c.offset, c.lo, c.hi, c.c0, c.c1, c.c2, c.c3, c.c4);
}

}  // namespace

const AmpRectifierCore::Curve& AmpRectifierCore::curveA() noexcept { return kCurveA; }
const AmpRectifierCore::Curve& AmpRectifierCore::curveB() noexcept { return kCurveB; }
const AmpToneRows& AmpRectifierCore::gainRows() noexcept { return kGainRows; }

float AmpRectifierCore::knobShelfGainDb(float v) noexcept { return eqKnobGainDb(v); }

std::span<const AmpRateRecords> ampRectifier::toneRecords() {
    // Built once, on first construction, off the audio thread.
    static const AmpTwoSplitterRecords records(kGainRows, ampJCM800::presenceRows());
    return records.rates();
}

std::span<const AmpRateRecords> ampRectifierYarvo::toneRecords() {
    static const AmpTwoSplitterRateRecords<kAmpSixRecordRates.size()> records(kGainRows, ampJCM800::presenceRows(),
                                                                              kAmpSixRecordRates);
    return records.rates();
}

ampRectifier::ampRectifier() : AmpRectifierCore(kRectifierParameters, kRectifier) {}
ampRectifierYarvo::ampRectifierYarvo() : AmpRectifierCore(kYarvoParameters, kYarvo) {}

void AmpRectifierCore::fixTubeCurves() {
    setStageCurve(blocks_.tube1, kCurveA);
    setStageCurve(blocks_.tube2, kCurveB);
}

void AmpRectifierCore::fixTaperKind() { blocks_.master.setTaper(kMasterTaper); }

void AmpRectifierCore::prepare() {
    Blocks& b = blocks_;
    const float fs = sharedSampleRate();
    b.oversampling.prepare();
    b.tonestack.setModel(kToneStackModel);
    b.inputLowPass.setLowPass(0.0f, 1920.0f, 0.68f);
    b.inputLowShelf.setLowShelf(-10.5f, 344.0f, 4.0f);
    b.midCut.setPeak(variant_.midCutDb, 1000.0f, variant_.midCutQ);
    if (variant_.speakerVoicing) {
        b.lowBump.setPeak(3.0f, 90.0f, 1.0f);
        b.trebleCut.setHighShelf(-5.25f, 2270.0f, 2.0f);
    }
    b.interStageLowPass.setCutoff(static_cast<float>(kInterStageLowPassHz / b.oversampling.factor));
    b.dcBlock.setDcBlockCutoff(static_cast<float>(b.oversampling.designFrequency(kDcBlockHz)));
    b.sag.setParameters(0.005f, 0.02f, kSagThreshold, 5.0f);
    b.cabinet.setCabinet(variant_.cabinet);
    b.cabinet.setTapCount(variant_.cabinetTaps(fs));
    records_.select(fs);
    reapply(variant_.order);
}

void AmpRectifierCore::applyParameter(int32_t index, float v) {
    Blocks& b = blocks_;
    switch (index) {
        case kMaster:
            masterTarget_.store(PotTaper::law(b.master.kind, v), std::memory_order_relaxed);
            break;
        case kPresence:
            // The splitters limit the knob to 0..1 at their lookup.
            b.presenceSplitter.setKnob(v);
            break;
        case kBass:
        case kMiddle:
        case kTreble:
            b.tonestack.setKnobs(value(kBass), value(kMiddle), value(kTreble));
            break;
        case kPreampVol:
            b.gainSplitter.setKnob(v);
            break;
        case kKnob6:
            // The Rectifier's chain reads the stored value itself.
            if (variant_.knobShelves)
                b.knobLowShelf.setLowShelf(knobShelfGainDb(v), 250.0f, 4.0f);
            break;
        case kKnob7:
            if (variant_.knobShelves)
                b.knobHighShelf.setHighShelf(knobShelfGainDb(v), 2500.0f, 1.75f);
            break;
        default:
            break;
    }
}

void AmpRectifierCore::processChain(const float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    b.master.target = masterTarget_.load(std::memory_order_relaxed);
    // The treble cut runs while the knob is below 0.5 (NaN reads as 0).
    const bool trebleCut = variant_.speakerVoicing && !switchOnAtOrAbove(value(kKnob6), 0.5f);

    processBiquadCascade<2>({&b.inputLowPass, &b.inputLowShelf}, in, out, n);
    b.gainSplitter.process(out, out, n);
    if (variant_.knobShelves)
        processBiquadCascade<2>({&b.knobLowShelf, &b.knobHighShelf}, out, out, n);
    processTwoTubeStages(b.oversampling, b.tube1, b.dcBlock, b.tube2, out, n,
                         [&b](float* up, int32_t m) { b.interStageLowPass.process(up, up, m); });
    b.presenceSplitter.process(out, out, n);
    b.tonestack.process(out, out, n);
    applySmoothedGain(b.master, out, out, n);
    b.sag.process(out, out, n);
    if (!variant_.speakerVoicing)
        b.midCut.process(out, out, n);
    else if (trebleCut)
        processBiquadCascade<3>({&b.midCut, &b.lowBump, &b.trebleCut}, out, out, n);
    else
        processBiquadCascade<2>({&b.midCut, &b.lowBump}, out, out, n);
    b.cabinet.process(out, out, n);
    applyOutputGain(out, n);
}
