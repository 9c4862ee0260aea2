#pragma once

// The anti-aliasing low-pass FIRs that run at the raised rate on both sides of
// every oversampled drive stage. The taps are designed by our own generator
// (tools/antialias_fir) and checked in as dsp/framework/data/AntialiasTaps.cpp.
//
// Each set passes up to about 15.2 kHz (-3 dB) and stops from 21.3 kHz, the
// pass band of the device rate, at two or three times that rate. The sums are
// not 1: the factor-2 sets sum to 1.0766 and the factor-3 sets to 0.9943, and
// the owners' gains count on that.
struct AntialiasTapSet {
    float deviceRate;   // the device rate the set is chosen at (exact match)
    int factor;         // the oversampling factor it was designed for
    int count;          // number of taps
    const float* taps;  // symmetric, linear phase
};

inline constexpr int kAntialiasTapSetCount = 10;
// The longest set (96 000 Hz, factor 3); FiltAliasing sizes its history by it.
inline constexpr int kAntialiasMaxTaps = 75;

// 44100 x2, 48000 x2, 88200 x2, 96000 x2, 44100 x3, 48000 x3, 88200 x3,
// 96000 x3, 32000 x2, 22050 x2.
extern const AntialiasTapSet kAntialiasTapSets[kAntialiasTapSetCount];
