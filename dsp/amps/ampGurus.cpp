#include "dsp/amps/ampGurus.h"

#include <cmath>

#include "dsp/amps/AmpStages.h"
#include "dsp/amps/ampJCM800.h"

namespace {

// --- The three channels side by side --------------------------------------

const std::array<AmpParameter, 7> kCrunchSexyParameters{{
    {L"PreampVol", 0.7f},
    {L"Master", 0.4f},
    {L"Bass", 0.5f},
    {L"Middle", 0.5f},
    {L"Treble", 0.5f},
    {L"Freq", 0.0f},
    {L"Presence", 1.0f},
}};

const std::array<AmpParameter, 8> kCleanParameters{{
    {L"PreampVol", 0.7f},
    {L"Master", 0.6f},
    {L"Bass", 0.6f},
    {L"Middle", 0.4f},
    {L"Treble", 0.7f},
    {L"Lead", 1.0f},
    {L"Freq", 0.0f},
    {L"Presence", 0.64f},
}};

// The defaults go in index order with the switches last (Lead after them);
// prepare applies the values again with Presence right after the master, and
// never Lead, which does not depend on the rate.
constexpr std::array<int32_t, 7> kCrunchSexyDefaultOrder{0, 1, 2, 3, 4, 5, 6};
constexpr std::array<int32_t, 7> kCrunchSexyReapplyOrder{0, 1, 6, 2, 3, 4, 5};
constexpr std::array<int32_t, 8> kCleanDefaultOrder{0, 1, 2, 3, 4, 6, 7, 5};
constexpr std::array<int32_t, 7> kCleanReapplyOrder{0, 1, 7, 2, 3, 4, 6};

const GurusChannelVoicing kCrunch{
    .drives = {0.7, 0.8},
    .leadDrives = {0.7, 0.8},
    .leadIndex = -1,
    .freqIndex = 5,
    .presenceIndex = 6,
    .inputHighPassHz = 154.0f,
    .postShelfSlope = 2.0f,
    .postPeak100Db = 4.5f,
    .defaultOrder = kCrunchSexyDefaultOrder,
    .reapplyOrder = kCrunchSexyReapplyOrder,
};

const GurusChannelVoicing kSexy{
    .drives = {0.6, 0.6},
    .leadDrives = {0.6, 0.6},
    .leadIndex = -1,
    .freqIndex = 5,
    .presenceIndex = 6,
    .inputHighPassHz = 54.0f,
    .postShelfSlope = 3.0f,
    .postPeak100Db = 4.5f,
    .defaultOrder = kCrunchSexyDefaultOrder,
    .reapplyOrder = kCrunchSexyReapplyOrder,
};

const GurusChannelVoicing kClean{
    .drives = {0.8, 0.8},
    .leadDrives = {1.25, 1.0},
    .leadIndex = ampGurusClean::kLead,
    .freqIndex = 6,
    .presenceIndex = 7,
    .inputHighPassHz = 184.0f,
    .postShelfSlope = 2.0f,
    .postPeak100Db = 8.5f,
    .defaultOrder = kCleanDefaultOrder,
    .reapplyOrder = kCleanReapplyOrder,
};

// --- Shared by all three ----------------------------------------------------

constexpr float kStage1Offset = 0.123f;
constexpr float kStage2Offset = 0.12f;

constexpr int32_t kMasterTaper = 3;
constexpr int32_t kToneStackModel = 1;  // "JCM800"
constexpr int kCabinet = 20;
constexpr int kCabinetTaps = 512;
const float kSagThreshold = static_cast<float>(std::pow(10.0, -0.825));

// Between the stages a low shelf thins the lows before the second stage,
// designed at 2200 div factor and acting at 2200 Hz at the raised rate.
constexpr int32_t kInterStageShelfHz = 2200;
// DC blockers: the first at the raised rate with a base-rate coefficient (so
// it acts at 40 Hz), the second at the base rate at 20 div factor.
constexpr int32_t kDcBlockHz = 20;
// The mid cut: 6 dB, fairly wide.
constexpr float kMidCutDb = -6.0f;
constexpr float kMidCutQ = 0.7f;

float drive(double exponent) noexcept { return static_cast<float>(std::pow(10.0, exponent)); }

}  // namespace

ampGurusCrunch::ampGurusCrunch() : AmpGurusChannel(kCrunchSexyParameters, kCrunch) {}
ampGurusSexy::ampGurusSexy() : AmpGurusChannel(kCrunchSexyParameters, kSexy) {}
// Its stages start with the Lead-off drives; the last default (Lead 1.0) raises them.
ampGurusClean::ampGurusClean() : AmpGurusChannel(kCleanParameters, kClean) {}

