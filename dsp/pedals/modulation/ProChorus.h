#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "dsp/pedals/modulation/ChorusVoice.h"
#include "dsp/pedals/modulation/ModulationEffect.h"

// What one pro chorus fixes: its knob count and defaults, which knobs
// prepare applies again (in order), and its first tap.
struct ProChorusVoicing {
    int32_t parameters = 0;
    std::array<float, 11> defaults = {};        // applied in index order after the first prepare
    std::array<int32_t, 3> rateDependent = {};  // what prepare applies again, in order
    int32_t rateDependentCount = 0;
    double firstTapSeconds = 0.0;
};

// The core of the pro choruses: two voices of the rack's voice step whose
// taps all read at one form chosen by the voice count N (3, 5, 10 or 30 ms
// for N = 1 … 4, the first tap per voicing), so the wet sample is N times
// that read; five LFO shapes shared by both voices and an LFO sign per
// voice; rates along the default pot law (0.08–9.99 Hz) or, synced, one
// cycle per tempo division at the tempo of the moment the rate is set.
//
// The selectors travel as k·0.001 and are decoded from the limited knob,
// compared in double against the midpoints (NaN: one voice, the sine).
// Construction builds the members at rest, prepares with every knob at 0 and
// applies the defaults in index order. prepare clears the lines and write
// indices, sets the tap delays for the rate and applies the voicing's knobs
// again; phases and glides carry on. refresh clears the lines only.
class ProChorus : public ModulationEffect<11> {
public:
    // Shapes as the knob numbers them.
    enum Shape : int32_t { sine = 1, triangle, square, risingSaw, fallingSaw };

    void refresh() override;
    void prepare() override;
    void getNumOutputChannels(int32_t& mode) override { mode = 2; }

    // The decoders of the selectors.
    static int32_t voicesOf(float x) noexcept;  // 1..4
    static int32_t shapeOf(float x) noexcept;   // 1..5

    // Read-only views for measurement and tests.
    const ChorusVoice& voice(int32_t v) const noexcept { return v == 0 ? voiceA_ : voiceB_; }
    bool isSynced() const noexcept { return synced_.load(std::memory_order_relaxed); }

protected:
    explicit ProChorus(const ProChorusVoicing& voicing);
    void construct() { ModulationEffect<11>::construct(voicing_.defaults.data()); }

    void setVoices(float x) noexcept;
    void setShape(float x) noexcept;
    // A rate target from a knob, free or synced as the switch last set.
    void setRate(ChorusVoice& voice, float x) noexcept;
    // depth target = fs·0.002·x (at most 2 ms) + extra samples.
    void setDepth(ChorusVoice& voice, float x, float extra = 0.0f) noexcept;
    // The sync switch (on at 0.5 and above); the owner sets its rates again.
    void setSync(float x) noexcept { synced_.store(x >= 0.5f, std::memory_order_relaxed); }

    ChorusVoice voiceA_, voiceB_;

private:
    const ProChorusVoicing& voicing_;
    std::atomic<bool> synced_{false};
};
