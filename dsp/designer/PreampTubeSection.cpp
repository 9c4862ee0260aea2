/*
 * Configures a preamp section of two tube curves, with its DC blockers, anti-aliasing and four
 * gain targets, and maps knob values to tube types, stage settings and display texts. build gives
 * the blocks their starting state, and prepareSection sets what depends on the oversampling
 * factor. selectTube and setTubeStage store decibel terms, which reach the linear targets only
 * when recomputeTargets runs after them.
 */
#include "dsp/designer/PreampTubeSection.h"

#include <cmath>

#include "dsp/designer/DesignerStage.h"
#include "dsp/framework/FxLimits.h"
#include "dsp/framework/StringFormat.h"

namespace {

// The tube-stage settings: S0 and S1 raise the tube inputs, S3 trims the
// second tube's output, so more drive comes out at a similar level. Settings
// 1 to 5 are the general preamp's, 6 the Metal's hottest.
struct TubeStageRow {
    float s0, s1, s2, s3;
};
// Indexed by setting − 1; the columns are s0 to s3 in dB.
constexpr std::array<TubeStageRow, 6> kTubeStages{{
    {-15.0f, -3.0f, 0.0f, 24.0f},
    {-3.0f, -3.0f, 0.0f, 16.0f},
    {6.0f, 6.0f, 0.0f, 5.0f},
    {16.0f, 16.0f, 0.0f, 1.0f},
    {24.0f, 24.0f, 0.0f, -2.0f},
    {30.0f, 30.0f, 0.0f, -5.0f},
}};

// Tube-type terms (dB) by curve.
struct TubeTerms {
    float input, output;
};
constexpr std::array<TubeTerms, 3> kStage1Terms{{{0.0f, 0.0f}, {-3.0f, 0.0f}, {-6.0f, 0.0f}}};
constexpr std::array<TubeTerms, 3> kStage2Terms{{{3.0f, -3.0f}, {-3.0f, 3.0f}, {-6.0f, 3.0f}}};
constexpr std::array<float, 3> kLowCutRanges{145.0f, 245.0f, 345.0f};
const wchar_t* const kTubeNames[3] = {L"12AX7", L"12AT7", L"12AU7"};

// The stage drives of a fresh stage until the first block's smoothed gains replace them.
const float kStageAInitialDrive = static_cast<float>(std::pow(10.0, 1.1));
// 10^0.7 is about 5.01, a gain of 14 dB; the first stage's 10^1.1 is about 12.6, or 22 dB.
const float kStageBInitialDrive = static_cast<float>(std::pow(10.0, 0.7));
// Also the value setOperatingPoint gives at mid-knob, so changing it shifts the whole knob range.
constexpr float kInitialOperatingPoint = 0.1f;
constexpr float kDcBlockHz = 30.0f;
// The corners prepare gives the high-cut low-passes before a knob places them.
constexpr int32_t kPrepareLowPass1Hz = 2308;
constexpr int32_t kPrepareLowPass2Hz = 2550;
constexpr float kLowPassQ = 0.7f;
// Bright: a ±3.5 dB high shelf at 3184 Hz.
constexpr float kBrightDb = 3.5f;
constexpr float kBrightHz = 3184.0f;
constexpr float kBrightSlope = 2.0f;

void fixStage(AudioNonLinearCurve& stage, float drive) noexcept {
    // The offset first: selecting the curve re-zeroes it there.
    stage.setOffset(kInitialOperatingPoint);
    stage.selectCurve(PreampTubeSection::kTube12AX7);
    stage.setInputGain(drive);
    stage.setOutputGain(1.0f);
}

}  // namespace

void PreampTubeSection::build(float smoothing) {
    fixStage(tubeA, kStageAInitialDrive);
    fixStage(tubeB, kStageBInitialDrive);
    for (FiltOnePole& s : smoothers) {
        s.setB0(smoothing);
        s.setState(0.0f);
    }
    operatingPoint = kInitialOperatingPoint;
    lowCutRange = kLowCutRanges[kTube12AT7];
    // Reserved here for the longest block at the raised rate, so that processing need not grow the
    // buffer.
    oversampled.reserve(kFactor * kMaxFxFrames);
    for (std::atomic<int>& t : typeInForce_)
        t.store(kTube12AX7, std::memory_order_relaxed);
}

// factor is assigned first because the calls below read it. The 30 Hz corners replace whatever
// setLowCut placed in dcBlock1 and dcBlock2, so a low-cut setting has to be applied again
// afterwards; setLowCut does not touch dcBlock3.
void PreampTubeSection::prepareSection() noexcept {
    factor = kFactor;
    antiAlias1.setType(factor);
    antiAlias2.setType(factor);
    dcBlock1.setDcBlockCutoff(kDcBlockHz);
    dcBlock3.setDcBlockCutoff(kDcBlockHz);
    dcBlock2.setDcBlockCutoff(kDcBlockHz / static_cast<float>(factor));
}

// Knob 0, 0.5 and 1 give offsets of −0.15, 0.1 and 0.35. Both tubes are re-zeroed after the offset
// moves, since their zero belongs to the old operating point.
void PreampTubeSection::setOperatingPoint(float knob) noexcept {
    operatingPoint = (knobAtUse(knob) - 0.5f) * 0.5f + kInitialOperatingPoint;
    for (AudioNonLinearCurve* stage : {&tubeA, &tubeB}) {
        stage->setOffset(operatingPoint);
        stage->rezero();
    }
}

