#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

#include "dsp/framework/FiltOnePole.h"
#include "dsp/framework/FiltThreeBand.h"
#include "dsp/framework/KnobFrame.h"
#include "dsp/framework/PotTaper.h"
#include "dsp/framework/ToneRecords.h"
#include "dsp/pedals/drive/DriveCurve.h"
#include "dsp/pedals/drive/DriveOversampling.h"

// What a knob of a muff drives.
enum class MuffKnob : uint8_t {
    volume,   // the volume gain, a linear pot (kind 6)
    tone,     // the tone rows
    sustain,  // the sustain gain, at the layout's pot kind
    blend,    // the dry/wet blend, the knob itself
};

// What sets one muff apart from the others.
struct MuffLayout {
    static constexpr int32_t kKnobs = 3;

    std::array<MuffKnob, kKnobs> knobs;
    std::array<float, kKnobs> defaults;      // applied in index order
    std::array<int32_t, kKnobs> reapply;     // the order prepare sets them again
    int32_t sustainKind;                     // 3, or 1 on the bass muff
    // true: the asymmetric clipper (set 2) between two FIRs; false: the
    // symmetric drive curve with `curve`, one FIR after it.
    bool asymmetricClip;
    DriveCurveRecord curve;
    double highPassRadians;                  // input high-pass k = exp(−highPassRadians/fs)
    bool dryBlend;                           // the output is a dry/wet blend rather than a volume
};

// The muff fuzzes (fxHarmonixBigMuff, fxBigMuff, fxBassBigMuff): a sustain
// gain into an input high-pass (100, 20 or 250 Hz) and a 1500 Hz low-pass
// that softens what reaches the clipper, the clipper at twice the rate, a
// DC blocker at 0.997, 2000 and 3100 Hz low-passes for the muff's woolly top,
// and a three-band tone whose rows sweep from a bassy, mid-scooped setting to
// a trebly one; then a volume, or on the bass muff a dry/wet blend that keeps
// the low end of the clean signal. Tone records b0 = 1 − exp(−2π·f/fs) at
// the rates each class lists.
//
// Order of construction: the blocks at rest (gains at 0, so a new pedal
// rises from silence), prepare with every knob 0, then the defaults in index
// order. setParameter acts, then stores; prepare sets the knobs again in the
// layout's order.
class MuffFuzz : public KnobFrame<MuffLayout::kKnobs> {
public:
    static constexpr float kDcBlocker = 0.997f;
    static constexpr float kPreClipLowPassHz = 1500.0f;
    static constexpr float kFirstLowPassHz = 2000.0f;
    static constexpr float kSecondLowPassHz = 3100.0f;
    static constexpr int32_t kVolumeKind = 6;

    void refresh() override {}
    void prepare() override;
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    // The blocks, in chain order.
    struct Blocks {
        PotTaper sustain;
        FiltOnePole inputHighPass;
        FiltOnePole preClipLowPass;
        DriveOversampling oversampled;
        FiltOnePole dcBlocker;
        FiltOnePole firstLowPass;
        FiltOnePole secondLowPass;
        FiltThreeBand tone;
        PotTaper volume;  // volume layouts
    };

    // Read-only views for measurement and tests.
    const Blocks& blocks() const noexcept { return blocks_; }
    const MuffLayout& layout() const noexcept { return layout_; }
    float sustainTarget() const noexcept { return sustainTarget_.load(std::memory_order_relaxed); }
    float volumeTarget() const noexcept { return volumeTarget_.load(std::memory_order_relaxed); }
    float blendFactor() const noexcept { return blend_.load(std::memory_order_relaxed); }

    // The tone rows the three share (gains, crossover Hz).
    static const AmpToneRows& toneRows() noexcept;

protected:
    MuffFuzz(const MuffLayout& layout, std::span<const AmpRateRecords> records);

private:
    void applyParameter(int32_t index, float value) override;
    void processChain(const float* in, float* out, int32_t n) noexcept;

    const MuffLayout& layout_;
    Blocks blocks_;
    AmpToneRecordSelector records_;
    // Scalars the audio thread reads, handed to their blocks at each block's start.
    std::atomic<float> sustainTarget_{0.0f};
    std::atomic<float> volumeTarget_{0.0f};
    std::atomic<float> blend_{0.0f};
};
