/*
 * Holds the effects that depart from the suite's default expectations and hands the list out by
 * reference. entryFor searches it by id and gives the checks a copy of the match, or a default
 * entry under that id when there is none. The fields then steer the checks: they widen a bound or
 * tolerance, add sample rates, widen the pointer arrays, or excuse a comparison. entryProblems
 * checks the list itself: ids must be in the effect id table, appear once and carry a reason.
 */
#include "tests/conformance/ConformanceRig.h"

namespace zorv::conformance {

// One entry per id that differs from what the suite expects of every effect,
// each with its reason. Everything registered and not listed here is held to
// the defaults. For example:
//
//   {.id = "VESK.ISPDecimator", .reason = "draws dither noise", .deterministic = false},
const std::vector<ConformanceEntry>& conformanceEntries() {
    // Built once, on the first call. Designated initialisers must keep the order in which
    // ConformanceEntry declares its fields; fields left out keep their defaults. An extra rate
    // joins the rates of the bounded-output, block-size and allocation checks. The invariance
    // tolerance is relative: 1e-4 with a segment peaking at 0.5 allows a difference of 5e-5. A
    // peak bound is absolute, and a sample that just reaches it already fails. recordChannels of 4
    // gives a stereo effect four pointers per array while its record still says two channels or
    // one; writesPathB also has outputs 2 and 3 examined.
    static const std::vector<ConformanceEntry> entries{
        {.id = "AttackEQ", .reason = "its level gains glide once per block", .blockSizeInvariant = false},
        {.id = "zorv.CabAMCombine",
         .reason = "the partitioned convolution runs whole partitions by transform and the rest directly, so its "
                   "rounding (about 1e-6 of its input) depends on the block split, and a new stage's tone controls "
                   "and output level put the output 30 dB below that input",
         .invarianceTolerance = 1e-4},
        {.id = "DistortionTS9", .reason = "carries a tone record for 22050 Hz", .extraRates = {22050.0f}},
        {.id = "OverdriveTellan", .reason = "carries a tone record for 22050 Hz", .extraRates = {22050.0f}},
        {.id = "VESK.TS9", .reason = "carries a tone record for 22050 Hz", .extraRates = {22050.0f}},
        {.id = "Booster", .reason = "plays at 22050 Hz: it carries no per-rate data", .extraRates = {22050.0f}},
        {.id = "TrebleBooster", .reason = "plays at 22050 Hz, where its 8000 Hz low-pass is still below Nyquist",
         .extraRates = {22050.0f}},
        {.id = "VESK.TrebleBooster", .reason = "plays at 22050 Hz: it carries no per-rate data",
         .extraRates = {22050.0f}},
        {.id = "VESK.Booster", .reason = "plays at 22050 Hz: it carries no per-rate data", .extraRates = {22050.0f}},
        {.id = "VESK.SparkBooster", .reason = "plays at 22050 Hz: it carries no per-rate data",
         .extraRates = {22050.0f}},
        {.id = "VESK.KlonCentaur", .reason = "its anti-aliasing FIRs carry taps for 22050 Hz",
         .extraRates = {22050.0f}},
        {.id = "VESK.BKTubeDriver", .reason = "its anti-aliasing FIRs carry taps for 22050 Hz",
         .extraRates = {22050.0f}},
        {.id = "VESK.VoxV810", .reason = "plays at 22050 Hz, where its 10000 Hz tone is still below Nyquist",
         .extraRates = {22050.0f}},
        {.id = "VESK.FulltoneOCD", .reason = "carries a tone record for 22050 Hz", .extraRates = {22050.0f}},
        {.id = "SABdriver", .reason = "carries a tone record for 22050 Hz", .extraRates = {22050.0f}},
        {.id = "VESK.HarmonixBigMuff",
         .reason = "plays at 22050 Hz on the record it had and its FIRs' taps for that rate",
         .extraRates = {22050.0f}},
        {.id = "GuitarMuff", .reason = "plays at 22050 Hz on the record it had and its FIRs' taps for that rate",
         .extraRates = {22050.0f}},
        {.id = "BassBigMuff", .reason = "carries a tone record for 22050 Hz", .extraRates = {22050.0f}},
        {.id = "Fuzz", .reason = "carries a tone record for 22050 Hz", .extraRates = {22050.0f}},
        {.id = "VESK.Fuzz", .reason = "carries a tone record for 22050 Hz", .extraRates = {22050.0f}},
        {.id = "VESK.FuzzFactory",
         .reason = "carries a tone record for 22050 Hz; its octave voice shifts in segments of the blocks it is "
                   "handed, so its output depends on how the input is cut into blocks (two instances fed the same "
                   "blocks agree)",
         .blockSizeInvariant = false,
         .extraRates = {22050.0f}},
        {.id = "VESK.BassStereoChorus", .reason = "plays at 22050 Hz, where its high cut is held below Nyquist",
         .extraRates = {22050.0f}},
        {.id = "VESK.StereoChorusRack", .reason = "plays at 22050 Hz, where its high cut is held below Nyquist",
         .extraRates = {22050.0f}},
        {.id = "VESK.MoogMF103Phaser",
         .reason = "its gain acts at the chain input and again at the output: at the top gain, input level and "
                   "feedback the drive curve's 1.13 times 3.98, the loop's resonance of 6.7 and 3.98 again reach "
                   "about 120",
         .peakBound = 200.0f},
        {.id = "VESK.Mixer", .reason = "dual-path layout: path B at channel c + 2", .recordChannels = 4},
        {.id = "RedHead", .reason = "its EQ gains glide once per block", .blockSizeInvariant = false},
        {.id = "PowerAmp",
         .reason = "carries a presence record for 22050 Hz; its power pair swings to ±1.97 at full drive, and its DC "
                   "blocker, +6.5 dB low peak, cabinet 22 and output gain of 2 take the suite's loudest inputs to "
                   "about 16.2",
         .peakBound = 32.0f,
         .extraRates = {22050.0f}},
        {.id = "AutoWah01",
         .reason = "knobs 3 and 4 both set the mix, the later set winning, and a new instance mixes at 0.4 while "
                   "knob 4 reads 0: the wrapper's second instance, set again in index order, mixes at 0",
         .copiesAlike = false},
        {.id = "VESK.Splitter", .reason = "dual-path layout: path B at channel c + 2", .recordChannels = 4,
         .writesPathB = true},
        {.id = "VESK.DelayEchoTape", .reason = "draws a random tape wobble of its head times once per block",
         .deterministic = false},
        {.id = "VESK.Echoplex", .reason = "draws a random tape wobble of its time once per block per channel",
         .deterministic = false},
    };
    // The list is a function-local static, so the reference stays good after the return, and
    // callers may loop over it without a copy. The order of the entries has no effect as long as
    // ids are unique, since a search stops at the first match; with a duplicate, the later entry
    // would never be used. A new entry should excuse only what its reason explains, because each
    // field loosens or extends a check for that id alone.
    return entries;
}

}  // namespace zorv::conformance
