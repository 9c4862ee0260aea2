#include "dsp/amps/ampDeluxe57.h"

#include <array>
#include <cmath>

#include "dsp/amps/AmpPushPull.h"

namespace {

const std::array<AmpParameter, 4> kParameters{{
    {L"Channel", 0.0f},
    {L"Treble", 0.65f},
    {L"Middle", 0.5f},
    {nullptr, 0.5f},  // channel 1's middle
}};

// The defaults go in with the channel last, which sets the stack to
// (0.5, 0.5, 0.65) on channel 0.
constexpr std::array<int32_t, 4> kDefaultOrder{3, 2, 1, 0};
constexpr std::array<int32_t, 4> kReapplyOrder{0, 3, 2, 1};

constexpr float kOutputGain = 0.707f;
constexpr int32_t kToneStackModel = 5;  // "Dlx57"

// The preamp triode: the 12AX7 quartic, lightly driven (10^0.19) around
// 0.17808 and re-zeroed there, so silence stays silence.
const float kPreampDrive = static_cast<float>(std::pow(10.0, 0.19));
constexpr float kPreampOffset = 0.17808f;
constexpr float kPreampLo = -0.61768f, kPreampHi = 0.83328f;
constexpr float kPreampC0 = 0.47988397f;  // before re-zeroing
constexpr float kPreampC1 = -1.74585f, kPreampC2 = -1.4632617f, kPreampC3 = 0.82414556f, kPreampC4 = 1.0662631f;
// The single-ended power tube: driven at 10^0.735 around 0.452.
const float kPowerDrive = static_cast<float>(std::pow(10.0, 0.735));
constexpr float kPowerOffset = 0.452f;
// Sag: a 1 ms attack and a 151 ms recovery above 10^−0.5 of full scale.
const float kSagThreshold = static_cast<float>(std::pow(10.0, -0.5));

// 0.0 for NaN, so a NaN switch acts as its 0 position.
float switchValue(float v) noexcept { return std::isnan(v) ? 0.0f : v; }

}  // namespace

ampDeluxe57::ampDeluxe57() : AmpModel(kParameters) { construct(kDefaultOrder, kOutputGain); }

void ampDeluxe57::fixTubeCurves() {
    Blocks& b = blocks_;
    b.preampCurve.setCurve(kPreampDrive, 1.0f, kPreampOffset, kPreampLo, kPreampHi, kPreampC0, kPreampC1, kPreampC2,
                           kPreampC3, kPreampC4);
    setRationalCurve(b.powerCurve, kCleanPowerTube, kPowerDrive, 1.0f, kPowerOffset);
    // The curve's own output for a silent input, through its own routine, so
    // the subtraction cancels it exactly at rest.
    const float silence = 0.0f;
    b.powerCurve.processRational(&silence, &powerRest_, 1);
}

void ampDeluxe57::prepare() {
    Blocks& b = blocks_;
    b.oversampling.prepare();
    b.tonestack.setModel(kToneStackModel);
    b.postLowShelf.setLowShelf(-3.33f, 198.0f, 0.7f);
    b.postPeak.setPeak(-3.1f, 409.0f, 0.52f);
    b.postHighShelf.setHighShelf(4.67f, 3000.0f, 2.0f);
    b.channel1LowPass.setLowPass(0.0f, 3500.0f, 0.7f);
    b.inputLowShelf.setLowShelf(-7.38f, 130.0f, 4.0f);
    b.sag.setParameters(0.001f, 0.151f, kSagThreshold, 4.5f);
    b.raisedDcBlock.setDcCoeff(kDcCoefficient);
    b.dcBlock.setDcCoeff(kDcCoefficient);
    b.cabinet.setCabinet(kCabinet);
    b.cabinet.setTapCount(kCabinetTaps);
    reapply(kReapplyOrder);
}

void ampDeluxe57::applyParameter(int32_t index, float v) {
    switch (index) {
        case kChannel:
            channel_.store(v, std::memory_order_relaxed);
            updateToneStack();
            break;
        case kTreble:
        case kMiddle:
        case kChannel1Middle:
            updateToneStack();
            break;
        default:
            break;
    }
}

void ampDeluxe57::updateToneStack() noexcept {
    // Exactly 0 or 1 only: between them (or past them) nothing changes, not
    // even the treble.
    const float channel = switchValue(channel_.load(std::memory_order_relaxed));
    if (channel == 1.0f)
        blocks_.tonestack.setKnobs(kFixedBass, value(kChannel1Middle), value(kTreble));
    else if (channel == 0.0f)
        blocks_.tonestack.setKnobs(kFixedBass, value(kMiddle), value(kTreble));
}

void ampDeluxe57::processChain(const float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    // The second input only at exactly 1.0; anything else plays the first.
    const bool channel1 = switchValue(channel_.load(std::memory_order_relaxed)) == 1.0f;
    const float rest = powerRest_;

    float* up = b.oversampling.buffer(n);
    const int32_t m = b.oversampling.raised(n);
    b.inputLowShelf.process(in, out, n);
    b.tonestack.process(out, out, n);
    if (channel1) {
        for (int32_t i = 0; i < n; ++i)
            out[i] *= kChannel1Gain;
        b.channel1LowPass.process(out, out, n);
    }
    b.oversampling.up(out, up, n);
    b.oversampling.antiAlias1.process(up, up, m);
    b.preampCurve.processPolynomial(up, up, m);
    b.raisedDcBlock.processDcBlock(up, up, m);
    b.powerCurve.processRational(up, up, m);
    for (int32_t i = 0; i < m; ++i)
        up[i] -= rest;
    b.oversampling.antiAlias2.process(up, up, m);
    b.oversampling.down(up, out, n);
    b.dcBlock.processDcBlock(out, out, n);
    b.sag.process(out, out, n);
    processBiquadCascade<3>({&b.postLowShelf, &b.postPeak, &b.postHighShelf}, out, out, n);
    b.cabinet.process(out, out, n);
    applyOutputGain(out, n);
}
