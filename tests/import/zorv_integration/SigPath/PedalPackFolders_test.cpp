/*
 * Exercises the functions that find, list and cache pedal pack folders, against real directories
 * below a test documents folder and a test install folder. A test usually writes packs with
 * makePack, calls start or startWithPedalFolder, and compares the paths and ids that come back.
 * The lookup cache is shared between the calls, so their order matters: listPedalPacks and
 * setPedalPackFolderCache replace it whole, and findPedalPackPath asks it before searching the
 * disk. The last test does the replacing and the reading on two threads at once.
 */
#include "import/zorv_integration/SigPath/PedalPackFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/import/zorv_integration/SigPath/PackFixture.h"

using namespace zorv::test;

namespace {

// Both pointers exist so that the registration runs during static initialisation, before
// RUN_ALL_TESTS. GoogleTest owns the environments, sets them up in this order and tears them down
// in reverse, so nothing here may delete them.
const auto* const installFolder = ::testing::AddGlobalTestEnvironment(new TempInstallFolder);
const auto* const documentsNet = ::testing::AddGlobalTestEnvironment(new DocumentsSafetyNet);

using Strings = std::vector<std::string>;

class PedalPackFolders : public PackFolderTest {
protected:
    fs::path globalPresets() const { return documents() / "ZORV_Pedal" / "GlobalPresets"; }
    // Starts with Documents/ZORV_Pedal in place, so its GlobalPresets is listed.
    void startWithPedalFolder() {
        // The folder must exist before start(), because a start without it leaves only the factory
        // pedals in the list.
        fs::create_directories(globalPresets());
        start();
    }
};

TEST_F(PedalPackFolders, PathsOfThePedalDataFolderAndTheList) {
    start();
    const std::string p = (documents() / "ZORV_Pedal").string();
    // The getters run while this array is being initialised, so start() has to come first. The
    // last three rows hold names with a backslash, a parent reference and a colon; each yields an
    // empty string instead of a path.
    const struct {
        std::string path;
        std::string expected;
    } rows[] = {
        {getZorvPedalDataFolder(), p},
        {getPedalDefaultAppModelPath(), p + "/defaultAppModel.json"},
        {getPedalDataGlobalPresetsFolder(), p + "/GlobalPresets"},
        {getPedalModulePresetsFolder(), p + "/ModulePresets"},
        {getPedalModulePresetFolder("M"), p + "/ModulePresets/M"},
        {makePedalModulePresetFilePath("M", "P"), p + "/ModulePresets/M/P.json"},
        {getPedalTmpFolder(), p + "/tmp.zorvDist"},
        {getPedalImportingFolder(), p + "/importing"},
        {makePedalAppModelPath("x"), p + "/appModel_x.json"},
        {getPedalModulePresetFolder("a\\b"), ""},
        {makePedalModulePresetFilePath("M", ".."), ""},
        {makePedalAppModelPath("c:x"), ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.path, row.expected);

    EXPECT_EQ(listPedalPackFolders(), Strings{factoryPedals().string()});
    startWithPedalFolder();
    EXPECT_EQ(listPedalPackFolders(), (Strings{factoryPedals().string(), globalPresets().string()}));
}

TEST_F(PedalPackFolders, FindingGoesToTheCacheFirstThenOneLevelIntoTheListFolders) {
    // TS lies directly inside a listed folder, so a search finds it. The other pack lies two
    // levels below GlobalPresets, in custom/mine, where a search one level deep does not reach;
    // only a listing makes it known.
    const fs::path factoryPedal = makePack(factoryPedals(), "TS", metaWithId("TS"));
    const fs::path custom = makePack(globalPresets() / "custom", "mine", metaWithId("mine"));
    startWithPedalFolder();

    EXPECT_EQ(findPedalPackPath("TS"), factoryPedal.string()) << "factory pedals are found at once";
    EXPECT_EQ(findPedalPackPath("mine"), "") << "user pedals only once listed";
    listPedalPacks();
    EXPECT_EQ(findPedalPackPath("mine"), custom.string());
    fs::remove_all(custom);
    EXPECT_EQ(findPedalPackPath("mine"), custom.string()) << "the cache answers until it is rebuilt";
    EXPECT_EQ(getPedalGlobalPresetsFolder("mine"), custom.string());
    listPedalPacks();
    EXPECT_EQ(findPedalPackPath("mine"), "");

    // A search is not cached.
    EXPECT_EQ(findPedalPackPath("TS"), factoryPedal.string());
    // The removal shows at once because the listings above left this factory pedal out of the
    // cache, so each lookup goes to the disk.
    fs::remove_all(factoryPedal);
    EXPECT_EQ(findPedalPackPath("TS"), "");

    // The id check comes before the cache.
    setPedalPackFolderCache({{"..", custom.string()}, {"", custom.string()}, {"ok", custom.string()}});
    EXPECT_EQ(findPedalPackPath(".."), "");
    EXPECT_EQ(findPedalPackPath(""), "");
    // The folder was deleted earlier in this test, so the answer can only come from the cache,
    // which does not check that the path still exists.
    EXPECT_EQ(findPedalPackPath("ok"), custom.string());
    EXPECT_EQ(getPedalPackMetaPath("ok"), (custom / "meta.json").string());
    setPedalPackFolderCache({});
    EXPECT_EQ(findPedalPackPath("ok"), "") << "replaced whole";
}

TEST_F(PedalPackFolders, ListingWalksGroupsThenPacksSortedAndSkipsTheFactoryFolder) {
    // Ids differ from folder names here, so the expected order shows that sorting goes by group
    // and then by folder: custom/a, custom/b, factory/a, zzz/b. The id c-a occurs twice and both
    // copies are listed. The pack without metadata and the one whose id contains a slash are left
    // out, as is TS, which lives in the install's factory folder and not in the group named
    // factory.
    makePack(factoryPedals(), "TS", metaWithId("TS"));
    makePack(globalPresets() / "zzz", "b", metaWithId("z-b"));
    makePack(globalPresets() / "custom", "b", metaWithId("c-b"));
    makePack(globalPresets() / "custom", "a", metaWithId("c-a"));
    makePack(globalPresets() / "custom", "noMeta", "");
    makePack(globalPresets() / "custom", "unsafe", metaWithId("x/y"));
    makePack(globalPresets() / "factory", "a", metaWithId("c-a"));
    makePack(globalPresets(), "flat", metaWithId("flat"));  // where a group belongs: not a pack
    writeFile(globalPresets() / "custom" / "file", metaWithId("file"));
    startWithPedalFolder();

    EXPECT_EQ(idsOf(listPedalPacks()), (Strings{"c-a", "c-b", "c-a", "z-b"}));

    setPedalPackFolderCache({{"gone", "/nowhere"}});
    listPedalPacks();
    EXPECT_EQ(findPedalPackPath("gone"), "") << "the listing replaces the cache whole";
    // The cache is keyed by the id in the metadata, c-b, while the path ends in the folder name,
    // b.
    EXPECT_EQ(findPedalPackPath("c-b"), (globalPresets() / "custom" / "b").string());

    fs::remove_all(documents() / "ZORV_Pedal");
    start();  // without Documents/ZORV_Pedal at start-up: nothing to list
    EXPECT_TRUE(listPedalPacks().empty());
    // A null JSON value is empty too, so this check makes sure that callers get an array even when
    // there is nothing to list.
    EXPECT_TRUE(listPedalPacks().isArray());
    EXPECT_EQ(findPedalPackPath("c-b"), "");
}

TEST_F(PedalPackFolders, AFactoryCopyNeverReplacesOneFoundBefore) {
    // In each row the first group sorts before the second, so the listing meets it first. A later
    // copy normally replaces an earlier one: zzz wins over custom and over factory. Only a later
    // copy from the group factory is refused, so custom stays in the first row.
    const struct {
        const char* first;
        const char* second;
        const char* cached;
    } cases[] = {
        {"custom", "factory", "custom"},
        {"factory", "zzz", "zzz"},
        {"custom", "zzz", "zzz"},
    };
    startWithPedalFolder();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + ", " + c.second);
        // Packs of the previous row must go, or a third copy of the id would change both the list
        // and the winner.
        fs::remove_all(globalPresets());
        makePack(globalPresets() / c.first, "pack", metaWithId("id"));
        makePack(globalPresets() / c.second, "pack", metaWithId("id"));
        EXPECT_EQ(idsOf(listPedalPacks()), (Strings{"id", "id"}));
        EXPECT_EQ(findPedalPackPath("id"), (globalPresets() / c.cached / "pack").string());

        // The same rule for a scan that builds its own map, in either order.
        PedalPackFolderMap folders;
        notePedalPackFolder(folders, "id", c.first, "first");
        notePedalPackFolder(folders, "id", c.second, "second");
        EXPECT_EQ(folders.at("id"), std::string(c.cached) == c.first ? "first" : "second");
    }
    PedalPackFolderMap folders;
    notePedalPackFolder(folders, "id", "Factory", "first");
    notePedalPackFolder(folders, "id", "Factory", "second");
    EXPECT_EQ(folders.at("id"), "second") << "the group name is compared exactly";
}

