#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <string>

#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FiltOnePole.h"
#include "dsp/framework/FiltThreeBand.h"
#include "dsp/framework/KnobFrame.h"
#include "dsp/framework/PotTaper.h"
#include "dsp/framework/ToneRecords.h"
#include "dsp/pedals/drive/DriveCurve.h"
#include "dsp/pedals/drive/DriveOversampling.h"

// What sets one OCD-style overdrive apart from the other.
struct OCDVoicing {
    std::array<float, 4> defaults;  // level, tone, drive, voicing
    // true: the asymmetric clipper (set 1) between two FIRs; false: the
    // symmetric drive curve with `curve`, one FIR after it.
    bool asymmetricClip;
    DriveCurveRecord curve;
    // true: the voicing switch also moves the low shelf (0 or 6.5 dB);
    // false: the shelf stays at fixedShelfDb, set by prepare.
    bool shelfFollowsVoicing;
    float fixedShelfDb;
    float outputFactor;  // after the tone block; 1 for none
};

// The OCD overdrives (fxFulltoneOCD, fxDistortionOCD): a smoothed drive
// gain into a 750 Hz high-pass, a clipper at twice the rate, a 50 Hz DC
// blocker, and a voicing switch that moves the output low-pass (1000 or
// 1350 Hz), a −10 dB mid cut (525 or 825 Hz) and, on the Fulltone, a
// 125 Hz low shelf: "LP" is darker and scooped lower, "HP" opens the top and
// fattens the bottom. A three-band tone whose rows run from a dark, thin
// setting to a bright one with a wide top band (6600 Hz), then the level.
// Tone records b0 = 1 − exp(−2π·f/fs) at the rates each class lists.
//
// Order of construction: the blocks at rest (gains at 0, so a new pedal
// rises from silence), prepare with every knob 0, then drive, tone, level
// and the voicing. setParameter acts, then stores; prepare sets the voicing,
// then the tone again.
class OCDOverdrive : public KnobFrame<4> {
public:
    static constexpr int32_t kLevel = 0;
    static constexpr int32_t kTone = 1;
    static constexpr int32_t kDrive = 2;
    static constexpr int32_t kVoicing = 3;
    static constexpr int32_t kDriveKind = 1;
    static constexpr int32_t kLevelKind = 3;

    // The voicing settings of one switch position.
    struct Setting {
        float midCutHz;
        float lowPassHz;
        float shelfDb;  // with shelfFollowsVoicing
    };
    static constexpr Setting kLP{525.0f, 1000.0f, 0.0f};
    static constexpr Setting kHP{825.0f, 1350.0f, 6.5f};
    static constexpr float kMidCutDb = -10.0f;
    static constexpr float kMidCutQ = 0.65f;
    static constexpr float kShelfHz = 125.0f;
    static constexpr float kShelfSlope = 3.0f;  // S = 0.75

    // The settings "HP" applies from 0.5 on, while its text reads "HP" only
    // above 0.5; NaN reads as 0 for both.
    static bool appliesHP(float voicing) noexcept;
    static bool readsHP(float voicing) noexcept;

    std::wstring getParameterText(int32_t index) override;
    void refresh() override {}
    void prepare() override;
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    // The blocks, in chain order.
    struct Blocks {
        PotTaper driveGain;
        FiltOnePole inputHighPass;
        DriveOversampling oversampled;
        FiltOnePole dcBlocker;
        FiltOnePole outputLowPass;
        FiltBiQuad midCut;
        FiltBiQuad lowShelf;
        FiltThreeBand tone;
        PotTaper level;
    };

    // Read-only views for measurement and tests.
    const Blocks& blocks() const noexcept { return blocks_; }
    const OCDVoicing& voicing() const noexcept { return voicing_; }
    float driveTarget() const noexcept { return driveTarget_.load(std::memory_order_relaxed); }
    float levelTarget() const noexcept { return levelTarget_.load(std::memory_order_relaxed); }

    // The tone rows both classes share (gains, crossover Hz).
    static const AmpToneRows& toneRows() noexcept;

protected:
    OCDOverdrive(const OCDVoicing& voicing, std::span<const AmpRateRecords> records);

private:
    void applyParameter(int32_t index, float value) override;
    void applyVoicing(const Setting& setting) noexcept;
    void processChain(const float* in, float* out, int32_t n) noexcept;

    const OCDVoicing& voicing_;
    Blocks blocks_;
    AmpToneRecordSelector records_;
    // Scalars the audio thread reads, handed to their blocks at each block's start.
    std::atomic<float> driveTarget_{0.0f};
    std::atomic<float> levelTarget_{0.0f};
};
