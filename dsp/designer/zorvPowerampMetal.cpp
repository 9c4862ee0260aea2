/*
 * Sets up an eleven-knob power amp from constant tables, which kMap gathers and the constructor
 * passes to PowerampStage. The tables have static storage, so they outlive any stage built on
 * them. Parameter order, topology ranges and the indices in kMap depend on one another.
 */
#include "dsp/designer/zorvPowerampMetal.h"

#include <array>
#include <limits>

namespace {

using Role = PowerampStage::Role;
using Text = PowerampStage::Text;
using P = PowerampStage::Parameter;

// The presence switch shows resonance words, as the stage always has.
constexpr PowerampStage::SwitchWords kPresenceWords{L"Resonate: Normal", nullptr, L"Resonate: Push"};

// Row order fixes the parameter numbers, so a value saved by index would reach another control if
// rows were swapped.
constexpr std::array<P, zorvPowerampMetal::kParameterCount> kParameters{{
    {Role::topology, Text::topology},                // 0
    {Role::driverTube, Text::tube},                  // 1
    {Role::powerTube, Text::tube},                   // 2
    {Role::master, Text::tenths},                    // 3
    {Role::tubeDrive, Text::tenths},                 // 4
    {Role::operatingPoint, Text::tenths},            // 5
    {Role::presence, Text::words, &kPresenceWords},  // 6
    {Role::voicing, Text::tenths},                   // 7
    {Role::stored, Text::tenths},                    // 8
    {Role::resonance, Text::tenths},                 // 9 low resonance
    {Role::resonance, Text::tenths},                 // 10 high resonance
}};

// A knob at 0.3 falls in Class A and one at 0.8 in Class AB.
constexpr std::array<PowerampStage::TopologyBand, 2> kTopologies{{
    {0.5f, {-5.0f, 12.0f, 1.0f}, L"Topology: Class A"},
    {std::numeric_limits<float>::infinity(), {-3.0f, 14.0f, 0.4f}, L"Topology: Class AB"},
}};

// Rows 9 and 10 give the low and high resonance a knob each, and presenceIndex must stay on row 6.
constexpr PowerampStage::PowerampMap kMap{
    .parameters = kParameters,
    .topologies = kTopologies,
    .pushPullFrom = 0.5f,
    .tubeByThresholds = false,
    .shelfAboveHalf = false,
    .presenceIndex = 6,
    .resonance = {9.0f, 9.0f, 6.0f, 6.0f},
    .lowResonanceIndex = 9,
    .highResonanceIndex = 10,
    .outputSlopeDb = 0.0f,
    .driverFollowsTopology = true,
    .taperKind = 0,
};

}  // namespace

zorvPowerampMetal::zorvPowerampMetal() : PowerampStage(kMap) {}
