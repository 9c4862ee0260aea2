#pragma once

#include <cstdint>
#include <string>

#include "dsp/framework/FiltBiQuad.h"

// What the tone equalisers share: what one biquad band is, a peak that
// sweeps, the knob rules that turn a 0..1 value into decibels or a linear
// level, and the texts of those decibels.
//
// Every knob is limited to 0..1 where it is used (NaN as 0), so a broken
// preset plays, and shows, the nearest end of the range.

enum class EQBandShape : uint8_t { lowShelf, peak, highShelf };

// One band: a cookbook shelf (slopeOrQ is the shelf argument, four times the
// slope S: 4 is S = 1, the steepest shelf without overshoot; 0.7 is a gentle
// S = 0.175) or a peak (slopeOrQ is its Q). Either reaches half its gain in
// dB at the frequency.
struct EQBand {
    EQBandShape shape;
    float frequencyHz;
    float slopeOrQ;
};

// Precision of a gain rule: single-precision arithmetic throughout, or double
// arithmetic rounded to float at the end. The rules are part of each
// equaliser's voicing and differ in the last bits.
enum class GainArithmetic : uint8_t { singlePrecision, doublePrecision };

// v·span − span/2 dB: a knob centred on 0 dB (span 30 gives −15..+15 dB).
float knobDecibels(float v, float spanDb, GainArithmetic arithmetic) noexcept;

// The linear level 10^((v·span − span/2)/20).
float knobLevel(float v, float spanDb, GainArithmetic arithmetic) noexcept;

// Designs `filter` as `band` at gainDb, at frequencyHz (the band's own
// frequency, or the current one of a sweepable band). The state words stay,
// so a change plays on from the next sample.
void designBand(FiltBiQuad& filter, const EQBand& band, float gainDb, float frequencyHz);
inline void designBand(FiltBiQuad& filter, const EQBand& band, float gainDb) {
    designBand(filter, band, gainDb, band.frequencyHz);
}

// A peak whose gain and frequency are set apart: each change redesigns it
// with the other as it was, and the state words stay.
class SweptPeak {
public:
    SweptPeak(float frequencyHz, float q) : frequencyHz_(frequencyHz), q_(q) {}

    void setGain(float gainDb) {
        gainDb_ = gainDb;
        redesign();
    }
    void setFrequency(float frequencyHz) {
        frequencyHz_ = frequencyHz;
        redesign();
    }
    // Designs the peak again from the current gain and frequency (at the shared rate).
    void redesign() { filter.setPeak(gainDb_, frequencyHz_, q_); }

    float gainDb() const noexcept { return gainDb_; }
    float frequencyHz() const noexcept { return frequencyHz_; }

    FiltBiQuad filter;

private:
    float gainDb_ = 0.0f;
    float frequencyHz_;
    float q_;
};

// The graphic equalisers' decibel text, which keeps its width on a small
// display: one decimal from ±10 dB outward, two inside, and a plus sign on
// zero and above ("+15.0dB", "+0.00dB", "-7.50dB", "-10.0dB").
std::wstring signedDecibelText(float gainDb);

// "%1.1fdB": no plus sign ("15.0dB", "0.0dB", "-15.0dB").
std::wstring decibelText(float gainDb);
