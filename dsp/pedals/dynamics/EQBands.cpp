#include "dsp/pedals/dynamics/EQBands.h"

#include <cmath>

#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/StringFormat.h"
#include "dsp/framework/UnitRange.h"

float knobDecibels(float v, float spanDb, GainArithmetic arithmetic) noexcept {
    const float u = limitToUnit(v);
    if (arithmetic == GainArithmetic::singlePrecision)
        return u * spanDb - spanDb * 0.5f;
    const double span = spanDb;
    return static_cast<float>(static_cast<double>(u) * span - span * 0.5);
}

float knobLevel(float v, float spanDb, GainArithmetic arithmetic) noexcept {
    if (arithmetic == GainArithmetic::singlePrecision)
        return std::pow(10.0f, knobDecibels(v, spanDb, arithmetic) / 20.0f);
    const double span = spanDb;
    const double db = static_cast<double>(limitToUnit(v)) * span - span * 0.5;
    return static_cast<float>(std::pow(10.0, db / 20.0));
}

void designBand(FiltBiQuad& filter, const EQBand& band, float gainDb, float frequencyHz) {
    switch (band.shape) {
        case EQBandShape::lowShelf:
            filter.setLowShelf(gainDb, frequencyHz, band.slopeOrQ);
            break;
        case EQBandShape::peak:
            filter.setPeak(gainDb, frequencyHz, band.slopeOrQ);
            break;
        case EQBandShape::highShelf:
            filter.setHighShelf(gainDb, frequencyHz, band.slopeOrQ);
            break;
    }
}

std::wstring signedDecibelText(float gainDb) {
    const double g = gainDb;
    if (gainDb >= 10.0f)
        return formatWString(L"+%1.1fdB", g);
    if (gainDb >= 0.0f)
        return formatWString(L"+%1.2fdB", g);
    if (gainDb > -10.0f)
        return formatWString(L"%1.2fdB", g);
    return formatWString(L"%1.1fdB", g);
}

std::wstring decibelText(float gainDb) { return formatWString(L"%1.1fdB", static_cast<double>(gainDb)); }
