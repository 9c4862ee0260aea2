#pragma once

#include <array>
#include <cstddef>

#include "dsp/amps/AmpToneRecords.h"

// The volume-dependent preamp voicing of the clean combos, one splitter ahead
// of the tone stack: nearly silent and thin at the bottom of the knob (a
// 310 Hz to 5.8 kHz tilt toward the highs), filling in toward a flat band
// from 110 Hz to 3 kHz at full volume. The Deluxe 65 and the JC120 keep its
// crossovers and set gains of their own.
namespace clean_voicing {

// Returns rows with their band gains replaced, row by row (low, mid, high),
// the crossovers kept.
constexpr AmpToneRows withGains(AmpToneRows rows, const std::array<std::array<float, 3>, 5>& gains) noexcept {
    for (std::size_t r = 0; r < rows.size(); ++r) {
        rows[r].low = gains[r][0];
        rows[r].mid = gains[r][1];
        rows[r].high = gains[r][2];
    }
    return rows;
}

inline constexpr AmpToneRows kTwinRows{{
    {0.0048f, 0.0040845f, 0.0322845f, 310.0, 5790.0},
    {0.0100734f, 0.0088734f, 0.0624734f, 1170.0, 5800.0},
    {0.0272041f, 0.0260041f, 0.0872041f, 1640.0, 4480.0},
    {0.145441f, 0.142441f, 0.224441f, 1460.0, 4260.0},
    {0.848454714f, 0.848454714f, 0.848454714f, 110.0, 3000.0},
}};

// The Twin's rows with a lower, flatter full-volume row.
inline constexpr AmpToneRows kDeluxe65Rows = withGains(kTwinRows, {{
    {kTwinRows[0].low, kTwinRows[0].mid, kTwinRows[0].high},
    {kTwinRows[1].low, kTwinRows[1].mid, kTwinRows[1].high},
    {kTwinRows[2].low, kTwinRows[2].mid, kTwinRows[2].high},
    {kTwinRows[3].low, kTwinRows[3].mid, kTwinRows[3].high},
    {0.488727391f, 0.558727384f, 0.558727384f},
}});

// The solid-state preamp: ten times the Twin's gains in the lower three rows,
// higher still at 0.75 and full volume.
inline constexpr AmpToneRows kJC120Rows = withGains(kTwinRows, {{
    {0.048f, 0.040845f, 0.322845f},
    {0.100734f, 0.088734f, 0.624734f},
    {0.272041f, 0.260041f, 0.872041f},
    {0.581764f, 0.569764f, 0.897764f},
    {0.908182f, 0.908182f, 0.908182f},
}});

}  // namespace clean_voicing
