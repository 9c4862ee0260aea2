#include "dsp/designer/CabinetModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/designer/DesignerStage.h"
#include "dsp/framework/FilterConstants.h"
#include "dsp/framework/FxLimits.h"

namespace {

using Kind = CabinetModel::Code::Kind;

// The cabinet codes in the order of their values. Each is the float literal
// itself, so the comparison matches the value a preset stores bit for bit.
struct CodeRow {
    float code;
    Kind kind;
    int target;  // CabSim slot, or filter set 0..5
};
constexpr CodeRow kCodes[] = {
    {0.0f, Kind::none, 0},         {0.001f, Kind::slot, 33},      {0.002f, Kind::slot, 27},
    {0.003f, Kind::slot, 38},      {0.004f, Kind::slot, 23},      {0.005f, Kind::slot, 30},
    {0.006f, Kind::slot, 18},      {0.007f, Kind::slot, 15},      {0.008f, Kind::slot, 34},
    {0.009f, Kind::slot, 25},      {0.010f, Kind::slot, 9},       {0.011f, Kind::slot, 6},
    {0.012f, Kind::slot, 39},      {0.013f, Kind::slot, 12},      {0.014f, Kind::slot, 32},
    {0.015f, Kind::filterSet, 0},  {0.016f, Kind::filterSet, 1},  {0.017f, Kind::filterSet, 2},
    {0.018f, Kind::filterSet, 3},  {0.019f, Kind::filterSet, 4},  {0.020f, Kind::filterSet, 5},
    {0.021f, Kind::slot, 46},      {0.022f, Kind::slot, 40},      {0.023f, Kind::slot, 47},
    {0.024f, Kind::slot, 42},      {0.025f, Kind::slot, 48},      {0.026f, Kind::slot, 43},
    {0.027f, Kind::slot, 44},      {0.028f, Kind::slot, 45},      {0.029f, Kind::slot, 41},
};

// One filter of a set: the FiltBiQuad design, gain (dB), frequency (Hz) and
// Q (for the shelves the setter's argument, four times the slope).
using Design = bool (FiltBiQuad::*)(float, float, float);
struct FilterDesign {
    Design design;
    float gainDb;
    float hz;
    float q;
};
constexpr Design LP = &FiltBiQuad::setLowPass;
constexpr Design HP = &FiltBiQuad::setHighPass;
constexpr Design PK = &FiltBiQuad::setPeak;
constexpr Design LS = &FiltBiQuad::setLowShelf;
constexpr Design HS = &FiltBiQuad::setHighShelf;

// Six cabinets voiced as eight sections each: a low-end limit (high-pass or
// resonance), the box's low-mid hollows and the speaker's presence and
// roll-off. The small trims of ±0.1 dB in A and B are part of their voicing.
constexpr FilterDesign kSetDesigns[CabinetModel::kFilterSets][CabinetModel::kFilters] = {
    // A
    {{HP, 0.0f, 90.7f, 1.18f}, {PK, -3.0f, 495.0f, 1.52f}, {PK, -0.92f, 1550.0f, 0.71f}, {PK, 3.5f, 100.0f, 1.0f},
     {PK, 2.0f, 6620.0f, 0.71f}, {PK, -0.1f, 1550.0f, 0.71f}, {PK, -0.1f, 495.0f, 1.52f}, {PK, 0.1f, 6620.0f, 0.71f}},
    // B
    {{LS, -3.0f, 1840.0f, 2.0f}, {PK, 2.0f, 230.0f, 2.25f}, {PK, -2.5f, 630.0f, 2.0f}, {PK, -4.0f, 1950.0f, 0.44f},
     {PK, 2.0f, 3600.0f, 0.25f}, {PK, -0.1f, 495.0f, 1.52f}, {PK, -0.1f, 1550.0f, 0.71f}, {HS, 0.1f, 6020.0f, 2.0f}},
    // C
    {{PK, -6.0f, 150.0f, 3.0f}, {PK, -3.0f, 73.0f, 2.0f}, {PK, -6.0f, 500.0f, 1.0f}, {PK, 4.0f, 1300.0f, 2.0f},
     {LP, 0.0f, 7170.0f, 0.7f}, {PK, -10.0f, 3690.0f, 3.0f}, {PK, 3.0f, 2700.0f, 4.0f}, {HP, 0.0f, 80.7f, 0.71f}},
    // D
    {{HP, 0.0f, 80.7f, 0.7f}, {PK, -5.0f, 63.0f, 2.0f}, {PK, -2.0f, 165.0f, 2.0f}, {PK, -3.0f, 857.0f, 1.0f},
     {PK, -8.0f, 514.0f, 2.0f}, {PK, -8.0f, 298.0f, 1.0f}, {LP, 0.0f, 6180.0f, 0.7f}, {PK, 3.0f, 2340.0f, 0.7f}},
    // E
    {{PK, 3.0f, 88.7f, 2.0f}, {PK, -5.0f, 120.0f, 4.0f}, {HS, 1.0f, 1000.0f, 4.0f}, {PK, -12.0f, 410.0f, 0.78f},
     {PK, -5.0f, 1880.0f, 2.0f}, {PK, 3.0f, 5000.0f, 1.0f}, {LP, 0.0f, 3070.0f, 1.0f}, {HP, 0.0f, 81.0f, 1.08f}},
    // F
    {{PK, 3.0f, 1040.0f, 3.0f}, {PK, 3.0f, 125.0f, 2.0f}, {HP, 0.0f, 60.0f, 0.707f}, {PK, -8.0f, 205.0f, 2.0f},
     {PK, -12.0f, 533.0f, 1.0f}, {PK, 9.0f, 2410.0f, 0.5f}, {PK, -6.0f, 4480.0f, 3.0f}, {HS, -15.0f, 8650.0f, 3.0f}},
};

// The position peaks' angular frequencies times the rate: 2π·6000 and 2π·110.
constexpr float kHighPositionOmegaRate = 37699.113f;
constexpr float kLowPositionOmegaRate = 691.1504f;
// The brightness shelf: −6 dB above 4500 Hz, slope 1.
constexpr float kBrightnessDb = -6.0f;
constexpr float kBrightnessHz = 4500.0f;
constexpr float kBrightnessSlope = 4.0f;
// Position gains: +12 dB and +3 dB at the centre, 24 and 6 dB less per unit of
// distance, the distance scaled so that a corner lies at 4/3·√0.5 ≈ 0.943.
constexpr float kDistanceScale = 1.3333334f;

// ω of a position peak, kept below Nyquist at any rate.
float positionOmega(float omegaRate, float fs) noexcept {
    return std::min(omegaRate / fs, kTwoPiFloat * kDesignNyquistFraction);
}

}  // namespace

