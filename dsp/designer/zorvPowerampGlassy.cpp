/*
 * Defines a ten-knob power amp as constant tables that PowerampStage receives through kMap. The
 * topology knob is read against two separate sets of limits, one for the offsets and label and one
 * for the chain, and these deliberately differ. The class itself adds only the parameter count and
 * the choice of map.
 */
#include "dsp/designer/zorvPowerampGlassy.h"

#include <array>
#include <limits>

namespace {

using Role = PowerampStage::Role;
using Text = PowerampStage::Text;
using P = PowerampStage::Parameter;

constexpr PowerampStage::SwitchWords kPresenceWords{L"Presence: Modern", L"Presence: Vintage", L"Presence: Vintage"};

// There is no driver tube or drive row here. Rows 4 and 9 are only stored.
constexpr std::array<P, zorvPowerampGlassy::kParameterCount> kParameters{{
    {Role::powerTube, Text::tube},                   // 0
    {Role::topology, Text::topology},                // 1
    {Role::master, Text::tenths},                    // 2
    {Role::output, Text::tenths},                    // 3
    {Role::stored, Text::tenths},                    // 4
    {Role::operatingPoint, Text::tenths},            // 5
    {Role::voicing, Text::tenths},                   // 6
    {Role::presence, Text::words, &kPresenceWords},  // 7
    {Role::resonance, Text::tenths},                 // 8 both peaks
    {Role::stored, Text::tenths},                    // 9
}};

// The offsets change at 0.3 and 0.7, the chain at 0.6 (pushPullFrom): the top
// of the split-load range already plays push-pull.
constexpr std::array<PowerampStage::TopologyBand, 3> kTopologies{{
    {0.3f, {-3.0f, 14.0f, 0.8f}, L"Topology: Single Ended"},
    {0.7f, {-5.0f, 12.0f, 1.0f}, L"Topology: Split Load"},
    {std::numeric_limits<float>::infinity(), {-3.0f, 14.0f, 0.4f}, L"Topology: Push Pull"},
}};

// With pushPullFrom at 0.6, a knob at 0.65 still reads Split Load while the push-pull chain runs.
// Row 8 is named twice because it drives both resonance peaks.
constexpr PowerampStage::PowerampMap kMap{
    .parameters = kParameters,
    .topologies = kTopologies,
    .pushPullFrom = 0.6f,
    .tubeByThresholds = false,
    .shelfAboveHalf = true,
    .presenceIndex = 7,
    .resonance = {9.0f, 9.0f, 3.0f, 3.0f},
    .lowResonanceIndex = 8,
    .highResonanceIndex = 8,
    .outputSlopeDb = 12.0f,
    .driverFollowsTopology = false,
    .taperKind = 0,
};

}  // namespace

zorvPowerampGlassy::zorvPowerampGlassy() : PowerampStage(kMap) {}