TEST_F(PedalPackFolders, DefaultFirstCustomAndGlobalPresetsFolder) {
    startWithPedalFolder();
    EXPECT_EQ(getDefaultPedalId(), "");
    EXPECT_EQ(getFirstCustomPedalIdOrDefault(), "");
    // This folder sorts before B but has no metadata, so it must not be taken as the default. The
    // answer below is the id from the metadata, not the folder name B.
    makePack(factoryPedals(), ".stray", "");
    makePack(factoryPedals(), "B", metaWithId("default"));
    EXPECT_EQ(getDefaultPedalId(), "default");
    EXPECT_EQ(getFirstCustomPedalIdOrDefault(), "default");

    // Packs two levels down, groups and packs sorted; user markers first.
    makePack(globalPresets() / "a", "d", metaWithId("downloaded"), Marker::download);
    EXPECT_EQ(getFirstCustomPedalIdOrDefault(), "downloaded");
    // The user pack in group b beats the download in group a, although a sorts first. Its
    // neighbour y sorts before z but has an empty id, so it is passed over. Once a/e carries a
    // user marker too, group order decides and user-e wins.
    makePack(globalPresets() / "b", "z", metaWithId("user-z"), Marker::userFile);
    makePack(globalPresets() / "b", "y", metaWithId(""), Marker::user);
    EXPECT_EQ(getFirstCustomPedalIdOrDefault(), "user-z");
    makePack(globalPresets() / "a", "e", metaWithId("user-e"), Marker::user);
    EXPECT_EQ(getFirstCustomPedalIdOrDefault(), "user-e");

    // An unknown id gets a path for a new pack in the custom group. B is found by its folder name
    // in the factory folder, although its metadata id is different, and an id with a slash gives
    // an empty string.
    EXPECT_EQ(getPedalGlobalPresetsFolder("new"), (globalPresets() / "custom" / "new").string());
    EXPECT_EQ(getPedalGlobalPresetsFolder("B"), (factoryPedals() / "B").string());
    EXPECT_EQ(getPedalGlobalPresetsFolder("a/b"), "");
}

