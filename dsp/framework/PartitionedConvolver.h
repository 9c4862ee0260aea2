#pragma once

#include <vector>

struct kiss_fftr_state;

// Exact, zero-latency linear convolution of a stream with a finite response:
// out[i] = Σ_k h[k]·x[i−k] over the current and every earlier input, whatever
// the block lengths the caller hands in.
//
// A uniformly partitioned overlap-save convolver on KissFFT: partitions of
// P = 64 samples, transforms of 128 points and a ring of input spectra. A call
// that holds a whole partition from its start computes that partition's output
// entirely in the frequency domain. Otherwise the convolver takes, at the
// partition's start, the tail of the response (partitions 1..K−1) from the
// complete earlier partitions in one inverse transform and adds the first P
// taps sample by sample, so nothing waits for a partition to fill. Responses of
// at most P taps run direct only.
//
// Everything is allocated at construction for a capacity of taps; setResponse
// within that capacity, process and reset allocate nothing. The input history
// does not depend on the response, so a new response continues the signal.
// Each convolver owns its transform configurations: never share one between
// threads.
class PartitionedConvolver {
public:
    static constexpr int kPartition = 64;
    static constexpr int kFftSize = 2 * kPartition;
    static constexpr int kBins = kPartition + 1;
    // Floats per stored spectrum: bins 0..P−1, with the real Nyquist value in
    // the imaginary slot of the real DC bin, so the multiply-add runs in whole
    // vectors with nothing padded.
    static constexpr int kBinStride = kPartition;

    explicit PartitionedConvolver(int capacityTaps);
    ~PartitionedConvolver();
    PartitionedConvolver(const PartitionedConvolver&) = delete;
    PartitionedConvolver& operator=(const PartitionedConvolver&) = delete;

    // Takes the first `taps` samples of h (limited to the capacity; a null h or
    // taps ≤ 0 is the empty response, which gives silence). Allocates nothing.
    // The input history is kept.
    void setResponse(const float* h, int taps) noexcept;

    // n outputs from n inputs; in may equal out; n ≤ 0 does nothing. A
    // non-finite input sample enters the history as 0, so it spoils no output
    // and the convolver never has to recover from it.
    void process(const float* in, float* out, int n) noexcept;

    // Forgets the input history (silence before the next sample).
    void reset() noexcept;

    int capacity() const noexcept { return capacity_; }
    int taps() const noexcept { return taps_; }

private:
    void forward(const float* time, float* re, float* im) noexcept;
    void inverse(const float* re, const float* im, float* time) noexcept;
    // Σ over filter partitions first..parts_−1 of the spectrum of input
    // partition (current − j) times filter partition j, into accRe_/accIm_.
    void accumulate(int first) noexcept;
    void computeTail() noexcept;
    void finishPartition() noexcept;
    void processDirect(const float* tail, float* out, int n) noexcept;

    int capacity_ = 0;
    int maxParts_ = 0;       // partitions the capacity needs
    bool useSpectra_ = false; // capacity above one partition: keep the input spectra
    int taps_ = 0;
    int headTaps_ = 0;       // min(taps, P), run directly
    int parts_ = 0;          // partitions of the current response

    kiss_fftr_state* fwd_ = nullptr;
    kiss_fftr_state* inv_ = nullptr;

    std::vector<float> head_;      // the first P taps
    std::vector<float> filterRe_;  // maxParts_ spectra of the response partitions, scaled by 1/N
    std::vector<float> filterIm_;
    std::vector<float> ringRe_;    // maxParts_ spectra of [previous, current] input partitions
    std::vector<float> ringIm_;
    int ringNext_ = 0;             // slot the current partition's spectrum goes to

    std::vector<float> window_;    // previous partition then current partition, 2P samples
    int pos_ = 0;                  // samples of the current partition received
    std::vector<float> tail_;      // tail contribution to the current partition
    bool tailReady_ = false;

    std::vector<float> accRe_, accIm_;
    std::vector<float> time_;      // one transform's time samples
    std::vector<float> cpx_;       // interleaved spectrum for KissFFT (kBins pairs)
};
