#include "dsp/amps/ampAD30.h"

#include <cmath>

#include "dsp/amps/AmpCleanVoicing.h"
#include "dsp/amps/AmpStages.h"

namespace {

const std::array<AmpParameter, 6> kParameters{{
    {L"Master", 0.7f},
    {L"Treble", 0.7f},
    {L"Middle", 0.4f},
    {L"Bass", 0.6f},
    {L"PreampVol", 0.6f},
    {nullptr, 1.0f},  // channel
}};

// The channel comes last, so it puts its own table in place.
constexpr std::array<int32_t, 6> kOrder{4, 0, 3, 2, 1, 5};

constexpr int32_t kMasterTaper = 3;
constexpr int32_t kToneStackModel = 8;
constexpr int kTaps44100 = 512;
constexpr int kTaps32000 = 256;
// The oversampled DC blocker is designed at 20 div 2 and acts at 20 Hz at the
// raised rate; the base-rate one at 20 Hz.
constexpr int32_t kDcBlockHz = 20;

// The stages' quartic: the tube's transfer curve between its clamps, re-zeroed
// at each channel's operating point.
struct Quartic {
    float lo, hi, c0, c1, c2, c3, c4;
};
constexpr Quartic kStageCurve{-0.61768f, 0.83328f, 0.479883969f, -1.74584961f, -1.46326172f, 0.824145555f, 1.06626308f};

// Sets a stage from the curve's own coefficients every time, so switching
// back and forth never re-zeroes an already shifted c0.
void setStage(AudioNonLinearCurve& stage, float gain, float offset) noexcept {
    const Quartic& q = kStageCurve;
    stage.setCurve(gain, 1.0f, offset, q.lo, q.hi, q.c0, q.c1, q.c2, q.c3, q.c4);
}

float pow10(double e) { return static_cast<float>(std::pow(10.0, e)); }

// The low channel: both stages lightly driven around 0.12, a −6 dB low shelf
// at 150 Hz and a gentle treble cut between the stages, at 0.8.
const ampAD30::Channel kLow{pow10(0.3), 0.12f, pow10(0.6), 0.12f, 150.0f, -1.0f, 3500, 0.8f};
// The high channel: the first stage hit hard (10^1.55) near its knee, a
// tighter input (320 Hz shelf) and a deep 2.2 kHz cut before the second, at 0.5.
const ampAD30::Channel kHigh{pow10(1.55), 0.07f, pow10(0.975), 0.03f, 320.0f, -8.5f, 2200, 0.5f};

// The low channel's splitter: the clean combos' crossovers with gains of its own.
constexpr std::array<std::array<float, 3>, 5> lowGains(float top) {
    return {{
        {0.0288f, 0.024507f, 0.193707f},
        {0.0604404f, 0.0532404f, 0.3748404f},
        {0.1632246f, 0.1560246f, 0.5232246f},
        {0.2327056f, 0.2279056f, 0.3591056f},
        {top, top, top},
    }};
}
constexpr AmpToneRows kLowRows44100 = clean_voicing::withGains(clean_voicing::kTwinRows, lowGains(0.9971838f));
// At 32000 the full-volume row sits a little lower.
constexpr AmpToneRows kLowRows32000 = clean_voicing::withGains(clean_voicing::kTwinRows, lowGains(0.988200188f));

// The high channel's splitter: almost no lows, the mids opening up with the knob.
constexpr AmpToneRows kHighRows{{
    {0.001f, 0.001f, 0.004f, 500.0, 2910.0},
    {0.001f, 0.001f, 0.0486486f, 500.0, 3220.0},
    {0.001f, 0.105265f, 0.308881f, 2250.0, 5790.0},
    {0.001f, 0.5565695f, 0.3784055f, 1300.0, 3720.0},
    {0.0122261f, 0.7984101f, 0.3600701f, 880.0, 2210.0},
}};

// The four tables, built once on first construction, off the audio thread.
struct ChannelRecords {
    AmpToneRecord low44 = makeToneRecord(kLowRows44100, 44100.0);
    AmpToneRecord low32 = makeToneRecord(kLowRows32000, 32000.0);
    AmpToneRecord high44 = makeToneRecord(kHighRows, 44100.0);
    AmpToneRecord high32 = makeToneRecord(kHighRows, 32000.0);
};

const ChannelRecords& channelRecords() {
    static const ChannelRecords records;
    return records;
}

bool isTableRate(float rate) noexcept { return rate == 44100.0f || rate == 32000.0f; }

}  // namespace

const ampAD30::Channel& ampAD30::lowChannel() noexcept { return kLow; }
const ampAD30::Channel& ampAD30::highChannel() noexcept { return kHigh; }

AmpToneRows ampAD30::channelRows(bool high, float rate) noexcept {
    if (high)
        return kHighRows;
    return rate == 32000.0f ? kLowRows32000 : kLowRows44100;
}

