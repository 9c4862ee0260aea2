#pragma once

#include <array>
#include <string>

#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/LibCommon.h"

// A studio microphone's colour: up to five biquad stages run in order over a
// buffer (stage 0 the high-pass, 1 and 2 the peaks, 3 spare, 4 a low-pass),
// each designed from the voicing of the microphone chosen by index. The run
// itself is CabFilterBank::process, below.
class MicSim : public LibCommon {
public:
    static constexpr int kStages = 5;

    MicSim();

    // Index 0 "bypass" (no stages), 1 "C 414B", 6 "SM57"; any other index is
    // only recorded. Stage states survive a new microphone.
    void setMic(int index);
    // Modes 0, 1 and 2 design the 15 kHz low-pass of stage 4; every mode is
    // recorded. Stage 4 runs only when stageCount is 5.
    void setLowPassMode(int mode);
    // The designs again at the current rate.
    void prepare() override;

    // Stored as given; the run limits it to 0..5 (negative: none).
    void setStageCount(int n) noexcept { stageCount_ = n; }
    // Element i of each array into stage i, active and committed sets alike
    // (a0 = 1), for every stage the run uses. A null array changes nothing.
    void setStageCoefficients(const float* b0, const float* b1, const float* b2, const float* a1,
                              const float* a2);

    std::wstring getLabel() const { return label_; }
    void setLabel(const std::wstring& text) { label_ = text; }

    int micIndex() const noexcept { return micIndex_; }
    int lowPassMode() const noexcept { return lowPassMode_; }
    int stageCount() const noexcept { return stageCount_; }
    // The stages the run uses: stageCount limited to 0..5.
    int activeStageCount() const noexcept;
    // Stage i, 0..4 (an index outside is limited to that range).
    FiltBiQuad& stage(int i) noexcept;
    const FiltBiQuad& stage(int i) const noexcept;

private:
    int micIndex_ = 0;
    int lowPassMode_ = -1;  // no low-pass designed yet
    std::array<FiltBiQuad, kStages> stages_;
    int stageCount_ = 0;
    std::wstring label_;
};

// The microphone filter run of a MicSim.
struct CabFilterBank {
    // Runs stages 0 … stageCount−1 of mic over buffer in place, each stage over
    // all n samples before the next: y = x·b0 + s1; s1 = x·b1 + s2 − a1·y;
    // s2 = x·b2 − a2·y. The products of x with the b coefficients are single
    // precision; the sums, the a-products and the stage's state words are
    // double, and y is rounded to single only where it is stored, so long
    // low-frequency stages keep their precision. The second pointer is not read
    // and may be null. Allocates nothing.
    static void process(MicSim& mic, const void* unused, float* buffer, int n) noexcept;
};
