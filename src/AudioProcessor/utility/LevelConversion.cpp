#include "src/AudioProcessor/utility/LevelConversion.h"

#include <cmath>

float gainToDecibels(float gain) {
    if (static_cast<double>(gain) < 0.00001)
        return -1000.0f;
    return 20.0f * std::log10(gain);
}

float decibelsToGain(float decibels) { return std::pow(10.0f, decibels / 20.0f); }
