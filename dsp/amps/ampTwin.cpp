#include "dsp/amps/ampTwin.h"

#include <algorithm>
#include <cmath>

#include "dsp/amps/AmpCleanVoicing.h"
#include "dsp/amps/AmpStages.h"

namespace {

const std::array<AmpParameter, 5> kTwinParameters{{
    {L"PreampVol", 0.6f},
    {L"Treble", 0.63f},
    {L"Middle", 0.6f},
    {L"Bass", 0.6f},
    {nullptr, 1.0f},  // bright switch
}};

const std::array<AmpParameter, 6> kYarvoParameters{{
    {L"PreampVol", 0.6f},
    {L"Bass", 0.6f},
    {L"Middle", 0.6f},
    {L"Treble", 0.63f},
    {nullptr, 0.65f},  // master
    {nullptr, 0.0f},   // bright switch
}};

// The defaults go in, and prepare applies the stored values again, in these
// orders. The Yarvo's master is not re-applied: its target keeps its value.
constexpr std::array<int32_t, 5> kTwinOrder{0, 3, 2, 1, 4};
constexpr std::array<int32_t, 6> kYarvoDefaultOrder{0, 1, 2, 3, 4, 5};
constexpr std::array<int32_t, 5> kYarvoReapplyOrder{0, 1, 2, 3, 5};

constexpr int32_t kToneStackModel = 6;  // "Dlx65"
constexpr int32_t kMasterTaper = 0;
constexpr int kCabinetTaps = 512;

// Power tubes: driven hard (10^1.95) around 0.205, so the pair clips
// symmetrically only on loud peaks.
const float kPowerDrive = static_cast<float>(std::pow(10.0, 1.95));
constexpr float kPowerOffset = 0.205f;
// Sag: a 5 ms attack and a 200 ms recovery above 10^−0.4535 of full scale.
const float kSagThreshold = static_cast<float>(std::pow(10.0, -0.4535));
constexpr float kSagRatio = 3.5f;
// Both input shelves share the normal shelf's cut; only the bright one lifts.
constexpr float kNormalShelfDb = -3.5f;
constexpr float kDcBlockHz = 20.0f;

constexpr TwinVariant kTwin{
    .bass = ampTwin::kBass,
    .middle = ampTwin::kMiddle,
    .treble = ampTwin::kTreble,
    .master = -1,
    .bright = ampTwin::kBright,
    .liftTreble = false,
    .brightShelfDb = 1.5f,
    .shelfHz = 3184.0f,
    .designLastPostFilter = [](FiltBiQuad& f) { f.setHighPass(0.0f, 95.0f, 0.7f); },
    .cabinet = 30,
    .cabinetTaps = &cabinetTapsFixed<kCabinetTaps>,
    .records = &ampTwin::toneRecords,
    .defaultOrder = kTwinOrder,
    .reapplyOrder = kTwinOrder,
};

constexpr TwinVariant kYarvo{
    .bass = ampTwinYarvo::kBass,
    .middle = ampTwinYarvo::kMiddle,
    .treble = ampTwinYarvo::kTreble,
    .master = ampTwinYarvo::kMaster,
    .bright = ampTwinYarvo::kBright,
    .liftTreble = true,
    .brightShelfDb = 6.0f,
    .shelfHz = 2584.0f,
    .designLastPostFilter = [](FiltBiQuad& f) { f.setLowShelf(-6.5f, 135.0f, 3.0f); },
    .cabinet = 32,
    .cabinetTaps = &cabinetTapsFollowingRate<kCabinetTaps>,
    .records = &ampTwinYarvo::toneRecords,
    .defaultOrder = kYarvoDefaultOrder,
    .reapplyOrder = kYarvoReapplyOrder,
};

}  // namespace

std::span<const AmpRateRecords> ampTwin::toneRecords() {
    // Built once, on first construction, off the audio thread.
    static const AmpOneSplitterRecords records(clean_voicing::kTwinRows, kAmpTwoRecordRates);
    return records.rates();
}

