#pragma once

#include <array>
#include <span>

// The per-rate tone records live in the framework, where the pedal families
// use them too; the amplifier models keep including them from here.
#include "dsp/framework/ToneRecords.h"

// The records of the usual model layout: a gain splitter (table A) and a
// presence splitter (table B), at the two listed rates, 44100 first, then
// 32000. A model holds one as a function-local static, built on first
// construction off the audio thread, and hands rates() to its selector
// (gain splitter first).
class AmpTwoSplitterRecords {
public:
    AmpTwoSplitterRecords(const AmpToneRows& gain, const AmpToneRows& presence)
        : AmpTwoSplitterRecords(gain, gain, presence) {}
    // A gain table whose band gains differ at 32000 (same crossovers, its
    // own rows); the presence rows are the same at both rates.
    AmpTwoSplitterRecords(const AmpToneRows& gain44, const AmpToneRows& gain32, const AmpToneRows& presence)
        : gain44_(makeToneRecord(gain44, 44100.0)),
          presence44_(makeToneRecord(presence, 44100.0)),
          gain32_(makeToneRecord(gain32, 32000.0)),
          presence32_(makeToneRecord(presence, 32000.0)),
          rates_{{
              {44100.0f, {gain44_.data(), presence44_.data()}},
              {32000.0f, {gain32_.data(), presence32_.data()}},
          }} {}
    // The rates point into the records.
    AmpTwoSplitterRecords(const AmpTwoSplitterRecords&) = delete;
    AmpTwoSplitterRecords& operator=(const AmpTwoSplitterRecords&) = delete;

    std::span<const AmpRateRecords> rates() const noexcept { return rates_; }

private:
    AmpToneRecord gain44_, presence44_, gain32_, presence32_;
    std::array<AmpRateRecords, 2> rates_;
};

// The records of a model with a gain and a presence splitter at more rates
// than the usual two, in the order the model compares them. The presence rows
// are the same at every rate; the gain rows are too, or given per rate where
// a model voices a rate of its own. A model holds one as a function-local
// static and hands rates() to its selector (gain splitter first).
template <std::size_t N>
class AmpTwoSplitterRateRecords {
public:
    using GainRowsByRate = std::array<const AmpToneRows*, N>;

    AmpTwoSplitterRateRecords(const AmpToneRows& gain, const AmpToneRows& presence, const std::array<float, N>& rates)
        : AmpTwoSplitterRateRecords(sameAtEveryRate(gain), presence, rates) {}
    AmpTwoSplitterRateRecords(const GainRowsByRate& gain, const AmpToneRows& presence,
                              const std::array<float, N>& rates) {
        for (std::size_t k = 0; k < N; ++k) {
            gain_[k] = makeToneRecord(*gain[k], rates[k]);
            presence_[k] = makeToneRecord(presence, rates[k]);
            rates_[k] = AmpRateRecords{rates[k], {gain_[k].data(), presence_[k].data()}};
        }
    }
    // The rates point into the records.
    AmpTwoSplitterRateRecords(const AmpTwoSplitterRateRecords&) = delete;
    AmpTwoSplitterRateRecords& operator=(const AmpTwoSplitterRateRecords&) = delete;

    std::span<const AmpRateRecords> rates() const noexcept { return rates_; }

private:
    static GainRowsByRate sameAtEveryRate(const AmpToneRows& rows) noexcept {
        GainRowsByRate r{};
        r.fill(&rows);
        return r;
    }

    std::array<AmpToneRecord, N> gain_{}, presence_{};
    std::array<AmpRateRecords, N> rates_{};
};
