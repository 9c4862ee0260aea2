/*
 * Raises a block to the higher rate in the work buffer, filters and clips it there in place, then
 * writes it back over the caller's block.
 */
#include "dsp/pedals/drive/DriveOversampling.h"

#include "dsp/framework/FxLimits.h"
#include "dsp/pedals/drive/DriveCurve.h"

DriveOversampling::DriveOversampling() { work.reserve(kFactor * kMaxFxFrames); }

void DriveOversampling::prepare() noexcept {
    factor = kFactor;
    antiAliasBefore.setType(factor);
    antiAliasAfter.setType(factor);
}

void DriveOversampling::process(float* block, int32_t n, bool firBefore) noexcept {
    float* up = work.resize(factor * n);
    // A block of 256 becomes 512 samples, the count that the FIRs and the clipper run on.
    const int32_t m = factor * n;
    AudioUpDn::interleaveUp(block, up, factor, n);
    if (firBefore)
        antiAliasBefore.process(up, up, m);
    if (asymmetric_)
        applyAsymmetricClip(up, m, asymmetricSet_);
    else
        processDriveCurve(clipper, up, up, m);
    antiAliasAfter.process(up, up, m);
    AudioUpDn::interleaveDown(up, block, factor, n);
}
