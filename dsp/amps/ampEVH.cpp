#include "dsp/amps/ampEVH.h"

#include <cmath>

#include "dsp/amps/AmpStages.h"
#include "dsp/amps/ampJCM800.h"

namespace {

const std::array<AmpParameter, 7> kParameters{{
    {L"PreampVol", 0.6f},
    {L"Bass", 0.6f},
    {L"Middle", 0.3f},
    {L"Treble", 0.7f},
    {L"Master", 0.7f},
    {L"Presence", 0.64f},
    {nullptr, 1.0f},
}};

// The defaults go in, and prepare applies the stored values again, in this
// order. The voice comes last, so that the Marrik's tone-stack model and
// high-pass win over prepare's own designs; the first prepare applies its
// stored 0 (the low voice) and the default 1.0 then picks the high voice.
constexpr std::array<int32_t, 7> kOrder{0, 4, 5, 1, 2, 3, 6};

// The voices: the low one drives both stages at 10^1.1 at the JCM800's
// operating points, the high one drives them much harder (10^1.64, 10^1.725)
// from higher points on the curve.
const float kLowDrive = static_cast<float>(std::pow(10.0, 1.1));
const float kHighDrive1 = static_cast<float>(std::pow(10.0, 1.64));
const float kHighDrive2 = static_cast<float>(std::pow(10.0, 1.725));
const AmpEVHCore::Stages kLowVoice{kLowDrive, 0.123f, kLowDrive, 0.12f};
const AmpEVHCore::Stages kHighVoice{kHighDrive1, 0.17f, kHighDrive2, 0.15f};

constexpr int32_t kMasterTaper = 3;
constexpr int32_t kHighVoiceToneStack = 2;  // "EVH3"
constexpr int32_t kLowVoiceToneStack = 1;   // "JCM800", the Marrik's low voice
// A quick sag: 1 ms attack, 80 ms release, above 10^−0.745.
const float kSagThreshold = static_cast<float>(std::pow(10.0, -0.745));

// The input high-pass: 194 Hz, or 104 Hz in the Marrik's low voice.
constexpr float kHighVoiceHighPassHz = 194.0f;
constexpr float kLowVoiceHighPassHz = 104.0f;
// Between the stages two low-passes take the fizz off the first stage,
// designed at f div factor and acting at 2308 and 2550 Hz at the raised
// rate; the Marrik's low voice thins the lows there instead, acting at 2200 Hz.
constexpr int32_t kInterStageLowPass1Hz = 2308;
constexpr int32_t kInterStageLowPass2Hz = 2550;
constexpr int32_t kLowVoiceShelfHz = 2200;
// DC blockers: the first inside the raised rate at 20 div factor (so it acts
// at 20 Hz), the second at the base rate at 20 Hz.
constexpr int32_t kDcBlockHz = 20;

constexpr float kOutputGain = 3.0f;
// The Marrik's cabinet spans the time of 512 taps at 44100 at every rate.
constexpr int kCabinetTapsAt44100 = 512;

// The preamp splitter at 44100: nothing below 500 Hz until half way, then
// rising mids; at 1 the mids pass above unity.
const AmpToneRows kPreampRows44{{
    {0.0f, 0.0f, 0.008f, 500.0, 2910.0},
    {0.0f, 0.0f, 0.06881f, 500.0, 3220.0},
    {0.0f, 0.14889f, 0.43689f, 2250.0, 5790.0},
    {0.0f, 0.787227f, 0.535227f, 1300.0, 3720.0},
    {0.017293f, 1.129293f, 0.509293f, 880.0, 2210.0},
}};

// At 32000 the same crossovers with a tenth to a half of the gain in the
// first four rows.
const AmpToneRows kPreampRows32{{
    {0.0f, 0.0f, 0.0008f, 500.0, 2910.0},
    {0.0f, 0.0f, 0.006881f, 500.0, 3220.0},
    {0.0f, 0.029778f, 0.087378f, 2250.0, 5790.0},
    {0.0f, 0.393613487f, 0.2676135f, 1300.0, 3720.0},
    {0.017293f, 1.129293f, 0.509293f, 880.0, 2210.0},
}};

const EVHVariant kEVH{
    .toneRecords = &ampEVH::toneRecords,
    .cabinet = ampEVH::kCabinet,
    .fixedCabinetTaps = ampEVH::kCabinetTaps,
    .voiceChoosesFilters = false,
    .postFilters = true,
};

const EVHVariant kMarrik{
    .toneRecords = &ampEVHMarrik::toneRecords,
    .cabinet = ampEVHMarrik::kCabinet,
    .fixedCabinetTaps = 0,
    .voiceChoosesFilters = true,
    .postFilters = false,
};

}  // namespace

