#pragma once

#include <array>
#include <atomic>
#include <cstdint>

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

// A Plexi guitar amplifier: a 244 Hz input high-pass, a gain splitter, two
// oversampled 12AX7 stages with only a DC blocker between them (the second
// biased near its bottom, 0.01369), the JCM800 tone stack ahead of the
// presence splitter, the master volume, supply sag, two speaker voicing
// filters, cabinet 3 at 512 taps and an output gain of 1.5. Registered as
// "Plexi".
class ampPlexi final : public AmpModel {
public:
    static constexpr int32_t kPresence = 0;
    static constexpr int32_t kBass = 1;
    static constexpr int32_t kMiddle = 2;
    static constexpr int32_t kTreble = 3;
    static constexpr int32_t kMaster = 4;
    static constexpr int32_t kPreampVol = 5;

    ampPlexi();

    void prepare() override;

    // The blocks, in chain order.
    struct Blocks {
        FiltOnePole inputHighPass;
        FiltThreeBand gainSplitter;  // tone table A
        AmpOversampling oversampling;
        AudioNonLinearCurve tube1;
        FiltOnePole dcBlock1;  // inside the raised rate, at half its base-rate cutoff
        AudioNonLinearCurve tube2;
        FiltOnePole dcBlock2;
        Tonestack tonestack;
        FiltThreeBand presenceSplitter;  // tone table B, after the tone stack
        PotTaper master;
        PowerSupply sag;
        FiltBiQuad speakerLowPass;
        FiltBiQuad speakerHighShelf;
        CabSim cabinet;
    };

    const Blocks& blocks() const noexcept { return blocks_; }
    float masterTarget() const noexcept { return masterTarget_.load(std::memory_order_relaxed); }

    // Table A as gains and crossovers (table B is the JCM800's), and the
    // records at 44100, then 32000.
    static const AmpToneRows& gainRows() noexcept;
    static std::span<const AmpRateRecords> toneRecords();

protected:
    void fixTubeCurves() override;
    void fixTaperKind() override;
    void applyParameter(int32_t index, float value) override;
    void processChain(const float* in, float* out, int32_t n) noexcept override;

private:
    Blocks blocks_;
    AmpToneRecordSelector records_;
    std::atomic<float> masterTarget_{0.0f};
};
