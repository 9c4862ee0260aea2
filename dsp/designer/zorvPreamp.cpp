#include "dsp/designer/zorvPreamp.h"

#include <algorithm>
#include <cmath>

#include "dsp/designer/PreampToneTables.h"
#include "dsp/framework/AudioUpDn.h"
#include "dsp/framework/FxLimits.h"
#include "dsp/framework/PotTaper.h"
#include "dsp/framework/StringFormat.h"

namespace {

// How a parameter's text is written.
enum class Text { filterSwitch, decibels, tenths, bright, thousandths, tubeType, level, tubeStage, lowCut, highCut };

struct PreampParameter {
    Text text;
    float defaultValue;
};

// Texts and the values a new stage ends with: every equaliser off and flat,
// bright off, both tubes 12AX7, tube stage 1, operating point 0.1, low cut
// 77.5 Hz, high cut about 5410 Hz. 6, 7 and 10 are only stored.
const std::array<PreampParameter, zorvPreamp::kParameterCount> kParameters{{
    {Text::filterSwitch, 0.0f},  // 0 input low shelf on
    {Text::decibels, 0.5f},      // 1 its gain
    {Text::filterSwitch, 0.0f},  // 2 input peak on
    {Text::decibels, 0.5f},      // 3
    {Text::filterSwitch, 0.0f},  // 4 input high shelf on
    {Text::decibels, 0.5f},      // 5
    {Text::tenths, 0.0f},        // 6
    {Text::tenths, 0.0f},        // 7
    {Text::tenths, 0.5f},        // 8 operating point
    {Text::bright, 0.0f},        // 9
    {Text::thousandths, 0.0f},   // 10
    {Text::tubeType, 0.0f},      // 11 stage-1 tube
    {Text::tubeType, 0.0f},      // 12 stage-2 tube
    {Text::level, 0.5f},         // 13 three-band level
    {Text::tubeStage, 0.0f},     // 14
    {Text::tenths, 0.5f},        // 15 drive
    {Text::lowCut, 0.5f},        // 16
    {Text::highCut, 0.5f},       // 17
    {Text::filterSwitch, 0.0f},  // 18 output low shelf on
    {Text::decibels, 0.5f},      // 19
    {Text::filterSwitch, 0.0f},  // 20 output peak on
    {Text::decibels, 0.5f},      // 21
    {Text::filterSwitch, 0.0f},  // 22 output high shelf on
    {Text::decibels, 0.5f},      // 23
}};

// The equaliser bands: shelves take the cookbook slope argument (4 is S = 1), the peaks a Q.
enum class EqKind { lowShelf, peak, highShelf };
struct EqDesign {
    EqKind kind;
    float hz;
    float shape;
};
constexpr std::array<EqDesign, 3> kInputEq{{{EqKind::lowShelf, 150.0f, 4.0f},
                                            {EqKind::peak, 350.0f, 1.0f},
                                            {EqKind::highShelf, 3500.0f, 2.0f}}};
constexpr std::array<EqDesign, 3> kOutputEq{{{EqKind::lowShelf, 150.0f, 4.0f},
                                             {EqKind::peak, 700.0f, 1.0f},
                                             {EqKind::highShelf, 3500.0f, 2.0f}}};
constexpr int32_t kFirstOutputEqIndex = zorvPreamp::kOutLowShelfOn;

void designBand(FiltBiQuad& filter, const EqDesign& d, float gainDb) noexcept {
    switch (d.kind) {
        case EqKind::lowShelf:
            filter.setLowShelf(gainDb, d.hz, d.shape);
            break;
        case EqKind::peak:
            filter.setPeak(gainDb, d.hz, d.shape);
            break;
        case EqKind::highShelf:
            filter.setHighShelf(gainDb, d.hz, d.shape);
            break;
    }
}

// Equaliser gains: v × 30 − 15 dB.
float eqGainDb(float v) noexcept { return knobAtUse(v) * 30.0f - 15.0f; }

// Tube-stage settings 1..5: S0 and S1 raise the tube inputs, S3 trims the
// second tube's output, so more drive comes out at a similar level.
struct TubeStageRow {
    float s0, s1, s2, s3;
};
constexpr std::array<TubeStageRow, 5> kTubeStages{{
    {-15.0f, -3.0f, 0.0f, 24.0f},
    {-3.0f, -3.0f, 0.0f, 16.0f},
    {6.0f, 6.0f, 0.0f, 5.0f},
    {16.0f, 16.0f, 0.0f, 1.0f},
    {24.0f, 24.0f, 0.0f, -2.0f},
}};

// Tube-type terms (dB) by curve: the lower-gain triodes get less input; the
// second stage also sets its output trim and the low-cut range.
struct TubeTerms {
    float input, output;
};
constexpr std::array<TubeTerms, 3> kStage1Terms{{{0.0f, 0.0f}, {-3.0f, 0.0f}, {-6.0f, 0.0f}}};
constexpr std::array<TubeTerms, 3> kStage2Terms{{{3.0f, -3.0f}, {-3.0f, 3.0f}, {-6.0f, 3.0f}}};
constexpr std::array<float, 3> kLowCutRanges{145.0f, 245.0f, 345.0f};
const wchar_t* const kTubeNames[3] = {L"12AX7", L"12AT7", L"12AU7"};

// The stage drives of a fresh stage until the first block's smoothed gains replace them.
const float kStageAInitialDrive = static_cast<float>(std::pow(10.0, 1.1));
const float kStageBInitialDrive = static_cast<float>(std::pow(10.0, 0.7));
constexpr float kInitialOperatingPoint = 0.1f;
constexpr float kSmoothing = 0.5f;  // each block moves the stage gains halfway

// The low cut: f = v × range + 5 Hz; the third DC blocker stays at 30 Hz.
constexpr float kLowCutFloorHz = 5.0f;
constexpr float kDcBlockHz = 30.0f;
// The high cut: f = 15250 − 14000 × p(v), p the fifth potentiometer law.
constexpr int32_t kHighCutTaper = 5;
constexpr float kHighCutTopHz = 15250.0f;
constexpr float kHighCutSpanHz = 14000.0f;
constexpr float kLowPassQ = 0.7f;
// The corners prepare gives the high-cut low-passes before the knob places them.
constexpr int32_t kPrepareLowPass1Hz = 2308;
constexpr int32_t kPrepareLowPass2Hz = 2550;
// Bright: a ±3.5 dB high shelf at 3184 Hz, on above 0.4.
constexpr float kBrightDb = 3.5f;
constexpr float kBrightHz = 3184.0f;
constexpr float kBrightSlope = 2.0f;
constexpr float kBrightThreshold = 0.4f;

float decibelsToGain(float db) noexcept { return static_cast<float>(std::pow(10.0, static_cast<double>(db) / 20.0)); }

void fixStage(AudioNonLinearCurve& stage, float drive) noexcept {
    // The offset first: selecting the curve re-zeroes it there.
    stage.setOffset(kInitialOperatingPoint);
    stage.selectCurve(zorvPreamp::kTube12AX7);
    stage.setInputGain(drive);
    stage.setOutputGain(1.0f);
}

}  // namespace

