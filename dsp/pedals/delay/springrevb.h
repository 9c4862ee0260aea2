#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <string>

#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FloatBuffer.h"
#include "dsp/framework/FxCommon.h"
#include "dsp/pedals/delay/revmodel.h"
#include "dsp/pedals/delay/sprAllPassVesk.h"

// The spring-tank engine of the spring reverbs ("VESK.63Spring",
// "VESK.DualSpring"); it has no id of its own. Owners embed it, set its 21
// parameters and call its processBlock, which has no bypass or fade: they
// wrap it in their own runProcessBlock.
//
// Signal flow per block (mono = the first input, or the mean of the first two):
//
//   mono → [half rate] → resonance 0..3 → tank loop → [back to block rate] ─┐
//   mono → room (mono revmodel) → shelf C ──────────────────────────────────┤
//     room·gainRoom + spring·gainSpring → shelf A → shelf B → tank filter
//     → ·mix + dry (each output its own input's dry, at unity)
//
// The tank loop: line[t] = tank[t] + dispersion(feedback · out[t − 64]), the
// line 8820 doubles, out[t] the line read delaySamples − 1 samples back (the
// oldest sample, 8819 back, for delaySamples 0). The feedback of each tank
// sample is the tank output exactly kFeedbackLag samples earlier, so one pass
// lasts delaySamples + 63 tank samples at every host block length, and a
// change of block length never restarts the loop. The dispersion is 30
// all-pass sections in double; between sections the signal is a float.
//
// From 88199 Hz the tank runs at half rate, so its fixed filters keep their
// tuning: frames pair up over the stream (the phase carried across blocks),
// the tank takes the first frame of each pair and its output fills both.
//
// | index | quantity        | mapping of v (limited to 0..1 at use)         | text                        |
// |-------|-----------------|-----------------------------------------------|-----------------------------|
// | 0, 1  | spring, room gain | 10^((30v − 15)/20)                          | "%1.0fdB"                   |
// | 2     | feedback        | 0.35v + 0.6                                   | "%1.0f" of the factor       |
// | 3     | delaySamples    | int(5000v)                                    | "%d"                        |
// | 4     | tank type       | high-pass when v > 0.5; re-applies 15         | "Fender Reverb" from 0.5, else "Reverb Twin" |
// | 5     | mix             | v                                             | "%1.0f%%" of 100v           |
// | 6..8  | shelf A         | low, high gain as 0; 900v + 100 Hz            | "%1.0fdB", "%1.0fdB", "%1.0fHz" |
// | 9..11 | shelf B         | as A; 5000v + 3000 Hz                         | as A                        |
// | 12..14| shelf C         | as B                                          | as A                        |
// | 15    | tank cutoff     | 10000v + 1000 Hz, low-pass (or high-pass), 0 dB, Q 1 | "%1.0fHz"            |
// | 16    | room size       | revmodel roomSize 0.28v + 0.7                 | "%1.0f" of roomSize         |
// | 17    | room damping    | damp v                                        | "%1.0f" of damp/0.4·100     |
// | 18    | room width      | width v                                       | "%1.0f" of width·100        |
// | 19    | room wet        | wet 3v                                        | "%1.0fdB" of 20·log10 wet   |
// | 20    | room dry        | dry 2v (no update)                            | "%1.0fdB" of 20·log10 dry   |
//
// setParameter stores the raw value first, then acts. Texts follow the raw
// value (limited the same way, NaN as 0); the tank text compares it as stored.
// The construction order: parameters 0..5, 15, 6..14, reset, 16..20, then
// prepare. prepare (every rate change) resets, puts both line positions at 0,
// attaches the room at the shared rate and designs shelves A..C and the tank
// filter again from the stored values; an unusable rate is ignored. reset
// clears all audio state: the line, the feedback history, the held tank
// sample, the work buffers, the half-rate phase, the state words of every
// filter and section (never their coefficients) and the room, damping
// states included, so silence after a reset is silent at once.
class springrevb : public FxCommon {
public:
    static constexpr int32_t kParameterCount = 21;
    static constexpr int kLineLength = 8820;
    // How many tank samples back the feedback reads.
    static constexpr int kFeedbackLag = 64;
    static constexpr int kSections = 30;
    static constexpr int kMaxDelaySamples = 5000;
    // The shared rate from which the tank runs at half rate.
    static constexpr float kHalfRateFrom = 88199.0f;

    enum Parameter : int32_t {
        kGainSpring = 0,
        kGainRoom = 1,
        kFeedback = 2,
        kDelay = 3,
        kTankType = 4,
        kMix = 5,
        kShelfA = 6,  // low gain, high gain, frequency
        kShelfB = 9,
        kShelfC = 12,
        kTankCutoff = 15,
        kRoomSize = 16,
        kRoomDamp = 17,
        kRoomWidth = 18,
        kRoomWet = 19,
        kRoomDry = 20,
    };

