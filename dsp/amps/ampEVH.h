#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

#include "dsp/amps/AmpModel.h"
#include "dsp/amps/AmpOversampling.h"
#include "dsp/amps/AmpToneRecords.h"
#include "dsp/framework/AudioNonLinearCurve.h"
#include "dsp/framework/CabSim.h"
#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FiltOnePole.h"
#include "dsp/framework/FiltThreeBand.h"
#include "dsp/framework/PotTaper.h"
#include "dsp/framework/PowerSupply.h"
#include "dsp/framework/Tonestack.h"

// What sets the two EVH models apart, as data.
struct EVHVariant {
    // The splitter records by rate, 44100 first.
    std::span<const AmpRateRecords> (*toneRecords)();
    int cabinet;
    // > 0: this many taps, the cabinet chosen only where the records matched
    // (and from the 44100 table at construction); 0: the cabinet at every
    // rate with the integer part of fs·512/44100 taps, so it spans the same time.
    int fixedCabinetTaps;
    // The voice also picks the tone-stack model, the input high-pass and
    // which input and inter-stage filters run.
    bool voiceChoosesFilters;
    bool postFilters;  // a low shelf and a peak after the sag
};

// A high-gain EVH guitar amplifier: input low-pass, low shelf and high-pass
// biquads, a gain splitter, two oversampled 12AX7 stages with two low-passes
// between them, a voice switch that moves both stages' drive and operating
// point, the JCM800's presence splitter, the EVH tone stack, the master
// volume, a quick supply sag and a cabinet, with an output gain of 3.0. The
// registered classes below differ only in their EVHVariant.
class AmpEVHCore : public AmpModel {
public:
    static constexpr int32_t kPreampVol = 0;
    static constexpr int32_t kBass = 1;
    static constexpr int32_t kMiddle = 2;
    static constexpr int32_t kTreble = 3;
    static constexpr int32_t kMaster = 4;
    static constexpr int32_t kPresence = 5;
    static constexpr int32_t kVoice = 6;  // unnamed: "Knob"

    void prepare() final;

    // The blocks, in chain order.
    struct Blocks {
        FiltBiQuad inputLowPass;   // runs in the high voice only, where the voice chooses
        FiltBiQuad inputLowShelf;  // likewise
        FiltBiQuad inputHighPass;
        FiltThreeBand preampSplitter;
        AmpOversampling oversampling;
        AudioNonLinearCurve tube1;
        FiltOnePole dcBlock1;       // inside the raised rate, at 20 div factor
        FiltBiQuad interStageLowPass1;  // the high voice's pair
        FiltBiQuad interStageLowPass2;
        FiltBiQuad lowVoiceShelf;  // instead of the pair in the low voice, where the voice chooses
        AudioNonLinearCurve tube2;
        FiltOnePole dcBlock2;
        FiltThreeBand presenceSplitter;  // the JCM800's table B
        Tonestack tonestack;
        PotTaper master;
        PowerSupply sag;
        FiltBiQuad postLowShelf;  // with post filters only
        FiltBiQuad postPeak;
        CabSim cabinet;
    };

    const Blocks& blocks() const noexcept { return blocks_; }
    const EVHVariant& variant() const noexcept { return variant_; }
    float masterTarget() const noexcept { return masterTarget_.load(std::memory_order_relaxed); }
    // 1 in the high voice, 0 in the low; always 1 where the voice does not choose filters.
    float voiceFlag() const noexcept { return voiceFlag_.load(std::memory_order_relaxed); }

    // The stages of one voice.
    struct Stages {
        float drive1, offset1, drive2, offset2;
    };
    static Stages stages(bool highVoice) noexcept;
    // The tap count at rate fs where the count scales with the rate.
    static int scaledCabinetTaps(float fs) noexcept;

protected:
    explicit AmpEVHCore(const EVHVariant& variant);

    void fixTubeCurves() final;
    void fixTaperKind() final;
    void applyParameter(int32_t index, float value) final;
    void processChain(const float* in, float* out, int32_t n) noexcept final;

private:
    const EVHVariant& variant_;
    Blocks blocks_;
    AmpToneRecordSelector records_;
    std::atomic<float> masterTarget_{0.0f};
    std::atomic<float> voiceFlag_{1.0f};
};

// The EVH: cabinet 32 from the 44100 and 32000 tables only, at 513 taps, a
// preamp table of its own at 32000 with lower gains, and post filters.
// Registered as "EVH".
class ampEVH final : public AmpEVHCore {
public:
    static constexpr int kCabinet = 32;
    static constexpr int kCabinetTaps = 513;

    ampEVH();

    // The preamp splitter's rows at 44100 and at 32000 (same crossovers,
    // lower gains in the first four rows).
    static const AmpToneRows& preampRows44100() noexcept;
    static const AmpToneRows& preampRows32000() noexcept;
    // The records at 44100, then 32000: preamp, then presence.
    static std::span<const AmpRateRecords> toneRecords();
};

// The Marrik variant: the EVH's 44100 records at all six rates (so its
// crossovers scale with the rate), cabinet 20 at every rate spanning 512 taps
// of 44100, no post filters, and a voice switch that also changes the tone
// stack's model, the input high-pass and the filters that run: the high voice
// is the EVH's, the low voice skips the input low-pass and shelf and runs a
// low shelf between the stages instead of the two low-passes.
// Registered as "EvhMarrik".
class ampEVHMarrik final : public AmpEVHCore {
public:
    static constexpr int kCabinet = 20;

    ampEVHMarrik();

    static std::span<const AmpRateRecords> toneRecords();
};
