#include "dsp/designer/zorvPreampMetal.h"

#include "dsp/designer/PreampToneTables.h"
#include "dsp/framework/StringFormat.h"

namespace {

constexpr float kSmoothing = 0.05f;  // each block moves the stage gains a twentieth of the way

// The fixed input cuts.
constexpr float kInLowShelfDb = -12.0f;
constexpr float kInLowShelfHz = 150.0f;
constexpr float kInLowShelfSlope = 4.0f;
constexpr float kInPeakDb = -6.5f;
constexpr float kInPeakHz = 350.0f;
constexpr float kInPeakQ = 1.0f;
constexpr float kInHighShelfDb = -8.5f;
constexpr float kInHighShelfHz = 3500.0f;
constexpr float kInHighShelfSlope = 2.0f;
// After the level control: the mid peak and the presence shelf of two knobs.
constexpr float kMidHz = 450.0f;
constexpr float kMidQ = 1.6f;
constexpr float kPresenceHz = 2500.0f;
constexpr float kPresenceSlope = 1.75f;
// The output equaliser.
constexpr float kOutLowShelfHz = 150.0f;
constexpr float kOutShelfSlope = 4.0f;
constexpr float kOutPeakQ = 1.0f;
constexpr float kOutPeakFloorHz = 500.0f;
constexpr float kOutPeakSpanHz = 500.0f;
constexpr float kOutHighShelfHz = 3500.0f;

}  // namespace

zorvPreampMetal::zorvPreampMetal() : DesignerStage(kParameterCount) {
    Blocks& b = blocks_;
    b.build(kSmoothing);
    b.level.setToneTable(preamp_tone::initialTable());

    // Every value is still 0 here, so both tubes take 12AX7.
    prepare();
    for (int32_t i = 0; i < kParameterCount; ++i)
        storeAndApply(i, 0.5f);
}

void zorvPreampMetal::prepare() {
    Blocks& b = blocks_;
    // 1.–2. Twice the rate; DC blockers at 30 Hz, which no parameter retunes.
    b.prepareSection();
    // 3.–4. The fixed input cuts and the fixed shelf.
    b.inputLowShelf.setLowShelf(kInLowShelfDb, kInLowShelfHz, kInLowShelfSlope);
    b.inputPeak.setPeak(kInPeakDb, kInPeakHz, kInPeakQ);
    b.inputHighShelf.setHighShelf(kInHighShelfDb, kInHighShelfHz, kInHighShelfSlope);
    PreampTubeSection::designBrightShelf(b.fixedShelf, false);
    // 5. The high-cut pair at its fixed corners.
    b.designPrepareHighCut(b.lowPass1, b.lowPass2);
    // 6. The level table of this rate, if there is one.
    b.level.setToneTable(preamp_tone::tableFor(sharedSampleRate(), b.level.toneTable));
    // 7. Every parameter again, in index order: the peak gain (9) before its frequency (10).
    applyAll();
}

int zorvPreampMetal::tubeStageSettingOf(float v) noexcept {
    const double d = codeAtUse(v);
    if (d < 0.4)
        return 4;
    if (d < 0.6)
        return 5;
    return 6;
}

float zorvPreampMetal::outputPeakHzOf(float v) noexcept { return knobAtUse(v) * kOutPeakSpanHz + kOutPeakFloorHz; }

void zorvPreampMetal::apply(int32_t index, float v) {
    Blocks& b = blocks_;
    switch (index) {
        case kStage1Tube:
        case kStage2Tube:
            // The second type's low-cut range retunes nothing here.
            b.setTubeType(index == kStage1Tube ? 0 : 1, PreampTubeSection::tubeTypeByRange(v));
            break;
        case kLevel:
            // The level control limits its knob at the lookup.
            b.level.setKnob(v);
            break;
        case kMidGain:
            b.midPeak.setPeak(preamp_text::gainDb(v), kMidHz, kMidQ);
            break;
        case kPresenceGain:
            b.presenceShelf.setHighShelf(preamp_text::gainDb(v), kPresenceHz, kPresenceSlope);
            break;
        case kTubeStage:
            b.setTubeStage(tubeStageSettingOf(v));
            b.recomputeTargets();
            break;
        case kDrive:
            b.terms.va = b.terms.vb = knobAtUse(v) * 12.0f - 6.0f;
            b.recomputeTargets();
            break;
        case kOperatingPoint:
            b.setOperatingPoint(v);
            break;
        case kOutLowShelfGain:
            b.outputLowShelf.setLowShelf(preamp_text::gainDb(v), kOutLowShelfHz, kOutShelfSlope);
            break;
        case kOutPeakGain:
            b.outputPeakDb = preamp_text::gainDb(v);
            b.outputPeak.setPeak(b.outputPeakDb, b.outputPeakHz, kOutPeakQ);
            break;
        case kOutPeakFrequency:
            b.outputPeakHz = outputPeakHzOf(v);
            b.outputPeak.setPeak(b.outputPeakDb, b.outputPeakHz, kOutPeakQ);
            break;
        case kOutHighShelfGain:
            b.outputHighShelf.setHighShelf(preamp_text::gainDb(v), kOutHighShelfHz, kOutShelfSlope);
            break;
        default:
            break;
    }
}

std::wstring zorvPreampMetal::getParameterText(int32_t index) {
    if (!isParameterIndex(index))
        return FxCommon::getParameterText(index);
    const float v = value(index);
    switch (index) {
        case kStage1Tube:
        case kStage2Tube:
            return preamp_text::tubeType(
                blocks_.typeForText(index == kStage1Tube ? 0 : 1, PreampTubeSection::tubeTypeByRange(v)));
        case kLevel:
        case kMidGain:
        case kPresenceGain:
        case kDrive:
            // The peak and the shelf read 1..11 like the level, though they apply ±15 dB.
            return preamp_text::scaled(v, 10.0f, 1.0f);
        case kTubeStage:
            return preamp_text::tubeStage(tubeStageSettingOf(v));
        case kOutLowShelfGain:
        case kOutPeakGain:
        case kOutHighShelfGain:
            return preamp_text::decibels(v);
        case kOutPeakFrequency:
            return formatWString(L"%1.2fHz", static_cast<double>(outputPeakHzOf(v)));
        default:
            return preamp_text::scaled(v, 10.0f);
    }
}

void zorvPreampMetal::processChannels(float** inputs, float** outputs, int32_t frames) {
    runProcessMono(inputs, outputs, frames,
                   [this](const float* in, float* out, int32_t n) { processChain(in, out, n); });
}

void zorvPreampMetal::processChain(const float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    // 1.–2. Stage gains a twentieth of the way to their targets, once per block.
    b.smoothGains();
    // 3. The fixed input cuts, always (from in, so the input stays as it was).
    processBiquadCascade<3>({&b.inputLowShelf, &b.inputPeak, &b.inputHighShelf}, in, out, n);
    // 4.–5. Three-band level; mid peak, presence shelf and the fixed shelf.
    b.level.process(out, out, n);
    processBiquadCascade<3>({&b.midPeak, &b.presenceShelf, &b.fixedShelf}, out, out, n);
    // 6.–9. Low cut, the tubes at the raised rate with the high-cut pair
    // between them, back down, DC blocker.
    b.process(out, n, [&b](float* up, int32_t m) {
        processBiquadCascade<2>({&b.lowPass1, &b.lowPass2}, up, up, m);
    });
    // 10. The output equaliser, always.
    processBiquadCascade<3>({&b.outputLowShelf, &b.outputPeak, &b.outputHighShelf}, out, out, n);
}
