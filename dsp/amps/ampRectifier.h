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

// What sets the two Rectifier models apart, as data.
struct RectifierVariant {
    // The splitter records by rate, 44100 first (gain, then presence).
    std::span<const AmpRateRecords> (*toneRecords)();
    // prepare applies the stored values again in this order.
    std::span<const int32_t> order;
    int cabinet;
    int (*cabinetTaps)(double rate);
    float midCutDb, midCutQ;
    // The Rectifier's speaker voicing after the mid cut: a low bump and a
    // treble cut that runs while the knob (6) is below 0.5.
    bool speakerVoicing;
    // The Yarvo's two input shelves on knobs 6 and 7.
    bool knobShelves;
};

// A high-gain amplifier with two cascaded tube stages: an input low-pass and
// low shelf, a gain splitter, two oversampled stages on curves of their own
// (clipping against their limits) with a DC blocker and a one-pole low-pass
// between them, a presence splitter, the "Rect2" tone stack, the master, a
// quick supply sag, a 1 kHz mid cut and a cabinet. The registered classes
// below differ only in their RectifierVariant and parameter table.
class AmpRectifierCore : public AmpModel {
public:
    static constexpr int32_t kMaster = 0;
    static constexpr int32_t kPresence = 1;
    static constexpr int32_t kBass = 2;
    static constexpr int32_t kMiddle = 3;
    static constexpr int32_t kTreble = 4;
    static constexpr int32_t kPreampVol = 5;
    static constexpr int32_t kKnob6 = 6;  // Rectifier: treble cut below 0.5; Yarvo: low shelf
    static constexpr int32_t kKnob7 = 7;  // Yarvo only: high shelf

    // The stage curves: quartic, clamped to their limits, re-zeroed at the
    // offset (c0 as listed is what re-zeroing gives).
    struct Curve {
        float inGain, offset, lo, hi, c0, c1, c2, c3, c4, outGain;
    };
    static const Curve& curveA() noexcept;
    static const Curve& curveB() noexcept;
    // The gain of a knob shelf for knob value v: 30v − 15 dB, v limited to
    // 0..1 (NaN as 0).
    static float knobShelfGainDb(float v) noexcept;
    static const AmpToneRows& gainRows() noexcept;

    void prepare() final;

    // The blocks, in chain order.
    struct Blocks {
        FiltBiQuad inputLowPass;
        FiltBiQuad inputLowShelf;
        FiltThreeBand gainSplitter;
        FiltBiQuad knobLowShelf;   // with knob shelves only
        FiltBiQuad knobHighShelf;  // likewise
        AmpOversampling oversampling;
        AudioNonLinearCurve tube1;
        FiltOnePole dcBlock;  // inside the raised rate, at 20 div factor
        FiltOnePole interStageLowPass;
        AudioNonLinearCurve tube2;
        FiltThreeBand presenceSplitter;
        Tonestack tonestack;
        PotTaper master;
        PowerSupply sag;
        FiltBiQuad midCut;
        FiltBiQuad lowBump;     // with the speaker voicing only
        FiltBiQuad trebleCut;   // likewise, while knob 6 is below 0.5
        CabSim cabinet;
    };

    const Blocks& blocks() const noexcept { return blocks_; }
    const RectifierVariant& variant() const noexcept { return variant_; }
    float masterTarget() const noexcept { return masterTarget_.load(std::memory_order_relaxed); }

protected:
    template <std::size_t N>
    AmpRectifierCore(const std::array<AmpParameter, N>& parameters, const RectifierVariant& variant)
        : AmpModel(parameters),
          variant_(variant),
          records_(variant.toneRecords(), {&blocks_.gainSplitter, &blocks_.presenceSplitter}) {
        construct(variant_.order, 1.0f);
    }

    void fixTubeCurves() final;
    void fixTaperKind() final;
    void applyParameter(int32_t index, float value) final;
    void processChain(const float* in, float* out, int32_t n) noexcept final;

private:
    const RectifierVariant& variant_;
    Blocks blocks_;
    AmpToneRecordSelector records_;
    std::atomic<float> masterTarget_{0.0f};
};

// The Rectifier: records at 44100 and 32000, cabinet 12 at 512 taps at every
// rate, a −6.19 dB mid cut, a low bump and the switchable treble cut.
// Registered as "Rectifier".
class ampRectifier final : public AmpRectifierCore {
public:
    ampRectifier();
    static std::span<const AmpRateRecords> toneRecords();
};

// The Yarvo variant: records at six rates, cabinet 11 spanning 512 taps of
// 44100 at every rate, two knob shelves before the stages, a softer mid cut
// and no speaker voicing. Registered as "RectifierYarvo".
class ampRectifierYarvo final : public AmpRectifierCore {
public:
    ampRectifierYarvo();
    static std::span<const AmpRateRecords> toneRecords();
};
