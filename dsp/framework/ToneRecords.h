#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>

#include "dsp/framework/FiltThreeBand.h"

// Per-rate tone records of the three-band splitters (FiltThreeBand) that the
// amplifier models and the drive pedals share: the rows as a model gives them,
// the record of one rate, and the choice of the record for the shared rate.
// The names keep the amplifier frame's prefix, where they began.

// One knob row of a splitter's tone table as a model's description gives it:
// the three band gains, then the two crossover frequencies in Hz.
struct AmpToneRow {
    float low, mid, high;
    double crossover1Hz, crossover2Hz;
};

// The five rows (knob 0, 0.25, 0.5, 0.75, 1) of one splitter.
using AmpToneRows = std::array<AmpToneRow, FiltThreeBand::kRows>;

// The record a FiltThreeBand reads at one rate: per row the gains as given
// and each crossover as the low-pass coefficient p = 1 − exp(−2π·f/fs),
// computed in double and stored as float.
using AmpToneRecord = std::array<float, FiltThreeBand::kRows * FiltThreeBand::kColumns>;

AmpToneRecord makeToneRecord(const AmpToneRows& rows, double sampleRate) noexcept;

// The records of one listed rate, one per splitter of the model (in the
// order the model hands its splitters over).
struct AmpRateRecords {
    static constexpr std::size_t kMaxSplitters = 4;
    float rate;
    std::array<const float*, kMaxSplitters> tables;
};

// Hands the splitters the tables of the rate that matches exactly. The rates
// are compared in the model's order (44100, then 32000, then any the model
// adds); at any other rate the splitters keep the tables they have.
//
// Built in a model's constructor, it points the splitters at the first listed
// rate's records (44100) at once, so that a first prepare at a rate without
// records (48000, 88200, 96000) still finds tables and never reads through a
// null pointer.
class AmpToneRecordSelector {
public:
    AmpToneRecordSelector(std::span<const AmpRateRecords> rates, std::initializer_list<FiltThreeBand*> splitters);

    // True when rate matched a listed one and its tables were handed over.
    bool select(float rate) noexcept;

private:
    void hand(const AmpRateRecords& records) noexcept;

    std::span<const AmpRateRecords> rates_;
    std::array<FiltThreeBand*, AmpRateRecords::kMaxSplitters> splitters_{};
    std::size_t splitterCount_ = 0;
};

// The rates a model with one splitter lists, in the order they are compared:
// the usual two, and the six of the models that know every table rate.
inline constexpr std::array<float, 2> kAmpTwoRecordRates{44100.0f, 32000.0f};
inline constexpr std::array<float, 6> kAmpSixRecordRates{44100.0f, 32000.0f, 22050.0f, 48000.0f, 88200.0f, 96000.0f};

// The records of a model with a single splitter, one row set at each listed
// rate. A model or pedal holds one as a function-local static and hands rates()
// to its selector.
template <std::size_t N>
class AmpOneSplitterRecords {
public:
    AmpOneSplitterRecords(const AmpToneRows& rows, const std::array<float, N>& rates) {
        for (std::size_t k = 0; k < N; ++k) {
            records_[k] = makeToneRecord(rows, rates[k]);
            rates_[k] = AmpRateRecords{rates[k], {records_[k].data()}};
        }
    }
    // The rates point into the records.
    AmpOneSplitterRecords(const AmpOneSplitterRecords&) = delete;
    AmpOneSplitterRecords& operator=(const AmpOneSplitterRecords&) = delete;

    std::span<const AmpRateRecords> rates() const noexcept { return rates_; }

private:
    std::array<AmpToneRecord, N> records_{};
    std::array<AmpRateRecords, N> rates_{};
};
