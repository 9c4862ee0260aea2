/*
 * Drives the amp pack functions against real directories that the fixture names: documents(),
 * factoryAmps(), html() and factoryLocalPresets(). A test lays out packs with makePack, calls
 * start(), then compares what the functions return with paths or ids worked out by hand. The order
 * matters, because the list of pack folders is fixed by start() while the packs inside those
 * folders are read from disk at each call. So a pack added later to a listed folder is seen, but a
 * Documents/Zorv made later is not searched through the list until the next start(). The shared
 * rule for bad input is an empty string, a null JSON value or a skipped entry, with no exception
 * expected.
 */
#include "import/zorv_integration/SigPath/AmpPackFolders.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/import/zorv_integration/SigPath/PackFixture.h"

using namespace zorv::test;

namespace {

// Initialising a namespace-scope constant is what makes the registration run before main, so both
// environments exist before googletest starts any test. GoogleTest takes ownership of the objects,
// which is why nothing here deletes them. It sets environments up in the order of registration and
// tears them down in reverse.
const auto* const installFolder = ::testing::AddGlobalTestEnvironment(new TempInstallFolder);
const auto* const documentsNet = ::testing::AddGlobalTestEnvironment(new DocumentsSafetyNet);

using Strings = std::vector<std::string>;

using AmpPackFolders = PackFolderTest;

TEST_F(AmpPackFolders, PathsOfTheAmpDataFolder) {
    start();
    const std::string a = (documents() / "Zorv").string();
    // The calls run while this array is being built, so start() has to come before it. The loop
    // below merely compares strings that are already computed.
    const struct {
        std::string path;
        std::string expected;
    } rows[] = {
        {getZorvAmpDataFolder(), a},
        {getAmpDefaultAppModelPath(), a + "/defaultAppModel.json"},
        {getAmpDataGlobalPresetsFolder(), a + "/GlobalPresets"},
        {getAmpModulePresetsFolder(), a + "/ModulePresets"},
        {getModulePresetFolder("M"), a + "/ModulePresets/M"},
        {makeModulePresetFilePath("M", "P"), a + "/ModulePresets/M/P.json"},
        {getAmpTmpFolder(), a + "/tmp.zorvamp"},
        {getAmpImportingFolder(), a + "/importing"},
        {makeAmpAppModelPath("x"), a + "/appModel_x.json"},
        {getDefaultAppModelFile(), (html() / "defaultAppModel.json").string()},
        // Names from outside that are not one plain component.
        {getModulePresetFolder(""), ""},
        {getModulePresetFolder(".."), ""},
        {makeModulePresetFilePath("M", "../../x"), ""},
        {makeModulePresetFilePath("a/b", "P"), ""},
        {makeAmpAppModelPath(""), ""},
        {makeAmpAppModelPath("x/y"), ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.path, row.expected);
    // Asking for a path must have no side effect. Other tests depend on that, since the mere
    // presence of Documents/Zorv at start() changes the folder list.
    EXPECT_FALSE(fs::exists(documents() / "Zorv")) << "nothing is created";
}

TEST_F(AmpPackFolders, FolderListFollowsTheDocumentsFolderAtStartUp) {
    // Neither folder is created by this test, and both are still expected in the list. Only the
    // Documents/Zorv entry depends on what is on disk.
    const std::string factory = factoryAmps().string();
    const std::string zorvFx = (documents() / "ZORV_FX" / "GlobalPresets").string();
    start();
    EXPECT_EQ(listAmpPackFolders(), (Strings{factory, zorvFx}));

    // Creating Documents/Zorv is enough for the entry to appear after the next start(). The listed
    // path ends in GlobalPresets although that subfolder is not made here.
    fs::create_directories(documents() / "Zorv");
    EXPECT_EQ(listAmpPackFolders(), (Strings{factory, zorvFx})) << "fixed at start-up";
    start();
    EXPECT_EQ(listAmpPackFolders(), (Strings{factory, zorvFx, (documents() / "Zorv" / "GlobalPresets").string()}));
}

TEST_F(AmpPackFolders, FindsThePackInTheFirstListFolderThatHoldsIt) {
    const fs::path zorvFx = documents() / "ZORV_FX" / "GlobalPresets";
    // The same id goes into two listed folders. The factory folder comes first in the list, so its
    // copy is the expected answer and the one under ZORV_FX is hidden.
    const fs::path both = makePack(factoryAmps(), "both", metaWithId("both"));
    makePack(zorvFx, "both", metaWithId("both"));
    const fs::path userOnly = makePack(zorvFx, "userOnly", metaWithId("userOnly"));
    start();
    // Documents/Zorv appears only after start(), so its GlobalPresets is not in the list and
    // "late" must come back as not found although the pack is on disk.
    makePack(documents() / "Zorv" / "GlobalPresets", "late", metaWithId("late"));
    // Entries that an unchecked join would reach.
    fs::create_directories(factoryAmps() / "a" / "b");
    // On POSIX systems a backslash and a colon are ordinary name characters, so these make single
    // directories that really exist. The ids must be refused for their form, not because nothing
    // is there.
    fs::create_directories(factoryAmps() / "a\\b");
    fs::create_directories(factoryAmps() / "c:x");
    // This is the target of "../x": GlobalPresets/../x under ZORV_FX resolves to ZORV_FX/x.
    // Without the directory the case would pass even if the id were joined unchecked.
    fs::create_directories(documents() / "ZORV_FX" / "x");

    const struct {
        std::string id;
        std::string expected;
    } cases[] = {
        {"both", both.string()},   {"userOnly", userOnly.string()}, {"absent", ""}, {"late", ""},
        {"", ""},  {".", ""},  {"..", ""}, {"a/b", ""}, {"a\\b", ""}, {"c:x", ""}, {"../x", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(findAmpPackPath(c.id), c.expected) << '"' << c.id << '"';
}

TEST_F(AmpPackFolders, FilesOfAFoundPackAndNothingForAnIdNotFound) {
    const fs::path pack = makePack(factoryAmps(), "JCM", R"({"id": "JCM", "displayName": "Plexi", "version": "2.1"})");
    // Written so that ampPackFileExists has one name that is there, data.json, to set against
    // template.json, which it must report as absent.
    writeFile(pack / "data.json", "{}");
    start();

    EXPECT_EQ(getAmpPackMetaPath("JCM"), (pack / "meta.json").string());
    EXPECT_EQ(getAmpPackDataXmlPath("JCM"), (pack / "data.xml").string());
    EXPECT_EQ(getAmpPackTemplateXmlPath("JCM"), (pack / "template.xml").string());
    EXPECT_TRUE(ampPackFileExists("JCM", "data.json"));
    EXPECT_FALSE(ampPackFileExists("JCM", "template.json"));
    EXPECT_EQ(getAmpDisplayName("JCM"), "Plexi");
    EXPECT_EQ(readAmpPackVersionForId("JCM"), "2.1");
    EXPECT_EQ(readAmpPackMetaForId("JCM")["id"].asString(), "JCM");

    // Three ways to miss: a well-formed id without a pack, an empty id, and an id that climbs out
    // with ".." before naming the existing JCM. Each getter has to stop at the failed lookup
    // instead of appending a file name to an empty folder, which would give "/meta.json".
    for (const std::string id : {"missing", "", "../FactoryDefaultAmps/JCM"}) {
        EXPECT_EQ(getAmpPackMetaPath(id), "");
        EXPECT_EQ(getAmpPackDataXmlPath(id), "");
        EXPECT_EQ(getAmpPackTemplateXmlPath(id), "");
        EXPECT_FALSE(ampPackFileExists(id, "data.json"));
        EXPECT_EQ(getAmpDisplayName(id), "");
        EXPECT_EQ(readAmpPackVersionForId(id), "");
        EXPECT_TRUE(readAmpPackMetaForId(id).isNull());
    }
}

// An id with a pack gives that pack's folder. Any other well-formed id gives the place for a new
// user pack, under the last folder of the list: ZORV_FX on the first start(), Zorv once that
// folder exists at start(). Ids that are not one plain component give an empty string in both
// roles.
TEST_F(AmpPackFolders, GlobalPresetsFolderOfAnIdIsItsPackOrWhereAUserPackBelongs) {
    const fs::path pack = makePack(factoryAmps(), "JCM", metaWithId("JCM"));
    start();
    EXPECT_EQ(getAmpGlobalPresetsFolder("JCM"), pack.string());
    EXPECT_EQ(getAmpGlobalPresetsFolder("new"), (documents() / "ZORV_FX" / "GlobalPresets" / "new").string())
        << "a fresh install";
    EXPECT_EQ(getAmpGlobalPresetsFolder(""), "");
    EXPECT_EQ(getAmpGlobalPresetsFolder("../new"), "");

    fs::create_directories(documents() / "Zorv");
    start();
    EXPECT_EQ(getAmpGlobalPresetsFolder("new"), (documents() / "Zorv" / "GlobalPresets" / "new").string());
    EXPECT_FALSE(fs::exists(documents() / "Zorv" / "GlobalPresets")) << "not created";
}

TEST_F(AmpPackFolders, MetaReadersTakeTextAndGiveEmptyForEverythingElse) {
    // metaNull separates two kinds of failure. Text that does not parse gives a null value, while
    // valid JSON of the wrong shape, such as ["X"], is returned as it is and only the text readers
    // answer empty. Booleans are the exception among non-text members: true reads as "true", but
    // the number 3 reads as "".
    const struct {
        const char* what;
        std::string meta;  // "" for no meta.json at all
        std::string id, displayName, version;
        bool metaNull;
    } cases[] = {
        {"full, with comments",
         "// made by hand\n{\"id\": \"X\", /* shown */ \"displayName\": \"N\", \"version\": \"1.4\"}\n// end\n", "X",
         "N", "1.4", false},
        {"missing", "", "", "", "", true},
        {"not json", "not json", "", "", "", true},
        {"cut short", R"({"id": "X", "displayName": )", "", "", "", true},
        {"trailing text", R"({"id": "X"} tail)", "", "", "", true},
        {"nested past the reader's limit", R"({"id": "X", "deep": )" + std::string(5000, '[') + "}", "", "", "", true},
        {"root an array", R"(["X"])", "", "", "", false},
        {"root a string", R"("X")", "", "", "", false},
        {"id true", R"({"id": true, "version": false})", "true", "", "false", false},
        {"id a number", R"({"id": 3, "version": 1.4})", "", "", "", false},
        {"id an array", R"({"id": [], "displayName": ["N"]})", "", "", "", false},
        {"id an object", R"({"id": {}, "displayName": null})", "", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The case's description doubles as the folder name, so each must be unique and valid as a
        // directory name.
        const fs::path pack = makePack(documents() / "packs", c.what, c.meta);
        const std::string folder = pack.string();
        EXPECT_EQ(readAmpPackId(folder), c.id);
        EXPECT_EQ(readAmpPackDisplayName(folder), c.displayName);
        EXPECT_EQ(readAmpPackVersion(folder), c.version);
        EXPECT_EQ(readAmpPackMeta(folder).isNull(), c.metaNull);
    }
    // Passing "" leaves the pack without a meta.json, which frees that name for a directory. The
    // path then exists but cannot be read as a file.
    const fs::path unreadable = makePack(documents() / "packs", "meta is a folder", "");
    fs::create_directories(unreadable / "meta.json");
    EXPECT_TRUE(readAmpPackMeta(unreadable.string()).isNull());
    EXPECT_EQ(readAmpPackId(unreadable.string()), "");
    EXPECT_TRUE(readAmpPackMeta("").isNull()) << "no meta.json at the root";
    EXPECT_EQ(readAmpPackId(""), "");
}

TEST_F(AmpPackFolders, ListingWalksTheListInOrderAndEachFolderSorted) {
    for (const char* name : {"b", "a", ".h", "Z"})
        makePack(factoryAmps(), name, metaWithId(std::string(name) + "-id"));
    makePack(factoryAmps(), "noMeta", "");
    makePack(factoryAmps(), "noId", R"({"displayName": "N"})");
    makePack(factoryAmps(), "unsafe", metaWithId("../evil"));
    // A plain file among the packs. Its name would sort between ".h" and "Z", so it would show up
    // in the middle of the expected ids if it were taken for a pack.
    writeFile(factoryAmps() / "0-file", metaWithId("file"));
    const fs::path zorvFx = documents() / "ZORV_FX" / "GlobalPresets";
    makePack(zorvFx, "c", metaWithId("c-id"));
    makePack(zorvFx, "a", metaWithId("a-id"));
    start();
    makePack(documents() / "Zorv" / "GlobalPresets", "late", metaWithId("late"));

    // Names sort by byte value: '.' before 'Z' before 'a'. "a-id" appears twice because equal ids
    // from different folders are not merged. The packs without meta, without an id or with the id
    // "../evil" are left out, and so is "late", whose folder was not there at start().
    EXPECT_EQ(idsOf(listAmpPacks()), (Strings{".h-id", "Z-id", "a-id", "b-id", "a-id", "c-id"}));
    EXPECT_TRUE(listAmpPacks().isArray());
}

TEST_F(AmpPackFolders, DefaultAmpIsTheFirstFactoryPackWithAnId) {
    start();
    EXPECT_EQ(getDefaultAmpId(), "") << "no factory folder";
    fs::create_directories(factoryAmps());
    EXPECT_EQ(getDefaultAmpId(), "") << "no factory packs";
    makePack(documents() / "ZORV_FX" / "GlobalPresets", "0", metaWithId("user"));
    EXPECT_EQ(getDefaultAmpId(), "") << "only the factory folder counts";

    makePack(factoryAmps(), "B", metaWithId("second"));
    // "A" is made after "B", so the answer "first" must come from sorting and not from the order
    // of creation.
    makePack(factoryAmps(), "A", metaWithId("first"));
    EXPECT_EQ(getDefaultAmpId(), "first");
    // Both names start with '.', which sorts before 'A', so they are tried first. One has no id
    // and the other has "..", and each must be passed over.
    makePack(factoryAmps(), ".stray", "");
    makePack(factoryAmps(), ".unsafe", metaWithId(".."));
    EXPECT_EQ(getDefaultAmpId(), "first") << "a stray folder sorting first does not empty the default";
}

TEST_F(AmpPackFolders, FirstCustomAmpPrefersUserMadeThenDownloadedThenTheDefault) {
    const fs::path globalPresets = documents() / "Zorv" / "GlobalPresets";
    const struct {
        const char* what;
        // Run after start(), once the folders are cleared. It holds globalPresets by reference, so
        // that variable has to outlive the table.
        std::function<void()> make;
        std::string expected;
        bool factoryPacks;
    } cases[] = {
        {"user marker found after a download marker",
         [&] {
             // "d1" sorts before "u1", so taking the first marked folder would give the download.
             // The user marker has to win over the order of names.
             makePack(globalPresets, "d1", metaWithId("d1"), Marker::download);
             makePack(globalPresets, "u1", metaWithId("u1"), Marker::user);
         },
         "u1", true},
        {"download only", [&] { makePack(globalPresets, "d1", metaWithId("d1"), Marker::download); }, "d1", true},
        {"markers as files",
         [&] {
             makePack(globalPresets, "d1", metaWithId("d1"), Marker::downloadFile);
             makePack(globalPresets, "u1", metaWithId("u1"), Marker::userFile);
         },
         "u1", true},
        {"no marked folder", [&] { makePack(globalPresets, "plain", metaWithId("plain")); }, "factory", true},
        {"no GlobalPresets", [] {}, "factory", true},
        {"no factory packs either", [] {}, "", false},
        {"a marked folder without an id is passed over",
         [&] {
             makePack(globalPresets, ".broken", "", Marker::user);
             makePack(globalPresets, "bad", metaWithId("a/b"), Marker::user);
             makePack(globalPresets, "u2", metaWithId("u2"), Marker::user);
         },
         "u2", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from empty folders, since packs left by the previous one would change
        // which pack is found first.
        fs::remove_all(documents() / "Zorv");
        fs::remove_all(factoryAmps());
        if (c.factoryPacks)
            makePack(factoryAmps(), "F", metaWithId("factory"));
        start();  // without Documents/Zorv: the search goes there all the same
        c.make();
        EXPECT_EQ(getFirstCustomAmpIdOrDefault(), c.expected);
    }
    // Only Documents/Zorv is searched, never Documents/ZORV_FX.
    fs::remove_all(documents() / "Zorv");
    // This check builds on what the last table row left behind: that row has factoryPacks set, so
    // the pack "F" still stands and supplies the fallback id "factory".
    makePack(documents() / "ZORV_FX" / "GlobalPresets", "u", metaWithId("u"), Marker::user);
    EXPECT_EQ(getFirstCustomAmpIdOrDefault(), "factory");
}

TEST_F(AmpPackFolders, InstallingFactoryDataCopiesModulePresetsAndTheDefaultAppModel) {
    const fs::path a = documents() / "Zorv";
    writeFile(factoryLocalPresets() / "M" / "p.json", "factory p");
    writeFile(factoryLocalPresets() / "N" / "q.json", "factory q");
    writeFile(factoryLocalPresets() / "appModel_0.json", "not a module");
    start();

    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "keep");
        // The second round would otherwise inherit the first one's user files, and the factory
        // model that the first round writes near its end.
        fs::remove_all(a);
        fs::remove(factoryAppModel());
        installFactoryAmpData(overwrite);
        EXPECT_EQ(contentsOf(a / "ModulePresets" / "M" / "p.json"), "factory p");
        EXPECT_EQ(contentsOf(a / "ModulePresets" / "N" / "q.json"), "factory q");
        EXPECT_FALSE(fs::exists(a / "ModulePresets" / "appModel_0.json"));
        EXPECT_FALSE(fs::exists(a / "defaultAppModel.json")) << "no factory model: nothing copied";

        // The user changed a module and the default app model.
        writeFile(a / "ModulePresets" / "M" / "p.json", "user p");
        writeFile(a / "ModulePresets" / "M" / "mine.json", "user only");
        writeFile(a / "defaultAppModel.json", "user model");
        // Second install over changed data. Keeping leaves p.json as "user p" and mine.json in
        // place. Overwriting replaces the whole module folder, not file by file, so mine.json
        // disappears although the factory has no file of that name.
        installFactoryAmpData(overwrite);
        EXPECT_EQ(contentsOf(a / "ModulePresets" / "M" / "p.json"), overwrite ? "factory p" : "user p");
        EXPECT_EQ(fs::exists(a / "ModulePresets" / "M" / "mine.json"), !overwrite);
        EXPECT_EQ(fs::exists(a / "defaultAppModel.json"), !overwrite)
            << "with overwrite and no factory model the user's copy goes";

        writeFile(factoryAppModel(), "factory model");
        writeFile(a / "defaultAppModel.json", "user model");
        installFactoryAmpData(overwrite);
        EXPECT_EQ(contentsOf(a / "defaultAppModel.json"), "factory model") << "replaced also without overwrite";
        EXPECT_EQ(entriesOf(a), (Strings{"ModulePresets", "defaultAppModel.json"})) << "no temporary left";
    }
    EXPECT_FALSE(fs::exists(documents() / "ZORV_Pedal")) << "the pedal data folder is left alone";
}

}  // namespace
