#include "dsp/designer/zorvPreampCrunch.h"

#include <algorithm>

#include "dsp/designer/CrunchToneTables.h"
#include "dsp/framework/FxLimits.h"
#include "dsp/framework/PotTaper.h"
#include "dsp/framework/StringFormat.h"

namespace {

constexpr float kSmoothing = 0.1f;  // each block moves the stage gains a tenth of the way

// The input high-pass: 0 dB, 50..200 Hz, Q 1.
constexpr float kHighPassFloorHz = 50.0f;
constexpr float kHighPassSpanHz = 150.0f;
constexpr float kHighPassQ = 1.0f;
// The fixed input low shelf.
constexpr float kInLowShelfDb = -7.5f;
constexpr float kInLowShelfHz = 150.0f;
constexpr float kInLowShelfSlope = 4.0f;
// The output depth shelf and mid scoop.
constexpr float kDepthHz = 150.0f;
constexpr float kDepthSlope = 4.0f;
constexpr float kScoopHz = 700.0f;
constexpr float kScoopQ = 1.0f;

// The diode: y = sign(x)·(0.25a − 0.0707a²)/(0.00119 + 0.260a − 0.0826a²),
// a = |x|·gain: steep near zero (slope about 210), then flattening to about
// 1 by a = 1, a soft clip that is the same for both half-waves. The
// denominator's root (a ≈ 3.16) lies far beyond what the first triode and the
// gain (at most −9 dB) can deliver.
constexpr float kDiodeC0 = 0.0f;
constexpr float kDiodeC1 = 0.25f;
constexpr float kDiodeC2 = -0.070738554f;
constexpr float kDiodeD0 = 0.00118727877f;
constexpr float kDiodeD1 = 0.26020661f;
constexpr float kDiodeD2 = -0.0825595036f;
// The diode's input gain: 6·p(v) − 15 dB, p the default potentiometer law.
constexpr int32_t kDiodeTaper = 0;
constexpr float kDiodeSpanDb = 6.0f;
constexpr float kDiodeFloorDb = -15.0f;

float diodeGain(float v) noexcept {
    return gainOfDecibels(kDiodeSpanDb * PotTaper::law(kDiodeTaper, v) + kDiodeFloorDb);
}

}  // namespace

zorvPreampCrunch::zorvPreampCrunch() : DesignerStage(kParameterCount) {
    Blocks& b = blocks_;
    b.build(kSmoothing);
    b.second.reserve(kMaxFxFrames);
    b.firstLevel.setToneTable(crunch_tone::initialFirstTable());
    b.secondLevel.setToneTable(crunch_tone::initialSecondTable());
    b.diode.setSymmetricQuadratic(diodeGain(0.0f), 1.0f, kDiodeC0, kDiodeC1, kDiodeC2, kDiodeD0, kDiodeD1, kDiodeD2);

    // Every value is still 0 here, so both tubes take 12AX7.
    prepare();
    for (int32_t i = 0; i < kParameterCount; ++i)
        storeAndApply(i, 0.5f);
}

void zorvPreampCrunch::prepare() {
    Blocks& b = blocks_;
    b.prepareSection();
    b.inputLowShelf.setLowShelf(kInLowShelfDb, kInLowShelfHz, kInLowShelfSlope);
    const float rate = sharedSampleRate();
    b.firstLevel.setToneTable(crunch_tone::firstTableFor(rate, b.firstLevel.toneTable));
    b.secondLevel.setToneTable(crunch_tone::secondTableFor(rate, b.secondLevel.toneTable));
    applyAll();
}

