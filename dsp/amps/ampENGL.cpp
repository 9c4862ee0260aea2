#include "dsp/amps/ampENGL.h"

#include <cmath>

#include "dsp/amps/AmpStages.h"
#include "dsp/amps/ampJCM800.h"

namespace {

const std::array<AmpParameter, 6> kENGLParameters{{
    {L"PreampVol", 0.7f},
    {L"Bass", 0.6f},
    {L"Middle", 0.6f},
    {L"Treble", 0.4f},
    {L"Master", 0.7f},
    {L"Presence", 0.6f},
}};

const std::array<AmpParameter, 7> kTellanParameters{{
    {L"PreampVol", 0.6f},
    {L"Bass", 0.6f},
    {L"Middle", 0.25f},
    {L"Treble", 0.6f},
    {L"Presence", 0.7f},
    {L"Master", 0.7f},
    {nullptr, 1.0f},
}};

// Master and presence before the tone stack; the Tellan's switch last, so
// that it always replaces the input shelf and the pair prepare designs first.
constexpr std::array<int32_t, 6> kENGLOrder{0, 4, 5, 1, 2, 3};
constexpr std::array<int32_t, 7> kTellanOrder{0, 5, 4, 1, 2, 3, 6};

float powerOfTen(double e) { return static_cast<float>(std::pow(10.0, e)); }

// The fixed voice of the ENGL and the Marrik: 30 and 34.5 dB into the stages.
const AmpENGLCore::Voice kFixedVoice{250.0f, 2308, 2550, powerOfTen(1.5), powerOfTen(1.725)};
// The Tellan's switch: off a thinner, cleaner input (26 and 28.5 dB), on a
// fuller one driven harder (32 and 34.5 dB) and darker between the stages.
const AmpENGLCore::Voice kTellanOff{150.0f, 2308, 2550, powerOfTen(1.3), powerOfTen(1.425)};
const AmpENGLCore::Voice kTellanOn{350.0f, 1900, 1550, powerOfTen(1.6), powerOfTen(1.725)};

constexpr int32_t kMasterTaper = 3;
// Sag: 5 ms attack, 75 ms release above 10^−0.825, ratio 6.5.
const float kSagThreshold = static_cast<float>(std::pow(10.0, -0.825));
// DC blockers: inside the raised rate at 20 Hz of the base rate (acting at
// 40 Hz), after it at 20 div factor.
constexpr int32_t kDcBlockHz = 20;

// The gain splitter: nearly silent at 0, unity mids at 1.
const AmpToneRows kGainRows{{
    {0.0f, 0.0f, 0.0003f, 190.0, 2500.0},
    {0.0f, 0.0023884f, 0.0171884f, 240.0, 5520.0},
    {0.0012f, 0.0341604017f, 0.164960399f, 280.0, 5040.0},
    {0.0f, 0.317138493f, 0.549538493f, 300.0, 3780.0},
    {0.102759004f, 1.0f, 0.918758988f, 360.0, 1210.0},
}};

const ENGLVariant kENGL{
    .toneRecords = &ampENGL::toneRecords,
    .order = kENGLOrder,
    .masterIndex = 4,
    .presenceIndex = 5,
    .toneStackModel = 12,  // "Fire625"
    .cabinet = 32,
    .cabinetTaps = &cabinetTapsFixed<512>,
    .lowShelfDb = 8.5f,
    .gainSwitch = false,
};

const ENGLVariant kMarrik{
    .toneRecords = &ampENGLMarrik::toneRecords,
    .order = kENGLOrder,
    .masterIndex = 4,
    .presenceIndex = 5,
    .toneStackModel = 12,
    .cabinet = 20,
    .cabinetTaps = &cabinetTapsFollowingRate<512>,
    .lowShelfDb = 8.5f,
    .gainSwitch = false,
};

const ENGLVariant kTellan{
    .toneRecords = &ampENGLTellan::toneRecords,
    .order = kTellanOrder,
    .masterIndex = 5,
    .presenceIndex = 4,
    .toneStackModel = 1,  // "JCM800"
    .cabinet = 12,
    .cabinetTaps = &cabinetTapsFollowingRate<512>,
    .lowShelfDb = 2.5f,
    .gainSwitch = true,
};

}  // namespace

const AmpENGLCore::Voice& AmpENGLCore::fixedVoice() noexcept { return kFixedVoice; }
const AmpENGLCore::Voice& AmpENGLCore::switchVoice(bool on) noexcept { return on ? kTellanOn : kTellanOff; }
const AmpToneRows& AmpENGLCore::gainRows() noexcept { return kGainRows; }

std::span<const AmpRateRecords> ampENGL::toneRecords() {
    // Built once, on first construction, off the audio thread.
    static const AmpTwoSplitterRecords records(kGainRows, ampJCM800::presenceRows());
    return records.rates();
}

