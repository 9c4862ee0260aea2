/*
 * Pins the names, ids, version strings and folder names the program looks up, so that a changed
 * constant shows up here. Lookups take an index, a key or a kind bit and return an empty string
 * when nothing matches. Effect ids must also have a row in the separate FxId table. The two folder
 * names start from fixed values and can each be replaced once per process, so their test depends
 * on the order of its calls.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "dsp/framework/FxIdTable.h"
#include "dsp/framework/ProgramConstants.h"

TEST(ProgramConstants, EveryValue) {
    const wchar_t* notes[] = {L"C", L"C#", L"D", L"D#", L"E", L"F", L"F#", L"G", L"G#", L"A", L"A#", L"B"};
    // The size is asserted first because the loop indexes the table directly.
    ASSERT_EQ(zorv::noteNames.size(), 12u);
    for (int32_t i = 0; i < 12; ++i) {
        EXPECT_EQ(zorv::noteNames[static_cast<size_t>(i)], notes[i]);
        EXPECT_EQ(zorv::noteName(i), notes[i]);
    }

    EXPECT_EQ(zorv::mixerId, "VESK.Mixer");
    EXPECT_EQ(zorv::mixerIdW, L"VESK.Mixer");
    EXPECT_EQ(zorv::splitterId, "VESK.Splitter");
    EXPECT_EQ(zorv::splitterIdW, L"VESK.Splitter");
    EXPECT_EQ(zorv::mixerName, "Mixer");
    EXPECT_EQ(zorv::mixerNameW, L"Mixer");
    EXPECT_EQ(zorv::splitterName, "Splitter");
    EXPECT_EQ(zorv::splitterNameW, L"Splitter");
    EXPECT_EQ(zorv::zorvDistortionName, L"ZorvDistortion");

    struct Pair { const char* key; const char* id; };
    ASSERT_EQ(zorv::distortionBlockIds.size(), 6u);
    for (const Pair p : {Pair{"zorv.zdeq", "ZD.EQ"}, Pair{"zorv.filter", "ZD.Filter"},
                         Pair{"zorv.predistortion", "ZD.PreDist"}, Pair{"zorv.postdistortion", "ZD.PostDist"},
                         Pair{"zorv.power", "ZD.Power"}, Pair{"zorv.eq", "ZD.GEQ"}})
        EXPECT_EQ(zorv::distortionBlockId(p.key), p.id) << p.key;
    // Keys must rise strictly from entry to entry, which also rules out duplicates.
    for (size_t i = 1; i < zorv::distortionBlockIds.size(); ++i)
        EXPECT_LT(zorv::distortionBlockIds[i - 1].key, zorv::distortionBlockIds[i].key);

    const char* stages[] = {"zorv.preamp", "zorv.tonestack", "zorv.poweramp", "zorv.cab", "zorv.IRLoader"};
    ASSERT_EQ(zorv::ampStageBlockKeys.size(), 5u);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(zorv::ampStageBlockKey(i), stages[i]);

    // These are the initial constants, not the current names, so this check does not depend on
    // whether a name has been set.
    EXPECT_EQ(zorv::productFolderNameInitial, "Zorv");
    EXPECT_EQ(zorv::pedalProductFolderKeyInitial, "ZORV_Pedal");
    EXPECT_EQ(zorv::standaloneKind, "standalone");
    EXPECT_EQ(zorv::packVersionBase, "1.2");
    EXPECT_EQ(zorv::packVersionForKindBit(1), "1.4");
    // Bits 2 and 4 share one version; only bit 1 has a different one.
    EXPECT_EQ(zorv::packVersionForKindBit(2), "1.5");
    EXPECT_EQ(zorv::packVersionForKindBit(4), "1.5");
    EXPECT_EQ(zorv::defaultPresetId, "ECA5AED9-0F33-47FD-8E48-C90ED3F9B725");
    EXPECT_EQ(zorv::secondDefaultPresetId, "6F3A430A-0CDD-44A1-941A-1BBAD5C4D770");
    EXPECT_EQ(zorv::fallbackPresetFile, "Factory Default.Preset");
    EXPECT_EQ(zorv::fallbackPresetFolder, "VeskDefaultPresets");
    EXPECT_EQ(zorv::htmlContentFolder, "HTML");
}

TEST(ProgramConstants, LookupsOutsideTheTablesAreEmpty) {
    // 12 is the first index past the end, and the two extremes would expose arithmetic done on the
    // index before the range check.
    for (int32_t i : {-1, 12, INT_MIN, INT_MAX})
        EXPECT_TRUE(zorv::noteName(i).empty()) << i;
    for (int32_t i : {-1, 5, INT_MIN, INT_MAX})
        EXPECT_TRUE(zorv::ampStageBlockKey(i).empty()) << i;
    // Keys must match exactly: upper case, a trailing space, an id used as a key and a key of the
    // amp stages all find nothing.
    for (const char* key : {"", "zorv.EQ", "ZD.EQ", "zorv.preamp", "zorv.eq "})
        EXPECT_TRUE(zorv::distortionBlockId(key).empty()) << key;
    // Only single known bits count, so the combinations 3 and 6 are as empty as 0 and 8.
    for (uint32_t bit : {0u, 3u, 8u, 6u})
        EXPECT_TRUE(zorv::packVersionForKindBit(bit).empty()) << bit;
}

TEST(ProgramConstants, EffectIdsAreInTheRegistryTable) {
    // An id without a row yields a null pointer, so a new block id needs its table entry too.
    for (const zorv::KeyToId& entry : zorv::distortionBlockIds)
        EXPECT_NE(DSPLib::findFxIdRow(entry.id), nullptr) << entry.id;
    EXPECT_NE(DSPLib::findFxIdRow(zorv::mixerId), nullptr);
    EXPECT_NE(DSPLib::findFxIdRow(zorv::splitterId), nullptr);
}

// Each test runs in its own process, so the first set here is the process's first.
TEST(ProgramConstants, FolderNamesAreSetOnce) {
    // Read before any set, the getters return the initial names.
    EXPECT_EQ(zorv::productFolderName(), "Zorv");
    EXPECT_EQ(zorv::pedalProductFolderKey(), "ZORV_Pedal");
    EXPECT_TRUE(zorv::setProductFolderName("Zorv Studio"));
    // A refused second set must leave the first value standing.
    EXPECT_FALSE(zorv::setProductFolderName("Other"));
    EXPECT_EQ(zorv::productFolderName(), "Zorv Studio");
    // The names are locked separately: setting one neither changes the other nor uses up its turn.
    EXPECT_EQ(zorv::pedalProductFolderKey(), "ZORV_Pedal");
    EXPECT_TRUE(zorv::setPedalProductFolderKey("ZORV_Pedal2"));
    // Even the initial value is refused once a name has been set.
    EXPECT_FALSE(zorv::setPedalProductFolderKey("ZORV_Pedal"));
    EXPECT_EQ(zorv::pedalProductFolderKey(), "ZORV_Pedal2");
}
