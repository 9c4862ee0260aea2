#pragma once

#include <cstddef>

// The resizable array of 32-bit float samples that effects and building blocks
// use for work buffers, delay lines, ramps and responses.
//
// A resize to the current length keeps the samples; any other length gives
// zeros. The storage only grows: a shorter length keeps the capacity, so a
// buffer reserved once can change its length on the audio thread without
// freeing or allocating.
class FloatBuffer {
public:
    FloatBuffer() = default;
    ~FloatBuffer();

    FloatBuffer(const FloatBuffer& other);
    FloatBuffer& operator=(const FloatBuffer& other);
    FloatBuffer(FloatBuffer&& other) noexcept;
    FloatBuffer& operator=(FloatBuffer&& other) noexcept;

    // Sets the length. Same length: samples kept. Other length: every sample 0.
    // A negative length counts as 0. Allocates only beyond the capacity.
    float* resize(int n);

    // Makes room for n samples without changing the length or the samples.
    void reserve(int n);

    // Points the buffer at memory it does not own (frees nothing). A later
    // resize to another length allocates storage of its own as usual.
    void refer(float* samples, int n);

    float* data() noexcept { return samples_; }
    const float* dataConst() const noexcept { return samples_; }
    const float* data() const noexcept { return samples_; }
    int size() const noexcept { return length_; }
    int capacity() const noexcept { return capacity_; }
    bool ownsSamples() const noexcept { return owns_; }

    float& operator[](int i) noexcept { return samples_[i]; }
    float operator[](int i) const noexcept { return samples_[i]; }

    // Zeroes every sample; nothing on an empty buffer.
    void clear() noexcept;

    // Adds the other buffer's samples into this one, sample by sample, only
    // when both have the same length (a mismatch adds nothing).
    void addFrom(const FloatBuffer& other) noexcept;

    // Scales every sample in place.
    void applyGain(float gain) noexcept;

private:
    void release() noexcept;

    int length_ = 0;
    float* samples_ = nullptr;
    bool owns_ = false;
    int capacity_ = 0;
};

// Copies source into destination, never past either buffer's length: the
// first min(destination.size(), source.size()) samples. The two may overlap.
void copyFloatBuffer(FloatBuffer& destination, const FloatBuffer& source) noexcept;