std::span<const AmpRateRecords> ampENGLMarrik::toneRecords() {
    static const AmpTwoSplitterRateRecords<kAmpSixRecordRates.size()> records(kGainRows, ampJCM800::presenceRows(),
                                                                              kAmpSixRecordRates);
    return records.rates();
}

std::span<const AmpRateRecords> ampENGLTellan::toneRecords() { return ampENGLMarrik::toneRecords(); }

ampENGL::ampENGL() : AmpENGLCore(kENGLParameters, kENGL) {}
ampENGLMarrik::ampENGLMarrik() : AmpENGLCore(kENGLParameters, kMarrik) {}
ampENGLTellan::ampENGLTellan() : AmpENGLCore(kTellanParameters, kTellan) {}

void AmpENGLCore::fixTubeCurves() {
    fixTriodeStage(blocks_.tube1, kFixedVoice.drive1, kHighGainStage1Offset);
    fixTriodeStage(blocks_.tube2, kFixedVoice.drive2, kHighGainStage2Offset);
    drive1_.store(kFixedVoice.drive1, std::memory_order_relaxed);
    drive2_.store(kFixedVoice.drive2, std::memory_order_relaxed);
}

void AmpENGLCore::fixTaperKind() { blocks_.master.setTaper(kMasterTaper); }

void AmpENGLCore::applyVoice(const Voice& voice) noexcept {
    Blocks& b = blocks_;
    const AmpOversampling& os = b.oversampling;
    b.inputLowShelf.setLowShelf(-6.5f, voice.inputShelfHz, 4.0f);
    b.interStageLowPass1.setLowPass(0.0f, static_cast<float>(os.designFrequency(voice.interStageLowPass1Hz)), 0.7f);
    b.interStageLowPass2.setLowPass(0.0f, static_cast<float>(os.designFrequency(voice.interStageLowPass2Hz)), 0.7f);
}

void AmpENGLCore::prepare() {
    Blocks& b = blocks_;
    const float fs = sharedSampleRate();
    b.oversampling.prepare();
    b.tonestack.setModel(variant_.toneStackModel);
    b.sag.setParameters(0.005f, 0.075f, kSagThreshold, 6.5f);
    b.cabinet.setCabinet(variant_.cabinet);
    b.cabinet.setTapCount(variant_.cabinetTaps(fs));
    records_.select(fs);
    b.lowShelf.setLowShelf(variant_.lowShelfDb, 150.0f, 3.0f);
    b.highShelf.setHighShelf(-6.0f, 4500.0f, 4.0f);
    // The fixed voice's filters; the Tellan's switch replaces them below.
    applyVoice(kFixedVoice);
    b.dcBlock1.setDcBlockCutoff(static_cast<float>(kDcBlockHz));
    b.dcBlock2.setDcBlockCutoff(static_cast<float>(b.oversampling.designFrequency(kDcBlockHz)));
    reapply(variant_.order);
}

void AmpENGLCore::applyParameter(int32_t index, float v) {
    Blocks& b = blocks_;
    if (index == variant_.masterIndex) {
        masterTarget_.store(PotTaper::law(b.master.kind, v), std::memory_order_relaxed);
    } else if (index == variant_.presenceIndex) {
        // The splitters limit the knob to 0..1 at their lookup.
        b.presenceSplitter.setKnob(v);
    } else if (index == kPreampVol) {
        b.gainSplitter.setKnob(v);
    } else if (index == kBass || index == kMiddle || index == kTreble) {
        b.tonestack.setKnobs(value(kBass), value(kMiddle), value(kTreble));
    } else if (index == kGainSwitch && variant_.gainSwitch) {
        // On only above 0.5 (NaN is off). Only the drives move: the curves
        // keep their shape and their zero.
        const Voice& voice = switchVoice(switchOnAbove(v, 0.5f));
        applyVoice(voice);
        drive1_.store(voice.drive1, std::memory_order_relaxed);
        drive2_.store(voice.drive2, std::memory_order_relaxed);
    }
}

void AmpENGLCore::processChain(const float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    b.master.target = masterTarget_.load(std::memory_order_relaxed);
    b.tube1.setInputGain(drive1_.load(std::memory_order_relaxed));
    b.tube2.setInputGain(drive2_.load(std::memory_order_relaxed));

    b.inputLowShelf.processBlock(in, out, n);
    b.gainSplitter.process(out, out, n);
    processTwoTubeStages(b.oversampling, b.tube1, b.dcBlock1, b.tube2, out, n, [&b](float* up, int32_t m) {
        processBiquadCascade<2>({&b.interStageLowPass1, &b.interStageLowPass2}, up, up, m);
    });
    b.dcBlock2.processDcBlock(out, out, n);
    b.presenceSplitter.process(out, out, n);
    b.tonestack.process(out, out, n);
    applySmoothedGain(b.master, out, out, n);
    b.sag.process(out, out, n);
    processBiquadCascade<2>({&b.highShelf, &b.lowShelf}, out, out, n);
    b.cabinet.process(out, out, n);
    applyOutputGain(out, n);
}