std::span<const AmpRateRecords> ampTwinYarvo::toneRecords() {
    static const AmpOneSplitterRecords records(clean_voicing::kTwinRows, kAmpSixRecordRates);
    return records.rates();
}

ampTwin::ampTwin() : TwinCombo(kTwinParameters, kTwin) {}
ampTwinYarvo::ampTwinYarvo() : TwinCombo(kYarvoParameters, kYarvo) {}

void TwinCombo::fixTubeCurves() { blocks_.power.setCurve(kCleanPowerTube, kPowerDrive, 1.0f, kPowerOffset); }

void TwinCombo::fixTaperKind() { blocks_.master.setTaper(kMasterTaper); }

void TwinCombo::prepare() {
    Blocks& b = blocks_;
    const TwinVariant& v = variant_;
    const float fs = sharedSampleRate();
    b.oversampling.prepare();
    b.brightShelf.setHighShelf(v.brightShelfDb, v.shelfHz, 2.0f);
    b.normalShelf.setHighShelf(kNormalShelfDb, v.shelfHz, 2.0f);
    b.tonestack.setModel(kToneStackModel);
    b.sag.setParameters(0.005f, 0.2f, kSagThreshold, kSagRatio);
    b.postPeak.setPeak(-1.5f, 504.0f, 0.71f);
    b.postHighShelf.setHighShelf(3.1f, 3000.0f, 2.0f);
    v.designLastPostFilter(b.lastPostFilter);
    b.inputLowShelf.setLowShelf(-6.5f, 84.0f, 4.0f);
    b.dcBlock.setDcBlockCutoff(kDcBlockHz);
    b.cabinet.setCabinet(v.cabinet);
    b.cabinet.setTapCount(v.cabinetTaps(fs));
    records_.select(fs);
    reapply(v.reapplyOrder);
}

void TwinCombo::applyParameter(int32_t index, float v) {
    Blocks& b = blocks_;
    const TwinVariant& variant = variant_;
    if (index == kPreampVol) {
        // The splitter limits the knob to 0..1 at its lookup.
        b.voicing.setKnob(v);
    } else if (index == variant.bass || index == variant.middle || index == variant.treble) {
        // Whichever knob moved, the stack takes all three (limited at its
        // lookup). The lift is taken from the stored value with std::min,
        // which keeps a NaN (the stack then reads 0), where fminf would give 1.
        const float treble = value(variant.treble);
        b.tonestack.setKnobs(value(variant.bass), value(variant.middle),
                             variant.liftTreble ? std::min(treble + 0.1f, 1.0f) : treble);
    } else if (index == variant.master) {
        // The law limits the position to 0..1, NaN as 0.
        masterTarget_.store(PotTaper::law(b.master.kind, v), std::memory_order_relaxed);
    } else if (index == variant.bright) {
        bright_.store(v, std::memory_order_relaxed);
    }
}

void TwinCombo::processChain(const float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    const bool hasMaster = variant_.master >= 0;
    if (hasMaster)
        b.master.target = masterTarget_.load(std::memory_order_relaxed);
    // Above 0.5 is bright; 0.5 itself and NaN are normal.
    const bool bright = switchOnAbove(bright_.load(std::memory_order_relaxed), 0.5f);
    FiltBiQuad& inputShelf = bright ? b.brightShelf : b.normalShelf;

    float* up = b.oversampling.buffer(n);
    const int32_t m = b.oversampling.raised(n);
    processBiquadCascade<2>({&inputShelf, &b.inputLowShelf}, in, out, n);
    b.voicing.process(out, out, n);
    b.tonestack.process(out, out, n);
    b.oversampling.up(out, up, n);
    b.power.process(up, m);
    b.oversampling.down(up, out, n);
    b.dcBlock.processDcBlock(out, out, n);
    if (hasMaster)
        applySmoothedGain(b.master, out, out, n);
    b.sag.process(out, out, n);
    processBiquadCascade<3>({&b.postPeak, &b.postHighShelf, &b.lastPostFilter}, out, out, n);
    b.cabinet.process(out, out, n);
    applyOutputGain(out, n);
}
