/*
 * Designs a short chain of biquad filters for a chosen microphone and runs it over a buffer in
 * place. The microphone choice sets both the first stages and how many run, while the low-pass
 * choice designs the last stage without touching that count. The run reads coefficients from the
 * stages and leaves its state in them, so successive buffers continue one signal.
 */
#include "dsp/framework/MicSim.h"

#include <algorithm>

namespace {

// Room for every built-in label, so that selecting a microphone never allocates.
constexpr size_t kLabelCapacity = 32;

}  // namespace

MicSim::MicSim() { label_.reserve(kLabelCapacity); }

void MicSim::setMic(int index) {
    switch (index) {
    case 0:
        label_.assign(L"bypass");
        stageCount_ = 0;
        break;
    case 1:
        // A large-diaphragm condenser: full lows with a proximity bump, a
        // slightly softened top.
        label_.assign(L"C 414B");
        stageCount_ = 3;
        stages_[0].setHighPass(-0.1f, 60.0f, 0.65f);
        stages_[1].setPeak(6.5f, 135.0f, 0.7f);
        stages_[2].setPeak(-1.5f, 6500.0f, 0.7f);
        break;
    case 6:
        // A dynamic cardioid: tighter lows and the familiar presence lift.
        label_.assign(L"SM57");
        stageCount_ = 3;
        stages_[0].setHighPass(-0.1f, 85.0f, 0.65f);
        stages_[1].setPeak(4.5f, 135.0f, 0.7f);
        stages_[2].setPeak(2.25f, 2500.0f, 0.7f);
        break;
    // An unlisted index leaves the previous label, count and designs running.
    default:
        break;
    }
    micIndex_ = index;
}

void MicSim::setLowPassMode(int mode) {
    if (mode >= 0 && mode <= 2)
        stages_[4].setLowPass(0.0f, 15000.0f, 0.7f);  // limited below Nyquist at low rates
    lowPassMode_ = mode;
}

void MicSim::prepare() {
    // Selecting a listed microphone again also restores its label, stage count and coefficients,
    // replacing values set by hand since.
    setMic(micIndex_);
    setLowPassMode(lowPassMode_);
}

int MicSim::activeStageCount() const noexcept { return std::clamp(stageCount_, 0, kStages); }

FiltBiQuad& MicSim::stage(int i) noexcept { return stages_[std::clamp(i, 0, kStages - 1)]; }
const FiltBiQuad& MicSim::stage(int i) const noexcept { return stages_[std::clamp(i, 0, kStages - 1)]; }

void MicSim::setStageCoefficients(const float* b0, const float* b1, const float* b2, const float* a1,
                                  const float* a2) {
    if (!b0 || !b1 || !b2 || !a1 || !a2)
        return;
    // Each array needs at least this many elements; with a count of 3, elements 0 to 2 are read.
    const int count = activeStageCount();
    for (int i = 0; i < count; ++i)
        stages_[i].setCoefficients(b0[i], b1[i], b2[i], a1[i], a2[i]);
}

void CabFilterBank::process(MicSim& mic, const void* /*unused*/, float* buffer, int n) noexcept {
    if (n <= 0)
        return;
    const int count = mic.activeStageCount();
    for (int st = 0; st < count; ++st) {
        FiltBiQuad& f = mic.stage(st);
        const float b0 = f.b0, b1 = f.b1, b2 = f.b2;
        const double a1 = f.a1, a2 = f.a2;
        double s1 = f.s1, s2 = f.s2;
        for (int i = 0; i < n; ++i) {
            const float x = buffer[i];
            const double y = static_cast<double>(x * b0) + s1;
            // The old s2 is needed here, so s1 is updated before s2.
            s1 = static_cast<double>(x * b1) + s2 - a1 * y;
            s2 = static_cast<double>(x * b2) - a2 * y;
            buffer[i] = static_cast<float>(y);
        }
        // Written back so that the next buffer starts where this one ended.
        f.s1 = s1;
        f.s2 = s2;
    }
}
