/*
 * Holds the coefficient sets of two tone controls at four sample rates and picks the set that fits
 * a rate. A stage starts from the pointers of the two initial functions, then passes its current
 * pointer through firstTableFor and secondTableFor when its rate is known. The pointers lead to
 * constant arrays with static lifetime, so they stay valid for the whole run and nobody frees
 * them.
 */
#include "dsp/designer/CrunchToneTables.h"

namespace crunch_tone {
namespace {

// Columns: low gain, mid gain, high gain, b0 of low-pass 1, b0 of low-pass 2.
constexpr Table kFirst44100{
    0.004f, 0.00533409f, 0.004f, 0.20611f, 0.431187f,
    0.101457f, 0.0587847f, 0.004f, 0.0308585f, 0.167893f,
    0.260554f, 0.153873f, 0.004f, 0.0267073f, 0.14262f,
    0.548361f, 0.351f, 0.004f, 0.0225383f, 0.129077f,
    0.950249f, 0.710215f, 0.004f, 0.0225383f, 0.151128f,
};
// Only the last two columns differ from the 44100 table: in row 0, 1620 Hz gives 1 −
// exp(−2π·1620/48000) ≈ 0.19108, against 0.20611 at 44100. A gain edited in one of the four tables
// must be edited in all of them, or the tone would shift with the sample rate.
constexpr Table kFirst48000{
    0.004f, 0.00533409f, 0.004f, 0.191082f, 0.404505f,
    0.101457f, 0.0587847f, 0.004f, 0.0283872f, 0.155373f,
    0.260554f, 0.153873f, 0.004f, 0.0245642f, 0.131833f,
    0.548361f, 0.351f, 0.004f, 0.0207261f, 0.119242f,
    0.950249f, 0.710215f, 0.004f, 0.0207261f, 0.139752f,
};
constexpr Table kFirst88200{
    0.004f, 0.00533409f, 0.004f, 0.108995f, 0.245803f,
    0.101457f, 0.0587847f, 0.004f, 0.0155502f, 0.0878008f,
    0.260554f, 0.153873f, 0.004f, 0.013444f, 0.0740518f,
    0.548361f, 0.351f, 0.004f, 0.0113334f, 0.0667674f,
    0.950249f, 0.710215f, 0.004f, 0.0113334f, 0.0786577f,
};
constexpr Table kFirst96000{
    0.004f, 0.00533409f, 0.004f, 0.100601f, 0.228317f,
    0.101457f, 0.0587847f, 0.004f, 0.0142958f, 0.0809643f,
    0.260554f, 0.153873f, 0.004f, 0.0123585f, 0.0682454f,
    0.548361f, 0.351f, 0.004f, 0.0104173f, 0.0615131f,
    0.950249f, 0.710215f, 0.004f, 0.0104173f, 0.0725045f,
};
constexpr Table kSecond44100{
    0.004f, 0.004f, 0.0138397f, 0.0700856f, 0.40888f,
    0.0255115f, 0.10855f, 0.988553f, 0.0183514f, 0.393524f,
    0.0533279f, 0.288604f, 0.988553f, 0.0169518f, 0.225108f,
    0.182002f, 0.486477f, 0.988553f, 0.0141466f, 0.154749f,
    0.212814f, 0.641846f, 0.988553f, 0.00851212f, 0.13649f,
};
constexpr Table kSecond48000{
    0.004f, 0.004f, 0.0138397f, 0.0645792f, 0.383082f,
    0.0255115f, 0.10855f, 0.988553f, 0.016873f, 0.368374f,
    0.0533279f, 0.288604f, 0.988553f, 0.0155852f, 0.208884f,
    0.182002f, 0.486477f, 0.988553f, 0.0130047f, 0.143124f,
    0.212814f, 0.641846f, 0.988553f, 0.00782322f, 0.126133f,
};
constexpr Table kSecond88200{
    0.004f, 0.004f, 0.0138397f, 0.0356793f, 0.231157f,
    0.0255115f, 0.10855f, 0.988553f, 0.00921818f, 0.221234f,
    0.0533279f, 0.288604f, 0.988553f, 0.00851212f, 0.119721f,
    0.182002f, 0.486477f, 0.988553f, 0.00709848f, 0.0806246f,
    0.212814f, 0.641846f, 0.988553f, 0.00426515f, 0.0707478f,
};
// The same 60 Hz in the last row gives 0.003919 here and 0.008512 at 44100, so a table used at the
// wrong rate would move every crossover.
constexpr Table kSecond96000{
    0.004f, 0.004f, 0.0138397f, 0.0328285f, 0.214559f,
    0.0255115f, 0.10855f, 0.988553f, 0.00847239f, 0.205251f,
    0.0533279f, 0.288604f, 0.988553f, 0.00782322f, 0.110553f,
    0.182002f, 0.486477f, 0.988553f, 0.00652361f, 0.0743238f,
    0.212814f, 0.641846f, 0.988553f, 0.00391929f, 0.0651913f,
};

}  // namespace

// A further rate needs its own table and entry for both controls, and a larger array size here and
// in the header.
const std::array<RateTable, 4> kFirstRateTables{{
    {44100.0f, &kFirst44100},
    {48000.0f, &kFirst48000},
    {88200.0f, &kFirst88200},
    {96000.0f, &kFirst96000},
}};
const std::array<RateTable, 4> kSecondRateTables{{
    {44100.0f, &kSecond44100},
    {48000.0f, &kSecond48000},
    {88200.0f, &kSecond88200},
    {96000.0f, &kSecond96000},
}};

// Names the 44100 table directly, not through kFirstRateTables, so replacing that entry means
// changing this line too.
const float* initialFirstTable() noexcept { return kFirst44100.data(); }
const float* initialSecondTable() noexcept { return kSecond44100.data(); }

// 48000 yields kFirst48000, while 192000 has no entry and hands back current.
const float* firstTableFor(float rate, const float* current) noexcept {
    return designer_tone::tableForRate(kFirstRateTables, rate, current);
}

const float* secondTableFor(float rate, const float* current) noexcept {
    return designer_tone::tableForRate(kSecondRateTables, rate, current);
}

}  // namespace crunch_tone
