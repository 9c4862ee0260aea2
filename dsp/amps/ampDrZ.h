#pragma once

#include <array>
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

// A simple three-knob amplifier: a gain splitter and the "Route66" tone
// stack (middle fixed at half) in front of a push-pull power stage at twice
// the rate, a DC blocker, the sag, three voicing filters and cabinet 18 at
// 512 taps, with an output gain of 0.3. No master, no presence. Every stage
// is linear or odd, so the model is odd-symmetric and silent at rest.
// Registered as "DrZ".
class ampDrZ final : public AmpModel {
public:
    static constexpr int32_t kTreble = 0;
    static constexpr int32_t kBass = 1;
    static constexpr int32_t kPreampVol = 2;

    static constexpr float kMiddle = 0.5f;
    static constexpr int32_t kToneStackModel = 13;

    ampDrZ();

    void prepare() override;

    // The power tube, with this model's own digits.
    static const RationalCurveShape& powerTube() noexcept;
    static float powerDrive() noexcept;
    static constexpr float kPowerOffset = 0.205f;

    static const AmpToneRows& gainRows() noexcept;
    static std::span<const AmpRateRecords> toneRecords();

    // The blocks, in chain order.
    struct Blocks {
        FiltThreeBand gainSplitter;
        Tonestack tonestack;
        AmpOversampling oversampling;
        AmpPushPull power;
        FiltOnePole dcBlock;
        PowerSupply sag;
        FiltBiQuad highShelf;
        FiltBiQuad midCut;
        FiltBiQuad lowPeak;
        CabSim cabinet;
    };

    const Blocks& blocks() const noexcept { return blocks_; }

protected:
    void fixTubeCurves() override;
    void applyParameter(int32_t index, float value) override;
    void processChain(const float* in, float* out, int32_t n) noexcept override;

private:
    Blocks blocks_;
    AmpToneRecordSelector records_;
};