std::span<const AmpRateRecords> AmpGurusChannel::toneRecords() { return ampJCM800::toneRecords(); }

void AmpGurusChannel::setDrives(const GurusChannelVoicing::Drives& drives) noexcept {
    stage1Drive_.store(drive(drives.stage1), std::memory_order_relaxed);
    stage2Drive_.store(drive(drives.stage2), std::memory_order_relaxed);
}

void AmpGurusChannel::fixTubeCurves() {
    setDrives(voicing_.drives);
    fixTriodeStage(blocks_.tube1, stage1Drive(), kStage1Offset);
    fixTriodeStage(blocks_.tube2, stage2Drive(), kStage2Offset);
}

void AmpGurusChannel::fixTaperKind() { blocks_.master.setTaper(kMasterTaper); }

void AmpGurusChannel::prepare() {
    Blocks& b = blocks_;
    b.oversampling.prepare();
    b.tonestack.setModel(kToneStackModel);
    b.sag.setParameters(0.005f, 0.075f, kSagThreshold, 6.5f);
    b.cabinet.setCabinet(kCabinet);
    b.cabinet.setTapCount(kCabinetTaps);
    records_.select(sharedSampleRate());
    // The speaker: a lifted top, a narrow resonance at 58 Hz and low thump at 100 Hz.
    b.postHighShelf.setHighShelf(2.5f, 3500.0f, voicing_.postShelfSlope);
    b.postPeak58.setPeak(7.0f, 58.0f, 6.0f);
    b.postPeak100.setPeak(voicing_.postPeak100Db, 100.0f, 1.0f);
    b.inputHighPass.setHighPassCutoff(voicing_.inputHighPassHz);
    b.interStageShelf.setLowShelf(-8.5f, static_cast<float>(b.oversampling.designFrequency(kInterStageShelfHz)), 2.0f);
    b.dcBlock1.setDcBlockCutoff(static_cast<float>(kDcBlockHz));
    b.dcBlock2.setDcBlockCutoff(static_cast<float>(b.oversampling.designFrequency(kDcBlockHz)));
    reapply(voicing_.reapplyOrder);
}

void AmpGurusChannel::applyParameter(int32_t index, float v) {
    Blocks& b = blocks_;
    switch (index) {
        case kPreampVol:
            // The splitter limits the knob to 0..1 at its lookup.
            b.preampSplitter.setKnob(v);
            return;
        case kMaster:
            masterTarget_.store(PotTaper::law(b.master.kind, v), std::memory_order_relaxed);
            return;
        case kBass:
        case kMiddle:
        case kTreble:
            b.tonestack.setKnobs(value(kBass), value(kMiddle), value(kTreble));
            return;
        default:
            break;
    }
    // The switches: exactly 0.5 is up, NaN is down.
    const bool up = switchOnAtOrAbove(v, 0.5f);
    if (index == voicing_.freqIndex)
        b.midCut.setPeak(kMidCutDb, up ? kMidCutHighHz : kMidCutLowHz, kMidCutQ);
    else if (index == voicing_.presenceIndex)
        b.presenceSplitter.setKnob(up ? kPresenceHigh : kPresenceLow);
    else if (index == voicing_.leadIndex)
        setDrives(up ? voicing_.leadDrives : voicing_.drives);
}

void AmpGurusChannel::processChain(const float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    b.master.target = masterTarget_.load(std::memory_order_relaxed);
    b.tube1.setInputGain(stage1Drive_.load(std::memory_order_relaxed));
    b.tube2.setInputGain(stage2Drive_.load(std::memory_order_relaxed));

    float* up = b.oversampling.buffer(n);
    const int32_t m = b.oversampling.raised(n);
    b.inputHighPass.processHighPass(in, out, n);
    b.preampSplitter.process(out, out, n);
    b.oversampling.up(out, up, n);
    b.oversampling.antiAlias1.process(up, up, m);
    b.tube1.processPolynomial(up, up, m);
    b.dcBlock1.processDcBlock(up, up, m);
    b.interStageShelf.process(up, up, m);
    b.tube2.processPolynomial(up, up, m);
    b.oversampling.antiAlias2.process(up, up, m);
    b.oversampling.down(up, out, n);
    b.dcBlock2.processDcBlock(out, out, n);
    b.presenceSplitter.process(out, out, n);
    b.tonestack.process(out, out, n);
    b.midCut.process(out, out, n);
    applySmoothedGain(b.master, out, out, n);
    b.sag.process(out, out, n);
    processBiquadCascade<3>({&b.postHighShelf, &b.postPeak58, &b.postPeak100}, out, out, n);
    b.cabinet.process(out, out, n);
    applyOutputGain(out, n);
}
