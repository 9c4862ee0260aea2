#pragma once

namespace zorv::test {

// A single-frequency level detector for pitch and tone measurements: the
// amplitude of the sine at `frequency` in n samples, from one Hann-windowed
// DFT bin evaluated at that exact frequency (a sine of amplitude A reads A,
// away from other components by more than the window's main lobe, 2·rate/n).
double toneAmplitude(const float* x, int n, double frequency, double sampleRate);
// The same in dB (20·log10; −infinity for silence).
double toneLevelDb(const float* x, int n, double frequency, double sampleRate);
// The frequency in [low, high], searched in steps of `step` Hz, whose tone
// amplitude is the largest.
double peakFrequency(const float* x, int n, double low, double high, double step, double sampleRate);

}  // namespace zorv::test
