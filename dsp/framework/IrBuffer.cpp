/*
 * Holds one convolution engine, created when a length above the present capacity is first asked
 * for, and passes responses and blocks on to it. Until then there is no engine and convolve writes
 * zeros itself.
 */
#include "dsp/framework/IrBuffer.h"

#include <cstring>

#include "dsp/framework/PartitionedConvolver.h"

IrBuffer::IrBuffer() = default;
IrBuffer::~IrBuffer() = default;
IrBuffer::IrBuffer(IrBuffer&&) noexcept = default;
IrBuffer& IrBuffer::operator=(IrBuffer&&) noexcept = default;

int IrBuffer::capacity() const noexcept { return engine_ ? engine_->capacity() : 0; }

void IrBuffer::reserve(int n) {
    if (n > capacity())
        engine_ = std::make_unique<PartitionedConvolver>(n);
}

void IrBuffer::resize(int n) {
    taps_ = n > 0 ? n : 0;
    reserve(taps_);
    // No engine exists after resize(0) on a fresh buffer, because a capacity of 0 already
    // suffices.
    if (engine_) {
        // All-zero taps and the empty response convolve alike: to silence.
        engine_->setResponse(nullptr, 0);
        engine_->reset();
    }
}

void IrBuffer::setResponse(const float* data) noexcept {
    if (data && engine_)
        engine_->setResponse(data, taps_);
}

void IrBuffer::convolve(const float* in, float* out, int m) noexcept {
    if (m <= 0 || !in || !out)
        return;
    if (!engine_) {
        std::memset(out, 0, sizeof(float) * static_cast<size_t>(m));
        return;
    }
    engine_->process(in, out, m);
}
