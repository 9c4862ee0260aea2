/*
 * Moves an impulse response between a byte block and a float vector, using memcpy so the bytes
 * need no alignment.
 */
#include "dsp/designer/ResponseBytes.h"

#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

bool readResponseBytes(const uint8_t* source, int32_t size, std::vector<float>& response) {
    if (!source || size < static_cast<int32_t>(sizeof(float)))
        return false;
    // Rounds down: 10 bytes give 2 samples.
    const std::size_t taps = static_cast<std::size_t>(size) / sizeof(float);
    try {
        std::vector<float> read(taps);
        std::memcpy(read.data(), source, taps * sizeof(float));
        for (float& s : read)
            if (!std::isfinite(s))
                s = 0.0f;
        // Swapping last keeps the old response when the allocation throws.
        response.swap(read);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

bool writeResponseBytes(const std::vector<float>& response, uint8_t* destination, int32_t size) noexcept {
    const std::size_t bytes = response.size() * sizeof(float);
    // The sign test must precede the cast, which would make -1 huge.
    if (!destination || size < 0 || static_cast<std::size_t>(size) < bytes)
        return false;
    std::memcpy(destination, response.data(), bytes);
    return true;
}
