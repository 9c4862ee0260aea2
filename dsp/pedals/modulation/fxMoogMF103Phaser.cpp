/*
 * Adds a drive stage and its own knob laws to the shared phaser. Knobs marked `own` arrive in
 * applyOwnKnob, which sets the base class's rate, gains, offset and stage count or stores the
 * range and input level kept here. For a block, the drive runs over channel 0 first and the phaser
 * loops follow.
 */
#include "dsp/pedals/modulation/fxMoogMF103Phaser.h"

#include <cmath>

#include "dsp/framework/StringFormat.h"
#include "dsp/pedals/modulation/ModulationDriveCurve.h"

namespace {

constexpr PhaserKnobRow kKnobs[fxMoogMF103Phaser::kParameterCount] = {
    {PhaserKnob::depth, 0.5f}, {PhaserKnob::own, 0.0f}, {PhaserKnob::own, 0.6f}, {PhaserKnob::own, 0.0f},
    {PhaserKnob::own, 0.5f},   {PhaserKnob::own, 0.6f}, {PhaserKnob::own, 0.0f}, {PhaserKnob::feedback, 0.6f}};
constexpr PhaserDesign kDesign{.throb = false, .remap = true};
constexpr int32_t kRateLaw = 0;  // the default pot law

double decibelsToGain(double db) noexcept { return std::pow(10.0, db / 20.0); }

}  // namespace

fxMoogMF103Phaser::fxMoogMF103Phaser() : PhaserEffect(kKnobs, kParameterCount, kDesign, -0.52f, 0.0f) {
    // The curve is set up before construct, so it is in place by the time the first block is
    // driven.
    setModulationDriveCurve(curve_);
    construct();
}

// Both ranges share one taper: where the law gives 0.5, low is 1.255 Hz and high is 125.5 Hz. The
// display text calls this too, so it follows the same law as the sound.
float fxMoogMF103Phaser::rateOf(float range, float knob) noexcept {
    const double p = PotTaper::law(kRateLaw, knob);
    return static_cast<float>(isHighRange(range) ? 1.0 + 249.0 * p : 0.01 + 2.49 * p);
}

void fxMoogMF103Phaser::applyOwnKnob(int32_t index, float x) {
    switch (index) {
        case kRange:
            range_.store(x, std::memory_order_relaxed);
            // The rate knob is applied again after the range is stored, because its case reads
            // range_; the same knob position then takes its value in the new range.
            setParameter(kRate, stored(kRate));
            break;
        case kRate:
            setRate(rateOf(range_.load(std::memory_order_relaxed), x));
            break;
        case kInputLevel:
            // Spans -5 to +10 dB, so unity gain lies at a third of a turn.
            inputLevel_.store(static_cast<float>(decibelsToGain(15.0 * static_cast<double>(limitToUnit(x)) - 5.0)),
                              std::memory_order_relaxed);
            break;
        case kGain: {
            // Spans -12 to +12 dB, with unity at 0.5.
            const float gain = static_cast<float>(decibelsToGain(24.0 * static_cast<double>(limitToUnit(x)) - 12.0));
            setGains(gain, gain);
            break;
        }
        case kOffset:
            // Runs from -0.4 down to -0.6; a knob of 0.6 gives -0.52, the value handed to the base
            // constructor.
            setOffset(-0.4 - 0.2 * static_cast<double>(limitToUnit(x)));
            break;
        case kStageCount:
            setActiveStages(runsTwelve(x) ? 12 : 6);
            break;
        default:
            break;
    }
}

// The high-pass coefficient depends on the sample rate and is recomputed here. The own knobs are
// not applied again, since their laws yield Hz, gains, an offset or a stage count without using
// that rate.
void fxMoogMF103Phaser::prepare() {
    refresh();
    highPass_.hpCoeff = modulationDriveHighPass(sharedSampleRate());
}

// Decimals shrink as the rate grows: 2.5 reads "2.50Hz", 47.3 reads "47.3Hz" and 250 reads
// "250Hz". The thresholds test the unrounded value.
std::wstring fxMoogMF103Phaser::rateText(float hz) {
    const double v = hz;
    if (hz < 10.0f)
        return formatWString(L"%1.2fHz", v);
    if (hz < 100.0f)
        return formatWString(L"%1.1fHz", v);
    return formatWString(L"%1.0fHz", v);
}

std::wstring fxMoogMF103Phaser::getParameterText(int32_t index) {
    switch (index) {
        case kRange:
            return isHighRange(getParameter(index)) ? L"HI" : L"LO";
        case kRate:
            return rateText(rateOf(getParameter(kRange), getParameter(kRate)));
        case kStageCount:
            return readsTwelve(getParameter(index)) ? L"12-Stage" : L"6-Stage";
        default:
            return PhaserEffect::getParameterText(index);
    }
}

void fxMoogMF103Phaser::processBlock(const FxBlock& block) {
    runProcessBlock(block, [this, channels = block.channels](float** in, float** out, int32_t n) {
        // The drive stage works on the input channel in place.
        runModulationDrive(in[0], n, inputLevel_.load(std::memory_order_relaxed), highPass_, curve_);
        // Has to follow the drive, which leaves its result in in[0] for the loops to read.
        runLoops(in, out, n, channels, 1);
    });
}
