#include "dsp/designer/zorvTonestack.h"

#include <cmath>

#include "dsp/framework/FilterConstants.h"
#include "dsp/framework/StringFormat.h"

namespace {

using TypeInfo = zorvTonestack::TypeInfo;
constexpr zorvTonestack::Mode kTone = zorvTonestack::kToneStackMode;
constexpr zorvTonestack::Mode kEq = zorvTonestack::kEqualiserMode;

// Tone-stack models by their index in the block's table.
constexpr int32_t kBassman59 = 0, kJcm800 = 1, kEvh3 = 2, kRect2 = 3, kAc30tb = 4, kDlx57 = 5, kDlx65 = 6;
constexpr int32_t kAd30 = 8, kFire625 = 12;

// The types: value k/1000 (as a float) selects row k; the first match decides.
constexpr std::array<float, 16> kTypeValues{0.0f,   0.001f, 0.002f, 0.003f, 0.004f, 0.005f, 0.006f, 0.007f,
                                            0.008f, 0.009f, 0.010f, 0.011f, 0.012f, 0.013f, 0.014f, 0.015f};
constexpr std::array<TypeInfo, 16> kTypes{{
    {kTone, kDlx65, false},     // 0
    {kTone, kDlx57, true},      // 1: then the 150 Hz peak of knob 1
    {kTone, kBassman59, false}, // 2
    {kTone, kAc30tb, true},     // 3: then the 700 Hz peak of knob 2
    {kTone, kJcm800, false},    // 4
    {kTone, kAd30, false},      // 5
    {kTone, kFire625, false},   // 6
    {kTone, kRect2, false},     // 7
    {kTone, kEvh3, false},      // 8
    {kEq, 0, false},            // 9
    {kEq, 0, false},            // 10
    {kTone, kDlx65, false},     // 11: as type 0
    {kEq, 0, false},            // 12
    {kEq, 0, false},            // 13
    {kEq, 0, false},            // 14
    {kEq, 0, false},            // 15
}};
constexpr TypeInfo kOtherType{kTone, kBassman59, false};
constexpr float kDlx57Type = 0.001f;
constexpr float kAc30tbType = 0.003f;

// The post peak: ±12 dB from its knob, Q 1.
constexpr float kDlx57PeakHz = 150.0f;
constexpr float kAc30tbPeakHz = 700.0f;
constexpr float kPeakQ = 1.0f;
constexpr float kConstructionPeakHz = 700.0f;

// The equaliser bands: the filter runs at baseHz + spanHz·v, Q 1. The texts
// of bands 1 and 4 read textHz + textSpanHz·v: they swap offset and factor
// against the filter and agree with it only at v = 1, as the panel always
// showed them.
struct EqBand {
    float baseHz, spanHz;
    float textHz, textSpanHz;
};
constexpr std::array<EqBand, zorvTonestack::kBandCount> kBands{{
    {60.0f, 140.0f, 140.0f, 60.0f},
    {200.0f, 600.0f, 200.0f, 600.0f},
    {800.0f, 1200.0f, 800.0f, 1200.0f},
    {3000.0f, 2000.0f, 2000.0f, 3000.0f},
}};

// Gains of the post peak and the equaliser: v × 24 − 12 dB.
float gainDb(float v) noexcept { return knobAtUse(v) * 24.0f - 12.0f; }

bool isBandFrequency(int32_t index) noexcept { return index >= zorvTonestack::kFreq1 && index % 2 == 1; }
int32_t bandOf(int32_t index) noexcept { return (index - zorvTonestack::kGain1) / 2; }

}  // namespace

zorvTonestack::TypeInfo zorvTonestack::typeOf(float v) noexcept {
    const float code = codeAtUse(v);
    for (std::size_t k = 0; k < kTypeValues.size(); ++k)
        if (code == kTypeValues[k])
            return kTypes[k];
    return kOtherType;
}

zorvTonestack::zorvTonestack() : DesignerStage(kParameterCount) {
    // Every parameter applied at 0, then every one at 0.5 in index order:
    // the type (0.5 is no type value) selects the Bassman circuit, whose
    // coefficients the knobs then interpolate at 0.5.
    prepare();
    for (int32_t i = 0; i < kParameterCount; ++i)
        storeAndApply(i, 0.5f);
    Blocks& b = blocks_;
    b.mode = kToneStackMode;
    b.postPeakOn = 0;
    b.postPeak.setPeak(0.0f, kConstructionPeakHz, kPeakQ);
    // The table of the JCM800 circuit without interpolating: a new stage
    // plays the Bassman coefficients until the next knob, type or rate change.
    b.toneStack.setModel(kJcm800);
}

