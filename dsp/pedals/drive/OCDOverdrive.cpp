#include "dsp/pedals/drive/OCDOverdrive.h"

#include <cmath>
#include <cstddef>

namespace {

// From a dark setting with almost no bass and a narrow top at 0, through a
// fuller low band at 0.5, to a bright, open top at 1 whose upper crossover
// moves up to 6600 Hz.
const AmpToneRows kToneRows{{
    {0.0004f, 0.530521f, 0.07f, 35.0, 590.0},
    {0.0004f, 0.532339f, 0.098f, 35.0, 560.0},
    {0.284137f, 0.536137f, 0.168f, 60.0, 520.0},
    {0.293367f, 0.531367f, 0.287f, 60.0, 520.0},
    {0.429506f, 0.541506f, 0.961506f, 140.0, 6600.0},
}};

// 2π·750 Hz: the input high-pass keeps the low strings from swamping the clipper.
constexpr double kHighPassRadians = 4712.3891115188599;
// 2π·50 Hz in float: the DC blocker takes the clipper's resting offset away.
constexpr float kDcBlockerRadians = 314.15927f;

constexpr int32_t kConstructionOrder[] = {OCDOverdrive::kDrive, OCDOverdrive::kTone, OCDOverdrive::kLevel,
                                          OCDOverdrive::kVoicing};
constexpr int32_t kPrepareOrder[] = {OCDOverdrive::kVoicing, OCDOverdrive::kTone};

float noNaN(float v) noexcept { return std::isnan(v) ? 0.0f : v; }

}  // namespace

const AmpToneRows& OCDOverdrive::toneRows() noexcept { return kToneRows; }

bool OCDOverdrive::appliesHP(float voicing) noexcept { return noNaN(voicing) >= 0.5f; }

bool OCDOverdrive::readsHP(float voicing) noexcept { return noNaN(voicing) > 0.5f; }

OCDOverdrive::OCDOverdrive(const OCDVoicing& voicing, std::span<const AmpRateRecords> records)
    : KnobFrame(4), voicing_(voicing), records_(records, {&blocks_.tone}) {
    Blocks& b = blocks_;
    if (voicing_.asymmetricClip)
        b.oversampled.useAsymmetricClip(AsymmetricClipSet::one);
    else
        setDriveCurve(b.oversampled.clipper, voicing_.curve, 1.0f);
    b.driveGain.setTaper(kDriveKind);
    b.level.setTaper(kLevelKind);
    prepare();
    for (int32_t index : kConstructionOrder)
        setParameter(index, voicing_.defaults[static_cast<std::size_t>(index)]);
}

void OCDOverdrive::prepare() {
    Blocks& b = blocks_;
    const float fs = sharedSampleRate();
    b.oversampled.prepare();
    b.inputHighPass.hpCoeff = static_cast<float>(std::exp(-kHighPassRadians / static_cast<double>(fs)));
    if (!voicing_.shelfFollowsVoicing)
        b.lowShelf.setLowShelf(voicing_.fixedShelfDb, kShelfHz, kShelfSlope);
    b.dcBlocker.dcCoeff = std::exp(-kDcBlockerRadians / fs);
    // At a rate without a record the tone keeps the one it has (44100 Hz at first).
    records_.select(fs);
    reapply(kPrepareOrder, 2);
}

std::wstring OCDOverdrive::getParameterText(int32_t index) {
    if (index == kVoicing)
        return readsHP(stored(kVoicing)) ? L"HP" : L"LP";
    return FxCommon::getParameterText(index);
}

void OCDOverdrive::applyParameter(int32_t index, float v) {
    Blocks& b = blocks_;
    switch (index) {
        case kLevel:
            levelTarget_.store(PotTaper::law(kLevelKind, v), std::memory_order_relaxed);
            break;
        case kTone:
            // The splitter limits the knob at its lookup; 1.0 reads the last row alone.
            b.tone.setKnob(v);
            break;
        case kDrive:
            driveTarget_.store(PotTaper::law(kDriveKind, v), std::memory_order_relaxed);
            break;
        case kVoicing:
            applyVoicing(appliesHP(v) ? kHP : kLP);
            break;
        default:
            break;
    }
}

void OCDOverdrive::applyVoicing(const Setting& setting) noexcept {
    Blocks& b = blocks_;
    b.midCut.setPeak(kMidCutDb, setting.midCutHz, kMidCutQ);
    if (voicing_.shelfFollowsVoicing)
        b.lowShelf.setLowShelf(setting.shelfDb, kShelfHz, kShelfSlope);
    b.outputLowPass.setCutoff(setting.lowPassHz);
}

void OCDOverdrive::processChannels(float** inputs, float** outputs, int32_t frames) {
    runProcessMono(inputs, outputs, frames,
                   [this](const float* in, float* out, int32_t n) { processChain(in, out, n); });
}

void OCDOverdrive::processChain(const float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    b.driveGain.target = driveTarget_.load(std::memory_order_relaxed);
    applySmoothedGain(b.driveGain, in, out, n);
    b.inputHighPass.processHighPass(out, out, n);
    b.oversampled.process(out, n, voicing_.asymmetricClip);
    b.dcBlocker.processDcBlock(out, out, n);
    b.outputLowPass.process(out, out, n);
    b.midCut.process(out, out, n);
    b.lowShelf.process(out, out, n);
    b.tone.process(out, out, n);
    if (voicing_.outputFactor != 1.0f) {
        const float factor = voicing_.outputFactor;
        for (int32_t i = 0; i < n; ++i)
            out[i] *= factor;
    }
    b.level.target = levelTarget_.load(std::memory_order_relaxed);
    applySmoothedGain(b.level, out, out, n);
}
