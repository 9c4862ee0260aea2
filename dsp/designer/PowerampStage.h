#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "dsp/designer/DesignerStage.h"
#include "dsp/framework/AudioNonLinearCurve.h"
#include "dsp/framework/FiltAliasing.h"
#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FiltOnePole.h"
#include "dsp/framework/FiltThreeBand.h"
#include "dsp/framework/FloatBuffer.h"
#include "dsp/framework/PotTaper.h"

// The power section of a designed amplifier, shared by the four power-amp
// stages ("zorv.poweramp" and its Crunch, Glassy and Metal variants), which
// differ only in their parameter maps (PowerampMap).
//
// Chain: a DC blocker, the master taper and a three-band voicing at the base
// rate; then, at twice the rate between the anti-aliasing FIRs, a driver
// triode (polynomial curve, re-zeroed at its operating point), a DC blocker
// and the output pair (rational curves): one tube for single-ended and
// split-load designs, two halves in push-pull for the others, where the
// second half gets the inverted signal and the halves' difference is taken,
// so their resting values cancel and the even harmonics of one half are
// balanced by the other. Back at the base rate: a DC blocker (which also
// removes a single tube's resting value), the topology's output level, the
// presence shelf of vintage amplifiers (a −5.25 dB cut above 2.27 kHz while
// switched on) and two resonance peaks (92 Hz, speaker thump; 4 kHz, the
// output transformer's top) that glide 1 % of the way to their targets once
// per block.
//
// Parameters are applied on the audio thread at the start of the next block
// (DesignerStage). Nothing allocates after construction.
class PowerampStage : public DesignerStage {
public:
    static constexpr int32_t kFactor = 2;

    // What a parameter drives.
    enum class Role : uint8_t {
        stored,             // kept, drives nothing
        topology,           // offsets, output multiplier and chain (PowerampMap::topologies)
        taperKind,          // master taper kind: below 0.6 linear (6), else the default law (3)
        master,             // the taper target
        driverTube,         // exactly 0, 0.001 or 0.002: driver curve 0, 1 or 2; else nothing
        powerTube,          // the record and constants of both halves (PowerampMap::tubeByThresholds)
        tubeDrive,          // 18v − 9 dB into both halves
        driverDrive,        // 12v − 6 dB into the driver
        tubeGain,           // 12v − 6 dB into both halves
        output,             // (1 − v)·9 − 6 dB into the halves, slope·v − 3.5 dB out of them
        operatingPoint,     // (v − 0.5)·0.5 + 0.1, the halves' offset
        presence,           // the shelf switch (PowerampMap::shelfAboveHalf)
        resonanceMode,      // both peak multipliers: push above 0.5
        lowResonanceMode,   // the low peak's multiplier
        highResonanceMode,  // the high peak's multiplier
        resonance,          // a peak knob; the peak gains are v × multiplier
        voicing,            // the three-band setting
    };

    // How a parameter's text is written.
    enum class Text : uint8_t {
        tenths,         // "%1.1f" of 10v
        tenthsPlusOne,  // "%1.1f" of 10v + 1
        decibels,       // "%1.1fdB" of 12v − 6
        topology,       // the name of the topology band
        tube,           // "Tube Type: …" of the power-tube rule
        words,          // a two-way switch text (SwitchWords)
    };

    // A switch's texts: below 0.5, exactly 0.5 (null: the tenths text) and above.
    struct SwitchWords {
        const wchar_t* below;
        const wchar_t* atHalf;
        const wchar_t* above;
    };

    struct Parameter {
        Role role;
        Text text;
        const SwitchWords* words = nullptr;
    };

    // The topology constants: driver offset and tube offset in dB, and the
    // output multiplier.
    struct Topology {
        float driverDb, tubeDb, multiplier;
    };
    // One topology band: codes below `below` (the last band takes the rest).
    struct TopologyBand {
        float below;
        Topology topology;
        const wchar_t* text;
    };

