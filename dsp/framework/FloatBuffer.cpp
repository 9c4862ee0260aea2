/*
 * Manages a run of floats that the buffer either owns on the heap or merely refers to. owns_
 * decides whether release frees the memory, and capacity_ lets an owned buffer shrink and grow
 * again without allocating. Operations that need new storage allocate it before releasing the old,
 * so a failed allocation leaves the contents intact.
 */
#include "dsp/framework/FloatBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

FloatBuffer::~FloatBuffer() { release(); }

FloatBuffer::FloatBuffer(const FloatBuffer& other) {
    if (other.length_ > 0) {
        resize(other.length_);
        std::memcpy(samples_, other.samples_, sizeof(float) * static_cast<size_t>(other.length_));
    }
}

// A buffer that refers to outside memory of the same length keeps referring to it, so the copy is
// written there. With a different length, resize first gives it storage of its own.
FloatBuffer& FloatBuffer::operator=(const FloatBuffer& other) {
    if (this != &other) {
        resize(other.length_);
        if (other.length_ > 0)
            std::memcpy(samples_, other.samples_, sizeof(float) * static_cast<size_t>(other.length_));
    }
    return *this;
}

// The source ends empty and owning nothing, so the memory is freed once.
FloatBuffer::FloatBuffer(FloatBuffer&& other) noexcept
    : length_(std::exchange(other.length_, 0)),
      samples_(std::exchange(other.samples_, nullptr)),
      owns_(std::exchange(other.owns_, false)),
      capacity_(std::exchange(other.capacity_, 0)) {}

FloatBuffer& FloatBuffer::operator=(FloatBuffer&& other) noexcept {
    if (this != &other) {
        release();
        length_ = std::exchange(other.length_, 0);
        samples_ = std::exchange(other.samples_, nullptr);
        owns_ = std::exchange(other.owns_, false);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

void FloatBuffer::release() noexcept {
    if (owns_)
        delete[] samples_;
    samples_ = nullptr;
    length_ = 0;
    capacity_ = 0;
    owns_ = false;
}

float* FloatBuffer::resize(int n) {
    n = std::max(n, 0);
    // An unchanged length keeps the samples; a changed one zeroes the whole buffer, including
    // after a shrink.
    if (n == length_)
        return samples_;
    if (!owns_ || n > capacity_) {
        // At least one float is allocated, so an owned buffer has a valid pointer even at length
        // 0.
        float* fresh = new float[static_cast<size_t>(std::max(n, 1))];
        release();
        samples_ = fresh;
        owns_ = true;
        capacity_ = std::max(n, 1);
    }
    length_ = n;
    std::memset(samples_, 0, sizeof(float) * static_cast<size_t>(n));
    return samples_;
}

void FloatBuffer::reserve(int n) {
    if (owns_ && n <= capacity_)
        return;
    if (n <= 0 && owns_)
        return;
    // Including length_ keeps the copy in bounds when a referring buffer of 100 samples reserves
    // 10; it then owns 100.
    const int cap = std::max({n, length_, 1});
    float* fresh = new float[static_cast<size_t>(cap)];
    if (length_ > 0)
        std::memcpy(fresh, samples_, sizeof(float) * static_cast<size_t>(length_));
    // release sets length_ to 0, so the length is saved across it.
    const int keep = length_;
    release();
    samples_ = fresh;
    owns_ = true;
    capacity_ = cap;
    length_ = keep;
}

// The caller keeps ownership and must keep the memory alive while it is referred to. Since release
// runs first, samples must not point into storage this buffer owns.
void FloatBuffer::refer(float* samples, int n) {
    release();
    samples_ = samples;
    length_ = samples ? std::max(n, 0) : 0;
    capacity_ = length_;
    owns_ = false;
}

void FloatBuffer::clear() noexcept {
    if (samples_ && length_ > 0)
        std::memset(samples_, 0, sizeof(float) * static_cast<size_t>(length_));
}

void FloatBuffer::addFrom(const FloatBuffer& other) noexcept {
    // Different lengths add nothing at all, rather than mixing the common part.
    if (other.length_ != length_ || length_ == 0)
        return;
    float* dst = samples_;
    const float* src = other.samples_;
    const int n = length_;
    for (int i = 0; i < n; ++i)
        dst[i] += src[i];
}

void FloatBuffer::applyGain(float gain) noexcept {
    float* s = samples_;
    const int n = length_;
    for (int i = 0; i < n; ++i)
        s[i] *= gain;
}

// Copies the shorter length and leaves the rest of a longer destination as it was. memmove is
// needed because two buffers may refer to overlapping memory.
void copyFloatBuffer(FloatBuffer& destination, const FloatBuffer& source) noexcept {
    const int n = std::min(destination.size(), source.size());
    if (n > 0 && destination.data() != source.data())
        std::memmove(destination.data(), source.data(), sizeof(float) * static_cast<size_t>(n));
}
