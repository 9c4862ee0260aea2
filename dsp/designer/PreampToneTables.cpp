/*
 * Holds one constant tone table for each of four sample rates and hands out pointers to them. A
 * stage begins with initialTable, then asks tableFor for the table of its rate, passing the
 * pointer it already holds as the fallback for the shared lookup. Nothing is copied, and the
 * tables have static storage, so a pointer obtained here stays valid while the program runs.
 */
#include "dsp/designer/PreampToneTables.h"

namespace preamp_tone {
namespace {

// Columns: low gain, mid gain, high gain, b0 of low-pass 1, b0 of low-pass 2.
constexpr Table k44100{
    0.0f,       0.0f,       0.0084f,   0.0753701f,  0.450309f,   //
    0.0096f,    0.0128f,    0.231984f, 0.271157f,   0.573441f,   //
    0.0550424f, 0.0774424f, 0.8f,      0.0499981f,  0.444799f,   //
    0.31893f,   0.32293f,   1.0f,      0.0113334f,  0.179664f,   //
    0.667965f,  0.647965f,  1.0f,      0.0897482f,  0.134026f,
};
// Only the last two columns change with the rate: the first row's 550 Hz gives 1 −
// exp(−2π·550/48000) ≈ 0.06946 here, against 0.07537 at 44100.
constexpr Table k48000{
    0.0f,       0.0f,       0.0084f,   0.0694643f,  0.422922f,   //
    0.0096f,    0.0128f,    0.231984f, 0.252183f,   0.542866f,   //
    0.0550424f, 0.0774424f, 0.8f,      0.0460308f,  0.41761f,    //
    0.31893f,   0.32293f,   1.0f,      0.0104173f,  0.166357f,   //
    0.667965f,  0.647965f,  1.0f,      0.082767f,   0.123842f,
};
constexpr Table k88200{
    0.0f,       0.0f,       0.0084f,   0.0384232f,  0.258588f,   //
    0.0096f,    0.0128f,    0.231984f, 0.146277f,   0.346886f,   //
    0.0550424f, 0.0774424f, 0.8f,      0.0253196f,  0.254882f,   //
    0.31893f,   0.32293f,   1.0f,      0.00568283f, 0.0942761f,  //
    0.667965f,  0.647965f,  1.0f,      0.0459289f,  0.0694229f,
};
constexpr Table k96000{
    0.0f,       0.0f,       0.0084f,   0.0353572f,  0.240344f,   //
    0.0096f,    0.0128f,    0.231984f, 0.135236f,   0.323884f,   //
    0.0550424f, 0.0774424f, 0.8f,      0.0232865f,  0.236855f,   //
    0.31893f,   0.32293f,   1.0f,      0.0052223f,  0.0869597f,  //
    0.667965f,  0.647965f,  1.0f,      0.0422772f,  0.0639668f,
};

}  // namespace

const std::array<RateTable, 4> kRateTables{{
    {44100.0f, &k44100},
    {48000.0f, &k48000},
    {88200.0f, &k88200},
    {96000.0f, &k96000},
}};

// This is also the first entry of kRateTables, so the two must change together.
const float* initialTable() noexcept { return k44100.data(); }

const float* tableFor(float rate, const float* current) noexcept {
    return designer_tone::tableForRate(kRateTables, rate, current);
}

}  // namespace preamp_tone
