#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "dsp/framework/BodyVoicing.h"
#include "dsp/framework/ChorusEngine.h"
#include "dsp/pedals/modulation/PhaserEffect.h"

// A stereo phaser vibe with a throb and an optional chorus: per channel four
// sections with the re-map sweeping upward from −0.4 to −0.15, the input
// level swinging with the LFO's cosine between 1.6 − e and 1.6 for an
// intensity e (which also sets the feedback, 0.25–0.6), rate 1–10 Hz. In
// "CHORUS" (above 0.5) a two-voice chorus, wet only, rewrites the phased
// channels; then each output channel runs through its own body voicing.
//
// Channel 0 runs first; channel 1, with its own sections, counter and last
// output, whenever the record has more than one channel. A one-channel
// record runs the chorus's voice A alone. The chorus runs in place on the
// phased output channels, which gives what running it from the phased
// signal copied into the inputs would, and leaves the inputs as they came.
// Every channel past the second is copied from input to output.
//
// Construction sets the chorus after its own defaults, stores the defaults
// in index order, then prepares. prepare designs both voicings and hands the
// rate to the chorus (which clears its lines); refresh does nothing.
// setParameter computes, then stores. Registered as "VESK.UniVibe".
class FxUnivoxUniVibe final : public PhaserEffect<3, 4, 2> {
public:
    enum Parameter : int32_t { kRate, kMode, kIntensity, kParameterCount };

    FxUnivoxUniVibe();

    void prepare() override;
    void processBlock(const FxBlock& block) override;
    std::wstring getParameterText(int32_t index) override;

    // The chorus runs above 0.5; the text reads "CHORUS" from 0.5 on.
    static bool runsChorus(float x) noexcept { return x > 0.5f; }
    static bool readsChorus(float x) noexcept { return x >= 0.5f; }

    const ChorusEngine& chorus() const noexcept { return chorus_; }
    const BodyVoicing& voicing(int32_t channel) const noexcept { return voicing_[channel == 1 ? 1 : 0]; }

private:
    void applyOwnKnob(int32_t index, float x) override;

    std::array<BodyVoicing, 2> voicing_{};
    std::atomic<bool> chorusOn_{false};
    ChorusEngine chorus_;  // audio-thread state once built
};
