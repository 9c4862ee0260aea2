#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

#include "dsp/amps/AmpModel.h"
#include "dsp/amps/AmpPushPull.h"
#include "dsp/amps/AmpToneRecords.h"
#include "dsp/framework/CabSim.h"
#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FiltOnePole.h"
#include "dsp/framework/FiltThreeBand.h"
#include "dsp/framework/PotTaper.h"
#include "dsp/framework/PowerSupply.h"

// A push-pull power amplifier on its own, at the base rate: an input DC
// blocker, a three-band EQ of fixed peaks at 82, 700 and 4500 Hz, the
// presence splitter (the Bassman's presence voicing), the drive into the
// push-pull pair, a DC blocker, supply sag, the bass speaker voicing and
// cabinet 22 at 512 taps. Registered as "PowerAmp".
class ampPoweramp final : public AmpModel {
public:
    static constexpr int32_t kPreampVol = 0;
    static constexpr int32_t kPresence = 1;
    static constexpr int32_t kBass = 2;
    static constexpr int32_t kMiddle = 3;
    static constexpr int32_t kTreble = 4;

    static constexpr int kCabinet = 22;
    static constexpr int kCabinetTaps = 512;
    static constexpr float kBassHz = 82.0f, kMiddleHz = 700.0f, kTrebleHz = 4500.0f;

    ampPoweramp();

    void prepare() override;

    // The blocks, in chain order.
    struct Blocks {
        FiltOnePole inputDcBlock;
        FiltBiQuad bass;
        FiltBiQuad middle;
        FiltBiQuad treble;
        FiltThreeBand presence;
        PotTaper drive;
        AmpPushPull power;
        FiltOnePole outputDcBlock;
        PowerSupply sag;
        FiltBiQuad lowPeak;
        FiltBiQuad midDip;
        FiltBiQuad highShelf;
        CabSim cabinet;
    };

    const Blocks& blocks() const noexcept { return blocks_; }
    float driveTarget() const noexcept { return driveTarget_.load(std::memory_order_relaxed); }

    // The presence records at 44100, 32000 and 22050, in that order.
    static std::span<const AmpRateRecords> toneRecords();

protected:
    void fixTubeCurves() override;
    void fixTaperKind() override;
    void applyParameter(int32_t index, float value) override;
    void processChain(const float* in, float* out, int32_t n) noexcept override;

private:
    Blocks blocks_;
    AmpToneRecordSelector records_;
    std::atomic<float> driveTarget_{0.0f};
};
