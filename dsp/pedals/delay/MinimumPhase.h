#pragma once

// The minimum-phase transform of a 2048-tap FIR kernel and two measurements
// of a kernel's response. Tone matching turns its linear-phase match filter
// into a minimum-phase one with these, on the message thread: they allocate
// and must never run on the audio thread.

inline constexpr int kMinimumPhaseTaps = 2048;

// Replaces the 2048 doubles of kernel by the minimum-phase kernel with the
// same magnitude response, by the real-cepstrum method on a 4096-point real
// FFT from the pool: the log magnitude's cepstrum is folded into an odd
// sequence whose transform is the minimum phase, and the magnitude is put
// back with that phase. The DC and Nyquist bins keep their magnitudes (a
// negative value there would otherwise leave a ripple of 2|R|/4096 over every
// tap). Cepstral aliasing and the cut to 2048 taps leave about 0.02 dB of
// magnitude error below 0.9 of Nyquist.
//
// Answers false, with the kernel all zeros, for a kernel holding a value that
// is not finite, when no transform or memory could be had, or when the result
// would not be finite; false for a null kernel. The same input always gives
// bit-identical output.
[[nodiscard]] bool makeMinimumPhase(double* kernel);

// The response of the 2048-tap kernel h at w radians per sample:
// re = Σ h[k] cos(kw), im = Σ h[k] sin(−kw), by the two-term recurrence with
// c = 2 cos w in double. False, with re = im = 0, for a null kernel, a w that
// is not finite, or a result that is not finite.
[[nodiscard]] bool firResponseAt(const double* kernel, double w, double& re, double& im);

// The response at w (as firResponseAt) and the group delay in samples,
// −Δphase/Δw between w − 1e-9 and w + 1e-9 after w is limited to [0, π] and
// the two points to [0, π]; when the two phases differ by more than π the
// second moves by 2π toward the first. False, with all three zero, for a null
// kernel, a NaN w, or a result that is not finite.
[[nodiscard]] bool firGroupDelayAt(const double* kernel, double w, double& re, double& im, double& delay);