zorvPreamp::zorvPreamp() : DesignerStage(kParameterCount) {
    Blocks& b = blocks_;
    fixStage(b.tubeA, kStageAInitialDrive);
    fixStage(b.tubeB, kStageBInitialDrive);
    for (FiltOnePole& s : b.smoothers) {
        s.setB0(kSmoothing);
        s.setState(0.0f);
    }
    b.operatingPoint = kInitialOperatingPoint;
    b.lowCutRange = kLowCutRanges[kTube12AT7];
    b.oversampled.reserve(kFactor * kMaxFxFrames);
    b.level.setToneTable(preamp_tone::initialTable());
    for (std::atomic<int>& t : typeInForce_)
        t.store(kTube12AX7, std::memory_order_relaxed);

    prepare();
    for (int32_t i = 0; i < kParameterCount; ++i)
        storeAndApply(i, 0.5f);
    for (int32_t i = 0; i < kParameterCount; ++i)
        storeAndApply(i, kParameters[static_cast<std::size_t>(i)].defaultValue);
}

void zorvPreamp::prepare() {
    Blocks& b = blocks_;
    b.factor = kFactor;
    b.antiAlias1.setType(b.factor);
    b.antiAlias2.setType(b.factor);
    b.dcBlock1.setDcBlockCutoff(kDcBlockHz);
    b.dcBlock3.setDcBlockCutoff(kDcBlockHz);
    b.dcBlock2.setDcBlockCutoff(kDcBlockHz / static_cast<float>(b.factor));
    b.brightOnShelf.setHighShelf(kBrightDb, kBrightHz, kBrightSlope);
    b.brightOffShelf.setHighShelf(-kBrightDb, kBrightHz, kBrightSlope);
    b.lowPass1.setLowPass(0.0f, static_cast<float>(kPrepareLowPass1Hz / b.factor), kLowPassQ);
    b.lowPass2.setLowPass(0.0f, static_cast<float>(kPrepareLowPass2Hz / b.factor), kLowPassQ);
    b.level.setToneTable(preamp_tone::tableFor(sharedSampleRate(), b.level.toneTable));
    // Every parameter again, which also places the high cut over the corners above.
    applyAll();
}

