/*
 * Shapes the signal ahead of a clipper, clips it, then filters and scales the result, all in mono.
 * Gain and output are kept as atomic targets that processChain hands to the smoothed gains, while
 * treble sets its shelf directly. prepare works out the filters for the shared rate and is run
 * again by the constructor's last step, once the defaults are stored.
 */
#include "dsp/pedals/drive/fxKlonCentaur.h"

#include <cmath>

#include "dsp/framework/UnitRange.h"
#include "dsp/pedals/drive/DriveCurve.h"

namespace {

constexpr float kDefaults[] = {0.6f, 0.6f, 0.6f};
constexpr int32_t kFollowsRate[] = {fxKlonCentaur::kTreble};

// The two gains multiply to 1, so the slope near zero stays that of the plain curve while the
// ceiling halves. An input of 0.5 enters the curve as 1, gives about 2.00 and leaves as about
// 1.00.
constexpr float kClipInputGain = 2.0f;
constexpr float kClipOutputGain = 0.5f;
constexpr float kHighPassHz = 150.0f;
constexpr float kHighPassQ = 0.7f;
constexpr float kLowCutDb = -8.0f;
constexpr float kShelfHz = 1000.0f;  // the low cut and the treble share their corner
constexpr float kShelfSlope = 4.0f;
constexpr float kLowPassHz = 1200.0f;
constexpr float kDcBlockerRadians = 125.66371f;  // 20 Hz

}  // namespace

fxKlonCentaur::fxKlonCentaur() : KnobFrame(3) {
    Blocks& b = blocks_;
    setDriveCurve(b.oversampled.clipper, kClipInputGain, kClipOutputGain);
    b.gain.setTaper(kGainKind);
    b.output.setTaper(kGainKind);
    applyDefaults(kDefaults);
    prepare();
}

void fxKlonCentaur::prepare() {
    Blocks& b = blocks_;
    const float fs = sharedSampleRate();
    b.oversampled.prepare();
    b.inputHighPass.setHighPass(0.0f, kHighPassHz, kHighPassQ);
    b.lowCut.setLowShelf(kLowCutDb, kShelfHz, kShelfSlope);
    b.outputLowPass.setCutoff(kLowPassHz);
    // Worked out from the rate so that the corner stays at 20 Hz; at 96000 Hz the coefficient is
    // about 0.99869.
    b.dcBlocker.dcCoeff = std::exp(-kDcBlockerRadians / fs);  // in float: 0.997154534 at 44100 Hz
    // The gain and output targets come from the pot kind and knob value alone, so they stay valid
    // when the rate changes.
    reapply(kFollowsRate, 1);
}

void fxKlonCentaur::applyParameter(int32_t index, float v) {
    switch (index) {
        case kGain:
            gainTarget_.store(PotTaper::law(kGainKind, v), std::memory_order_relaxed);
            break;
        case kTreble:
            // −8 dB at 0, flat at 0.5, +8 dB at 1.
            blocks_.trebleShelf.setHighShelf(16.0f * limitToUnit(v) - 8.0f, kShelfHz, kShelfSlope);
            break;
        // Output is set here, along with any index not listed above.
        default:
            outputTarget_.store(PotTaper::law(kGainKind, v), std::memory_order_relaxed);
            break;
    }
}

void fxKlonCentaur::processChannels(float** inputs, float** outputs, int32_t frames) {
    runProcessMono(inputs, outputs, frames,
                   [this](const float* in, float* out, int32_t n) { processChain(in, out, n); });
}

void fxKlonCentaur::processChain(const float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    b.gain.target = gainTarget_.load(std::memory_order_relaxed);
    b.output.target = outputTarget_.load(std::memory_order_relaxed);
    applySmoothedGain(b.gain, in, out, n);
    b.inputHighPass.processBlock(out, out, n);
    b.lowCut.processBlock(out, out, n);
    b.oversampled.process(out, n);
    b.dcBlocker.processDcBlock(out, out, n);
    b.outputLowPass.process(out, out, n);
    b.trebleShelf.processBlock(out, out, n);
    applySmoothedGain(b.output, out, out, n);
}
