#pragma once

#include <cstdint>

// A slot of the signal path: section 0 is the top-level chain, sections 1 and
// 2 the two paths of the dual path; row is the index within that chain.
// (-1, -1) is no slot. Positions travel packed into 64 bits, the section in
// the low half and the row in the high half, each through its unsigned 32-bit
// form, so negative halves come back as they went.
struct SPIndex {
    int32_t section = -1;
    int32_t row = -1;

    static constexpr SPIndex none() noexcept { return {}; }

    constexpr bool isValid() const noexcept { return section >= 0 && row >= 0; }

    constexpr uint64_t pack() const noexcept {
        return (static_cast<uint64_t>(static_cast<uint32_t>(row)) << 32) | static_cast<uint32_t>(section);
    }
    static constexpr SPIndex unpack(uint64_t packed) noexcept {
        return {static_cast<int32_t>(static_cast<uint32_t>(packed & 0xFFFFFFFFu)),
                static_cast<int32_t>(static_cast<uint32_t>(packed >> 32))};
    }

    constexpr bool operator==(const SPIndex&) const noexcept = default;
};

// Both halves 0 or more.
constexpr bool isValidSlotPosition(SPIndex position) noexcept { return position.isValid(); }