int zorvPreamp::tubeTypeOf(float v) noexcept {
    const float code = codeAtUse(v);
    if (code == 0.0f)
        return kTube12AX7;
    if (code == 0.001f)
        return kTube12AT7;
    if (code == 0.002f)
        return kTube12AU7;
    return -1;
}

int zorvPreamp::tubeStageSettingOf(float v) noexcept {
    const double d = codeAtUse(v);
    if (d < 0.3)
        return 1;
    if (d < 0.4)
        return 2;
    if (d < 0.6)
        return 3;
    if (d < 0.7)
        return 4;
    return 5;
}

float zorvPreamp::highCutHz(float v) noexcept {
    // The law limits the position and is evaluated in double, then stored as float.
    return kHighCutTopHz - kHighCutSpanHz * PotTaper::law(kHighCutTaper, v);
}

void zorvPreamp::apply(int32_t index, float v) {
    Blocks& b = blocks_;
    switch (index) {
        case kInLowShelfOn:
        case kInPeakOn:
        case kInHighShelfOn:
            b.inputEq[static_cast<std::size_t>(index / 2)].on = codeAtUse(v) != 0.0f;
            break;
        case kInLowShelfGain:
        case kInPeakGain:
        case kInHighShelfGain: {
            const std::size_t band = static_cast<std::size_t>(index / 2);
            designBand(b.inputEq[band].filter, kInputEq[band], eqGainDb(v));
            break;
        }
        case kOutLowShelfOn:
        case kOutPeakOn:
        case kOutHighShelfOn:
            b.outputEq[static_cast<std::size_t>((index - kFirstOutputEqIndex) / 2)].on = codeAtUse(v) != 0.0f;
            break;
        case kOutLowShelfGain:
        case kOutPeakGain:
        case kOutHighShelfGain: {
            const std::size_t band = static_cast<std::size_t>((index - kFirstOutputEqIndex) / 2);
            designBand(b.outputEq[band].filter, kOutputEq[band], eqGainDb(v));
            break;
        }
        case kOperatingPoint:
            applyOperatingPoint(v);
            break;
        case kBright:
            b.brightOn = codeAtUse(v) > kBrightThreshold;
            break;
        case kStage1Tube:
            applyTubeType(0, v);
            break;
        case kStage2Tube:
            applyTubeType(1, v);
            // The low cut follows the stage's range.
            applyLowCut(value(kLowCut));
            break;
        case kLevel:
            // The level control limits its knob at the lookup.
            b.level.setKnob(v);
            break;
        case kTubeStage:
            applyTubeStage(v);
            break;
        case kDrive:
            b.terms.va = b.terms.vb = knobAtUse(v) * 12.0f - 6.0f;
            recomputeTargets();
            break;
        case kLowCut:
            applyLowCut(v);
            break;
        case kHighCut:
            applyHighCut(v);
            break;
        default:
            // 6, 7 and 10 are only stored.
            break;
    }
}

