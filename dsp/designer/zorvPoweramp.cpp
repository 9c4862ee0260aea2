/*
 * Describes a fifteen-knob power amp entirely as constant data. kParameters gives each knob a role
 * and a text style, kTopologies splits the topology knob into ranges, and kMap joins both with the
 * tuning numbers. The constructor passes kMap to PowerampStage, and the class overrides nothing
 * there.
 */
#include "dsp/designer/zorvPoweramp.h"

#include <array>
#include <limits>

namespace {

using Role = PowerampStage::Role;
using Text = PowerampStage::Text;
using P = PowerampStage::Parameter;

constexpr PowerampStage::SwitchWords kPresenceWords{L"Presence: Vintage", nullptr, L"Presence: Modern"};
constexpr PowerampStage::SwitchWords kResonanceWords{L"Resonate: Normal", nullptr, L"Resonate: Push"};

// A row's position is its parameter index, so moving a row also means changing the indices in
// kMap. Surplus rows fail to compile, but missing ones only leave default rows at the end.
constexpr std::array<P, zorvPoweramp::kParameterCount> kParameters{{
    {Role::topology, Text::topology},         // 0
    {Role::taperKind, Text::tenths},          // 1 master taper kind
    {Role::master, Text::tenths},             // 2
    {Role::driverTube, Text::tube},           // 3
    {Role::powerTube, Text::tube},            // 4
    {Role::tubeDrive, Text::tenths},          // 5
    {Role::driverDrive, Text::decibels},      // 6
    {Role::tubeGain, Text::decibels},         // 7
    {Role::stored, Text::tenths},             // 8
    {Role::stored, Text::tenths},             // 9
    {Role::operatingPoint, Text::tenths},     // 10
    {Role::presence, Text::words, &kPresenceWords},    // 11
    {Role::resonanceMode, Text::words, &kResonanceWords},  // 12
    {Role::voicing, Text::tenths},            // 13
    {Role::resonance, Text::tenths},          // 14
}};

// The limits rise, and the infinite one takes whatever lies above 0.7. A knob at 0.6 falls in Push
// Pull.
constexpr std::array<PowerampStage::TopologyBand, 4> kTopologies{{
    {0.3f, {-3.0f, 14.0f, 0.8f}, L"Topology: Single Ended"},
    {0.5f, {-5.0f, 12.0f, 1.0f}, L"Topology: Split Load"},
    {0.7f, {-3.0f, 14.0f, 0.4f}, L"Topology: Push Pull"},
    {std::numeric_limits<float>::infinity(), {1.0f, 1.0f, 1.0f}, L"Topology: Solid State"},
}};

// Both resonance indices name row 14, so one knob serves the low and the high side.
constexpr PowerampStage::PowerampMap kMap{
    .parameters = kParameters,
    .topologies = kTopologies,
    .pushPullFrom = 0.5f,
    .tubeByThresholds = false,
    .shelfAboveHalf = false,
    .presenceIndex = 11,
    .resonance = {6.0f, 9.0f, 2.0f, 6.0f},
    .lowResonanceIndex = 14,
    .highResonanceIndex = 14,
    .outputSlopeDb = 0.0f,
    .driverFollowsTopology = true,
    .taperKind = 6,
};

}  // namespace

zorvPoweramp::zorvPoweramp() : PowerampStage(kMap) {}
