#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dsp/framework/MultiChannelFx.h"
#include "tools/fxload/FxSpec.h"

// What the per-effect benchmark runner and the instruction-counting driver
// both run, so that their figures describe the same work.
namespace zorv::fxload {

// The rate every per-effect figure is measured at.
inline constexpr double kLoadRate = 48000.0;
// Peak of the load signal: −12 dBFS.
inline constexpr double kLoadPeak = 0.25118864315095801;

// One second of a strummed open E major chord (E2 82.4 Hz up to E4 329.6 Hz),
// each string a set of harmonics decaying at its own pace, peak kLoadPeak.
// Played in a loop it is a fixed, deterministic stand-in for a guitar: the
// same samples on every run and every machine that rounds doubles alike.
std::vector<float> guitarChordLoop(double sampleRate);

// The blocks the largest record an effect is handed can hold.
bool isBlockSizeValid(int64_t frames) noexcept;

// An effect created by id through the multi-channel wrapper, as the signal
// path holds it: one channel for a mono effect (figures per instance), two for
// a stereo one (figures per frame). It is enabled and fed the chord loop in
// blocks of a fixed size, through distinct input, output and third arrays.
//
// The caller sets the process-wide rate's users up on one thread: the
// constructor sets the shared rate to kLoadRate. Flush denormals and mark the
// audio thread around warm() and run(), as the audio callback does.
class LoadRig {
public:
    // Sets the parameters in the order given, then enables the effect.
    // Throws std::invalid_argument for an id the registry does not know, a
    // block size outside 1..4096 or an index past the effect's parameters.
    LoadRig(const std::string& id, int32_t frames, const std::vector<ParameterSetting>& settings = {});

    // Runs a quarter of a second, past the switch fade and the gain glides.
    void warm();
    // Copies the next block of the loop into the inputs and processes it.
    void run();

    int32_t frames() const noexcept { return frames_; }
    int32_t channels() const noexcept { return channels_; }
    bool isStereoEffect() const noexcept { return fx_.getMode() == 2; }
    const float* output(int32_t channel) const noexcept { return outputs_[static_cast<size_t>(channel)].data(); }

private:
    DSPLib::MultiChannelFx fx_;
    int32_t frames_;
    int32_t channels_;
    std::vector<float> loop_;  // one loop, then its first 4096 samples again
    int64_t loopLength_;
    int64_t position_ = 0;
    std::vector<std::vector<float>> inputs_, outputs_, aux_;
    std::vector<float*> inPtr_, outPtr_, auxPtr_;
};

}  // namespace zorv::fxload
