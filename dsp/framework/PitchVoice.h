#pragma once

#include <cstdint>
#include <memory>

namespace soundtouch {
class SoundTouch;
}

// One mono pitch-shifting voice on the SoundTouch library: time-domain
// stretching with a rate transposer behind it, at an unchanged tempo and
// playback rate. The octavers, whammies, the octave fuzz, the polyphonic
// octaver and the reverse delay of the designed delay pedal each own voices
// of this class; nothing else includes the library's header.
//
// - Set-up: configure() makes the library's calls in one fixed order and
//   keeps the lengths, so a later rate change configures alike.
// - Pitch: setPitchOctaves and setPitchSemiTones stay two calls (the
//   library forms them differently). Both round the pitch to the nearest cent
//   and reach the library only when that rounded value changes: the library
//   designs its anti-alias filter again on every pitch call, which allocates,
//   so a pedal held still or a glide that has settled costs nothing. Pitches
//   beyond four octaves either way are held at four; a non-finite one is
//   ignored.
// - Warm-up: the library grows its buffers on first use. warmUp() runs the
//   extreme pitches through it at the highest rate once, so processing
//   allocates nothing afterwards at any rate up to 96 kHz.
// - Processing: process() puts n samples and receives at most n; the count
//   received is returned and the output from there on is left as it was.
//   Each owner has its own rule for the samples not received.
//
// Before the first successful configure() the voice processes nothing (the
// library would throw for a missing rate).
class PitchVoice {
public:
    // The library settings a test can read back.
    enum class Setting { antiAliasFilter, quickSeek, sequenceMs, seekWindowMs, overlapMs };

    // Lowest rate configure() takes, and the rate the warm-up runs at (or the
    // voice's own rate when higher).
    static constexpr double kMinimumRate = 8000.0;
    static constexpr double kWarmUpRate = 96000.0;
    // One block of silence per extreme pitch during the warm-up: one block
    // this long leaves no capacity to grow (4096-frame blocks still left a few
    // allocations with odd block sizes).
    static constexpr int32_t kWarmUpFrames = 16384;
    static constexpr int32_t kCentsLimit = 4800;  // four octaves

    PitchVoice();
    ~PitchVoice();
    PitchVoice(const PitchVoice&) = delete;
    PitchVoice& operator=(const PitchVoice&) = delete;

    // Anti-alias filter on, quick seek on, the sequence, seek-window and
    // overlap lengths in ms, the rate truncated to an integer, one channel,
    // playback rate 1.0. A rate below kMinimumRate or not finite keeps the
    // set-up in use and answers false.
    bool configure(double sampleRate, int sequenceMs, int seekWindowMs, int overlapMs);
    bool isConfigured() const noexcept { return rate_ > 0; }
    // The integer rate configured (0 before the first configure).
    int32_t rate() const noexcept { return rate_; }

    // Pitch in octaves or semitones, rounded to the nearest cent; the library
    // is called only when the rounded value changes.
    void setPitchOctaves(double octaves);
    void setPitchSemiTones(double semitones);
    // The pitch in force, in cents.
    int32_t pitchCents() const noexcept { return cents_; }

    // Puts n samples and receives up to n into out (out may be in); returns
    // the count received. Nothing happens before configure or for n <= 0.
    int32_t process(const float* in, float* out, int32_t n) noexcept;

    // Empties the buffered audio; keeps the set-up, the pitch and the
    // buffers' capacity (allocates nothing).
    void clear() noexcept;

    // Configures the voice at kWarmUpRate (or its own rate when higher), puts
    // kWarmUpFrames of silence at each of the two pitches (in octaves; once
    // when they are equal) and drains the voice, then configures it for its own rate again, empties it
    // and restores the pitch in force. Needs a configured voice.
    void warmUp(double lowestOctaves, double highestOctaves);
    bool isWarm() const noexcept { return warm_; }

    // The library's own value of a setting.
    int setting(Setting which) const;

private:
    enum class PitchCall { octaves, semitones };

    void applySetup(int32_t rate);
    void setPitch(PitchCall kind, double value, double centsPerUnit);
    void callLibrary(PitchCall kind, double value);
    void restorePitch();

    std::unique_ptr<soundtouch::SoundTouch> touch_;
    int32_t rate_ = 0;
    int sequenceMs_ = 0;
    int seekWindowMs_ = 0;
    int overlapMs_ = 0;
    int32_t cents_ = 0;
    // The last call that reached the library, repeated after the warm-up.
    PitchCall lastCall_ = PitchCall::semitones;
    double lastValue_ = 0.0;
    bool pitchSet_ = false;
    bool warm_ = false;
};