const AmpToneRows& ampEVH::preampRows44100() noexcept { return kPreampRows44; }
const AmpToneRows& ampEVH::preampRows32000() noexcept { return kPreampRows32; }

std::span<const AmpRateRecords> ampEVH::toneRecords() {
    // Built once, on first construction, off the audio thread.
    static const AmpTwoSplitterRecords records(kPreampRows44, kPreampRows32, ampJCM800::presenceRows());
    return records.rates();
}

std::span<const AmpRateRecords> ampEVHMarrik::toneRecords() {
    // The EVH's 44100 records at every rate with records, unchanged.
    static const std::array<AmpRateRecords, kAmpSixRecordRates.size()> rates = [] {
        const AmpRateRecords& at44100 = ampEVH::toneRecords()[0];
        std::array<AmpRateRecords, kAmpSixRecordRates.size()> r{};
        for (std::size_t i = 0; i < r.size(); ++i)
            r[i] = {kAmpSixRecordRates[i], at44100.tables};
        return r;
    }();
    return rates;
}

ampEVH::ampEVH() : AmpEVHCore(kEVH) {}
ampEVHMarrik::ampEVHMarrik() : AmpEVHCore(kMarrik) {}

AmpEVHCore::Stages AmpEVHCore::stages(bool highVoice) noexcept { return highVoice ? kHighVoice : kLowVoice; }

int AmpEVHCore::scaledCabinetTaps(float fs) noexcept {
    // Truncated, in double: 1114 at 96000, not 1115.
    return cabinetTapsAtRate(fs, kCabinetTapsAt44100);
}

AmpEVHCore::AmpEVHCore(const EVHVariant& variant)
    : AmpModel(kParameters),
      variant_(variant),
      records_(variant.toneRecords(), {&blocks_.preampSplitter, &blocks_.presenceSplitter}) {
    if (variant_.fixedCabinetTaps > 0) {
        // Chosen only at the listed rates: until then the 44100 impulse, so
        // an instance made elsewhere plays as one moved there from 44100.
        blocks_.cabinet.setCabinetAtRate(44100.0f, variant_.cabinet);
        blocks_.cabinet.setTapCount(variant_.fixedCabinetTaps);
    }
    // Every default goes in, the Marrik's too (its master included: without
    // it a new instance would be silent).
    construct(kOrder, kOutputGain);
}

void AmpEVHCore::fixTubeCurves() {
    const Stages low = stages(false);
    fixTriodeStage(blocks_.tube1, low.drive1, low.offset1);
    fixTriodeStage(blocks_.tube2, low.drive2, low.offset2);
}

void AmpEVHCore::fixTaperKind() { blocks_.master.setTaper(kMasterTaper); }

void AmpEVHCore::prepare() {
    Blocks& b = blocks_;
    const float fs = sharedSampleRate();
    b.oversampling.prepare();
    b.tonestack.setModel(kHighVoiceToneStack);
    b.sag.setParameters(0.001f, 0.08f, kSagThreshold, 6.5f);
    const bool listed = records_.select(fs);
    if (variant_.fixedCabinetTaps > 0) {
        if (listed) {
            b.cabinet.setCabinet(variant_.cabinet);
            b.cabinet.setTapCount(variant_.fixedCabinetTaps);
        }
    } else {
        b.cabinet.setCabinet(variant_.cabinet);
        b.cabinet.setTapCount(scaledCabinetTaps(fs));
    }
    // The input: a 1520 Hz low-pass and a low shelf tame the pick before the
    // gain, the high-pass keeps the low strings out of the first stage.
    b.inputLowPass.setLowPass(0.0f, 1520.0f, 0.7f);
    b.inputLowShelf.setLowShelf(-6.0f, 320.0f, 2.0f);
    b.inputHighPass.setHighPass(0.0f, kHighVoiceHighPassHz, 0.7f);
    const AmpOversampling& os = b.oversampling;
    b.interStageLowPass1.setLowPass(0.0f, static_cast<float>(os.designFrequency(kInterStageLowPass1Hz)), 0.7f);
    b.interStageLowPass2.setLowPass(0.0f, static_cast<float>(os.designFrequency(kInterStageLowPass2Hz)), 0.7f);
    if (variant_.voiceChoosesFilters)
        b.lowVoiceShelf.setLowShelf(-8.5f, static_cast<float>(os.designFrequency(kLowVoiceShelfHz)), 2.0f);
    if (variant_.postFilters) {
        // Low thump and a scoop at 860 Hz.
        b.postLowShelf.setLowShelf(3.5f, 180.0f, 3.0f);
        b.postPeak.setPeak(-4.67f, 860.0f, 0.67f);
    }
    b.dcBlock1.setDcBlockCutoff(static_cast<float>(os.designFrequency(kDcBlockHz)));
    b.dcBlock2.setDcBlockCutoff(static_cast<float>(kDcBlockHz));
    reapply(kOrder);
}