void zorvTonestack::prepare() {
    // The model table of the rate and the band terms follow from the values.
    applyAll();
}

void zorvTonestack::apply(int32_t index, float v) {
    Blocks& b = blocks_;
    switch (index) {
        case kType:
            applyType(v);
            break;
        case kKnob1:
        case kKnob2:
        case kKnob3:
            applyKnobs();
            break;
        default:
            if (isBandFrequency(index))
                applyBandFrequency(bandOf(index), v);
            else
                b.gainTargetsDb[static_cast<std::size_t>(bandOf(index))] = gainDb(v);
            break;
    }
}

void zorvTonestack::applyType(float v) noexcept {
    Blocks& b = blocks_;
    b.mode = kToneStackMode;
    b.postPeakOn = 0;
    const TypeInfo type = typeOf(v);
    if (type.mode == kToneStackMode) {
        b.postPeakOn = type.postPeak ? 1 : 0;
        b.toneStack.setModel(type.model);
        // The post peak keeps its last design until a knob is set.
        b.toneStack.setKnobs(value(kKnob1), value(kKnob2), value(kKnob3));
    } else {
        b.mode = kEqualiserMode;
        for (int32_t j = kGain1; j <= kFreq4; ++j)
            apply(j, value(j));
    }
}

void zorvTonestack::applyKnobs() noexcept {
    Blocks& b = blocks_;
    // The block limits its knobs at the lookup.
    b.toneStack.setKnobs(value(kKnob1), value(kKnob2), value(kKnob3));
    const float type = value(kType);
    if (type == kAc30tbType)
        b.postPeak.setPeak(gainDb(value(kKnob2)), kAc30tbPeakHz, kPeakQ);
    else if (type == kDlx57Type)
        b.postPeak.setPeak(gainDb(value(kKnob1)), kDlx57PeakHz, kPeakQ);
}

void zorvTonestack::applyBandFrequency(int32_t band, float v) noexcept {
    const EqBand& d = kBands[static_cast<std::size_t>(band)];
    const float fs = sharedSampleRate();
    const float f = limitDesignFrequency(d.baseHz + d.spanHz * knobAtUse(v), fs);
    FiltBiQuad& peak = blocks_.peaks[static_cast<std::size_t>(band)];
    // The terms the per-block glide designs from (Q 1).
    peak.w0 = f * kTwoPiFloat / fs;
    peak.alpha = std::sin(peak.w0) * 0.5f;
    peak.cosW0 = std::cos(peak.w0);
}

std::wstring zorvTonestack::getParameterText(int32_t index) {
    if (!isParameterIndex(index))
        return FxCommon::getParameterText(index);
    const float v = value(index);
    switch (index) {
        case kType:
            return formatWString(L"%1.1f", static_cast<double>(v * 1000.0f));
        case kKnob1:
        case kKnob2:
        case kKnob3:
            return formatWString(L"%1.1f", static_cast<double>(v * 10.0f));
        default:
            break;
    }
    if (isBandFrequency(index)) {
        const EqBand& d = kBands[static_cast<std::size_t>(bandOf(index))];
        return formatWString(L"%1.1fHz", static_cast<double>(d.textHz + d.textSpanHz * knobAtUse(v)));
    }
    return formatWString(L"%1.1fdB", static_cast<double>(gainDb(v)));
}

void zorvTonestack::processChannels(float** inputs, float** outputs, int32_t frames) {
    runProcess(inputs, outputs, frames, 1,
               [this](float** in, float** out, int32_t n) { processChain(in[0], out[0], n); });
}

void zorvTonestack::processChain(const float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    if (b.mode == kToneStackMode) {
        b.toneStack.process(in, out, n);
        if (b.postPeakOn == 1)
            b.postPeak.process(out, out, n);
        return;
    }
    // One glide step per block, then the four peaks from in to out.
    for (std::size_t k = 0; k < b.peaks.size(); ++k)
        b.peaks[k].setPeakSmoothed(b.gainTargetsDb[k]);
    processBiquadCascade<kBandCount>({&b.peaks[0], &b.peaks[1], &b.peaks[2], &b.peaks[3]}, in, out, n);
}
