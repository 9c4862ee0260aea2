#pragma once

// Frequency-sampling design of a linear-phase FIR kernel from a gain curve.
// Tone matching turns its spectral ratio into a filter with it (and then
// makes that minimum phase); it runs on the message thread and allocates.

#include <vector>

inline constexpr int kFirDesignTaps = 2048;
// Bins of the design's frequency mesh: 0, 1/2048, …, 1 of Nyquist.
inline constexpr int kFirDesignMeshBins = kFirDesignTaps + 1;

// Writes a 2048-tap linear-phase kernel (delay 1023.5 samples) into out from
// count points of a gain curve: frequencies f normalised so that 1 is half the
// sample rate, linear gains g. The first frequency counts as 0 and the last as
// 1 whatever they hold; inner frequencies are limited to 0..1. The curve is
// filled linearly into a mesh of 2049 bins from 0 to Nyquist; two equal
// adjacent frequencies make a jump, spread over 82 bins around it. The mesh is
// given the linear phase, mirrored into a 4096-point spectrum, transformed
// back and cut to 2048 taps under a Hamming window. A kernel of even length
// and linear phase has a zero at Nyquist, so the top of the band falls away.
//
// Answers false, with out all zeros, for fewer than two points, a null array,
// a frequency or gain that is not finite, a failed allocation, or a kernel
// that would not be finite. f and g are only read.
[[nodiscard]] bool designFirFromCurve(int count, const float* f, const float* g, float* out);

// The design's first step alone: the curve filled into the 2049 mesh bins
// (bin b at frequency b/2048 of Nyquist), zero where no segment reaches;
// empty for a curve that designFirFromCurve refuses. A jump's transition is
// cut at the ends of the mesh.
std::vector<double> firDesignMesh(int count, const float* f, const float* g);