// A type outside the three curves, such as the −1 of an unmatched code, leaves the tube as it was.
// Stage 0 is tubeA and any other value tubeB; only tubeB changes lowCutRange, and the filter
// corners stay put until setLowCut is called.
void PreampTubeSection::selectTube(int stage, int type) noexcept {
    if (type < kTube12AX7 || type > kTube12AU7)
        return;
    const std::size_t t = static_cast<std::size_t>(type);
    if (stage == 0) {
        tubeA.selectCurve(type);
        terms.t1a = kStage1Terms[t].input;
        terms.t1b = kStage1Terms[t].output;
    } else {
        tubeB.selectCurve(type);
        terms.t2a = kStage2Terms[t].input;
        terms.t2b = kStage2Terms[t].output;
        lowCutRange = kLowCutRanges[t];
    }
    typeInForce_[stage == 0 ? 0 : 1].store(type, std::memory_order_relaxed);
}

// Settings outside 1 to 6 are ignored and the previous terms stay.
void PreampTubeSection::setTubeStage(int setting) noexcept {
    if (setting < 1 || setting > static_cast<int>(kTubeStages.size()))
        return;
    const TubeStageRow& row = kTubeStages[static_cast<std::size_t>(setting - 1)];
    terms.s0 = row.s0;
    terms.s1 = row.s1;
    terms.s2 = row.s2;
    terms.s3 = row.s3;
}

void PreampTubeSection::setLowCut(float hz) noexcept {
    dcBlock1.setDcBlockCutoff(hz);
    // Designed at the base rate, so half the corner acts at hz at the raised rate.
    dcBlock2.setDcBlockCutoff(hz / static_cast<float>(factor));
}

// Sums the decibel terms for each tube's input (targets 0 and 1) and output (2 and 3). With both
// tubes 12AX7, setting 3 and va and vb at 0, the sums are 6, 9, 0 and 2 dB, or gains of about 2.0,
// 2.82, 1 and 1.26. secondDriveAtOutput moves vb from the second tube's input to its output, so it
// changes level instead of drive.
void PreampTubeSection::recomputeTargets() noexcept {
    const GainTerms& g = terms;
    const float intoB = secondDriveAtOutput ? 0.0f : g.vb;
    const float outOfB = secondDriveAtOutput ? g.vb : 0.0f;
    targets[0] = gainOfDecibels(g.t1a + g.s0 + g.va);
    targets[1] = gainOfDecibels(g.t2a + g.s1 + intoB);
    targets[2] = gainOfDecibels(g.t1b + g.s2);
    targets[3] = gainOfDecibels(g.t2b + g.s3 + outOfB);
}

void PreampTubeSection::designPrepareHighCut(FiltBiQuad& lowPass1, FiltBiQuad& lowPass2) const noexcept {
    lowPass1.setLowPass(0.0f, static_cast<float>(kPrepareLowPass1Hz / factor), kLowPassQ);
    lowPass2.setLowPass(0.0f, static_cast<float>(kPrepareLowPass2Hz / factor), kLowPassQ);
}

// Off is not flat: it cuts by 3.5 dB, so the switch spans 7 dB at the top.
void PreampTubeSection::designBrightShelf(FiltBiQuad& shelf, bool on) noexcept {
    shelf.setHighShelf(on ? kBrightDb : -kBrightDb, kBrightHz, kBrightSlope);
}

float PreampTubeSection::lowCutRangeOf(int type) noexcept {
    return type >= kTube12AX7 && type <= kTube12AU7 ? kLowCutRanges[static_cast<std::size_t>(type)] : 0.0f;
}

int PreampTubeSection::tubeTypeByCode(float v) noexcept { return exactCodeIndex(v); }

// Accepts codes near the exact ones: 0.0012 is a 12AT7 here, while tubeTypeByCode returns −1 for
// it. Negative values and NaN read as 12AX7, and 0.0025f or more gives −1.
int PreampTubeSection::tubeTypeByRange(float v) noexcept {
    const float code = codeAtUse(v);
    if (code < 0.0005f)
        return kTube12AX7;
    if (code < 0.0015f)
        return kTube12AT7;
    if (code < 0.0025f)
        return kTube12AU7;
    return -1;
}

int PreampTubeSection::fiveStageSettingOf(float v) noexcept {
    // Compared in double, so a knob stored as float falls on the side its rounding puts it: 0.3f
    // is slightly above 0.3 and gives 2, while 0.7f is slightly below 0.7 and gives 4.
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

namespace preamp_text {

float gainDb(float knob) noexcept { return knobAtUse(knob) * 30.0f - 15.0f; }

std::wstring decibels(float knob) { return formatWString(L"%1.2fdB", static_cast<double>(gainDb(knob))); }

// v is not limited here, so the text shows the stored value even where the sound uses a clamped
// one.
std::wstring scaled(float v, float scale, float offset) {
    return formatWString(L"%1.1f", static_cast<double>(v * scale + offset));
}

std::wstring tubeType(int type) {
    // An unmatched type (−1) is shown as 12AX7, which also keeps the index inside kTubeNames.
    const std::size_t t = type >= PreampTubeSection::kTube12AX7 && type <= PreampTubeSection::kTube12AU7 ? static_cast<std::size_t>(type) : 0;
    return std::wstring(L"Tube Type: ") + kTubeNames[t];
}

std::wstring tubeStage(int setting) { return formatWString(L"Tube Stage: %d", setting); }

// Exactly 0.5 and NaN both give the off text.
const wchar_t* aboveHalf(float v, const wchar_t* on, const wchar_t* off) noexcept { return v > 0.5f ? on : off; }

}  // namespace preamp_text
