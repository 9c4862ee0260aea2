#pragma once

#include <array>
#include <atomic>
#include <cstddef>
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

// What sets the three channels of the Gurus amplifier apart, as data: the
// stage drives, the input high-pass, two post filters and where the knobs
// sit (the clean channel adds a Lead switch at index 5). Everything else is
// one chain, so the channels cannot drift apart.
struct GurusChannelVoicing {
    // Stage drives as powers of ten (first, second stage).
    struct Drives {
        double stage1, stage2;
    };
    Drives drives;         // the only drives, or the clean channel's with Lead off
    Drives leadDrives;     // with Lead on (clean channel only)
    int32_t leadIndex;     // −1: no Lead switch
    int32_t freqIndex;     // mid-cut switch
    int32_t presenceIndex; // presence switch
    float inputHighPassHz;
    float postShelfSlope;  // the post high shelf's slope argument
    float postPeak100Db;   // the second post peak's gain
    std::span<const int32_t> defaultOrder;
    std::span<const int32_t> reapplyOrder;
};

// One channel of a Gurus guitar amplifier: an input high-pass, the JCM800's
// gain splitter, two oversampled 12AX7 stages with a low shelf between them,
// the JCM800's presence splitter moved only between two knob positions by a
// switch, the JCM800 tone stack, a mid cut whose frequency a second switch
// picks, the master volume, supply sag, three speaker voicing filters,
// cabinet 20 at 512 taps and an output gain of 0.8. The registered classes
// below differ only in their GurusChannelVoicing and parameter table.
class AmpGurusChannel : public AmpModel {
public:
    static constexpr int32_t kPreampVol = 0;
    static constexpr int32_t kMaster = 1;
    static constexpr int32_t kBass = 2;
    static constexpr int32_t kMiddle = 3;
    static constexpr int32_t kTreble = 4;

    void prepare() final;

    // The blocks, in chain order.
    struct Blocks {
        FiltOnePole inputHighPass;
        FiltThreeBand preampSplitter;  // the JCM800's table A
        AmpOversampling oversampling;
        AudioNonLinearCurve tube1;
        FiltOnePole dcBlock1;  // inside the raised rate, with a base-rate coefficient
        FiltBiQuad interStageShelf;
        AudioNonLinearCurve tube2;
        FiltOnePole dcBlock2;
        FiltThreeBand presenceSplitter;  // the JCM800's table B, at knob 0.5 or 0.9
        Tonestack tonestack;
        FiltBiQuad midCut;
        PotTaper master;
        PowerSupply sag;
        FiltBiQuad postHighShelf;
        FiltBiQuad postPeak58;
        FiltBiQuad postPeak100;
        CabSim cabinet;
    };

    const Blocks& blocks() const noexcept { return blocks_; }
    const GurusChannelVoicing& voicing() const noexcept { return voicing_; }
    float masterTarget() const noexcept { return masterTarget_.load(std::memory_order_relaxed); }
    // The stage drives the next block plays.
    float stage1Drive() const noexcept { return stage1Drive_.load(std::memory_order_relaxed); }
    float stage2Drive() const noexcept { return stage2Drive_.load(std::memory_order_relaxed); }

    // The two switch positions of the presence splitter's knob and of the mid cut.
    static constexpr float kPresenceLow = 0.5f;
    static constexpr float kPresenceHigh = 0.9f;
    static constexpr float kMidCutLowHz = 560.0f;
    static constexpr float kMidCutHighHz = 780.0f;

    // The JCM800's records at 44100, then 32000.
    static std::span<const AmpRateRecords> toneRecords();

protected:
    template <std::size_t N>
    AmpGurusChannel(const std::array<AmpParameter, N>& parameters, const GurusChannelVoicing& voicing)
        : AmpModel(parameters),
          voicing_(voicing),
          records_(toneRecords(), {&blocks_.preampSplitter, &blocks_.presenceSplitter}) {
        construct(voicing_.defaultOrder, kOutputGain);
    }

    void fixTubeCurves() final;
    void fixTaperKind() final;
    void applyParameter(int32_t index, float value) final;
    void processChain(const float* in, float* out, int32_t n) noexcept final;

private:
    static constexpr float kOutputGain = 0.8f;

    void setDrives(const GurusChannelVoicing::Drives& drives) noexcept;

    const GurusChannelVoicing& voicing_;
    Blocks blocks_;
    AmpToneRecordSelector records_;
    std::atomic<float> masterTarget_{0.0f};
    std::atomic<float> stage1Drive_{0.0f};
    std::atomic<float> stage2Drive_{0.0f};
};

// The crunch channel: stages at 10^0.7 and 10^0.8, 154 Hz input high-pass.
// Registered as "CrunchChannel".
class ampGurusCrunch final : public AmpGurusChannel {
public:
    ampGurusCrunch();
};

// The "sexy" channel: both stages at 10^0.6, a 54 Hz input high-pass and a
// gentler post shelf. Registered as "SexyChannel".
class ampGurusSexy final : public AmpGurusChannel {
public:
    ampGurusSexy();
};

// The clean channel, with a Lead switch that raises the stage drives from
// 10^0.8 each to 10^1.25 and 10^1; 184 Hz input high-pass and more low thump.
// Registered as "LeadChannel".
class ampGurusClean final : public AmpGurusChannel {
public:
    static constexpr int32_t kLead = 5;

    ampGurusClean();
};
