/*
 * Runs a mono chain that clips with a rational curve at the incoming rate, without the
 * oversampling block. Drive glides through a smoothed gain, level is a plain factor held for a
 * whole processChain call, and tone moves a low-pass corner. Here prepare comes before the
 * defaults, so the constructor's setParameter calls have the last word on every knob.
 */
#include "dsp/pedals/drive/fxVoxV810ValveTone.h"

#include <cmath>

#include "dsp/framework/UnitRange.h"
#include "dsp/pedals/drive/DriveCurve.h"

namespace {

// Applied in this order after prepare.
constexpr struct {
    int32_t index;
    float value;
} kDefaults[] = {{fxVoxV810ValveTone::kDrive, 0.6f}, {fxVoxV810ValveTone::kLevel, 0.5f},
                 {fxVoxV810ValveTone::kTone, 0.4f}};
constexpr int32_t kFollowsRate[] = {fxVoxV810ValveTone::kTone};

constexpr double kHighPassRadians = 942.47782230377197;  // 150 Hz
constexpr float kDcBlocker = 0.997f;
constexpr double kStageGainExponent = 0.3;

}  // namespace

// Maps the knob to −12 to +12 dB and then to a factor: 0 gives about 0.251, 0.5 gives 1 and 1
// gives about 3.98. The bottom of the knob is therefore quiet, not silent.
float fxVoxV810ValveTone::levelFactorOf(float v) noexcept {
    return std::pow(10.0f, (24.0f * limitToUnit(v) - 12.0f) / 20.0f);
}

fxVoxV810ValveTone::fxVoxV810ValveTone() : KnobFrame(3) {
    Blocks& b = blocks_;
    setRationalStage(b.stage, kValveToneCurve, decadeGain(kStageGainExponent));
    b.drive.setTaper(kDriveKind);
    prepare();
    for (const auto& d : kDefaults)
        setParameter(d.index, d.value);
}

void fxVoxV810ValveTone::prepare() {
    Blocks& b = blocks_;
    const float fs = sharedSampleRate();
    b.firstDcBlocker.dcCoeff = kDcBlocker;
    b.secondDcBlocker.dcCoeff = kDcBlocker;
    b.inputHighPass.hpCoeff = static_cast<float>(std::exp(-kHighPassRadians / static_cast<double>(fs)));
    // Only tone sets a filter; the drive target and level factor do not use the rate.
    reapply(kFollowsRate, 1);
}

void fxVoxV810ValveTone::applyParameter(int32_t index, float v) {
    switch (index) {
        case kLevel:
            level_.store(levelFactorOf(v), std::memory_order_relaxed);
            break;
        case kDrive:
            driveTarget_.store(PotTaper::law(kDriveKind, v), std::memory_order_relaxed);
            break;
        // The corner runs from 1500 Hz at 0 to 10000 Hz at 1; the default 0.4 gives 4900 Hz.
        default: {
            const float hz = 1500.0f + 8500.0f * limitToUnit(v);
            blocks_.toneLowPass.setCutoff(hz);
            toneHz_.store(hz, std::memory_order_relaxed);
            break;
        }
    }
}

void fxVoxV810ValveTone::processChannels(float** inputs, float** outputs, int32_t frames) {
    runProcessMono(inputs, outputs, frames,
                   [this](const float* in, float* out, int32_t n) { processChain(in, out, n); });
}

void fxVoxV810ValveTone::processChain(const float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    b.drive.target = driveTarget_.load(std::memory_order_relaxed);
    b.inputHighPass.processHighPass(in, out, n);
    applySmoothedGain(b.drive, out, out, n);
    // Clears any offset before the curve, where it would shift the point the signal swings around;
    // the second blocker clears what the curve itself adds, before the level scales it.
    b.firstDcBlocker.processDcBlock(out, out, n);
    b.stage.processRational(out, out, n);
    b.secondDcBlocker.processDcBlock(out, out, n);
    b.toneLowPass.process(out, out, n);
    // Loaded once so that all n samples get the same factor; a knob move takes effect at the next
    // call, with no glide.
    const float level = level_.load(std::memory_order_relaxed);
    for (int32_t i = 0; i < n; ++i)
        out[i] *= level;
}