CabinetModel::Code CabinetModel::codeOf(float v) noexcept {
    const float code = codeAtUse(v);
    for (const CodeRow& row : kCodes) {
        if (code == row.code) {
            Code c;
            c.kind = row.kind;
            (row.kind == Kind::filterSet ? c.filterSet : c.slot) = row.target;
            return c;
        }
    }
    return Code{};
}

CabinetModel::CabinetModel() {
    scratch.reserve(kMaxFxFrames);
    gainSmoother.setB0(kSmoothing);
    blendSmoother.setB0(kSmoothing);
}

void CabinetModel::prepare() noexcept {
    const float fs = LibCommon::sharedSampleRate();
    // 1. High position peak: Q 1.5, so α = sin(ω)/3.
    const float wh = positionOmega(kHighPositionOmegaRate, fs);
    highPosition.w0 = wh;
    highPosition.alpha = std::sin(wh) / 3.0f;
    highPosition.cosW0 = std::cos(wh);
    // 2. Low position peak: Q 1.0.
    const float wl = positionOmega(kLowPositionOmegaRate, fs);
    lowPosition.w0 = wl;
    lowPosition.alpha = std::sin(wl) * 0.5f;
    lowPosition.cosW0 = std::cos(wl);
    // 3. Brightness shelf.
    brightness.setHighShelf(kBrightnessDb, kBrightnessHz, kBrightnessSlope);
}

