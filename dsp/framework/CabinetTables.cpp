/*
 * Builds, at compile time, one entry table per supported rate over the rendered impulse arrays,
 * and looks tables up by rate. Each entry points into those arrays without copying, so entries
 * that share a response share its memory. The tables are constant and live as long as the program,
 * so callers may keep pointers to them.
 */
#include <array>

#include "dsp/framework/CabSim.h"
#include "dsp/framework/CabinetImpulses.h"

namespace {

using cabinet_layout::kEntries;
using cabinet_layout::kRates;

constexpr const char* cabinetName(int entry) {
    return entry == 0 ? "CabNone" : entry == 1 ? "Bassman59" : "noname";
}

// L is deduced from the array, so an entry's length cannot differ from its row's real size. Entry
// 5 takes row 3, entry 6 row 4 and entry 48 row 46.
template <int L>
constexpr std::array<CabinetEntry, kEntries> makeEntries(const float (&rows)[cabinet_layout::kResponses][L]) {
    std::array<CabinetEntry, kEntries> table{};
    for (int e = 0; e < kEntries; ++e)
        table[e] = {cabinetName(e), rows[cabinet_layout::responseRow(e)], L};
    return table;
}

// constinit makes these ready before any dynamic initialisation, so a CabSim built as a global
// object finds its tables filled.
constinit const std::array<CabinetEntry, kEntries> k44100 = makeEntries(kCabinetImpulses44100);
constinit const std::array<CabinetEntry, kEntries> k32000 = makeEntries(kCabinetImpulses32000);
constinit const std::array<CabinetEntry, kEntries> k22050 = makeEntries(kCabinetImpulses22050);
constinit const std::array<CabinetEntry, kEntries> k48000 = makeEntries(kCabinetImpulses48000);
constinit const std::array<CabinetEntry, kEntries> k88200 = makeEntries(kCabinetImpulses88200);
constinit const std::array<CabinetEntry, kEntries> k96000 = makeEntries(kCabinetImpulses96000);

// Layout and entries are paired by position; the assertions below tie each kRates index to its
// rate and stored length, so reordering kRates alone stops the build.
constinit const CabinetTable kTables[] = {
    {kRates[0], k44100.data()}, {kRates[1], k32000.data()}, {kRates[2], k22050.data()},
    {kRates[3], k48000.data()}, {kRates[4], k88200.data()}, {kRates[5], k96000.data()},
};

static_assert(kRates[0].rate == 44100 && kRates[1].rate == 32000 && kRates[2].rate == 22050 &&
              kRates[3].rate == 48000 && kRates[4].rate == 88200 && kRates[5].rate == 96000);
static_assert(sizeof(kCabinetImpulses44100[0]) == kRates[0].storedLength * sizeof(float));
static_assert(sizeof(kCabinetImpulses32000[0]) == kRates[1].storedLength * sizeof(float));
static_assert(sizeof(kCabinetImpulses22050[0]) == kRates[2].storedLength * sizeof(float));
static_assert(sizeof(kCabinetImpulses48000[0]) == kRates[3].storedLength * sizeof(float));
static_assert(sizeof(kCabinetImpulses88200[0]) == kRates[4].storedLength * sizeof(float));
static_assert(sizeof(kCabinetImpulses96000[0]) == kRates[5].storedLength * sizeof(float));

}  // namespace

const CabinetTable* cabinetTableForRate(float rate) noexcept {
    // Exact comparison works since these whole rates are exact in float; 44100.5 or NaN matches
    // nothing and gives null.
    for (const CabinetTable& table : kTables)
        if (rate == static_cast<float>(table.layout.rate))
            return &table;
    return nullptr;
}

CabinetEntry cabinetEntry(float rate, int index) noexcept {
    const CabinetTable* table = cabinetTableForRate(rate);
    if (!table || index < 0 || index >= kEntries)
        return {nullptr, nullptr, 0};
    return table->entries[index];
}
