#pragma once

#include "dsp/framework/AntialiasTaps.h"
#include "dsp/framework/LibCommon.h"

// The fixed low-pass FIR that runs at the raised rate before and after an
// oversampled drive stage. Its taps are static data chosen by the exact
// shared sample rate and the oversampling factor (see AntialiasTaps.h).
//
// Direct form: out[i] = Σ_k taps[k]·x[i−k] over the current and earlier
// inputs. The last taps−1 inputs live in fixed storage of the filter's own, so
// any change of block length continues the signal without a step, and nothing
// is allocated after construction. Long calls run in chunks.
class FiltAliasing : public LibCommon {
public:
    // The factor-2 set of the shared rate; at a rate without sets, the
    // 44 100 Hz factor-2 set. History zero.
    FiltAliasing() noexcept;

    // At 44 100, 48 000, 88 200 and 96 000 Hz: stores the factor and, for 2 or
    // 3, selects that set (another factor keeps the taps). At 32 000 and
    // 22 050 Hz: the factor-2 set and factor 2, whatever is asked. At any other
    // rate: nothing. A set with another tap count starts from a zero history;
    // otherwise the history is kept.
    void setType(int factor) noexcept;

    // n samples at the raised rate (the owner passes factor·n). in may equal
    // out. n <= 0 changes nothing.
    void process(const float* in, float* out, int n) noexcept;

    // Zeroes the history, for an owner's refresh.
    void reset() noexcept;

    const float* taps() const noexcept { return taps_; }
    int tapCount() const noexcept { return tapCount_; }
    int factor() const noexcept { return factor_; }

private:
    // Raised-rate samples filtered per pass; longer calls loop.
    static constexpr int kChunk = 512;

    void selectSet(const AntialiasTapSet& set) noexcept;

    const float* taps_ = nullptr;
    int factor_ = 2;
    int tapCount_ = 0;
    // The last tapCount−1 inputs, then room for one chunk of new ones.
    float history_[kAntialiasMaxTaps - 1 + kChunk] = {};
};
