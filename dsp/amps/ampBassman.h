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

// A tweed four-knob combo without preamp tube stages: an input DC blocker,
// the preamp voicing splitter, a 2084 Hz low-pass for the darker input
// (position 0), the tone stack, the presence voicing splitter, then a
// push-pull pair of power tubes driven hard at twice the rate between the
// anti-aliasing filters, a DC blocker, supply sag, two speaker peaks, a high
// shelf and cabinet 19. The output gain is 0.1 at 44100 and 0.2 at 32000.
// Registered as "Bassman".
class ampBassman final : public AmpModel {
public:
    static constexpr int32_t kInput = 0;  // "Knob"
    static constexpr int32_t kPresence = 1;
    static constexpr int32_t kMiddle = 2;
    static constexpr int32_t kBass = 3;
    static constexpr int32_t kTreble = 4;
    static constexpr int32_t kPreampVol = 5;

    static constexpr int kCabinet = 19;

    ampBassman();

    void prepare() override;

    // The blocks, in chain order.
    struct Blocks {
        FiltOnePole inputDcBlock;
        FiltThreeBand preampVoicing;
        FiltOnePole inputLowPass;  // input position 0 only
        Tonestack tonestack;
        FiltThreeBand presenceVoicing;
        AmpOversampling oversampling;
        AmpPushPull power;
        FiltOnePole outputDcBlock;
        PowerSupply sag;
        FiltBiQuad lowPeak;
        FiltBiQuad secondPeak;
        FiltBiQuad highShelf;
        CabSim cabinet;
    };

    const Blocks& blocks() const noexcept { return blocks_; }
    // The input position the next block plays (0 runs the low-pass).
    int32_t inputPosition() const noexcept { return inputPosition_.load(std::memory_order_relaxed); }
    // The model's own output gain, set per rate by prepare.
    float modelOutputGain() const noexcept { return modelOutputGain_.load(std::memory_order_relaxed); }

    // The voicing tables as gains and crossovers, and their records at the
    // listed rates (44100, then 32000; preamp voicing first).
    static const AmpToneRows& preampRows() noexcept;
    static const AmpToneRows& presenceRows() noexcept;
    static std::span<const AmpRateRecords> toneRecords();

protected:
    void fixTubeCurves() override;
    void applyParameter(int32_t index, float value) override;
    void processChain(const float* in, float* out, int32_t n) noexcept override;

private:
    Blocks blocks_;
    AmpToneRecordSelector records_;
    std::atomic<int32_t> inputPosition_{0};
    std::atomic<float> modelOutputGain_;
};