void zorvPreamp::applyOperatingPoint(float v) noexcept {
    Blocks& b = blocks_;
    b.operatingPoint = (knobAtUse(v) - 0.5f) * 0.5f + kInitialOperatingPoint;
    for (AudioNonLinearCurve* stage : {&b.tubeA, &b.tubeB}) {
        stage->setOffset(b.operatingPoint);
        stage->rezero();
    }
}

void zorvPreamp::applyTubeType(int stage, float v) noexcept {
    Blocks& b = blocks_;
    const int type = tubeTypeOf(v);
    if (type >= 0) {
        const std::size_t t = static_cast<std::size_t>(type);
        if (stage == 0) {
            b.tubeA.selectCurve(type);
            b.terms.t1a = kStage1Terms[t].input;
            b.terms.t1b = kStage1Terms[t].output;
        } else {
            b.tubeB.selectCurve(type);
            b.terms.t2a = kStage2Terms[t].input;
            b.terms.t2b = kStage2Terms[t].output;
            b.lowCutRange = kLowCutRanges[t];
        }
        typeInForce_[static_cast<std::size_t>(stage)].store(type, std::memory_order_relaxed);
    }
    recomputeTargets();
}

void zorvPreamp::applyTubeStage(float v) noexcept {
    GainTerms& g = blocks_.terms;
    const TubeStageRow& row = kTubeStages[static_cast<std::size_t>(tubeStageSettingOf(v) - 1)];
    g.s0 = row.s0;
    g.s1 = row.s1;
    g.s2 = row.s2;
    g.s3 = row.s3;
    recomputeTargets();
}

void zorvPreamp::applyLowCut(float v) noexcept {
    Blocks& b = blocks_;
    const float f = knobAtUse(v) * b.lowCutRange + kLowCutFloorHz;
    b.dcBlock1.setDcBlockCutoff(f);
    // Designed at the base rate, so half the corner acts at f at the raised rate.
    b.dcBlock2.setDcBlockCutoff(f / static_cast<float>(b.factor));
}

void zorvPreamp::applyHighCut(float v) noexcept {
    Blocks& b = blocks_;
    const float f = highCutHz(v) / static_cast<float>(b.factor);
    b.lowPass1.setLowPass(0.0f, f, kLowPassQ);
    b.lowPass2.setLowPass(0.0f, f, kLowPassQ);
}

void zorvPreamp::recomputeTargets() noexcept {
    const GainTerms& g = blocks_.terms;
    std::array<float, 4>& t = blocks_.targets;
    t[0] = decibelsToGain(g.t1a + g.s0 + g.va);
    t[1] = decibelsToGain(g.t2a + g.s1 + g.vb);
    t[2] = decibelsToGain(g.t1b + g.s2);
    t[3] = decibelsToGain(g.t2b + g.s3);
}

int zorvPreamp::tubeTypeForText(int stage) noexcept {
    const int type = tubeTypeOf(value(stage == 0 ? kStage1Tube : kStage2Tube));
    return type >= 0 ? type : typeInForce_[static_cast<std::size_t>(stage)].load(std::memory_order_relaxed);
}