void zorvPreampCrunch::apply(int32_t index, float v) {
    Blocks& b = blocks_;
    switch (index) {
        case kHighPassOn:
            b.inputHighPass.on = codeAtUse(v) > 0.5f;
            break;
        case kHighPassFrequency:
            b.inputHighPass.filter.setHighPass(0.0f, knobAtUse(v) * kHighPassSpanHz + kHighPassFloorHz, kHighPassQ);
            break;
        case kSecondLevel:
            // The level controls limit their knobs at the lookup.
            b.secondLevel.setKnob(v);
            break;
        case kFirstLevel:
            b.firstLevel.setKnob(v);
            break;
        case kStage1Tube:
        case kStage2Tube:
            // The second type sets the low-cut range too, but nothing here
            // retunes the DC blockers.
            b.setTubeType(index == kStage1Tube ? 0 : 1, PreampTubeSection::tubeTypeByRange(v));
            break;
        case kTubeStage:
            b.setTubeStage(PreampTubeSection::fiveStageSettingOf(v));
            b.recomputeTargets();
            break;
        case kDrive:
            b.terms.va = b.terms.vb = knobAtUse(v) * 12.0f - 6.0f;
            b.recomputeTargets();
            break;
        case kDiode:
            // On from 0.5, though the text says so only above it.
            b.diodeOn = codeAtUse(v) >= 0.5f;
            break;
        case kDiodeGain:
            b.diode.setInputGain(diodeGain(v));
            break;
        case kOperatingPoint:
            b.setOperatingPoint(v);
            break;
        case kDepthOn:
            b.depth.on = codeAtUse(v) != 0.0f;
            break;
        case kDepthGain:
            b.depth.filter.setLowShelf(preamp_text::gainDb(v), kDepthHz, kDepthSlope);
            break;
        case kScoopOn:
            b.scoop.on = codeAtUse(v) != 0.0f;
            break;
        case kScoopGain:
            b.scoop.filter.setPeak(preamp_text::gainDb(v), kScoopHz, kScoopQ);
            break;
        default:
            // 2 and 9 are only stored.
            break;
    }
}

std::wstring zorvPreampCrunch::getParameterText(int32_t index) {
    if (!isParameterIndex(index))
        return FxCommon::getParameterText(index);
    const float v = value(index);
    switch (index) {
        case kHighPassOn:
            return preamp_text::aboveHalf(v, L"High Pass On", L"High Pass Off");
        case kHighPassFrequency:
            return formatWString(L"%1.2fHz", static_cast<double>(knobAtUse(v) * kHighPassSpanHz + kHighPassFloorHz));
        case kStored2:
            return preamp_text::aboveHalf(v, L" On", L" Off");
        case kSecondLevel:
        case kFirstLevel:
            return preamp_text::scaled(v, 10.0f, 1.0f);
        case kStage1Tube:
        case kStage2Tube: {
            const int stage = index == kStage1Tube ? 0 : 1;
            return preamp_text::tubeType(blocks_.typeForText(stage, PreampTubeSection::tubeTypeByRange(v)));
        }
        case kTubeStage:
            return preamp_text::tubeStage(PreampTubeSection::fiveStageSettingOf(v));
        case kDiode:
            return preamp_text::aboveHalf(v, L"Diode On", L"Diode Off");
        case kDepthOn:
            return preamp_text::aboveHalf(v, L"Depth On", L"Depth Off");
        case kScoopOn:
            return preamp_text::aboveHalf(v, L"Mid Scoop On", L"Mid Scoop Off");
        case kDepthGain:
        case kScoopGain:
            return preamp_text::decibels(v);
        default:
            return preamp_text::scaled(v, 10.0f);
    }
}

void zorvPreampCrunch::processChannels(float** inputs, float** outputs, int32_t frames) {
    runProcessMono(inputs, outputs, frames,
                   [this](const float* in, float* out, int32_t n) { processChain(in, out, n); });
}

void zorvPreampCrunch::processChain(const float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    // 1. The second control's buffer, within its reserve; stage gains a tenth
    // of the way to their targets, once per block.
    float* second = b.second.resize(n);
    b.smoothGains();
    // 2. The input filters, into the second buffer (the input stays as it was).
    const float* source = in;
    if (b.inputHighPass.on) {
        b.inputHighPass.filter.process(source, second, n);
        source = second;
    }
    b.inputLowShelf.process(source, second, n);
    // 3. Both controls from the filtered input, averaged.
    b.firstLevel.process(second, out, n);
    b.secondLevel.process(second, second, n);
    for (int32_t i = 0; i < n; ++i)
        out[i] = (out[i] + second[i]) * 0.5f;
    // 4. Low cut, the tubes at the raised rate (the second triode or the
    // diode), back down, DC blocker.
    b.process(out, n, [](float*, int32_t) {},
              [&b](float* up, int32_t m) {
                  if (b.diodeOn)
                      b.diode.processRationalSymmetric(up, up, m);
                  else
                      b.tubeB.processPolynomial(up, up, m);
              });
    // 5. Output depth and scoop while switched on.
    for (Switched* f : {&b.depth, &b.scoop})
        if (f->on)
            f->filter.process(out, out, n);
}