    // One shelf's settings, as designed.
    struct ShelfSettings {
        double lowGain = 1.0;
        double highGain = 1.0;
        double frequency = 0.0;
    };

    // The dispersion chain, each row a1, a2 of a true all-pass (b0 = a2, b1 = a1, b2 = 1).
    static const std::array<std::array<double, 2>, kSections> kDispersion;
    // The resonance filters, each row b0, b1, b2, a1, a2 (fixed for every rate).
    static const std::array<std::array<float, 5>, 4> kResonance;

    springrevb();

    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    std::wstring getParameterText(int32_t index) override;
    int32_t getNumParameters() override { return kParameterCount; }
    void getNumOutputChannels(int32_t& mode) override { mode = 2; }
    void prepare() override;
    // Channels 0 and 1 (a one-channel record writes output 0 only), in pieces
    // of at most kMaxFxFrames; further channels are copied. An output may be
    // its own input. No bypass, no fade.
    void processBlock(const FxBlock& block) override;

    void reset() noexcept;
    // Gives the room the other side's tuning (the second tank of a pair).
    void swapRoomSides() { room_.swapSides(); }

    // Whether a shared rate is one to prepare for (> 0 and finite); owners and
    // the engine ignore any other.
    static bool usableRate(float rate) noexcept { return rate > 0.0f && rate < std::numeric_limits<float>::infinity(); }

    // The mappings, from a value limited to 0..1.
    static float gainOf(float v) noexcept;
    static float feedbackOf(float v) noexcept;
    static int delayOf(float v) noexcept;

    // Read-only views for measurement and tests.
    float storedValue(int32_t index) const noexcept {
        return index >= 0 && index < kParameterCount ? raw_[static_cast<size_t>(index)].load(std::memory_order_relaxed)
                                                     : 0.0f;
    }
    float gainSpring() const noexcept { return gainSpring_.load(std::memory_order_relaxed); }
    float gainRoom() const noexcept { return gainRoom_.load(std::memory_order_relaxed); }
    float feedback() const noexcept { return feedback_.load(std::memory_order_relaxed); }
    int delaySamples() const noexcept { return delaySamples_.load(std::memory_order_relaxed); }
    float mix() const noexcept { return mix_.load(std::memory_order_relaxed); }
    bool tankIsHigh() const noexcept { return tankIsHigh_; }
    float tankCutoff() const noexcept { return tankCutoff_; }
    const ShelfSettings& shelf(int which) const noexcept { return shelves_[static_cast<size_t>(which)]; }
    const FiltBiQuad& shelfFilter(int which) const noexcept { return shelfFilters_[static_cast<size_t>(which)]; }
    const FiltBiQuad& tankFilter() const noexcept { return tankFilter_; }
    const FiltBiQuad& resonance(int which) const noexcept { return resonance_[static_cast<size_t>(which)]; }
    const sprAllPassVesk& section(int which) const noexcept { return sections_[static_cast<size_t>(which)]; }
    const revmodel& room() const noexcept { return room_; }
    bool halfRate() const noexcept { return halfRate_; }

private:
    void applyParameter(int32_t index, float v);
    void designShelf(int which);
    void designTankFilter();
    void processChunk(float* const* in, float* const* out, int32_t n, int32_t channels) noexcept;
    // The loop over m tank samples in place: tank input in, tank output out.
    void runLoop(float* tank, int m) noexcept;

    std::array<std::atomic<float>, kParameterCount> raw_{};
    std::atomic<float> gainSpring_{1.0f};
    std::atomic<float> gainRoom_{1.0f};
    std::atomic<float> feedback_{0.775f};
    std::atomic<int> delaySamples_{2500};
    std::atomic<float> mix_{0.5f};
    bool tankIsHigh_ = false;
    float tankCutoff_ = 2000.0f;
    std::array<ShelfSettings, 3> shelves_{};

    std::array<double, kLineLength> line_{};
    int write_ = 0;
    int read_ = 0;
    std::array<float, kFeedbackLag> history_{};  // the last kFeedbackLag tank outputs
    int historyPos_ = 0;
    bool halfRate_ = false;
    int pairPhase_ = 0;     // 1 while the second frame of a pair is due
    float heldTank_ = 0.0f;  // the tank output that fills the second frame

    std::array<FiltBiQuad, 4> resonance_;
    FiltBiQuad tankFilter_;
    std::array<FiltBiQuad, 3> shelfFilters_;  // A, B, C
    std::array<sprAllPassVesk, kSections> sections_{};
    revmodel room_;

    FloatBuffer mono_, tank_, mixBuffer_, roomOut_;
};