const float* ampAD30::channelTable(bool high, float rate) noexcept {
    const ChannelRecords& r = channelRecords();
    if (rate == 44100.0f)
        return high ? r.high44.data() : r.low44.data();
    if (rate == 32000.0f)
        return high ? r.high32.data() : r.low32.data();
    return nullptr;
}

ampAD30::ampAD30() : AmpModel(kParameters), channelGain_(kHigh.outputGain) {
    // Until a prepare at a listed rate the model plays as one moved there
    // from 44100: that rate's tables and cabinet.
    blocks_.splitter.setToneTable(channelTable(true, tableRate_));
    blocks_.cabinet.setCabinetAtRate(44100.0f, kCabinet);
    blocks_.cabinet.setTapCount(kTaps44100);
    construct(kOrder, 1.0f);
}

void ampAD30::fixTaperKind() { blocks_.master.setTaper(kMasterTaper); }

void ampAD30::prepare() {
    Blocks& b = blocks_;
    const float fs = sharedSampleRate();
    b.oversampling.prepare();
    b.tonestack.setModel(kToneStackModel);
    // At any other rate the tables and the cabinet stay.
    if (isTableRate(fs)) {
        tableRate_ = fs;
        b.splitter.setToneTable(channelTable(true, fs));
        b.cabinet.setCabinet(kCabinet);
        b.cabinet.setTapCount(fs == 44100.0f ? kTaps44100 : kTaps32000);
    }
    b.postHighShelf.setHighShelf(2.44f, 3000.0f, 2.0f);
    b.lowPeak.setPeak(4.84f, 95.0f, 1.0f);
    b.lowMidDip.setPeak(-4.18f, 249.0f, 0.52f);
    b.oversampledDcBlock.setDcBlockCutoff(static_cast<float>(b.oversampling.designFrequency(kDcBlockHz)));
    b.dcBlock.setDcBlockCutoff(static_cast<float>(kDcBlockHz));
    reapply(kOrder);
}

void ampAD30::applyChannel(bool high) noexcept {
    Blocks& b = blocks_;
    const Channel& c = high ? kHigh : kLow;
    high_ = high;
    setStage(b.stage1, c.stage1Gain, c.stage1Offset);
    setStage(b.stage2, c.stage2Gain, c.stage2Offset);
    b.inputShelf.setLowShelf(-6.0f, c.inputShelfHz, 2.0f);
    b.interStageShelf.setHighShelf(c.interStageShelfDb, static_cast<float>(b.oversampling.designFrequency(c.interStageShelfHz)),
                                   2.0f);
    // The channel's table at the last listed rate, whatever the rate now.
    b.splitter.setToneTable(channelTable(high, tableRate_));
    b.splitter.setKnob(value(kPreampVol));
    channelGain_.store(c.outputGain, std::memory_order_relaxed);
}

void ampAD30::applyParameter(int32_t index, float v) {
    Blocks& b = blocks_;
    switch (index) {
        case kMaster:
            // The law limits the position to 0..1, NaN as 0.
            masterTarget_.store(PotTaper::law(b.master.kind, v), std::memory_order_relaxed);
            break;
        case kTreble:
        case kMiddle:
        case kBass:
            b.tonestack.setKnobs(value(kBass), value(kMiddle), value(kTreble));
            break;
        case kPreampVol:
            b.splitter.setKnob(v);
            break;
        case kChannel:
            // Exactly 0.5 is the high channel; NaN the low one.
            applyChannel(switchOnAtOrAbove(v, 0.5f));
            break;
        default:
            break;
    }
}

void ampAD30::processChain(const float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    b.master.target = masterTarget_.load(std::memory_order_relaxed);
    const float gain = channelGain_.load(std::memory_order_relaxed);

    float* up = b.oversampling.buffer(n);
    const int32_t m = b.oversampling.raised(n);
    b.inputShelf.process(in, out, n);
    b.splitter.process(out, out, n);
    b.oversampling.up(out, up, n);
    b.oversampling.antiAlias1.process(up, up, m);
    b.stage1.processPolynomial(up, up, m);
    b.oversampledDcBlock.processDcBlock(up, up, m);
    b.interStageShelf.process(up, up, m);
    b.stage2.processPolynomial(up, up, m);
    b.oversampling.antiAlias2.process(up, up, m);
    b.oversampling.down(up, out, n);
    b.dcBlock.processDcBlock(out, out, n);
    b.tonestack.process(out, out, n);
    applySmoothedGain(b.master, out, out, n);
    processBiquadCascade<3>({&b.postHighShelf, &b.lowPeak, &b.lowMidDip}, out, out, n);
    b.cabinet.process(out, out, n);
    applyModelGain(out, n, gain);
}
