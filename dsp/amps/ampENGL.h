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

// What sets the three ENGL models apart, as data.
struct ENGLVariant {
    // The splitter records by rate, 44100 first (gain, then presence).
    std::span<const AmpRateRecords> (*toneRecords)();
    // The defaults go in, and prepare applies the stored values again, in this order.
    std::span<const int32_t> order;
    int32_t masterIndex, presenceIndex;
    int32_t toneStackModel;
    int cabinet;
    int (*cabinetTaps)(double rate);
    float lowShelfDb;  // the post low shelf at 150 Hz
    // The Tellan's gain switch on knob 6: it moves the input shelf, the
    // inter-stage pair and both stages' drives.
    bool gainSwitch;
};

// A high-gain amplifier with two cascaded 12AX7 stages: an input low shelf,
// a gain splitter, the stages at twice the rate with a DC blocker and two
// low-passes between them that tame the first stage's fizz, an output DC
// blocker, the presence splitter, the tone stack, the master, the sag, a
// high and a low shelf and a cabinet, with an output gain of 1.5. The
// registered classes below differ only in their ENGLVariant and table.
class AmpENGLCore : public AmpModel {
public:
    static constexpr int32_t kPreampVol = 0;
    static constexpr int32_t kBass = 1;
    static constexpr int32_t kMiddle = 2;
    static constexpr int32_t kTreble = 3;
    static constexpr int32_t kGainSwitch = 6;  // Tellan only: "Knob"

    // What the gain switch sets (ENGL and Marrik play the first).
    struct Voice {
        float inputShelfHz;
        int32_t interStageLowPass1Hz, interStageLowPass2Hz;  // at the raised rate
        float drive1, drive2;
    };
    static const Voice& fixedVoice() noexcept;
    static const Voice& switchVoice(bool on) noexcept;
    static const AmpToneRows& gainRows() noexcept;

    void prepare() final;

    // The blocks, in chain order.
    struct Blocks {
        FiltBiQuad inputLowShelf;
        FiltThreeBand gainSplitter;
        AmpOversampling oversampling;
        AudioNonLinearCurve tube1;
        FiltOnePole dcBlock1;  // inside the raised rate, at 20 Hz there
        FiltBiQuad interStageLowPass1;
        FiltBiQuad interStageLowPass2;
        AudioNonLinearCurve tube2;
        FiltOnePole dcBlock2;
        FiltThreeBand presenceSplitter;
        Tonestack tonestack;
        PotTaper master;
        PowerSupply sag;
        FiltBiQuad highShelf;
        FiltBiQuad lowShelf;
        CabSim cabinet;
    };

    const Blocks& blocks() const noexcept { return blocks_; }
    const ENGLVariant& variant() const noexcept { return variant_; }
    float masterTarget() const noexcept { return masterTarget_.load(std::memory_order_relaxed); }
    // The stage drives the next block plays.
    float stage1Drive() const noexcept { return drive1_.load(std::memory_order_relaxed); }
    float stage2Drive() const noexcept { return drive2_.load(std::memory_order_relaxed); }

protected:
    template <std::size_t N>
    AmpENGLCore(const std::array<AmpParameter, N>& parameters, const ENGLVariant& variant)
        : AmpModel(parameters),
          variant_(variant),
          records_(variant.toneRecords(), {&blocks_.gainSplitter, &blocks_.presenceSplitter}) {
        construct(variant_.order, kOutputGain);
    }

    void fixTubeCurves() final;
    void fixTaperKind() final;
    void applyParameter(int32_t index, float value) final;
    void processChain(const float* in, float* out, int32_t n) noexcept final;

private:
    static constexpr float kOutputGain = 1.5f;

    void applyVoice(const Voice& voice) noexcept;

    const ENGLVariant& variant_;
    Blocks blocks_;
    AmpToneRecordSelector records_;
    std::atomic<float> masterTarget_{0.0f};
    std::atomic<float> drive1_{0.0f}, drive2_{0.0f};
};

// The ENGL: the "Fire625" stack, records at 44100 and 32000, cabinet 32 at
// 512 taps at every rate. Registered as "ENGL".
class ampENGL final : public AmpENGLCore {
public:
    ampENGL();
    static std::span<const AmpRateRecords> toneRecords();
};

// The Marrik variant: the ENGL with cabinet 20 spanning 512 taps of 44100 at
// every rate, and records at six rates. Registered as "ENGLMarrik".
class ampENGLMarrik final : public AmpENGLCore {
public:
    ampENGLMarrik();
    static std::span<const AmpRateRecords> toneRecords();
};

// The Tellan variant: the JCM800 stack, a weaker low shelf, cabinet 12
// following the rate, Presence and Master swapped, and a gain switch.
// Registered as "ENGLTellan".
class ampENGLTellan final : public AmpENGLCore {
public:
    ampENGLTellan();
    // The Marrik's records: the same rows at the same six rates.
    static std::span<const AmpRateRecords> toneRecords();
};
