#pragma once

#include <atomic>
#include <cstdint>

#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FiltOnePole.h"
#include "dsp/framework/KnobFrame.h"
#include "dsp/framework/PotTaper.h"
#include "dsp/pedals/drive/DriveOversampling.h"

// The tube driver: a smoothed drive (pot kind 1) and a 100 Hz high-pass into
// the shared drive curve at twice the rate (gains 1), then a DC blocker, a
// ±10 dB treble (3500 Hz) and bass (150 Hz) shelf, a fixed −6 dB dip at
// 500 Hz that takes the boxiness off, the level and a fixed ×0.5. Registered
// as "VESK.BKTubeDriver".
//
//   0 level  0.6: the default pot law
//   1 treble 0.5: high shelf of 20·v − 10 dB (flat at the default)
//   2 bass   0.5: low shelf of 20·v − 10 dB (flat at the default)
//   3 drive  0.6: pot kind 1
//
// Order of construction: the blocks at rest (both gains at 0, so a new pedal
// rises from silence), the defaults in index order, then prepare. setParameter
// acts, then stores; prepare sets the drive, treble, bass and level again, in
// that order.
class fxBKTubeDriver final : public KnobFrame<4> {
public:
    static constexpr int32_t kLevel = 0;
    static constexpr int32_t kTreble = 1;
    static constexpr int32_t kBass = 2;
    static constexpr int32_t kDrive = 3;
    static constexpr int32_t kLevelKind = 3;
    static constexpr int32_t kDriveKind = 1;
    static constexpr float kOutputFactor = 0.5f;

    fxBKTubeDriver();

    void refresh() override {}
    void prepare() override;
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    // The blocks, in chain order.
    struct Blocks {
        PotTaper drive;
        FiltOnePole inputHighPass;
        DriveOversampling oversampled;
        FiltOnePole dcBlocker;
        FiltBiQuad trebleShelf;  // high shelf
        FiltBiQuad bassShelf;    // low shelf
        FiltBiQuad midCut;       // peak
        PotTaper level;
    };

    // Read-only views for measurement and tests.
    const Blocks& blocks() const noexcept { return blocks_; }

private:
    void applyParameter(int32_t index, float value) override;
    void processChain(const float* in, float* out, int32_t n) noexcept;

    Blocks blocks_;
    // Scalars the audio thread reads, handed to their blocks at each block's start.
    std::atomic<float> driveTarget_{0.0f};
    std::atomic<float> levelTarget_{0.0f};
};
