/*
 * Turns four knobs into settings for a mono drive chain and runs it. Drive and level reach the
 * audio code as pot-law targets held in atomics, which processChain loads once per call, while
 * treble and bass set their shelf filters directly. The constructor stores the defaults before
 * prepare, since prepare works out the coefficients for the shared rate and then applies the
 * stored knob values again.
 */
#include "dsp/pedals/drive/fxBKTubeDriver.h"

#include <cmath>

#include "dsp/framework/UnitRange.h"
#include "dsp/pedals/drive/DriveCurve.h"

namespace {

constexpr float kDefaults[] = {0.6f, 0.5f, 0.5f, 0.6f};
constexpr int32_t kFollowsRate[] = {fxBKTubeDriver::kDrive, fxBKTubeDriver::kTreble, fxBKTubeDriver::kBass,
                                    fxBKTubeDriver::kLevel};

constexpr double kHighPassRadians = 628.31854820251465;  // 100 Hz
constexpr float kMidCutDb = -6.0f;
constexpr float kMidCutHz = 500.0f;
constexpr float kMidCutQ = 1.0f;
// The same coefficient at every rate, so the corner moves with the rate: about 21 Hz at 44100 Hz,
// 46 Hz at 96000 Hz.
constexpr float kDcBlocker = 0.997f;
constexpr float kTrebleHz = 3500.0f;
constexpr float kBassHz = 150.0f;
constexpr float kShelfSlope = 4.0f;

// −10 dB at 0, flat at 0.5, +10 dB at 1.
float shelfDb(float v) noexcept { return 20.0f * limitToUnit(v) - 10.0f; }

}  // namespace

fxBKTubeDriver::fxBKTubeDriver() : KnobFrame(4) {
    Blocks& b = blocks_;
    setDriveCurve(b.oversampled.clipper, 1.0f, 1.0f);
    b.drive.setTaper(kDriveKind);
    b.level.setTaper(kLevelKind);
    applyDefaults(kDefaults);
    prepare();
}

void fxBKTubeDriver::prepare() {
    Blocks& b = blocks_;
    const float fs = sharedSampleRate();
    b.oversampled.prepare();
    // Follows the rate to hold the corner at 100 Hz: exp(−628.3185/44100) is about 0.98585.
    b.inputHighPass.hpCoeff = static_cast<float>(std::exp(-kHighPassRadians / static_cast<double>(fs)));
    b.midCut.setPeak(kMidCutDb, kMidCutHz, kMidCutQ);
    b.dcBlocker.dcCoeff = kDcBlocker;
    reapply(kFollowsRate, 4);
}

void fxBKTubeDriver::applyParameter(int32_t index, float v) {
    Blocks& b = blocks_;
    switch (index) {
        case kLevel:
            levelTarget_.store(PotTaper::law(kLevelKind, v), std::memory_order_relaxed);
            break;
        case kTreble:
            b.trebleShelf.setHighShelf(shelfDb(v), kTrebleHz, kShelfSlope);
            break;
        case kBass:
            b.bassShelf.setLowShelf(shelfDb(v), kBassHz, kShelfSlope);
            break;
        // Drive is set here, as is any index not listed above, so a new knob needs its own case.
        default:
            driveTarget_.store(PotTaper::law(kDriveKind, v), std::memory_order_relaxed);
            break;
    }
}

void fxBKTubeDriver::processChannels(float** inputs, float** outputs, int32_t frames) {
    runProcessMono(inputs, outputs, frames,
                   [this](const float* in, float* out, int32_t n) { processChain(in, out, n); });
}

void fxBKTubeDriver::processChain(const float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    b.drive.target = driveTarget_.load(std::memory_order_relaxed);
    b.level.target = levelTarget_.load(std::memory_order_relaxed);
    // The only step that reads in; the later ones work in place on out, so a step put ahead of
    // this one must take over reading in.
    applySmoothedGain(b.drive, in, out, n);
    b.inputHighPass.processHighPass(out, out, n);
    b.oversampled.process(out, n);
    b.dcBlocker.processDcBlock(out, out, n);
    b.trebleShelf.process(out, out, n);
    b.bassShelf.process(out, out, n);
    b.midCut.process(out, out, n);
    applySmoothedGain(b.level, out, out, n);
    for (int32_t i = 0; i < n; ++i)
        out[i] *= kOutputFactor;
}
