#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/framework/FxRegistry.h"

// The checks every effect must pass, run for each registered id directly and
// through the multi-channel wrapper. Each check answers the problems it found
// (empty when the effect passes), so that the suite can be checked against
// effects that are broken on purpose.
namespace zorv::conformance {

// How one id differs from what the suite expects of every effect. An id has
// an entry only to declare such a difference, always with its reason.
struct ConformanceEntry {
    std::string id = {};
    std::string reason = {};
    // False for effects with random draws: no block-size invariance and no
    // identical-channel check.
    bool deterministic = true;
    // False for a mono effect whose copy through the wrapper (its knobs set
    // again in index order) is not the instance it copies: the two channels
    // of one signal may then differ.
    bool copiesAlike = true;
    // False for effects whose per-block behaviour changes the output with the block length.
    bool blockSizeInvariant = true;
    // Largest difference allowed between block sizes, as a fraction of the output's peak.
    double invarianceTolerance = 1e-5;
    // The output peak must stay below this (the test signals peak at 1.0 with
    // their clicks, at 0.5 without).
    float peakBound = 16.0f;
    // Rates checked in full besides the processor's own.
    std::vector<float> extraRates = {};
    // Width of the pointer arrays a stereo effect is handed (0: as many as
    // its channels). The dual-path blocks take four, path B at channel c + 2,
    // while the record's channel count stays the real one (2, or 1 in the
    // one-channel check): the inputs past it are filled with signal too.
    int32_t recordChannels = 0;
    // With recordChannels: the effect also writes path B (outputs c + 2), so
    // those outputs are checked as well as the first ones.
    bool writesPathB = false;
};

// The declared differences of the registered effects.
const std::vector<ConformanceEntry>& conformanceEntries();
// The entry of an id, or the defaults.
ConformanceEntry entryFor(std::string_view id);
// What is wrong with a list of entries: ids outside the table, twice, or without a reason.
std::vector<std::string> entryProblems(const std::vector<ConformanceEntry>& entries);

// The rates the processor hands the effects, checked in full.
inline constexpr float kFullRates[] = {32000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f};
// Host rates that may reach an effect unmapped: a safety pass only.
inline constexpr float kSafetyRates[] = {176400.0f, 192000.0f};
inline constexpr int32_t kBlockSizes[] = {1, 17, 64, 96, 512, 1000, 4096};

// One id under test and the registry that makes it.
struct Subject {
    std::string id;
    const DSPLib::FxRegistry* registry = nullptr;
    ConformanceEntry entry;
};

// An id of the process-wide registry with its declared entry.
Subject registeredSubject(const std::string& id);

using Problems = std::vector<std::string>;

// 1. Creation: an effect, a size, a mode of 1 or 2, a parameter count >= 0.
Problems checkCreation(const Subject& subject);
// 2. A new, bypassed effect passes its input unchanged.
Problems checkBypassPassesInput(const Subject& subject);
// 3. Sine, sweep and noise with clicks at every block size and rate: finite, bounded.
Problems checkBoundedOutput(const Subject& subject);
// 4. Blocks of any length, also changing mid-stream, give the output of 64-frame blocks.
Problems checkBlockSizeInvariance(const Subject& subject);
// 5. processBlock never allocates after sampleRateChanged.
Problems checkNoAllocation(const Subject& subject);
// 6. Extreme parameter values keep the output finite and bounded, and leave no NaN behind.
Problems checkParameterAbuse(const Subject& subject);
// 7. Indices outside 0..N-1: sets ignored, gets 0; texts within 2047 characters.
Problems checkIndexRule(const Subject& subject);
// 8. Tempos <= 0 or not finite are ignored; 120 is taken.
Problems checkTempoRule(const Subject& subject);
// 9. Rate changes mid-run keep the output finite.
Problems checkRateChanges(const Subject& subject);
// 10. Meter and data blocks keep to their sizes.
Problems checkMetersAndData(const Subject& subject);
// 11. Through the wrapper: identical channels for a mono effect, a one-channel record for a stereo one.
Problems checkWrapperChannels(const Subject& subject);
// 12. Every parameter 0..N-1 has a non-empty text and name.
Problems checkTextsAndNames(const Subject& subject);

}  // namespace zorv::conformance
