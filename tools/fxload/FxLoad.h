#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dsp/framework/MultiChannelFx.h"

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

// Command-line numbers, read alike by every tool. Decimal digits only (at
// most nine) and at most max:
bool parseDecimal(const std::string& text, long max, long& value);
// A finite number in C notation; the whole text must be the number.
bool parseFiniteNumber(const std::string& text, double& value);

// An effect and the parameter values it is set to, as the tools take them on
// their command lines: --fx ID[:INDEX=VALUE,...].
struct ParameterSetting {
    int32_t index = 0;
    float value = 0.0f;
};
struct EffectRequest {
    std::string text;  // as given, for messages and names
    std::string id;
    std::vector<ParameterSetting> settings;  // in the order given
};

// Reads ID[:INDEX=VALUE,...] (indices decimal, values finite numbers that fit
// a float). Answers the message that names what is wrong, or nothing. The id
// is not looked up.
std::optional<std::string> parseEffectRequest(const std::string& text, EffectRequest& request);

// Sets one parameter of a request's effect. An index that is not below the
// effect's parameter count at that moment (a type can change the count) is
// refused with its message, and nothing is set.
std::optional<std::string> applySetting(IFxCommon& fx, const EffectRequest& request, const ParameterSetting& setting);

// An effect created by id through the multi-channel wrapper, as the signal
// path holds it: one channel for a mono effect (figures per instance), two for
// a stereo one (figures per frame). It is enabled and fed the chord loop in
// blocks of a fixed size, through distinct input, output and third arrays.
// Each array holds four pointers, the real channels first and then scratch
// channels filled with the load as well, with the record's channel count the
// real one: the dual-path effects find path B at channel c + 2, and no other
// effect sees a difference.
//
// The caller sets the process-wide rate's users up on one thread: the
// constructor sets the shared rate to kLoadRate. Flush denormals and mark the
// audio thread around warm() and run(), as the audio callback does.
class LoadRig {
public:
    // Throws std::invalid_argument for an id the registry does not know, a
    // block size outside 1..4096 or a setting the effect refuses. The settings
    // are made in order before the effect is switched on.
    LoadRig(const std::string& id, int32_t frames);
    LoadRig(const EffectRequest& request, int32_t frames);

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
