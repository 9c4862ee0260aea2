#include "dsp/amps/ampLaneyGH50.h"

#include <cmath>

#include "dsp/amps/AmpStages.h"
#include "dsp/amps/ampJCM800.h"

namespace {

const std::array<AmpParameter, 7> kParameters{{
    {L"Presence", 0.64f},
    {L"Bass", 0.6f},
    {L"Middle", 0.4f},
    {L"Treble", 0.7f},
    {L"Master", 0.7f},
    {L"PreampVol", 0.6f},
    {nullptr, 1.0f},
}};

// The defaults go in, and prepare applies the stored values again, in this
// order. The switch comes last: the first prepare applies its stored 0 (off),
// the default 1.0 then turns it on.
constexpr std::array<int32_t, 7> kOrder{5, 4, 0, 1, 2, 3, 6};

// Stage drives: 10^0.4 and 10^0.7 with the switch off, each raised by 10^0.3
// (to 10^0.7 and 10^1.0) with it on.
const float kDrive04 = static_cast<float>(std::pow(10.0, 0.4));
const float kDrive07 = static_cast<float>(std::pow(10.0, 0.7));
const float kDrive10 = static_cast<float>(std::pow(10.0, 1.0));

// Both pots take the default law.
constexpr int32_t kTaper = 3;
constexpr int32_t kToneStackModel = 1;  // "JCM800"
constexpr int kCabinet = 3;
constexpr int kCabinetTaps = 512;
const float kSagThreshold = static_cast<float>(std::pow(10.0, -0.825));

// A 154 Hz high-pass keeps the low strings from blocking the first stage,
// with a little more bottom than the JCM800's 184 Hz.
constexpr float kInputHighPassHz = 154.0f;
// DC blockers: the first at the raised rate with a base-rate coefficient (so
// it acts at 60 Hz), the second at the base rate at 30 div factor.
constexpr int32_t kDcBlockHz = 30;

}  // namespace

ampLaneyGH50::Drives ampLaneyGH50::drives(bool switchOn) noexcept {
    return switchOn ? Drives{kDrive07, kDrive10} : Drives{kDrive04, kDrive07};
}

std::span<const AmpRateRecords> ampLaneyGH50::toneRecords() {
    // Built once, on first construction, off the audio thread.
    static const AmpOneSplitterRecords<2> records(ampJCM800::presenceRows(), kAmpTwoRecordRates);
    return records.rates();
}

ampLaneyGH50::ampLaneyGH50() : AmpModel(kParameters), records_(toneRecords(), {&blocks_.presenceSplitter}) {
    construct(kOrder, 1.0f);
}

void ampLaneyGH50::fixTubeCurves() {
    const Drives off = drives(false);
    fixTriodeStage(blocks_.tube1, off.stage1, kStage1Offset);
    fixTriodeStage(blocks_.tube2, off.stage2, kStage2Offset);
}

void ampLaneyGH50::fixTaperKind() {
    blocks_.gain.setTaper(kTaper);
    blocks_.master.setTaper(kTaper);
}

void ampLaneyGH50::prepare() {
    Blocks& b = blocks_;
    const float fs = sharedSampleRate();
    b.oversampling.prepare();
    b.tonestack.setModel(kToneStackModel);
    b.sag.setParameters(0.005f, 0.075f, kSagThreshold, 6.5f);
    b.cabinet.setCabinet(kCabinet);
    b.cabinet.setTapCount(kCabinetTaps);
    records_.select(fs);
    // A lifted top, a scoop at 470 Hz and some low thump.
    b.speakerHighShelf.setHighShelf(2.5f, 2000.0f, 2.7f);
    b.speakerPeak470.setPeak(-2.95f, 470.0f, 0.67f);
    b.speakerPeak100.setPeak(4.0f, 100.0f, 1.0f);
    b.inputHighPass.setHighPassCutoff(kInputHighPassHz);
    b.dcBlock1.setDcBlockCutoff(static_cast<float>(kDcBlockHz));
    b.dcBlock2.setDcBlockCutoff(static_cast<float>(b.oversampling.designFrequency(kDcBlockHz)));
    reapply(kOrder);
}

void ampLaneyGH50::applyParameter(int32_t index, float v) {
    Blocks& b = blocks_;
    switch (index) {
        case kPresence:
            // The splitter limits the knob to 0..1 at its lookup.
            b.presenceSplitter.setKnob(v);
            break;
        case kBass:
        case kMiddle:
        case kTreble:
            b.tonestack.setKnobs(value(kBass), value(kMiddle), value(kTreble));
            break;
        case kMaster:
            // The law limits the position to 0..1, NaN as 0.
            masterTarget_.store(PotTaper::law(b.master.kind, v), std::memory_order_relaxed);
            break;
        case kPreampVol:
            gainTarget_.store(PotTaper::law(b.gain.kind, v), std::memory_order_relaxed);
            break;
        case kGainSwitch: {
            // Exactly 0.5 is on; NaN is off. Both curves are written in full,
            // under the node lock the callers take.
            const Drives d = drives(switchOnAtOrAbove(v, 0.5f));
            writeTriodeStage(b.tube1, d.stage1, kStage1Offset);
            writeTriodeStage(b.tube2, d.stage2, kStage2Offset);
            break;
        }
        default:
            break;
    }
}

void ampLaneyGH50::processChain(const float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    b.gain.target = gainTarget_.load(std::memory_order_relaxed);
    b.master.target = masterTarget_.load(std::memory_order_relaxed);

    float* up = b.oversampling.buffer(n);
    const int32_t m = b.oversampling.raised(n);
    b.inputHighPass.processHighPass(in, out, n);
    applySmoothedGain(b.gain, out, out, n);
    b.oversampling.up(out, up, n);
    b.oversampling.antiAlias1.process(up, up, m);
    b.tube1.processPolynomial(up, up, m);
    b.dcBlock1.processDcBlock(up, up, m);
    b.tube2.processPolynomial(up, up, m);
    b.oversampling.antiAlias2.process(up, up, m);
    b.oversampling.down(up, out, n);
    b.dcBlock2.processDcBlock(out, out, n);
    b.presenceSplitter.process(out, out, n);
    b.tonestack.process(out, out, n);
    applySmoothedGain(b.master, out, out, n);
    b.sag.process(out, out, n);
    processBiquadCascade<3>({&b.speakerHighShelf, &b.speakerPeak470, &b.speakerPeak100}, out, out, n);
    b.cabinet.process(out, out, n);
    applyOutputGain(out, n);
}
