#include "dsp/designer/zorvPreamp.h"

#include "dsp/designer/PreampToneTables.h"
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
float eqGainDb(float v) noexcept { return preamp_text::gainDb(v); }

constexpr float kSmoothing = 0.5f;  // each block moves the stage gains halfway

// The low cut: f = v × range + 5 Hz; the third DC blocker stays at 30 Hz.
constexpr float kLowCutFloorHz = 5.0f;
// The high cut: f = 15250 − 14000 × p(v), p the fifth potentiometer law.
constexpr int32_t kHighCutTaper = 5;
constexpr float kHighCutTopHz = 15250.0f;
constexpr float kHighCutSpanHz = 14000.0f;
constexpr float kLowPassQ = 0.7f;
// The bright shelf is on above 0.4.
constexpr float kBrightThreshold = 0.4f;

}  // namespace

zorvPreamp::zorvPreamp() : DesignerStage(kParameterCount) {
    Blocks& b = blocks_;
    b.build(kSmoothing);
    b.level.setToneTable(preamp_tone::initialTable());

    prepare();
    for (int32_t i = 0; i < kParameterCount; ++i)
        storeAndApply(i, 0.5f);
    for (int32_t i = 0; i < kParameterCount; ++i)
        storeAndApply(i, kParameters[static_cast<std::size_t>(i)].defaultValue);
}

void zorvPreamp::prepare() {
    Blocks& b = blocks_;
    b.prepareSection();
    PreampTubeSection::designBrightShelf(b.brightOnShelf, true);
    PreampTubeSection::designBrightShelf(b.brightOffShelf, false);
    b.designPrepareHighCut(b.lowPass1, b.lowPass2);
    b.level.setToneTable(preamp_tone::tableFor(sharedSampleRate(), b.level.toneTable));
    // Every parameter again, which also places the high cut over the corners above.
    applyAll();
}

int zorvPreamp::tubeTypeOf(float v) noexcept { return PreampTubeSection::tubeTypeByCode(v); }

int zorvPreamp::tubeStageSettingOf(float v) noexcept { return PreampTubeSection::fiveStageSettingOf(v); }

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
            b.setOperatingPoint(v);
            break;
        case kBright:
            b.brightOn = codeAtUse(v) > kBrightThreshold;
            break;
        case kStage1Tube:
            b.setTubeType(0, tubeTypeOf(v));
            break;
        case kStage2Tube:
            b.setTubeType(1, tubeTypeOf(v));
            // The low cut follows the stage's range.
            applyLowCut(value(kLowCut));
            break;
        case kLevel:
            // The level control limits its knob at the lookup.
            b.level.setKnob(v);
            break;
        case kTubeStage:
            b.setTubeStage(tubeStageSettingOf(v));
            b.recomputeTargets();
            break;
        case kDrive:
            b.terms.va = b.terms.vb = knobAtUse(v) * 12.0f - 6.0f;
            b.recomputeTargets();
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

void zorvPreamp::applyLowCut(float v) noexcept {
    Blocks& b = blocks_;
    b.setLowCut(knobAtUse(v) * b.lowCutRange + kLowCutFloorHz);
}

void zorvPreamp::applyHighCut(float v) noexcept {
    Blocks& b = blocks_;
    const float f = highCutHz(v) / static_cast<float>(b.factor);
    b.lowPass1.setLowPass(0.0f, f, kLowPassQ);
    b.lowPass2.setLowPass(0.0f, f, kLowPassQ);
}

int zorvPreamp::tubeTypeForText(int stage) noexcept {
    return blocks_.typeForText(stage, tubeTypeOf(value(stage == 0 ? kStage1Tube : kStage2Tube)));
}

std::wstring zorvPreamp::getParameterText(int32_t index) {
    if (!isParameterIndex(index))
        return FxCommon::getParameterText(index);
    const float v = value(index);
    switch (kParameters[static_cast<std::size_t>(index)].text) {
        case Text::filterSwitch:
            return preamp_text::aboveHalf(v, L"Filter On", L"Filter Off");
        case Text::decibels:
            return preamp_text::decibels(v);
        case Text::tenths:
            return formatWString(L"%1.1f", static_cast<double>(v * 10.0f));
        case Text::bright:
            return preamp_text::aboveHalf(v, L"Bright On", L"Bright Off");
        case Text::thousandths:
            return formatWString(L"%1.3f", static_cast<double>(v));
        case Text::tubeType:
            return preamp_text::tubeType(tubeTypeForText(index == kStage1Tube ? 0 : 1));
        case Text::level:
            return formatWString(L"%1.1f", static_cast<double>(v * 10.0f + 1.0f));
        case Text::tubeStage:
            return preamp_text::tubeStage(tubeStageSettingOf(v));
        case Text::lowCut: {
            const float range = PreampTubeSection::lowCutRangeOf(tubeTypeForText(1));
            return formatWString(L"Low Cutoff: %1.1fHz", static_cast<double>(knobAtUse(v) * range + kLowCutFloorHz));
        }
        case Text::highCut:
            return formatWString(L"High Cutoff: %1.1fHz", static_cast<double>(highCutHz(v)));
    }
    return FxCommon::getParameterText(index);
}

void zorvPreamp::processChannels(float** inputs, float** outputs, int32_t frames) {
    runProcessMono(inputs, outputs, frames,
                   [this](const float* in, float* out, int32_t n) { processChain(in, out, n); });
}

void zorvPreamp::processChain(const float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    // 1.–2. (The raised buffer is sized in the tube section.) Stage gains
    // halfway to their targets, once per block.
    b.smoothGains();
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
    // 6.–10. Low cut, the tubes at the raised rate with the high cut between
    // them, back down, DC blocker.
    b.process(out, n, [&b](float* up, int32_t m) {
        processBiquadCascade<2>({&b.lowPass1, &b.lowPass2}, up, up, m);
    });
    // 11. Output equaliser.
    for (EqBand& band : b.outputEq)
        if (band.on)
            band.filter.process(out, out, n);
}
