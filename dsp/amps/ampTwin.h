#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

#include "dsp/amps/AmpModel.h"
#include "dsp/amps/AmpOversampling.h"
#include "dsp/amps/AmpPushPull.h"
#include "dsp/amps/AmpToneRecords.h"
#include "dsp/framework/CabSim.h"
#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FiltOnePole.h"
#include "dsp/framework/FiltThreeBand.h"
#include "dsp/framework/PotTaper.h"
#include "dsp/framework/PowerSupply.h"
#include "dsp/framework/Tonestack.h"

// What sets the Twin and its Yarvo variant apart, one field per difference.
struct TwinVariant {
    // Parameter indices; master −1 where there is none.
    int32_t bass, middle, treble, master, bright;
    // The tone stack hears min(treble + 0.1, 1.0) instead of the knob itself.
    bool liftTreble;
    float brightShelfDb;
    float shelfHz;  // of both input shelves
    void (*designLastPostFilter)(FiltBiQuad&);
    int cabinet;
    int (*cabinetTaps)(double rate);
    std::span<const AmpRateRecords> (*records)();
    std::span<const int32_t> defaultOrder;
    std::span<const int32_t> reapplyOrder;
};

// A clean tube combo with a bright switch: a bright or normal high shelf at
// the input, an 84 Hz low shelf, the clean voicing splitter, the Dlx65 tone
// stack, then a push-pull pair of power tubes at twice the rate (with no
// anti-aliasing filters: the repeat-and-keep-the-second resampling makes the
// section the push-pull curve of each base sample), a 20 Hz DC blocker,
// supply sag, a 504 Hz dip, a 3 kHz lift, a last low-end filter and the
// cabinet, at an output gain of 0.3. The Twin and its Yarvo variant share
// this chain; TwinVariant holds their differences.
class TwinCombo : public AmpModel {
public:
    static constexpr int32_t kPreampVol = 0;
    static constexpr float kOutputGain = 0.3f;

    void prepare() override;

    // The blocks, in chain order.
    struct Blocks {
        FiltBiQuad brightShelf;  // one of the two runs per block; the other keeps its state
        FiltBiQuad normalShelf;
        FiltBiQuad inputLowShelf;
        FiltThreeBand voicing;
        Tonestack tonestack;
        AmpOversampling oversampling;  // factor and resampler; its FIRs are not run
        AmpPushPull power;
        FiltOnePole dcBlock;
        PotTaper master;  // the Yarvo's only
        PowerSupply sag;
        FiltBiQuad postPeak;
        FiltBiQuad postHighShelf;
        FiltBiQuad lastPostFilter;
        CabSim cabinet;
    };

    const Blocks& blocks() const noexcept { return blocks_; }
    const TwinVariant& variant() const noexcept { return variant_; }
    // The copy of the bright switch the next block compares with 0.5.
    float brightFlag() const noexcept { return bright_.load(std::memory_order_relaxed); }
    float masterTarget() const noexcept { return masterTarget_.load(std::memory_order_relaxed); }

protected:
    template <std::size_t N>
    TwinCombo(const std::array<AmpParameter, N>& table, const TwinVariant& variant)
        : AmpModel(table), variant_(variant), records_(variant.records(), {&blocks_.voicing}) {
        construct(variant.defaultOrder, kOutputGain);
    }

    void fixTubeCurves() override;
    void fixTaperKind() override;
    void applyParameter(int32_t index, float value) override;
    void processChain(const float* in, float* out, int32_t n) noexcept override;

private:
    const TwinVariant& variant_;
    Blocks blocks_;
    AmpToneRecordSelector records_;
    std::atomic<float> bright_{0.0f};
    std::atomic<float> masterTarget_{0.0f};
};

// The Twin: five knobs, the bright switch on by default, cabinet 30 at 512
// taps, records at 44100 and 32000. Registered as "Twin".
class ampTwin final : public TwinCombo {
public:
    static constexpr int32_t kTreble = 1;
    static constexpr int32_t kMiddle = 2;
    static constexpr int32_t kBass = 3;
    static constexpr int32_t kBright = 4;  // "Knob"

    ampTwin();

    static std::span<const AmpRateRecords> toneRecords();
};

// The Yarvo variant: a master volume after the DC blocker (pot law 0), the
// bright switch moved to its own knob and off by default, the treble lifted
// by 0.1, a stronger bright shelf at 2584 Hz, a 135 Hz low shelf in place of
// the high-pass, cabinet 32 with a length that follows the rate, and records
// at all six table rates. Registered as "TwinYarvo".
class ampTwinYarvo final : public TwinCombo {
public:
    static constexpr int32_t kBass = 1;
    static constexpr int32_t kMiddle = 2;
    static constexpr int32_t kTreble = 3;
    static constexpr int32_t kMaster = 4;  // "Knob"
    static constexpr int32_t kBright = 5;  // "Knob"

    ampTwinYarvo();

    static std::span<const AmpRateRecords> toneRecords();
};
