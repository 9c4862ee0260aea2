#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>

#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FiltOnePole.h"
#include "dsp/framework/FiltThreeBand.h"
#include "dsp/framework/FloatBuffer.h"
#include "dsp/framework/KnobFrame.h"
#include "dsp/framework/PitchVoice.h"
#include "dsp/framework/PotTaper.h"
#include "dsp/framework/ToneRecords.h"
#include "dsp/pedals/drive/DriveCurve.h"
#include "dsp/pedals/drive/DriveOversampling.h"

// What a knob of a fuzz drives.
enum class FuzzKnob : uint8_t {
    outputFactor,  // a quintic output factor, applied per block
    volume,        // the smoothed volume gain (the default pot law)
    tone,          // the tone rows
    highShelf,     // high shelf of 12·v − 12 dB at 1500 Hz: flat at 1
    mix,           // wet share
    octave,        // level of the octave-up copy
};

// What sets one fuzz apart from the others.
struct FuzzLayout {
    static constexpr int32_t kMaxKnobs = 5;

    int32_t parameterCount;
    std::array<FuzzKnob, kMaxKnobs> knobs;
    std::array<float, kMaxKnobs> defaults;   // applied in index order
    std::array<int32_t, kMaxKnobs> reapply;  // the knobs prepare sets again, in order
    int32_t reapplyCount;
    // true: the tone straight into a hard limit at ±1, the symmetric drive
    // curve with `curve` and one FIR after it, a 60 Hz high-pass and the
    // output factor. false: a 20 Hz high-pass and the tone, the asymmetric
    // clipper (set 1) between two FIRs, a 60 Hz high-pass, a low-pass at
    // outputLowPassHz, the volume and a fixed ×0.3.
    bool limitedCurve;
    DriveCurveRecord curve;
    float outputLowPassHz;
    // An octave-up copy of the toned signal blended in before the clipper,
    // and a high shelf and a dry/wet mix after it.
    bool octaveVoice;
};

// The fuzzes (fxFuzz, fxFuzzBasic, fxZvexFuzzFactory): the tone control
// before the clipper and no drive knob, so the signal reaches the clipper at
// unity gain and is nearly always clipped hard; the tone rows decide which
// band fuzzes, from a thin, dark setting to a full, open one. The clipper's
// offset is taken away by a 60 Hz output high-pass (no DC blocker). The
// octave fuzz feeds a SoundTouch voice one octave up (band-passed 150 Hz to
// 3 kHz) into the clipper with the dry tone, half of each. Tone records
// b0 = 1 − exp(−2π·f/fs) at the rates each class lists.
//
// Order of construction: the blocks at rest (the volume at 0, so the
// smoothed fuzzes rise from silence), prepare with every knob 0, then the
// defaults in index order. setParameter acts, then stores; prepare sets the
// layout's listed knobs again. The voice is configured in every prepare and
// warmed at the first one only; a rate change never clears it.
class FuzzPedal : public KnobFrame<FuzzLayout::kMaxKnobs> {
public:
    static constexpr int32_t kVolumeKind = 3;
    static constexpr float kFixedOutput = 0.3f;
    static constexpr float kShelfHz = 1500.0f;
    static constexpr float kShelfSlope = 0.7f;
    static constexpr float kOctaveHighPassHz = 150.0f;
    static constexpr float kOctaveLowPassHz = 3000.0f;
    static constexpr float kOctaveQ = 0.7f;
    // The voice's sequence, seek-window and overlap lengths in ms.
    static constexpr int kSequenceMs = 40;
    static constexpr int kSeekWindowMs = 20;
    static constexpr int kOverlapMs = 5;

    void refresh() override {}
    void prepare() override;
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    // The octave-up path: the voice, the block it works on (reserved for
    // 4096 frames) and its band-pass.
    struct OctaveVoice {
        PitchVoice voice;
        FloatBuffer buffer;
        FiltBiQuad highPass;
        FiltBiQuad lowPass;
        int32_t received = 0;  // what the voice returned in the last block
    };

    // The blocks, in chain order.
    struct Blocks {
        FiltOnePole inputHighPass;  // filtered layouts
        FiltThreeBand tone;
        std::optional<OctaveVoice> octave;
        DriveOversampling oversampled;
        FiltOnePole outputHighPass;
        FiltOnePole outputLowPass;  // filtered layouts
        FiltBiQuad highShelf;       // octave layout
        PotTaper volume;            // filtered layouts
    };

    // Read-only views for measurement and tests.
    const Blocks& blocks() const noexcept { return blocks_; }
    const FuzzLayout& layout() const noexcept { return layout_; }
    float outputFactor() const noexcept { return outputFactor_.load(std::memory_order_relaxed); }
    float volumeTarget() const noexcept { return volumeTarget_.load(std::memory_order_relaxed); }
    // The octave buffer of the last block, after its band-pass (empty
    // without the voice), and how many samples the voice returned into it.
    std::span<const float> octaveBlock() const noexcept;
    int32_t octaveReceived() const noexcept { return blocks_.octave ? blocks_.octave->received : 0; }

    // The output factor law: 1.0049686·v − 4.9826275·v² + 14.010824·v³ −
    // 13.627608·v⁴ + 4.5934432·v⁵ in double, stored as float (v limited).
    static float outputFactorOf(float v) noexcept;

    // The tone rows the three share (gains, crossover Hz).
    static const AmpToneRows& toneRows() noexcept;

protected:
    FuzzPedal(const FuzzLayout& layout, std::span<const AmpRateRecords> records);

private:
    void applyParameter(int32_t index, float value) override;
    void processChain(const float* in, float* out, int32_t n) noexcept;
    void processLimited(const float* in, float* out, int32_t n) noexcept;
    void blendOctave(float* out, int32_t n) noexcept;

    const FuzzLayout& layout_;
    Blocks blocks_;
    AmpToneRecordSelector records_;
    // Scalars the audio thread reads, handed to their blocks at each block's start.
    std::atomic<float> outputFactor_{0.0f};
    std::atomic<float> volumeTarget_{0.0f};
    std::atomic<float> mix_{0.0f};
    std::atomic<float> octaveLevel_{0.0f};
};