TEST_F(PedalPackFolders, InstallingFactoryDataGoesIntoThePedalDataFolder) {
    writeFile(factoryLocalPresets() / "M" / "p.json", "factory p");
    writeFile(factoryAppModel(), "factory model");
    start();
    installFactoryPedalData(false);
    const fs::path p = documents() / "ZORV_Pedal";
    EXPECT_EQ(contentsOf(p / "ModulePresets" / "M" / "p.json"), "factory p");
    EXPECT_EQ(contentsOf(p / "defaultAppModel.json"), "factory model");
    // The pedal data must not end up in the sibling folder Documents/Zorv.
    EXPECT_FALSE(fs::exists(documents() / "Zorv"));
}

// The preset scan may replace the cache on another thread while pages and
// nodes look pedals up.
TEST_F(PedalPackFolders, TheCacheMayBeReplacedWhileItIsRead) {
    const fs::path pack = makePack(globalPresets() / "custom", "p", metaWithId("p"));
    startWithPedalFolder();
    // The cache has to hold the pack before the reader starts, since a search would not reach
    // custom/p.
    listPedalPacks();
    std::atomic<bool> stop{false};
    std::thread scanner([&] {
        for (int i = 0; i < 200; ++i) {
            listPedalPacks();
            // Both ways of replacing the cache map p to the same path, so the reader must see that
            // path at every moment. An empty answer would mean that it caught the cache between
            // two states.
            setPedalPackFolderCache({{"p", pack.string()}, {"other", "/x"}});
        }
        stop = true;
    });
    while (!stop.load())
        EXPECT_EQ(findPedalPackPath("p"), pack.string());
    // The thread uses stop and pack by reference, so it must be joined before they go out of
    // scope.
    scanner.join();
}

}  // namespace