std::wstring zorvPreamp::getParameterText(int32_t index) {
    if (!isParameterIndex(index))
        return FxCommon::getParameterText(index);
    const float v = value(index);
    switch (kParameters[static_cast<std::size_t>(index)].text) {
        case Text::filterSwitch:
            return v > 0.5f ? L"Filter On" : L"Filter Off";
        case Text::decibels:
            return formatWString(L"%1.2fdB", static_cast<double>(eqGainDb(v)));
        case Text::tenths:
            return formatWString(L"%1.1f", static_cast<double>(v * 10.0f));
        case Text::bright:
            return v > 0.5f ? L"Bright On" : L"Bright Off";
        case Text::thousandths:
            return formatWString(L"%1.3f", static_cast<double>(v));
        case Text::tubeType:
            return std::wstring(L"Tube Type: ") +
                   kTubeNames[static_cast<std::size_t>(tubeTypeForText(index == kStage1Tube ? 0 : 1))];
        case Text::level:
            return formatWString(L"%1.1f", static_cast<double>(v * 10.0f + 1.0f));
        case Text::tubeStage:
            return formatWString(L"Tube Stage: %d", tubeStageSettingOf(v));
        case Text::lowCut: {
            const float range = kLowCutRanges[static_cast<std::size_t>(tubeTypeForText(1))];
            return formatWString(L"Low Cutoff: %1.1fHz", static_cast<double>(knobAtUse(v) * range + kLowCutFloorHz));
        }
        case Text::highCut:
            return formatWString(L"High Cutoff: %1.1fHz", static_cast<double>(highCutHz(v)));
    }
    return FxCommon::getParameterText(index);
}

void zorvPreamp::processChannels(float** inputs, float** outputs, int32_t frames) {
    runProcess(inputs, outputs, frames, 1, [this](float** in, float** out, int32_t n) {
        for (int32_t pos = 0; pos < n; pos += kMaxFxFrames)
            processChain(in[0] + pos, out[0] + pos, std::min(kMaxFxFrames, n - pos));
    });
}

void zorvPreamp::processChain(const float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    // 1. The raised-rate buffer, within its reserve.
    float* up = b.oversampled.resize(b.factor * n);
    const int32_t m = b.factor * n;
    // 2. Stage gains halfway to their targets, once per block.
    b.tubeA.setInputGain(b.smoothers[0].step(b.targets[0]));
    b.tubeB.setInputGain(b.smoothers[1].step(b.targets[1]));
    b.tubeA.setOutputGain(b.smoothers[2].step(b.targets[2]));
    b.tubeB.setOutputGain(b.smoothers[3].step(b.targets[3]));
    // 3. Input equaliser (the first band that runs reads in, the rest work on out).
    const float* source = in;
    for (EqBand& band : b.inputEq) {
        if (band.on) {
            band.filter.process(source, out, n);
            source = out;
        }
    }
    // 4. Three-band level.
    b.level.process(source, out, n);
    // 5. Bright.
    (b.brightOn ? b.brightOnShelf : b.brightOffShelf).process(out, out, n);
    // 6.–10. Low cut, the tubes at the raised rate, back down, DC blocker.
    b.dcBlock1.processDcBlock(out, out, n);
    AudioUpDn::interleaveUp(out, up, b.factor, n);
    b.antiAlias1.process(up, up, m);
    b.tubeA.processPolynomial(up, up, m);
    b.dcBlock2.processDcBlock(up, up, m);
    processBiquadCascade<2>({&b.lowPass1, &b.lowPass2}, up, up, m);
    b.tubeB.processPolynomial(up, up, m);
    b.antiAlias2.process(up, up, m);
    AudioUpDn::interleaveDown(up, out, b.factor, n);
    b.dcBlock3.processDcBlock(out, out, n);
    // 11. Output equaliser.
    for (EqBand& band : b.outputEq)
        if (band.on)
            band.filter.process(out, out, n);
}
