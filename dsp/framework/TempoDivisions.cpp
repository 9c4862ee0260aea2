#include "dsp/framework/TempoDivisions.h"

// Constant-initialised, so it is complete before any other static code runs.
constinit const std::array<TempoDivision, kTempoDivisionCount> tempoDivisions{{
    {L"1/32", 0.03125f},
    {L"1/16", 0.0625f},
    {L"1/16t", 1.0f / 24.0f},
    {L"1/16d", 0.09375f},
    {L"1/8", 0.125f},
    {L"1/8t", 1.0f / 12.0f},
    {L"1/8d", 0.1875f},
    {L"1/4", 0.25f},
    {L"1/4t", 1.0f / 6.0f},
    {L"1/4d", 0.375f},
    {L"1/2", 0.5f},
    {L"1/2t", 1.0f / 3.0f},
    {L"1/2d", 0.75f},
    {L"1/1", 1.0f},
}};
