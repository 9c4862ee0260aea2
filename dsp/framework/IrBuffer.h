#pragma once

#include <memory>

class PartitionedConvolver;

// The FIR convolver that holds one impulse response: the impulse-response
// loader, the cabinet combination stage, the FIR combiner and tone matching
// each own one per channel. A thin owner of the partitioned convolution
// engine: out[i] = Σ_k response[k]·x[i−k] over the current and every earlier
// input, for any block length (a change of length never restarts the
// history) and for calls longer than the graph's blocks.
//
// Only resize and reserve allocate, and only beyond the largest size held so
// far. Movable, so an owner can keep two and hand over between them.
class IrBuffer {
public:
    IrBuffer();
    ~IrBuffer();
    IrBuffer(IrBuffer&&) noexcept;
    IrBuffer& operator=(IrBuffer&&) noexcept;
    IrBuffer(const IrBuffer&) = delete;
    IrBuffer& operator=(const IrBuffer&) = delete;

    // A zeroed response of n taps and an empty history: every resize starts
    // afresh, even to the same n. n ≤ 0 is the empty response, whose
    // convolution is silence.
    void resize(int n);
    // Room for responses of n taps without changing the response or history.
    void reserve(int n);

    // Copies size() floats from data; null changes nothing.
    void setResponse(const float* data) noexcept;

    // m outputs from m inputs; in may equal out; m ≤ 0 does nothing. Before
    // any resize the output is silence.
    void convolve(const float* in, float* out, int m) noexcept;

    int size() const noexcept { return taps_; }
    int capacity() const noexcept;

private:
    std::unique_ptr<PartitionedConvolver> engine_;
    int taps_ = 0;
};
