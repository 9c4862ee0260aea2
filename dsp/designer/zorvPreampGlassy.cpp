#include "dsp/designer/zorvPreampGlassy.h"

#include "dsp/designer/PreampToneTables.h"

namespace {

constexpr float kSmoothing = 0.5f;  // each block moves the stage gains halfway
// The input high shelf: up to +8 dB above 3500 Hz, slope argument 2.
constexpr float kInShelfSpanDb = 8.0f;
constexpr float kInShelfHz = 3500.0f;
constexpr float kInShelfSlope = 2.0f;
// The output shelves, both with slope argument 4 (S = 1).
constexpr float kOutLowShelfHz = 150.0f;
constexpr float kOutHighShelfHz = 3500.0f;
constexpr float kOutShelfSlope = 4.0f;
// The low cut sits at half the second type's range: 77.5, 127.5 or 177.5 Hz.
constexpr float kLowCutShare = 0.5f;
constexpr float kLowCutFloorHz = 5.0f;

bool aboveHalf(float v) noexcept { return codeAtUse(v) > 0.5f; }

}  // namespace

zorvPreampGlassy::zorvPreampGlassy() : DesignerStage(kParameterCount) {
    Blocks& b = blocks_;
    b.build(kSmoothing);
    // The drive knob's level term goes after the second triode.
    b.secondDriveAtOutput = true;
    b.level.setToneTable(preamp_tone::initialTable());

    // Every value is still 0 here, so both tubes take 12AX7.
    prepare();
    for (int32_t i = 0; i < kParameterCount; ++i)
        storeAndApply(i, 0.5f);
}

void zorvPreampGlassy::prepare() {
    Blocks& b = blocks_;
    b.prepareSection();
    PreampTubeSection::designBrightShelf(b.brightOnShelf, true);
    PreampTubeSection::designBrightShelf(b.brightOffShelf, false);
    b.level.setToneTable(preamp_tone::tableFor(sharedSampleRate(), b.level.toneTable));
    applyAll();
}

int zorvPreampGlassy::tubeStageSettingOf(float v) noexcept { return aboveHalf(v) ? 1 : 2; }

void zorvPreampGlassy::apply(int32_t index, float v) {
    Blocks& b = blocks_;
    switch (index) {
        case kBright:
            b.brightOn = aboveHalf(v);
            break;
        case kInShelfGain:
            b.inputShelf.setHighShelf(knobAtUse(v) * kInShelfSpanDb, kInShelfHz, kInShelfSlope);
            break;
        case kStage1Tube:
            b.setTubeType(0, PreampTubeSection::tubeTypeByCode(v));
            break;
        case kStage2Tube:
            b.setTubeType(1, PreampTubeSection::tubeTypeByCode(v));
            // Both low cuts follow the range in force.
            b.setLowCut(b.lowCutRange * kLowCutShare + kLowCutFloorHz);
            break;
        case kLevel:
            // The level control limits its knob at the lookup.
            b.level.setKnob(v);
            break;
        case kTubeStage:
            b.setTubeStage(tubeStageSettingOf(v));
            b.recomputeTargets();
            break;
        case kDrive: {
            const float k = knobAtUse(v);
            b.terms.va = (1.0f - k) * 12.0f - 9.0f;
            b.terms.vb = k * 7.0f;
            b.recomputeTargets();
            break;
        }
        case kOperatingPoint:
            b.setOperatingPoint(v);
            break;
        case kOutLowShelfGain:
            b.outputLowShelf.setLowShelf(preamp_text::gainDb(v), kOutLowShelfHz, kOutShelfSlope);
            break;
        case kOutHighShelfGain:
            b.outputHighShelf.setHighShelf(preamp_text::gainDb(v), kOutHighShelfHz, kOutShelfSlope);
            break;
        default:
            // 7 is only stored.
            break;
    }
}

std::wstring zorvPreampGlassy::getParameterText(int32_t index) {
    if (!isParameterIndex(index))
        return FxCommon::getParameterText(index);
    const float v = value(index);
    switch (index) {
        case kBright:
            return preamp_text::aboveHalf(v, L"Bright On", L"Bright Off");
        case kInShelfGain:
        case kOutLowShelfGain:
        case kOutHighShelfGain:
            // The input shelf reads ±15 dB though it applies 0..8 dB.
            return preamp_text::decibels(v);
        case kStage1Tube:
        case kStage2Tube: {
            const int stage = index == kStage1Tube ? 0 : 1;
            return preamp_text::tubeType(blocks_.typeForText(stage, PreampTubeSection::tubeTypeByCode(v)));
        }
        case kLevel:
        case kDrive:
            return preamp_text::scaled(v, 9.0f, 1.0f);
        case kTubeStage:
            return preamp_text::tubeStage(tubeStageSettingOf(v));
        default:
            return preamp_text::scaled(v, 10.0f);
    }
}

void zorvPreampGlassy::processChannels(float** inputs, float** outputs, int32_t frames) {
    runProcessMono(inputs, outputs, frames,
                   [this](const float* in, float* out, int32_t n) { processChain(in, out, n); });
}

void zorvPreampGlassy::processChain(const float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    // 1. Stage gains halfway to their targets, once per block.
    b.smoothGains();
    // 2. The input shelf while bright is on (from in, so the input stays as it was).
    const float* source = in;
    if (b.brightOn) {
        b.inputShelf.process(in, out, n);
        source = out;
    }
    // 3. Three-band level, bright shelf.
    b.level.process(source, out, n);
    (b.brightOn ? b.brightOnShelf : b.brightOffShelf).process(out, out, n);
    // 4. Low cut, the tubes at the raised rate with only the DC blocker
    // between them, back down, DC blocker.
    b.process(out, n, [](float*, int32_t) {});
    // 5. Output shelves.
    processBiquadCascade<2>({&b.outputLowShelf, &b.outputHighShelf}, out, out, n);
}
