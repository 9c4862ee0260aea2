/*
 * Guards the table that maps each effect id to a class name and a family, by checking it against
 * figures and lists written out separately here. Whole-table counts catch lost or doubled rows,
 * kFamilyLines catches a wrong class or family, and further tests pin look-alike ids and the sort
 * order. The tests only read the table, through fxIdTable for all rows and findFxIdRow for one id,
 * so they share no state and can run in any order. A new row also needs its counts raised here
 * and, outside the amps and framework families, a line in kFamilyLines.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dsp/framework/FxIdTable.h"

using DSPLib::FxFamily;
using DSPLib::FxIdRow;
using DSPLib::fxIdTable;

namespace {

// The families' own lists of what they register, written down a second time
// from each family's side, so that a slip in either copy shows.
const FxIdRow kFamilyLines[] = {
    // FxFamily::ampDesigner
    {"zorv.preamp", "zorvPreamp", FxFamily::ampDesigner},
    {"zorv.eq", "zorvEQ", FxFamily::ampDesigner},
    {"zorv.peaveyeq", "zorvPeaveyEQ", FxFamily::ampDesigner},
    {"zorv.poweramp", "zorvPoweramp", FxFamily::ampDesigner},
    {"zorv.tonestack", "zorvTonestackReorderParameter", FxFamily::ampDesigner},
    {"zorv.transformer", "zorvTransformer", FxFamily::ampDesigner},
    {"zorv.cab", "zorvCab", FxFamily::ampDesigner},
    {"zorv.glassypreamp", "zorvPreampGlassy", FxFamily::ampDesigner},
    {"zorv.glassypoweramp", "zorvPowerampGlassy", FxFamily::ampDesigner},
    {"zorv.crunchpreamp", "zorvPreampCrunch", FxFamily::ampDesigner},
    {"zorv.crunchpoweramp", "zorvPowerampCrunch", FxFamily::ampDesigner},
    {"zorv.metalpreamp", "zorvPreampMetal", FxFamily::ampDesigner},
    {"zorv.metalpoweramp", "zorvPowerampMetal", FxFamily::ampDesigner},
    {"zorv.IRLoader", "zorvIRLoader", FxFamily::ampDesigner},
    {"zorv.combineFIR", "CombineFIR", FxFamily::ampDesigner},
    {"zorv.CabAMCombine", "zorvCabAMCombine", FxFamily::ampDesigner},
    // FxFamily::pedalDesigner
    {"ZD.EQ", "fxZorvDistEQ", FxFamily::pedalDesigner},
    {"ZD.Filter", "fxZorvDistFilter", FxFamily::pedalDesigner},
    {"ZD.PreDist", "fxZorvDistPreDist", FxFamily::pedalDesigner},
    {"ZD.PostDist", "fxZorvDistPostDist", FxFamily::pedalDesigner},
    {"ZD.Power", "fxZorvDistPower", FxFamily::pedalDesigner},
    {"ZD.GEQ", "fxZorvDistGEQ", FxFamily::pedalDesigner},
    {"ZPDelay.DelayI", "FxZorvPedalDelayI", FxFamily::pedalDesigner},
    {"ZPDelay.DelayII", "FxZorvPedalDelayII", FxFamily::pedalDesigner},
    {"ZorvDelay.StandardDelay", "fxZorvDelayStandard", FxFamily::pedalDesigner},
    {"ZorvDelay.SlapbackDelay", "fxZorvDelaySlapback", FxFamily::pedalDesigner},
    {"ZorvDelay.MultiHeadDelay", "fxZorvDelayMultiHead", FxFamily::pedalDesigner},
    {"ZorvDelay.PingPongDelay", "fxZorvDelayPingPong", FxFamily::pedalDesigner},
    {"ZorvDelay.ReverseDelay", "fxZorvDelayReverse", FxFamily::pedalDesigner},
    {"ZorvDelay.TapeDelay", "fxZorvDelayTape", FxFamily::pedalDesigner},
    {"ZorvDelay.ToneStage", "fxZorvDelayToneStage", FxFamily::pedalDesigner},
    {"ZorvMod1.Chorus", "fxZorvMod1Chorus", FxFamily::pedalDesigner},
    {"ZorvMod1.Flanger", "fxZorvMod1Flanger", FxFamily::pedalDesigner},
    {"ZorvMod1.Phaser", "fxZorvMod1Phaser", FxFamily::pedalDesigner},
    {"ZorvMod2.RingMod", "fxZorvMod2RingMod", FxFamily::pedalDesigner},
    {"ZorvMod2.Tremolo", "fxZorvMod2Tremolo", FxFamily::pedalDesigner},
    {"ZorvMod.ToneStage", "fxZorvModToneStage", FxFamily::pedalDesigner},
    // FxFamily::drive
    {"DistortionTS9", "fxDistortionTS9", FxFamily::drive},
    {"Fuzz", "fxFuzz", FxFamily::drive},
    {"Overdrive", "fxOverdrive", FxFamily::drive},
    {"Booster", "FxBooster", FxFamily::drive},
    {"ProCoRat", "FxProCoRat", FxFamily::drive},
    {"MetalZoneMT2", "FxMetalZoneMT2", FxFamily::drive},
    {"Sansamp", "fxSansamp", FxFamily::drive},
    {"BassBigMuff", "fxBassBigMuff", FxFamily::drive},
    {"MaestroBassmaster", "fxBrassMaster", FxFamily::drive},
    {"OverdriveTellan", "fxOverdriveTellan", FxFamily::drive},
    {"DistortionMarrik", "fxDistortionMarrik", FxFamily::drive},
    {"Axis", "fxAxis", FxFamily::drive},
    {"Octavia", "fxOctavia", FxFamily::drive},
    {"SpitfireX", "fxSpitfireX", FxFamily::drive},
    {"Spitfire", "fxSpitfire", FxFamily::drive},
    {"VisionOctavia", "fxOctaviaVision", FxFamily::drive},
    {"VoodooAxe", "fxVoodooAxe", FxFamily::drive},
    {"VoodooBlues", "fxVoodooBlues", FxFamily::drive},
    {"Voodoo1", "fxVoodoo1", FxFamily::drive},
    {"TrebleBooster", "FxBoosterTreble", FxFamily::drive},
    {"GuitarMuff", "fxBigMuff", FxFamily::drive},
    {"SABdriver", "fxDistortionOCD", FxFamily::drive},
    {"VESK.Booster", "FxBoosterBasic", FxFamily::drive},
    {"VESK.TrebleBooster", "FxTrebleBooster", FxFamily::drive},
    {"VESK.Fuzz", "fxFuzzBasic", FxFamily::drive},
    {"VESK.Distortion", "fxDistortionBasic", FxFamily::drive},
    {"VESK.DsOne", "FxDsOne", FxFamily::drive},
    {"VESK.TS9", "FxTS9", FxFamily::drive},
    {"VESK.OverdrivePro", "fxOverdrivePro", FxFamily::drive},
    {"VESK.BassOverdrive", "fxBassOverdrive", FxFamily::drive},
    {"VESK.BassDIDrive", "fxBassDIDrive", FxFamily::drive},
    {"VESK.BassDeluxe", "fxBassDeluxe", FxFamily::drive},
    {"VESK.FulltoneOCD", "fxFulltoneOCD", FxFamily::drive},
    {"VESK.HarmonixBigMuff", "fxHarmonixBigMuff", FxFamily::drive},
    {"VESK.KlonCentaur", "fxKlonCentaur", FxFamily::drive},
    {"VESK.SparkBooster", "fxSparkBooster", FxFamily::drive},
    {"VESK.VoxV810", "fxVoxV810ValveTone", FxFamily::drive},
    {"VESK.BKTubeDriver", "fxBKTubeDriver", FxFamily::drive},
    {"VESK.ShredMaster", "fxShredMaster", FxFamily::drive},
    {"VESK.FuzzFactory", "fxZvexFuzzFactory", FxFamily::drive},
    {"VESK.PSA1", "fxPSA1", FxFamily::drive},
    {"VESK.Axis", "fxRMAxis", FxFamily::drive},
    {"VESK.Octavia", "fxRMOctavia", FxFamily::drive},
    {"VESK.Spitfire", "fxRMSpitfire", FxFamily::drive},
    {"VESK.Voodoo1", "fxRMVoodoo1", FxFamily::drive},
    {"VESK.VoodooAxe", "fxRMVoodooAxe", FxFamily::drive},
    {"VESK.VoodooBlues", "fxRMVoodooBlues", FxFamily::drive},
    {"VESK.OctaviaClassic", "fxRMOctaviaClassic", FxFamily::drive},
    {"VESK.Ferl1Classic", "fxRMFerl1Classic", FxFamily::drive},
    // FxFamily::modulation
    {"Cloner", "FxChorusCloner", FxFamily::modulation},
    {"Tremolator", "FxTremoloTremulator", FxFamily::modulation},
    {"MiniVibe", "FxMicroVibe", FxFamily::modulation},
    {"ChorusAnalog", "FxChorusAnalog", FxFamily::modulation},
    {"Tremolo", "FxTremolo", FxFamily::modulation},
    {"Flanger", "FxFlanger", FxFamily::modulation},
    {"Phaser", "FxPhaser", FxFamily::modulation},
    {"Vibrato01", "FxVibrato", FxFamily::modulation},
    {"Leslie01", "FxLeslie", FxFamily::modulation},
    {"UniVibe", "FxUniVibe", FxFamily::modulation},
    {"Octave", "FxOctave", FxFamily::modulation},
    {"ChorusYarvo", "FxChorusYarvo", FxFamily::modulation},
    {"Whammy", "fxWhammy", FxFamily::modulation},
    {"BassOctaveEBS", "FxBassOctave", FxFamily::modulation},
    {"VESK.TremoloStereo", "FxTremoloStereo", FxFamily::modulation},
    {"VESK.ChorusStereo", "FxChorusStereo", FxFamily::modulation},
    {"VESK.ChorusPro", "FxChorusPro", FxFamily::modulation},
    {"VESK.ChorusStereoPro", "FxChorusStereoPro", FxFamily::modulation},
    {"VESK.StereoChorusRack", "FxStereoChorusRack", FxFamily::modulation},
    {"VESK.Octaver", "FxOctaver", FxFamily::modulation},
    {"VESK.OrangePhaser", "FxOrangePhaser", FxFamily::modulation},
    {"VESK.PhaserPro", "FxPhaserPro", FxFamily::modulation},
    {"VESK.Flanger", "FxFlangerStereo", FxFamily::modulation},
    {"VESK.FlangerPro", "FxFlangerPro", FxFamily::modulation},
    {"VESK.StereoPanner", "FxPanner", FxFamily::modulation},
    {"VESK.BassStereoChorus", "FxBassStereoChorus", FxFamily::modulation},
    {"VESK.BassChorus", "FxBassChorus", FxFamily::modulation},
    {"VESK.Tremulator", "FxDemeterTremulatorTremolo", FxFamily::modulation},
    {"VESK.SmallClone", "FxSmallCloneChorus", FxFamily::modulation},
    {"VESK.UniVibe", "FxUnivoxUniVibe", FxFamily::modulation},
    {"VESK.MicroVibe", "FxVoodooMicroVibe", FxFamily::modulation},
    {"VESK.MoogRingModulator", "FxMoogRingModulator", FxFamily::modulation},
    {"VESK.MutronPhaserII", "fxMutronPhaserII", FxFamily::modulation},
    {"VESK.DigitechWhammy", "fxDigitechWhammy", FxFamily::modulation},
    {"VESK.POG2PolyOctaver", "fxPOG2PolyOctaver", FxFamily::modulation},
    {"VESK.CE1", "fxBossCE1Chorus", FxFamily::modulation},
    {"VESK.EVH117", "fxEVH117Flanger", FxFamily::modulation},
    {"VESK.MoogMF103Phaser", "fxMoogMF103Phaser", FxFamily::modulation},
    {"VESK.BassOctaver", "FxBassOctaver", FxFamily::modulation},
    {"VESK.AcousticChorus", "FxAcousticChorus", FxFamily::modulation},
    // FxFamily::delayReverb
    {"VintageDelay", "FxDelayDM2", FxFamily::delayReverb},
    {"DelayMono", "FxDelayMono", FxFamily::delayReverb},
    {"DelayEchoFilt", "FxDelayEchoFilt", FxFamily::delayReverb},
    {"DelayReverse", "FxDelayReverse", FxFamily::delayReverb},
    {"DelayRe201", "FxDelayRE201", FxFamily::delayReverb},
    {"DelayMultiHead", "FxDelayMultiHead", FxFamily::delayReverb},
    {"DelayYarvo", "FxDelayYarvo", FxFamily::delayReverb},
    {"FreeVerb", "FxFreeverb", FxFamily::delayReverb},
    {"SpringReverb", "fxFreeverbSpring", FxFamily::delayReverb},
    {"RevbRoom", "FxRevbRoom", FxFamily::delayReverb},
    {"AcousticReverb", "FxRevbAcoustic", FxFamily::delayReverb},
    {"zorv.roomControl", "FxRevbRoomSmall", FxFamily::delayReverb},
    {"zorv.roomControlDesktop", "FxRevbZORV", FxFamily::delayReverb},
    {"mastering.Reverb", "fxReverbMS", FxFamily::delayReverb},
    {"VESK.Delay", "FxDelayBasic", FxFamily::delayReverb},
    {"VESK.DelayEchoTape", "FxDelayEchoTape", FxFamily::delayReverb},
    {"VESK.DigitalReverb", "FxDigitalReverb", FxFamily::delayReverb},
    {"VESK.63Spring", "Fx63Spring", FxFamily::delayReverb},
    {"VESK.ReverbProRack", "FxReverbProRack", FxFamily::delayReverb},
    {"VESK.DelayDM3", "FxDelayDM3", FxFamily::delayReverb},
    {"VESK.ReverseDelay", "FxReverseDelay", FxFamily::delayReverb},
    {"VESK.MemoryMan", "fxDelayMemoryMan", FxFamily::delayReverb},
    {"VESK.PingPongDelay", "FxPingPongDelay", FxFamily::delayReverb},
    {"VESK.AmbientReverb", "fxAmbientReverb", FxFamily::delayReverb},
    {"VESK.AcousticReverb", "FxRevbAcousticVesk", FxFamily::delayReverb},
    {"VESK.Echoplex", "fxDelayEchoplex", FxFamily::delayReverb},
    {"VESK.DualSpring", "fxRCM2RDualSpring", FxFamily::delayReverb},
    // FxFamily::dynamics
    {"Compressor", "fxCompressor", FxFamily::dynamics},
    {"LA2AComp", "FxLA2AComp", FxFamily::dynamics},
    {"BlueComp", "FxBlueComp", FxFamily::dynamics},
    {"AttackEQ", "fxEQAttack", FxFamily::dynamics},
    {"Noisegate", "fxNoisegate", FxFamily::dynamics},
    {"zorv.noisegate", "fxNoisegate", FxFamily::dynamics},
    {"NoiseFilter", "FxNoiseFilter", FxFamily::dynamics},
    {"NoisegateMarrik", "fxNoisegateMarrik", FxFamily::dynamics},
    {"AutoWah01", "FxAutoWah", FxFamily::dynamics},
    {"CryWah", "FxCryWah", FxFamily::dynamics},
    {"QTron", "FxQtron", FxFamily::dynamics},
    {"MuTron", "FxMuTron", FxFamily::dynamics},
    {"GraphicalEQ7", "fxGraphicalEQ7", FxFamily::dynamics},
    {"PQ4Tellan", "fxPQ4Tellan", FxFamily::dynamics},
    {"HPFPRObass", "FxHpfPro", FxFamily::dynamics},
    {"PreEQ", "FxPreEQ", FxFamily::dynamics},
    {"PostEQ", "FxPostEQ", FxFamily::dynamics},
    {"zorv.humReduction", "fxHumReduction", FxFamily::dynamics},
    {"zorv.toneMatching", "ToneMatching", FxFamily::dynamics},
    {"mastering.multiComp", "fxMultiComp", FxFamily::dynamics},
    {"mastering.stereoImaging", "fxStereoImaging", FxFamily::dynamics},
    {"mastering.linearPhaseEQ", "fxLinearPhaseEQ", FxFamily::dynamics},
    {"mastering.Dithering", "fxDithering", FxFamily::dynamics},
    {"VESK.NoiseGate", "fxNoisegateBasic", FxFamily::dynamics},
    {"VESK.EQ6", "FxEQ6", FxFamily::dynamics},
    {"VESK.EQ4", "FxEQ4", FxFamily::dynamics},
    {"VESK.EQ10", "FxEQ10", FxFamily::dynamics},
    {"VESK.Volume", "FxVolume", FxFamily::dynamics},
    {"VESK.CryWah", "FxCryWahVesk", FxFamily::dynamics},
    {"VESK.Compressor", "FxComp", FxFamily::dynamics},
    {"VESK.RedComp", "FxRedComp", FxFamily::dynamics},
    {"VESK.BlueComp", "FxBlueCompVesk", FxFamily::dynamics},
    {"VESK.CompRack", "FxCompRack", FxFamily::dynamics},
    {"VESK.ThreeBandComp", "fxThreeBandComp", FxFamily::dynamics},
    {"VESK.BassComp", "FxBassComp", FxFamily::dynamics},
    {"VESK.HumReduct", "fxHumReduct", FxFamily::dynamics},
    {"VESK.Splitter", "fxSplitter", FxFamily::dynamics},
    {"VESK.Mixer", "fxMixer", FxFamily::dynamics},
    {"VESK.ISPDecimator", "fxISPDecimatorG", FxFamily::dynamics},
    {"VESK.NoiseFilter", "FxNoiseFilterBasic", FxFamily::dynamics},
    {"VESK.KeeleyComp", "fxKeeleyComp", FxFamily::dynamics},
    {"VESK.BBEOpticalComp", "fxBBEOpticalComp", FxFamily::dynamics},
    {"VESK.MuTronIII", "FxMuTronIII", FxFamily::dynamics},
    {"VESK.BassEQ", "FxBassEQ", FxFamily::dynamics},
    {"VESK.BassEnvelopeFilter", "FxBassEnvelopeFilter", FxFamily::dynamics},
    {"VESK.LA2A", "fxLA2AComp", FxFamily::dynamics},
    {"VESK.ManleyEQ", "fxManleyPultecEQ", FxFamily::dynamics},
};

// Gives the ids in plain byte order, whatever order the table itself keeps. The strings are
// copies, so sorting them leaves the table alone.
std::vector<std::string> sortedIds() {
    std::vector<std::string> ids;
    for (const FxIdRow& row : fxIdTable())
        ids.emplace_back(row.id);
    // std::string compares characters as unsigned byte values, with no locale involved, so the
    // result is the same on every machine.
    std::sort(ids.begin(), ids.end());
    return ids;
}

}  // namespace

TEST(FxIdTable, DistinctIdsAndClasses) {
    // Sets drop repeats, so comparing their sizes with the number of rows shows whether something
    // occurs twice.
    std::set<std::string_view> ids, classes;
    for (const FxIdRow& row : fxIdTable()) {
        ids.insert(row.id);
        classes.insert(row.className);
    }
    // The row count and the id count must be equal: a repeated id would leave the set smaller than
    // the table, and a lookup by that id could answer with just one of its rows.
    EXPECT_EQ(fxIdTable().size(), 248u);
    EXPECT_EQ(ids.size(), 248u);
    // Four fewer than the ids, because some classes serve several of them: one class has four ids,
    // which saves three, and another has two, which saves one, so 248 - 3 - 1 = 244. SharedClasses
    // spells out which they are. A new id for an existing class raises the two counts above but
    // not this one.
    EXPECT_EQ(classes.size(), 244u);
}

TEST(FxIdTable, SharedClasses) {
    // Turns the table round, from class to ids, so that a class used by more than one row shows up
    // as a list longer than one. The keys and entries are views into the row texts, not copies.
    std::map<std::string_view, std::vector<std::string_view>> idsOf;
    for (const FxIdRow& row : fxIdTable())
        idsOf[row.className].push_back(row.id);
    std::map<std::string_view, std::vector<std::string_view>> shared;
    for (auto& [cls, ids] : idsOf)
        if (ids.size() > 1) {
            // Sorted so that the comparison below does not depend on the order of the rows in the
            // table. The lists in expected must therefore be written in byte order too, with upper
            // case first: "Dummy" comes before "zorv.filter".
            std::sort(ids.begin(), ids.end());
            shared[cls] = ids;
        }
    const std::map<std::string_view, std::vector<std::string_view>> expected{
        {"fxDummy", {"Dummy", "zorv.filter", "zorv.postdistortion", "zorv.predistortion"}},
        {"fxNoisegate", {"Noisegate", "zorv.noisegate"}},
    };
    // Comparing the whole maps works in both directions: a class that is shared by mistake, say
    // through a copied line whose class name was not changed, fails just as surely as an expected
    // sharing that has gone.
    EXPECT_EQ(shared, expected);
}

TEST(FxIdTable, IdsPerFamily) {
    // Both maps are filled from the table alone. Looking up a family that has no rows creates an
    // entry of 0 or an empty set, so a family that vanished fails with a count of 0 and does not
    // break the loop below.
    std::map<FxFamily, int> ids;
    std::map<FxFamily, std::set<std::string_view>> classes;
    for (const FxIdRow& row : fxIdTable()) {
        ++ids[row.family];
        classes[row.family].insert(row.className);
    }
    // The expected figures tie in with the totals in DistinctIdsAndClasses. The ids add up to 44 +
    // 16 + 21 + 49 + 40 + 27 + 47 + 4 = 248. The classes add up to 44 + 16 + 21 + 49 + 40 + 27 +
    // 46 + 1 = 244, which also means that no class is used by two families. Ids and classes differ
    // in just two rows: dynamics, where two ids share the noise gate class, and framework, where
    // all four ids share fxDummy.
    struct Row { FxFamily family; int ids; size_t classes; };
    for (const Row r : {Row{FxFamily::amps, 44, 44}, Row{FxFamily::ampDesigner, 16, 16},
                        Row{FxFamily::pedalDesigner, 21, 21}, Row{FxFamily::drive, 49, 49},
                        Row{FxFamily::modulation, 40, 40}, Row{FxFamily::delayReverb, 27, 27},
                        Row{FxFamily::dynamics, 47, 46}, Row{FxFamily::framework, 4, 1}}) {
        // The family is printed as its number, since a scoped enum has no stream output of its
        // own.
        EXPECT_EQ(ids[r.family], r.ids) << static_cast<int>(r.family);
        EXPECT_EQ(classes[r.family].size(), r.classes) << static_cast<int>(r.family);
    }
    // The acoustic EQs and preamp are pedals by name but belong with the acoustic models.
    for (const char* id : {"AcousticEQ", "VESK.AcousticEQ", "VESK.AcousticPreamp"}) {
        // These rows are checked one by one because the counts can't see a swap: if one of them
        // traded families with some other row, both families would keep their totals. They also
        // have no entry in kFamilyLines, which leaves out the amps family.
        const FxIdRow* row = DSPLib::findFxIdRow(id);
        ASSERT_NE(row, nullptr) << id;
        EXPECT_EQ(row->family, FxFamily::amps) << id;
    }
}

TEST(FxIdTable, EveryFamilyLineMatchesItsRow) {
    // The comparison runs both ways. The first loop goes from the hand-written lines to the table
    // and checks class and family; the count at the end goes from the table back to the lines, so
    // that a row added to the table alone is noticed.
    int lines = 0;
    for (const FxIdRow& line : kFamilyLines) {
        const FxIdRow* row = DSPLib::findFxIdRow(line.id);
        // ASSERT stops the test here, because the next checks read through row and an unknown id
        // gives a null pointer.
        ASSERT_NE(row, nullptr) << line.id;
        EXPECT_EQ(row->className, line.className) << line.id;
        EXPECT_EQ(row->family, line.family) << line.id;
        ++lines;
    }
    // Every table row outside the amplifiers and the pass-through has its family line.
    int rows = 0;
    // Each comparison yields 0 or 1, so the sum counts the rows outside the two families that are
    // left out. With the present figures that is 248 - 44 - 4 = 200, and kFamilyLines must hold as
    // many lines.
    for (const FxIdRow& row : fxIdTable())
        rows += row.family != FxFamily::amps && row.family != FxFamily::framework;
    EXPECT_EQ(lines, rows);
}

TEST(FxIdTable, EasilyMistypedIds) {
    // Class names are stored here as plain text next to the id, independent of kFamilyLines, and
    // the list also reaches into the amps family, which kFamilyLines does not cover.
    struct Row { const char* id; const char* cls; };
    // Many entries come in pairs that are easy to swap. "TrebleBooster" belongs to
    // FxBoosterTreble, while the id with the "VESK." prefix belongs to FxTrebleBooster. Elsewhere
    // two class names differ only in the case of their first letter, and "Octave" and
    // "VESK.Octaver" lead to classes one letter apart. Odd spellings are part of the id and must
    // stay as they are, because a lookup finds nothing else.
    for (const Row r : {Row{"AC Boost", "ampAC30TB"}, Row{"MaestroBassmaster", "fxBrassMaster"},
                        Row{"SABdriver", "fxDistortionOCD"}, Row{"GK700RBII", "ampGK700"},
                        Row{"EvhMarrik", "ampEVHMarrik"}, Row{"HPFPRObass", "FxHpfPro"},
                        Row{"zorv.roomControlDesktop", "FxRevbZORV"}, Row{"zorv.IRLoader", "zorvIRLoader"},
                        Row{"zorv.CabAMCombine", "zorvCabAMCombine"}, Row{"Vibrato01", "FxVibrato"},
                        Row{"Leslie01", "FxLeslie"}, Row{"AutoWah01", "FxAutoWah"},
                        Row{"LA2AComp", "FxLA2AComp"}, Row{"VESK.LA2A", "fxLA2AComp"},
                        Row{"TrebleBooster", "FxBoosterTreble"}, Row{"VESK.TrebleBooster", "FxTrebleBooster"},
                        Row{"zorv.humReduction", "fxHumReduction"}, Row{"VESK.HumReduct", "fxHumReduct"},
                        Row{"BlueComp", "FxBlueComp"}, Row{"VESK.BlueComp", "FxBlueCompVesk"},
                        Row{"Octave", "FxOctave"}, Row{"VESK.Octaver", "FxOctaver"},
                        Row{"BassOctaveEBS", "FxBassOctave"}, Row{"VESK.BassOctaver", "FxBassOctaver"}}) {
        // The lookup takes the id exactly as written, including its prefix, inner spaces and upper
        // and lower case.
        const FxIdRow* row = DSPLib::findFxIdRow(r.id);
        ASSERT_NE(row, nullptr) << r.id;
        EXPECT_EQ(row->className, r.cls) << r.id;
    }
    // Near misses must find nothing. Case is not folded, so "DUMMY" does not reach "Dummy"; spaces
    // are neither trimmed at the ends nor ignored inside, so "ACBoost" does not reach "AC Boost";
    // and a mere beginning of an id is no match. A more lenient lookup would fail here.
    for (const char* wrong : {"jcm800", "JCM800 ", " JCM800", "AC30", "ACBoost", "DUMMY", ""})
        EXPECT_EQ(DSPLib::findFxIdRow(wrong), nullptr) << '"' << wrong << '"';
}

TEST(FxIdTable, ByteOrder) {
    // The positions below are indices into this sorted list, so the tests of order say nothing
    // about how the table itself is arranged.
    const std::vector<std::string> ids = sortedIds();
    // A space has a lower byte value than any letter or digit, which puts this id ahead of others
    // that start with the same two capitals.
    EXPECT_EQ(ids.front(), "AC Boost");
    // Among the ids with the last prefix, "tr" comes after the "to" of "zorv.tonestack" and
    // "zorv.toneMatching".
    EXPECT_EQ(ids.back(), "zorv.transformer");
    // Upper case sorts before lower case: every "VESK." id before the first
    // "mastering." id, and every "mastering." id before the first "zorv." id.
    auto last = [&](std::string_view prefix) {
        // The scan runs on to the end, so at is overwritten by each match and keeps the highest
        // index. It stays 0 if no id has the prefix.
        size_t at = 0;
        for (size_t i = 0; i < ids.size(); ++i)
            if (ids[i].starts_with(prefix))
                at = i;
        return at;
    };
    // The counterpart stops at the lowest index. Without a match it answers ids.size(), one past
    // the last valid index, which the final check uses to tell a real match from none.
    auto first = [&](std::string_view prefix) {
        for (size_t i = 0; i < ids.size(); ++i)
            if (ids[i].starts_with(prefix))
                return i;
        return ids.size();
    };
    // If the last id of one group lies before the first id of the next, then every id of the one
    // lies before every id of the other, so one comparison covers both groups. The order follows
    // from the bytes: 'V' is 86, 'm' is 109 and 'z' is 122. An order that ignored case would put
    // "mastering." before "VESK." and fail here.
    EXPECT_LT(last("VESK."), first("mastering."));
    EXPECT_LT(last("mastering."), first("zorv."));
    // Makes sure that the comparison before it met a real id: with no "zorv." id at all, first
    // would answer ids.size() and that comparison would hold without showing anything.
    EXPECT_LT(first("zorv."), ids.size());
}
