#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "dsp/framework/AudioNonLinearCurve.h"
#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FiltOnePole.h"
#include "dsp/framework/KnobFrame.h"
#include "dsp/framework/PotTaper.h"

// Which filters a booster puts around its gain stage.
enum class BoosterFilters : uint8_t {
    none,        // gain → DC blocker → stage → DC blocker
    treble,      // a one-pole high-pass before the gain, a one-pole low-pass at the end
    shelving,    // bass and treble shelves and a volume after the stage
    voiced,      // the shelves, then a switched mid or low boost, then the volume
};

// What a knob of a booster drives.
enum class BoosterKnob : uint8_t {
    gain,        // the gain pot (default law) at v
    scaledGain,  // the gain pot at 0.9·v: the knob never reaches the pot's end
    treble,      // high shelf of 24·v − 12 dB at 3000 Hz
    bass,        // low shelf of 24·v − 12 dB at 100 Hz
    volume,      // 10^((24·v − 12)/20): −12 to +12 dB
    voicing,     // below 0.2 the mid boost, above 0.8 the low boost, else neither
};

// What sets one booster apart from the others.
struct BoosterLayout {
    static constexpr int32_t kMaxKnobs = 5;

    int32_t parameterCount;
    std::array<BoosterKnob, kMaxKnobs> knobs;
    std::array<float, kMaxKnobs> defaults;   // applied in index order
    std::array<int32_t, kMaxKnobs> reapply;  // the knobs prepare sets again, in order
    int32_t reapplyCount;
    BoosterFilters filters;
    double stageGainExponent;                // the stage's input gain is 10^this
    double highPassRadians;                  // treble filters: k = exp(−highPassRadians/fs)
    float lowPassHz;                         // treble filters: the output low-pass corner
};

// The boosters (FxBooster, FxBoosterTreble, FxTrebleBooster, FxBoosterBasic,
// fxSparkBooster): one smoothed gain into the inverting, slightly asymmetric
// valve-like stage of DriveCurve.h (kBoosterCurve) at the base rate, between
// two DC blockers: the first keeps an input offset from moving the operating
// point, the second takes away the stage's resting output of 0.0549. The
// stage is bounded by its own limits (about +0.966 and −1.0), so it needs no
// guard. The layouts add the treble booster's band-pass, or a two-band
// shelving EQ with a volume and, on the spark booster, a voicing switch
// between a 400 Hz mid boost and a 200 Hz low boost.
//
// Order of construction: the blocks at rest (the gain at 0, so a new pedal
// rises from silence), prepare at the shared rate with every knob 0, then
// the defaults in index order. setParameter acts, then stores; prepare sets
// only the layout's listed knobs again.
class BoosterPedal : public KnobFrame<BoosterLayout::kMaxKnobs> {
public:
    static constexpr float kDcBlocker = 0.997f;
    static constexpr int32_t kGainKind = 3;

    void refresh() override {}
    void prepare() override;
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    // The blocks, in chain order.
    struct Blocks {
        FiltOnePole inputHighPass;  // treble filters only
        PotTaper gain;
        FiltOnePole firstDcBlocker;
        AudioNonLinearCurve stage;
        FiltOnePole secondDcBlocker;
        FiltOnePole outputLowPass;  // treble filters only
        FiltBiQuad bassShelf;       // shelving and voiced
        FiltBiQuad trebleShelf;
        FiltBiQuad midBoost;        // voiced only
        FiltBiQuad lowBoost;
    };

    // Read-only views for measurement and tests.
    const Blocks& blocks() const noexcept { return blocks_; }
    const BoosterLayout& layout() const noexcept { return layout_; }
    float gainTarget() const noexcept { return gainTarget_.load(std::memory_order_relaxed); }
    float volumeFactor() const noexcept { return volume_.load(std::memory_order_relaxed); }

    // The volume knob's factor: the exponent in float, the power in double.
    static float volumeFactorOf(float v) noexcept;
    // The spark booster's switch on the voicing value (NaN already read as 0),
    // compared in double: 0.2f is just above 0.2 and selects neither boost,
    // 0.8f is just above 0.8 and selects the low boost.
    enum class Boost : uint8_t { mid, none, low };
    static Boost boostOf(float voicing) noexcept;

protected:
    explicit BoosterPedal(const BoosterLayout& layout);

private:
    void applyParameter(int32_t index, float value) override;
    void processChain(const float* in, float* out, int32_t n) noexcept;

    const BoosterLayout& layout_;
    Blocks blocks_;
    // Scalars the audio thread reads, handed to their blocks at each block's start.
    std::atomic<float> gainTarget_{0.0f};
    std::atomic<float> volume_{1.0f};
    std::atomic<float> voicing_{0.0f};
};