void AmpEVHCore::applyParameter(int32_t index, float v) {
    Blocks& b = blocks_;
    switch (index) {
        case kPreampVol:
            // The splitter limits the knob to 0..1 at its lookup.
            b.preampSplitter.setKnob(v);
            break;
        case kBass:
        case kMiddle:
        case kTreble:
            b.tonestack.setKnobs(value(kBass), value(kMiddle), value(kTreble));
            break;
        case kMaster:
            masterTarget_.store(PotTaper::law(b.master.kind, v), std::memory_order_relaxed);
            break;
        case kPresence:
            b.presenceSplitter.setKnob(v);
            break;
        case kVoice: {
            // Exactly 0.5 is the high voice; NaN the low one. Both curves are
            // written in full and re-zeroed at the new operating points,
            // under the node lock the callers take.
            const bool high = switchOnAtOrAbove(v, 0.5f);
            const Stages s = stages(high);
            writeTriodeStage(b.tube1, s.drive1, s.offset1);
            writeTriodeStage(b.tube2, s.drive2, s.offset2);
            if (variant_.voiceChoosesFilters) {
                voiceFlag_.store(high ? 1.0f : 0.0f, std::memory_order_relaxed);
                // A new model does not re-interpolate by itself.
                b.tonestack.setModel(high ? kHighVoiceToneStack : kLowVoiceToneStack);
                b.tonestack.setKnobs(value(kBass), value(kMiddle), value(kTreble));
                b.inputHighPass.setHighPass(0.0f, high ? kHighVoiceHighPassHz : kLowVoiceHighPassHz, 0.7f);
            }
            break;
        }
        default:
            break;
    }
}

void AmpEVHCore::processChain(const float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    b.master.target = masterTarget_.load(std::memory_order_relaxed);
    // The filters of the other voice keep their state untouched.
    const bool highVoice = voiceFlag_.load(std::memory_order_relaxed) == 1.0f;

    float* up = b.oversampling.buffer(n);
    const int32_t m = b.oversampling.raised(n);
    if (highVoice)
        processBiquadCascade<3>({&b.inputLowPass, &b.inputLowShelf, &b.inputHighPass}, in, out, n);
    else
        b.inputHighPass.process(in, out, n);
    b.preampSplitter.process(out, out, n);
    b.oversampling.up(out, up, n);
    b.oversampling.antiAlias1.process(up, up, m);
    b.tube1.processPolynomial(up, up, m);
    b.dcBlock1.processDcBlock(up, up, m);
    if (highVoice)
        processBiquadCascade<2>({&b.interStageLowPass1, &b.interStageLowPass2}, up, up, m);
    else
        b.lowVoiceShelf.process(up, up, m);
    b.tube2.processPolynomial(up, up, m);
    b.oversampling.antiAlias2.process(up, up, m);
    b.oversampling.down(up, out, n);
    b.dcBlock2.processDcBlock(out, out, n);
    b.presenceSplitter.process(out, out, n);
    b.tonestack.process(out, out, n);
    applySmoothedGain(b.master, out, out, n);
    b.sag.process(out, out, n);
    if (variant_.postFilters)
        processBiquadCascade<2>({&b.postLowShelf, &b.postPeak}, out, out, n);
    b.cabinet.process(out, out, n);
    applyOutputGain(out, n);
}
