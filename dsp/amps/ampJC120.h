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
#include "dsp/framework/PowerSupply.h"
#include "dsp/framework/Tonestack.h"

// What sets the JC120 and its Tellan variant apart: the cabinet, its length
// and the rates with records.
struct JC120Variant {
    int cabinet;
    int (*cabinetTaps)(double rate);
    std::span<const AmpRateRecords> (*records)();
};

// A clean solid-state combo with a bright switch: a 20 Hz DC blocker, a deep
// low shelf (−15 dB below 560 Hz), a hot voicing splitter, the Dlx65 tone
// stack, a +6 dB bright shelf at 1500 Hz that runs only while the switch is
// exactly 1.0, a lightly driven push-pull stage at twice the rate between
// anti-aliasing filters, a second DC blocker, supply sag, a 504 Hz dip, a
// slight 2.7 kHz lift, a 94 Hz high-pass and the cabinet, at an output gain
// of 0.9. The JC120 and its Tellan variant share this chain; JC120Variant
// holds their differences.
class JC120Combo : public AmpModel {
public:
    static constexpr int32_t kBright = 0;
    static constexpr int32_t kPreampVol = 1;
    static constexpr int32_t kTreble = 2;
    static constexpr int32_t kMiddle = 3;
    static constexpr int32_t kBass = 4;

    void prepare() override;

    // The blocks, in chain order.
    struct Blocks {
        FiltOnePole inputDcBlock;
        FiltBiQuad inputLowShelf;
        FiltThreeBand voicing;
        Tonestack tonestack;
        FiltBiQuad brightShelf;  // skipped, its state frozen, unless the switch is exactly 1.0
        AmpOversampling oversampling;
        AmpPushPull power;
        FiltOnePole outputDcBlock;
        PowerSupply sag;
        FiltBiQuad postPeak;
        FiltBiQuad postHighShelf;
        FiltBiQuad postHighPass;
        CabSim cabinet;
    };

    const Blocks& blocks() const noexcept { return blocks_; }
    const JC120Variant& variant() const noexcept { return variant_; }
    // The copy of "Bright" the next block compares with 1.0.
    float brightFlag() const noexcept { return bright_.load(std::memory_order_relaxed); }

protected:
    explicit JC120Combo(const JC120Variant& variant);

    void fixTubeCurves() override;
    void applyParameter(int32_t index, float value) override;
    void processChain(const float* in, float* out, int32_t n) noexcept override;

private:
    const JC120Variant& variant_;
    Blocks blocks_;
    AmpToneRecordSelector records_;
    std::atomic<float> bright_{0.0f};
};

// The JC120: cabinet 23 at 512 taps, records at 44100 and 32000. Registered
// as "RolandJC120".
class ampJC120 final : public JC120Combo {
public:
    ampJC120();
    static std::span<const AmpRateRecords> toneRecords();
};

// The Tellan variant: cabinet 28 with a length that follows the rate, and
// records at all six table rates. Registered as "JC120Tellan".
class ampJC120Tellan final : public JC120Combo {
public:
    ampJC120Tellan();
    static std::span<const AmpRateRecords> toneRecords();
};
