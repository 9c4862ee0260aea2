#pragma once

#include <cstdint>

#include "dsp/framework/AudioNonLinearCurve.h"
#include "dsp/framework/AudioUpDn.h"
#include "dsp/framework/FiltAliasing.h"
#include "dsp/framework/FloatBuffer.h"
#include "dsp/pedals/drive/DriveCurve.h"

// The oversampled clipper of the drive pedals: each sample repeated twice, an
// anti-aliasing FIR, the drive curve (DriveCurve.h, with its bound below the
// pole) or the asymmetric clipper, a second FIR, and the last sample of each
// pair kept. The curve runs at twice the rate so that the harmonics it makes
// above the base Nyquist are filtered before they fold back.
//
// The work buffer is reserved for 2 × kMaxFxFrames at construction: a block
// never allocates. The owner sets the clipper's gains (setDriveCurve) once,
// or hands the section the asymmetric clipper (useAsymmetricClip) instead.
class DriveOversampling {
public:
    static constexpr int32_t kFactor = 2;

    DriveOversampling();

    // The factor and the FIR taps of the shared rate (at a rate without taps
    // the FIRs keep theirs).
    void prepare() noexcept;

    // block holds n ≤ kMaxFxFrames base-rate samples, processed in place.
    // firBefore: the first FIR runs (some pedals filter only after the curve).
    void process(float* block, int32_t n, bool firBefore = true) noexcept;

    // From now on the curve between the FIRs is applyAsymmetricClip with this
    // set rather than the drive curve of `clipper`.
    void useAsymmetricClip(AsymmetricClipSet set) noexcept {
        asymmetric_ = true;
        asymmetricSet_ = set;
    }
    bool runsAsymmetricClip() const noexcept { return asymmetric_; }
    AsymmetricClipSet asymmetricSet() const noexcept { return asymmetricSet_; }

    AudioUpDn resampler;
    FiltAliasing antiAliasBefore;
    FiltAliasing antiAliasAfter;
    int32_t factor = kFactor;
    AudioNonLinearCurve clipper;
    FloatBuffer work;  // the block at the raised rate

private:
    bool asymmetric_ = false;
    AsymmetricClipSet asymmetricSet_ = AsymmetricClipSet::one;
};
