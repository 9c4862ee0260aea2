#pragma once

#include <cstdint>
#include <vector>

// The byte form in which the cabinet stages take and give an impulse response
// through their data block: 32-bit floats in the machine's order, sizes in
// bytes. The stages check the kind; these check the bytes.

// Reads the whole samples of `size` bytes into `response` (a partial last
// sample is dropped), NaN and infinite samples as 0: one would make every
// later output non-finite. False, and `response` untouched, for a null source,
// less than one sample, or no memory for it.
bool readResponseBytes(const uint8_t* source, int32_t size, std::vector<float>& response);

// Copies the whole response when `size` holds it. Never past the caller's
// size: a null or short destination gets nothing and false.
bool writeResponseBytes(const std::vector<float>& response, uint8_t* destination, int32_t size) noexcept;

// The response's size in bytes.
inline int32_t responseByteCount(const std::vector<float>& response) noexcept {
    return static_cast<int32_t>(response.size() * sizeof(float));
}
