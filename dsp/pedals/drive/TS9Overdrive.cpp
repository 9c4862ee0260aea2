#include "dsp/pedals/drive/TS9Overdrive.h"

#include <algorithm>
#include <cmath>

#include "dsp/framework/ValueLimits.h"
#include "dsp/pedals/drive/DriveCurve.h"
#include "dsp/pedals/drive/DryWetMix.h"

namespace {

// The tone rows: from a dark, flat setting at 0 through a little more mid and
// top at 0.5 to a mid-less, bright top at 1, whose narrow crossovers
// (830–1530 Hz) make the tone knob sweep the classic mid hump.
const AmpToneRows kToneRows{{
    {0.23403224f, 0.26203224f, 0.26203224f, 60.0, 2990.0},
    {0.2518923f, 0.2798923f, 0.2798923f, 310.0, 3010.0},
    {0.23925775f, 0.35125774f, 0.35125774f, 300.0, 3000.0},
    {0.24821143f, 0.6822114f, 0.5842114f, 1110.0, 2040.0},
    {0.24753717f, 0.0f, 1.0f, 830.0, 1530.0},
}};

constexpr int32_t kDriveKind = 1;  // the smoothed drive's pot
constexpr int32_t kLevelKind = 3;  // the level's pot: the default law
constexpr float kDcBlocker = 0.997f;

// The drive factor: 0.1 at 0 (the pedal still clips a hot input), about
// 0.454 at 0.6 and 0.999 at 1; the law in float, the scaling in double.
float driveFactorOf(float v) noexcept {
    return static_cast<float>(0.9 * static_cast<double>(PotTaper::law(kLevelKind, v)) + 0.1);
}

// The level pot runs past its end: 1.2·v (v limited, not the product) gives
// 0.534 at the default 0.6 and 1.487 at full turn.
float levelOf(float v) noexcept {
    return PotTaper::lawAt(kLevelKind, static_cast<float>(1.2 * static_cast<double>(limitToUnit(v))));
}

}  // namespace

const AmpToneRows& TS9Overdrive::toneRows() noexcept { return kToneRows; }

std::span<const AmpRateRecords> TS9Overdrive::toneRecords() {
    // Built once, on first construction, off the audio thread.
    static const AmpToneRecord r44100 = makeToneRecord(kToneRows, 44100.0);
    static const AmpToneRecord r32000 = makeToneRecord(kToneRows, 32000.0);
    static const AmpToneRecord r22050 = makeToneRecord(kToneRows, 22050.0);
    static const AmpToneRecord r48000 = makeToneRecord(kToneRows, 48000.0);
    static const AmpToneRecord r88200 = makeToneRecord(kToneRows, 88200.0);
    static const AmpToneRecord r96000 = makeToneRecord(kToneRows, 96000.0);
    static const std::array<AmpRateRecords, 6> records{{
        {44100.0f, {r44100.data()}},
        {32000.0f, {r32000.data()}},
        {22050.0f, {r22050.data()}},
        {48000.0f, {r48000.data()}},
        {88200.0f, {r88200.data()}},
        {96000.0f, {r96000.data()}},
    }};
    return records;
}

TS9Overdrive::TS9Overdrive(const TS9Voicing& voicing)
    : voicing_(voicing),
      records_(toneRecords().first(std::min(voicing.toneRates, toneRecords().size())), {&blocks_.tone}) {
    Blocks& b = blocks_;
    setDriveCurve(b.oversampled.clipper, voicing_.clipInputGain);
    b.driveGain.setTaper(kDriveKind);
    b.level.setTaper(kLevelKind);
    // Every parameter is still 0 here; prepare applies them all the same.
    prepare();
    for (int32_t i = 0; i < voicing_.parameterCount; ++i)
        setParameter(i, voicing_.defaults[static_cast<std::size_t>(i)]);
}

void TS9Overdrive::prepare() {
    Blocks& b = blocks_;
    const float fs = sharedSampleRate();
    b.oversampled.prepare();
    b.inputHighPass.hpCoeff = static_cast<float>(std::exp(-voicing_.highPassRadians / static_cast<double>(fs)));
    b.outputLowPass.setCutoff(voicing_.lowPassHz);
    b.dcBlocker.dcCoeff = kDcBlocker;
    // At a rate without a record the tone keeps the one it has (44100 Hz at first).
    records_.select(fs);
    for (int32_t i = 0; i < voicing_.parameterCount; ++i)
        setParameter(i, getParameter(i));
}

void TS9Overdrive::setParameter(int32_t index, float value) {
    if (!isParameterIndex(index))
        return;
    applyParameter(index, value);
    values_[static_cast<std::size_t>(index)].store(value, std::memory_order_relaxed);
}

float TS9Overdrive::getParameter(int32_t index) {
    return isParameterIndex(index) ? values_[static_cast<std::size_t>(index)].load(std::memory_order_relaxed) : 0.0f;
}

void TS9Overdrive::applyParameter(int32_t index, float v) noexcept {
    Blocks& b = blocks_;
    switch (index) {
        case kDrive:
            // Both laws limit the knob to 0..1, NaN as 0.
            if (voicing_.driveIsFactor)
                driveFactor_.store(driveFactorOf(v), std::memory_order_relaxed);
            else
                driveTarget_.store(PotTaper::law(b.driveGain.kind, v), std::memory_order_relaxed);
            break;
        case kTone:
            // The splitter limits the knob at its lookup; 1.0 reads the last row alone.
            b.tone.setKnob(v);
            break;
        case kLevelOrMix:
            if (voicing_.driveIsFactor)
                levelTarget_.store(levelOf(v), std::memory_order_relaxed);
            else
                mix_.store(limitToUnit(v), std::memory_order_relaxed);
            break;
        default:
            break;  // stored only: presets may hold any value there
    }
}

void TS9Overdrive::processChannels(float** inputs, float** outputs, int32_t frames) {
    runProcessMono(inputs, outputs, frames,
                   [this](const float* in, float* out, int32_t n) { processChain(in, out, n); });
}

void TS9Overdrive::processChain(const float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    if (voicing_.driveIsFactor) {
        const float drive = driveFactor_.load(std::memory_order_relaxed);
        for (int32_t i = 0; i < n; ++i)
            out[i] = in[i] * drive;
    } else {
        b.driveGain.target = driveTarget_.load(std::memory_order_relaxed);
        applySmoothedGain(b.driveGain, in, out, n);
    }
    b.inputHighPass.processHighPass(out, out, n);
    b.oversampled.process(out, n, voicing_.antiAliasBeforeClip);
    b.dcBlocker.processDcBlock(out, out, n);
    b.outputLowPass.process(out, out, n);
    b.tone.process(out, out, n);
    if (voicing_.driveIsFactor) {
        b.level.target = levelTarget_.load(std::memory_order_relaxed);
        applySmoothedGain(b.level, out, out, n);
    } else {
        mixDryWet(in, out, n, mix_.load(std::memory_order_relaxed));
    }
}
