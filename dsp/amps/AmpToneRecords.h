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