    // Peak multipliers (dB per unit of the knob), normal and push.
    struct Resonance {
        float lowNormal, lowPush, highNormal, highPush;
    };

    // One stage's parameter map and the rules that differ between the stages.
    struct PowerampMap {
        std::span<const Parameter> parameters;
        std::span<const TopologyBand> topologies;
        float pushPullFrom;     // the push-pull chain at and above this topology code
        bool tubeByThresholds;  // power tube by < 0.0005/0.0015/0.0025, else by exact codes
        bool shelfAboveHalf;    // presence shelf above 0.5, else below 0.5
        int32_t presenceIndex;  // set to 0 at construction
        Resonance resonance;
        int32_t lowResonanceIndex, highResonanceIndex;  // the knobs the peak gains follow
        float outputSlopeDb;         // the output parameter's tube output term per unit
        bool driverFollowsTopology;  // false: the driver input gain stays 1
        int32_t taperKind;           // the master's kind until a taper-kind parameter sets one
    };

    // Power tubes, by record.
    static constexpr int kTube6L6GB = 0;
    static constexpr int kTube6V6GT = 1;
    static constexpr int kTubeEL34 = 2;
    static constexpr int kTubeEL84 = 3;
    // c0, c1, spare (d0), d1, d2, clamp low, clamp high.
    static const float kTubeRecords[4][7];
    // dB: low-peak offset, high-peak offset, input offsets and output trims of halves 1 and 2.
    struct TubeConstants {
        float lowPeakDb, highPeakDb, input1Db, input2Db, trim1Db, trim2Db;
    };
    static const TubeConstants kTubeConstants[4];

    // The gain terms in dB that are not the topology's or the tube's.
    struct Terms {
        float driverDrive = 0.0f;  // driver
        float tubeDrive = 0.0f;    // both halves' input
        float tubeGain = 0.0f;     // both halves' input
        float outputIn = 0.0f;     // the output parameter's input term
        float outputOut = 0.0f;    // the output parameter's output term
    };

    // The blocks in chain order, then the applied state.
    struct Blocks {
        FiltOnePole inputDcBlock;
        PotTaper master;
        FiltThreeBand voicing;
        FloatBuffer bufferA;  // raised rate, reserved for kFactor × 4096
        FloatBuffer bufferB;  // the push-pull second half
        FiltAliasing antiAlias1;
        AudioNonLinearCurve driver;
        FiltOnePole oversampledDcBlock;
        AudioNonLinearCurve half1;
        AudioNonLinearCurve half2;
        FiltAliasing antiAlias2;
        FiltOnePole outputDcBlock;
        FiltBiQuad presenceShelf;
        FiltBiQuad lowPeak;
        FiltBiQuad highPeak;

        int32_t factor = kFactor;
        Topology topology{};
        bool pushPull = false;
        int tube = kTubeEL84;
        TubeConstants constants{};
        Terms terms;
        bool presenceOn = false;
        float lowMultiplier = 0.0f, highMultiplier = 0.0f;
        float lowResonanceDb = 0.0f, highResonanceDb = 0.0f;
    };

    const Blocks& blocks() const noexcept { return blocks_; }

    std::wstring getParameterText(int32_t index) override;
    void prepare() final;
    void processChannels(float** inputs, float** outputs, int32_t frames) final;

    // The power tube of a code by exact codes (anything else EL 84) or by thresholds.
    static int tubeByCode(float v) noexcept;
    static int tubeByThreshold(float v) noexcept;
    static const wchar_t* tubeText(int tube) noexcept;

protected:
    explicit PowerampStage(const PowerampMap& map);

    void apply(int32_t index, float value) final;

private:
    const TopologyBand& topologyBandOf(float v) const noexcept;
    int tubeOf(float v) const noexcept;
    void applyPowerTube(float v) noexcept;
    void recomputeGains() noexcept;
    void recomputePeaks() noexcept;
    void processChain(const float* in, float* out, int32_t n) noexcept;

    const PowerampMap& map_;
    Blocks blocks_;
};
