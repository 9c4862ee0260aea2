#pragma once

#include <atomic>
#include <cstdint>

#include "dsp/framework/AudioNonLinearCurve.h"
#include "dsp/framework/FiltOnePole.h"
#include "dsp/framework/KnobFrame.h"
#include "dsp/framework/PotTaper.h"

// The valve-tone drive: a 150 Hz one-pole high-pass and a smoothed drive into
// one inverting, asymmetric valve-like stage at the base rate (kValveToneCurve
// of DriveCurve.h, input gain 10^0.3), between two DC blockers, then a
// one-pole tone low-pass from 1500 to 10000 Hz and a level of ±12 dB. The
// stage saturates at +0.966342 and −0.999996 by its own limits. Registered as
// "VESK.VoxV810".
//
//   0 level 0.5: 10^((24·v − 12)/20) in float (exactly 1 at the default)
//   1 drive 0.6: the default pot law
//   2 tone  0.4: 1500 + 8500·v Hz in float (4900 Hz at the default)
//
// Order of construction: the blocks at rest (the drive at 0, so a new pedal
// rises from silence), prepare at the shared rate with every knob 0, then the
// defaults (drive, level, tone). setParameter acts, then stores; prepare sets
// only the tone again.
class fxVoxV810ValveTone final : public KnobFrame<3> {
public:
    static constexpr int32_t kLevel = 0;
    static constexpr int32_t kDrive = 1;
    static constexpr int32_t kTone = 2;
    static constexpr int32_t kDriveKind = 3;

    fxVoxV810ValveTone();

    void refresh() override {}
    void prepare() override;
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    // The blocks, in chain order.
    struct Blocks {
        FiltOnePole inputHighPass;
        PotTaper drive;
        FiltOnePole firstDcBlocker;
        AudioNonLinearCurve stage;
        FiltOnePole secondDcBlocker;
        FiltOnePole toneLowPass;
    };

    // Read-only views for measurement and tests.
    const Blocks& blocks() const noexcept { return blocks_; }
    float levelFactor() const noexcept { return level_.load(std::memory_order_relaxed); }
    float toneHz() const noexcept { return toneHz_.load(std::memory_order_relaxed); }

    // The level knob's factor, in float throughout.
    static float levelFactorOf(float v) noexcept;

private:
    void applyParameter(int32_t index, float value) override;
    void processChain(const float* in, float* out, int32_t n) noexcept;

    Blocks blocks_;
    // Scalars the audio thread reads.
    std::atomic<float> driveTarget_{0.0f};
    std::atomic<float> level_{0.0f};
    std::atomic<float> toneHz_{0.0f};  // for the page and tests; the low-pass holds its design
};
