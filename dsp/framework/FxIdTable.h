#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace DSPLib {

// The effect families, one static library each, that register ids.
enum class FxFamily : uint8_t {
    framework,      // the pass-through effect
    amps,           // fixed amplifier models and the acoustic models
    ampDesigner,    // stages of a designed amplifier ("zorv.")
    pedalDesigner,  // stages of designed pedals ("ZD.", "ZPDelay.", "ZorvDelay.", "ZorvMod*.")
    drive,          // boosters, overdrives, distortions, fuzzes
    modulation,     // modulation and pitch
    delayReverb,    // delays and reverbs
    dynamics,       // dynamics, EQ, filters, utilities, tuner, tone matching
};

// One row of the fixed id table: the id byte for byte, the class the registry
// must create for it, and the family that registers it.
struct FxIdRow {
    std::string_view id;
    std::string_view className;
    FxFamily family;
};

inline constexpr int32_t kFxIdCount = 248;

// Every effect id of the program, in registration order. Presets, packs and
// the page store these strings, so they never change.
std::span<const FxIdRow> fxIdTable() noexcept;

// The row of an id (exact bytes), or null.
const FxIdRow* findFxIdRow(std::string_view id) noexcept;

}  // namespace DSPLib