void CabinetModel::designFilterSet(int set) noexcept {
    for (int k = 0; k < kFilters; ++k) {
        const FilterDesign& d = kSetDesigns[set][k];
        (filters[static_cast<std::size_t>(k)].*d.design)(d.gainDb, d.hz, d.q);
    }
}

void CabinetModel::applyCode(const Code& code) noexcept {
    switch (code.kind) {
        case Kind::none:
            mode = 1.0f;
            level = 1.0f;
            break;
        case Kind::slot:
            mode = 1.0f;
            level = kSlotLevel;
            break;
        case Kind::filterSet:
            mode = 0.0f;
            level = 1.0f;
            designFilterSet(code.filterSet);
            break;
        case Kind::other:
            break;
    }
}

void CabinetModel::applyParameter(int32_t index, float v, float positionX, float positionY) {
    switch (index) {
        case CabinetParameters::kMic:
            mic.setMic(codeAtUse(v) == 0.0f ? kMicSm57 : kMicC414);
            break;
        case CabinetParameters::kGain:
            gainTarget = static_cast<float>(std::pow(10.0, (30.0 * static_cast<double>(knobAtUse(v)) - 15.0) / 20.0));
            break;
        case CabinetParameters::kPositionX:
        case CabinetParameters::kPositionY: {
            const double dx = static_cast<double>(knobAtUse(positionX)) - 0.5;
            const double dy = static_cast<double>(knobAtUse(positionY)) - 0.5;
            const float d = static_cast<float>(std::sqrt(dx * dx + dy * dy) * static_cast<double>(kDistanceScale));
            highPositionDb = 12.0f - 24.0f * d;
            lowPositionDb = 3.0f - 6.0f * d;
            break;
        }
        case CabinetParameters::kBlend:
            blendTarget = (1.0f - knobAtUse(v)) * 0.75f + 0.25f;
            break;
        default:
            break;
    }
}

void CabinetModel::process(const float* in, float* out, int n, CabSim* cabinet) noexcept {
    // 1. The shelved copy's length, within its reserve.
    float* shelved = scratch.resize(n);
    // 2. Gain and blend 5 % toward their targets, once per block.
    const float gain = gainSmoother.step(gainTarget);
    const float blend = blendSmoother.step(blendTarget);
    // 3. Cabinet.
    if (mode == 0.0f) {
        processBiquadCascade<kFilters>({&filters[0], &filters[1], &filters[2], &filters[3], &filters[4], &filters[5],
                                        &filters[6], &filters[7]},
                                       in, out, n);
    } else if (cabinet) {
        cabinet->process(in, out, n);
    } else if (in != out) {
        std::memmove(out, in, sizeof(float) * static_cast<std::size_t>(n));
    }
    // 4. Microphone.
    CabFilterBank::process(mic, nullptr, out, n);
    // 5. and 6. Brightness blend: the shelved copy against the direct signal at its gain.
    brightness.process(out, shelved, n);
    const float shelf = 1.0f - blend;
    const float direct = blend * gain;
    const float lvl = level;
    for (int i = 0; i < n; ++i)
        out[i] = lvl * (shelf * shelved[i] + direct * out[i]);
    // 7. Position peaks, one glide step each (high first), then both over the block.
    highPosition.setPeakSmoothed(highPositionDb);
    lowPosition.setPeakSmoothed(lowPositionDb);
    processBiquadCascade<2>({&highPosition, &lowPosition}, out, out, n);
}
