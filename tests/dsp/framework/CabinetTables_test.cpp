// Properties of the checked-in cabinet impulse responses (tools/cabinet_ir).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "dsp/framework/CabSim.h"

namespace {

using cabinet_layout::kEntries;
using cabinet_layout::kRates;

// Frequencies at 1/12-octave steps from lo to hi inclusive.
std::vector<double> twelfthOctaves(double lo, double hi) {
    std::vector<double> f;
    for (int k = 0;; ++k) {
        const double v = lo * std::pow(2.0, k / 12.0);
        // The small slack keeps an upper limit that lies on a step from being lost to rounding:
        // 100 to 200 Hz gives 13 values, both ends included. From 100 to 5000 Hz there are 68, the
        // last one just below 5000.
        if (v > hi * (1 + 1e-9))
            break;
        f.push_back(v);
    }
    return f;
}

// Magnitudes in dB at f of the first cuts[i] taps of h, for every cut, in one
// pass (a double phasor recurrence).
std::vector<double> cutMagnitudesDb(const float* h, int length, double f, double fs, const std::vector<int>& cuts) {
    const double w = 2.0 * std::numbers::pi * f / fs;
    // The sine is negated so that the phasor turns as e^(−jwn), the kernel of the Fourier
    // transform.
    const double c = std::cos(w), s = -std::sin(w);
    double pr = 1, pi = 0, re = 0, im = 0;
    std::vector<double> out(cuts.size(), 0.0);
    // Runs one step past the last tap. A cut is read before tap n is added, so at step n the sums
    // hold exactly the first n taps, and a cut at the full length needs the step n = length. Cuts
    // longer than the impulse are read there too.
    for (int n = 0; n <= length; ++n) {
        for (size_t i = 0; i < cuts.size(); ++i)
            if (std::min(cuts[i], length) == n)
                out[i] = 10.0 * std::log10(re * re + im * im);
        if (n == length)
            break;
        re += h[n] * pr;
        im += h[n] * pi;
        // The new real part waits in a temporary because the imaginary part on the next line still
        // needs the old one.
        const double nr = pr * c - pi * s;
        pi = pr * s + pi * c;
        pr = nr;
    }
    return out;
}

double magnitudeDb(const float* h, int length, double f, double fs) {
    return cutMagnitudesDb(h, length, f, fs, {length})[0];
}

// Averages decibels, not power, over 1/12-octave steps, so each octave weighs the same and one
// sharp peak cannot dominate the mean.
double passbandMeanDb(const float* h, int length, double fs) {
    double sum = 0;
    const std::vector<double> f = twelfthOctaves(100, 5000);
    for (double v : f)
        sum += magnitudeDb(h, length, v, fs);
    return sum / static_cast<double>(f.size());
}

// The tap counts the amplifier models force at a rate.
std::vector<int> forcedCounts(int rate) {
    // The third count is 512 taps at 44100 Hz scaled to the rate and rounded down: 557 at 48000
    // Hz, 1114 at 96000 Hz. At 44100 Hz it repeats the first, which only measures the same cut
    // twice.
    std::vector<int> counts = {512, 513, static_cast<int>(rate * 512.0 / 44100.0)};
    if (rate == 44100)
        counts.push_back(347);
    if (rate == 32000) {
        counts.push_back(250);
        counts.push_back(256);
    }
    return counts;
}

TEST(CabinetTables, EveryEntryAtEveryRateMeetsTheDesignRules) {
    // The 44100 Hz table is the yardstick that the same entry at other rates is compared with, so
    // the test stops here if it is absent.
    const CabinetTable* base = cabinetTableForRate(44100.0f);
    ASSERT_NE(base, nullptr);
    const std::vector<double> passband = twelfthOctaves(100, 5000);
    const std::vector<double> cutBand = twelfthOctaves(200, 6000);
    for (const auto& layout : kRates) {
        const CabinetTable* table = cabinetTableForRate(static_cast<float>(layout.rate));
        ASSERT_NE(table, nullptr) << layout.rate;
        EXPECT_EQ(table->layout.storedLength, layout.storedLength);
        const double fs = layout.rate;
        const std::vector<int> cuts = forcedCounts(layout.rate);
        // 5.33 ms: 512 taps at 96 kHz, the shortest window a model forces.
        const int window = static_cast<int>(512.0 * fs / 96000.0);
        for (int e = 0; e < kEntries; ++e) {
            SCOPED_TRACE("rate " + std::to_string(layout.rate) + " entry " + std::to_string(e));
            const CabinetEntry& entry = table->entries[e];
            ASSERT_NE(entry.impulse, nullptr);
            ASSERT_EQ(entry.length, layout.storedLength);
            const float* h = entry.impulse;
            double energy = 0, early = 0;
            bool finite = true, zerosPastUsed = true;
            for (int n = 0; n < entry.length; ++n) {
                finite = finite && std::isfinite(h[n]);
                // Samples from usedLength up to the stored length are padding and must be exactly
                // zero, not merely small.
                zerosPastUsed = zerosPastUsed && (n < layout.usedLength || h[n] == 0.0f);
                energy += double(h[n]) * h[n];
                // At 44100 Hz the window is 235 taps. At least 99 % of the energy has to fall
                // inside it, so that a model forcing a short count cuts off little.
                if (n < window)
                    early += double(h[n]) * h[n];
            }
            EXPECT_TRUE(finite);
            EXPECT_TRUE(zerosPastUsed);
            EXPECT_GE(early / energy, 0.99);

            const double mean = passbandMeanDb(h, entry.length, fs);
            EXPECT_NEAR(mean, 12.0, 0.1);
            EXPECT_LE(magnitudeDb(h, entry.length, 40, fs), mean - 6.0);
            // Skips rates where 12 kHz is close to or above half the rate: at 22050 Hz the limit
            // is 9922.5 Hz, at 32000 Hz it is 14400 Hz and the check runs.
            if (12000.0 < 0.45 * fs) {
                EXPECT_LE(magnitudeDb(h, entry.length, 12000, fs), mean - 20.0);
            }

            double worstRate = 0;
            // Same entry, two rates: the largest difference over the passband may be 2 dB. For the
            // 44100 Hz table itself it is 0.
            const CabinetEntry& same = base->entries[e];
            for (double f : passband)
                worstRate = std::max(worstRate, std::abs(magnitudeDb(h, entry.length, f, fs) -
                                                         magnitudeDb(same.impulse, same.length, f, 44100)));
            EXPECT_LE(worstRate, 2.0) << "against 44100 Hz";

            // Holds the largest deviation from the full response for each cut, in the order of
            // cuts. A count beyond the stored length, such as 512 taps of 472 at 22050 Hz, reads
            // the full response and adds no deviation.
            std::vector<double> worstCut(cuts.size(), 0.0);
            for (double f : cutBand) {
                const double full = magnitudeDb(h, entry.length, f, fs);
                const std::vector<double> cut = cutMagnitudesDb(h, entry.length, f, fs, cuts);
                for (size_t i = 0; i < cuts.size(); ++i)
                    worstCut[i] = std::max(worstCut[i], std::abs(cut[i] - full));
            }
            for (size_t i = 0; i < cuts.size(); ++i)
                EXPECT_LE(worstCut[i], 3.0) << "cut to " << cuts[i] << " taps";
        }
    }
}

TEST(CabinetTables, DistinctEntriesSoundDifferent) {
    const CabinetTable* table = cabinetTableForRate(44100.0f);
    const std::vector<double> band = twelfthOctaves(100, 6000);
    // Entries 0 and 5 are left out because they share the impulses of 1 and 4; comparing them
    // would give a difference of 0 dB.
    std::vector<int> distinct;
    for (int e = 1; e < kEntries; ++e)
        if (e != 5)
            distinct.push_back(e);
    std::vector<std::vector<double>> curves;
    for (int e : distinct) {
        std::vector<double> c;
        for (double f : band)
            c.push_back(magnitudeDb(table->entries[e].impulse, table->entries[e].length, f, 44100));
        curves.push_back(c);
    }
    for (size_t a = 0; a < curves.size(); ++a)
        for (size_t b = a + 1; b < curves.size(); ++b) {
            // Two entries count as different when their responses are at least 1 dB apart at one
            // frequency or more. A difference in level alone is enough, as the curves are not
            // normalised.
            double most = 0;
            for (size_t k = 0; k < band.size(); ++k)
                most = std::max(most, std::abs(curves[a][k] - curves[b][k]));
            EXPECT_GE(most, 1.0) << "entries " << distinct[a] << " and " << distinct[b];
        }
}

TEST(CabinetTables, NamesAndSharedImpulses) {
    for (const auto& layout : kRates) {
        const CabinetTable* table = cabinetTableForRate(static_cast<float>(layout.rate));
        SCOPED_TRACE(layout.rate);
        // These are comparisons of addresses: each pair shares one stored impulse, while the names
        // of entries 0 and 1 still differ.
        EXPECT_EQ(table->entries[0].impulse, table->entries[1].impulse);
        EXPECT_EQ(table->entries[4].impulse, table->entries[5].impulse);
        for (int e = 0; e < kEntries; ++e) {
            const std::string expected = e == 0 ? "CabNone" : e == 1 ? "Bassman59" : "noname";
            EXPECT_EQ(table->entries[e].name, expected) << e;
            // Starts at 1 because entry 0 shares its impulse with entry 1; being different from 1
            // therefore covers 0 as well. The pair 4 and 5 is the other one that may be equal.
            for (int other = 1; other < e; ++other)
                if (other != 4 || e != 5) {
                    EXPECT_NE(table->entries[e].impulse, table->entries[other].impulse) << e << " " << other;
                }
        }
    }
    // The lookup for later stages, and what lies outside it.
    const CabinetEntry found = cabinetEntry(32000.0f, 40);
    EXPECT_EQ(found.impulse, cabinetTableForRate(32000.0f)->entries[40].impulse);
    EXPECT_EQ(found.length, 684);
    // An unknown rate and an index on either side of the range give a null impulse with length 0,
    // not the nearest entry.
    for (const auto& [rate, index] : {std::pair{50000.0f, 1}, {44100.0f, 49}, {44100.0f, -1}}) {
        const CabinetEntry none = cabinetEntry(rate, index);
        EXPECT_EQ(none.impulse, nullptr);
        EXPECT_EQ(none.length, 0);
    }
    // The rate has to match exactly: half a hertz off finds no table.
    EXPECT_EQ(cabinetTableForRate(44100.5f), nullptr);
}

}  // namespace
