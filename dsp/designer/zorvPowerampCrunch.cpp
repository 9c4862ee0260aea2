/*
 * Supplies the constant tables of a thirteen-knob power amp and hands them to PowerampStage
 * through kMap. The knob rows, the two topology ranges and the tuning numbers are tied together by
 * index, so they have to be edited together. No processing is defined here; the constructor's only
 * work is choosing the map.
 */
#include "dsp/designer/zorvPowerampCrunch.h"

#include <array>
#include <limits>

namespace {

using Role = PowerampStage::Role;
using Text = PowerampStage::Text;
using P = PowerampStage::Parameter;

// The upper two slots carry the same word, so the text tells only two settings apart.
constexpr PowerampStage::SwitchWords kPresenceWords{L"Presence: Modern", L"Presence: Vintage", L"Presence: Vintage"};
constexpr PowerampStage::SwitchWords kResonanceWords{L"Resonate: Normal", L"Resonate: Normal", L"Resonate: Push"};

// Rows 5 and 7 share one set of words, so the low and high modes read alike; only their position
// distinguishes them.
constexpr std::array<P, zorvPowerampCrunch::kParameterCount> kParameters{{
    {Role::powerTube, Text::tube},                              // 0
    {Role::topology, Text::topology},                           // 1
    {Role::master, Text::tenthsPlusOne},                        // 2
    {Role::output, Text::tenthsPlusOne},                        // 3
    {Role::operatingPoint, Text::tenths},                       // 4
    {Role::lowResonanceMode, Text::words, &kResonanceWords},    // 5
    {Role::resonance, Text::tenths},                            // 6 low resonance
    {Role::highResonanceMode, Text::words, &kResonanceWords},   // 7
    {Role::resonance, Text::tenths},                            // 8 high resonance
    {Role::presence, Text::words, &kPresenceWords},             // 9
    {Role::voicing, Text::tenths},                              // 10
    {Role::stored, Text::tenths},                               // 11
    {Role::stored, Text::tenths},                               // 12
}};

constexpr std::array<PowerampStage::TopologyBand, 2> kTopologies{{
    {0.5f, {-5.0f, 12.0f, 1.0f}, L"Topology: CLASS A"},
    {std::numeric_limits<float>::infinity(), {-3.0f, 14.0f, 0.4f}, L"Topology: CLASS AB"},
}};

// pushPullFrom equals the first limit in kTopologies, so the chain and the label change at the
// same knob position. The resonance indices must name the two resonance rows, 6 and 8, not the
// mode rows before them.
constexpr PowerampStage::PowerampMap kMap{
    .parameters = kParameters,
    .topologies = kTopologies,
    .pushPullFrom = 0.5f,
    .tubeByThresholds = true,
    .shelfAboveHalf = true,
    .presenceIndex = 9,
    .resonance = {4.5f, 12.0f, 3.0f, 12.0f},
    .lowResonanceIndex = 6,
    .highResonanceIndex = 8,
    .outputSlopeDb = 15.0f,
    .driverFollowsTopology = true,
    .taperKind = 0,
};

}  // namespace

zorvPowerampCrunch::zorvPowerampCrunch() : PowerampStage(kMap) {}
