/*
 * Turns a model's tone rows into flat float records and points its splitters at the records of one
 * rate. The selector passes on pointers without copying or owning anything, so the rate list and
 * the splitters must outlive it.
 */
#include "dsp/framework/ToneRecords.h"

#include <cassert>
#include <cmath>
#include <numbers>

AmpToneRecord makeToneRecord(const AmpToneRows& rows, double sampleRate) noexcept {
    const auto coefficient = [sampleRate](double hz) {
        // For example, 1000 Hz at 44100 gives 1 − exp(−0.1425), about 0.133.
        return static_cast<float>(1.0 - std::exp(-2.0 * std::numbers::pi * hz / sampleRate));
    };
    AmpToneRecord record{};
    for (std::size_t r = 0; r < rows.size(); ++r) {
        float* row = record.data() + r * FiltThreeBand::kColumns;
        row[0] = rows[r].low;
        row[1] = rows[r].mid;
        row[2] = rows[r].high;
        row[3] = coefficient(rows[r].crossover1Hz);
        row[4] = coefficient(rows[r].crossover2Hz);
    }
    return record;
}

AmpToneRecordSelector::AmpToneRecordSelector(std::span<const AmpRateRecords> rates,
                                             std::initializer_list<FiltThreeBand*> splitters)
    : rates_(rates) {
    assert(!rates.empty() && rates.front().rate == 44100.0f);
    assert(splitters.size() <= splitters_.size());
    // With asserts compiled out, splitters beyond the array's size are dropped instead of written
    // past its end.
    for (FiltThreeBand* splitter : splitters)
        if (splitterCount_ < splitters_.size())
            splitters_[splitterCount_++] = splitter;
    if (!rates_.empty())
        hand(rates_.front());
}

bool AmpToneRecordSelector::select(float rate) noexcept {
    for (const AmpRateRecords& records : rates_) {
        if (rate == records.rate) {
            hand(records);
            return true;
        }
    }
    return false;
}

void AmpToneRecordSelector::hand(const AmpRateRecords& records) noexcept {
    // Pairing is by position: the splitter given i-th to the constructor gets tables[i].
    for (std::size_t i = 0; i < splitterCount_; ++i)
        splitters_[i]->setToneTable(records.tables[i]);
}
