#pragma once

#include <cstdint>

#include "dsp/framework/AudioNonLinearCurve.h"
#include "dsp/framework/AudioUpDn.h"
#include "dsp/framework/FiltAliasing.h"
#include "dsp/framework/FloatBuffer.h"

// The oversampled clipper of the drive pedals: each sample repeated twice, an
// anti-aliasing FIR, the drive curve (DriveCurve.h, with its bound below the
// pole), a second FIR, and the last sample of each pair kept. The curve runs
// at twice the rate so that the harmonics it makes above the base Nyquist
// are filtered before they fold back.
//
// The work buffer is reserved for 2 × kMaxFxFrames at construction: a block
// never allocates. The owner sets the clipper's gains (setDriveCurve) once.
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

    AudioUpDn resampler;
    FiltAliasing antiAliasBefore;
    FiltAliasing antiAliasAfter;
    int32_t factor = kFactor;
    AudioNonLinearCurve clipper;
    FloatBuffer work;  // the block at the raised rate
};
