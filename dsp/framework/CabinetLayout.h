#pragma once

// The shape of the cabinet tables, shared by the cabinet simulation and the
// generator that renders the impulse responses (tools/cabinet_ir).
namespace cabinet_layout {

// Cabinet indices 0–48. Entry 0 plays entry 1's response and entry 5 plays
// entry 4's, so 47 distinct responses fill the 49 entries at every rate.
constexpr int kEntries = 49;
constexpr int kResponses = 47;

constexpr int responseRow(int entry) noexcept {
    return entry <= 1 ? 0 : entry <= 3 ? entry - 1 : entry <= 5 ? 3 : entry - 2;
}

struct RateLayout {
    int rate;             // Hz
    int storedLength;     // samples per stored array
    int usedLength;       // samples the rendered response may occupy; zeros beyond
    int defaultTapCount;  // taps a cabinet selection starts with
};

// In the order a selection compares the process-wide rate with them.
constexpr RateLayout kRates[] = {
    {44100, 944, 942, 471},  {32000, 684, 683, 471},   {22050, 472, 471, 471},
    {48000, 1028, 1026, 512}, {88200, 1888, 1884, 942}, {96000, 2060, 2051, 1025},
};
constexpr int kRateCount = 6;
constexpr int kLargestStoredLength = 2060;

}  // namespace cabinet_layout
