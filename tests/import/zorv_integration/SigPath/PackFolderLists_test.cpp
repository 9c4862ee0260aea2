/*
 * Checks how the pack folder lists are built from a documents folder, and how the process-wide
 * copy is filled. The first test calls the builder directly with made-up factory paths. The second
 * needs a process in which nothing has filled the lists yet, so building them directly must leave
 * the process-wide ones alone.
 */
#include "import/zorv_integration/SigPath/PackFolderLists.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "src/AudioProcessor/ProductHelper/ProductHelper.h"
#include "tests/support/TempDocumentsFolder.h"
#include "tests/support/TempInstallFolder.h"

using zorv::test::TempDocumentsFolder;
using zorv::test::TempInstallFolder;

namespace fs = std::filesystem;

namespace {

const auto* const installFolder = ::testing::AddGlobalTestEnvironment(new TempInstallFolder);
const auto* const documentsNet = ::testing::AddGlobalTestEnvironment(new zorv::test::DocumentsSafetyNet);

using Entries = std::vector<PackFolderEntry>;

TEST(PackFolderLists, ListsFollowTheProductFoldersInDocuments) {
    struct Case {
        bool ampFolder;
        bool pedalFolder;
        Entries amps;
        const char* ampBase;
        Entries pedals;
    };
    // "Zorv" joins the amp list, and becomes the user base name, once its folder exists. "ZORV_FX"
    // is listed in all three rows, although none creates it.
    const Case cases[] = {
        {false, false, {{"/f/amps", true}, {"ZORV_FX", false}}, "ZORV_FX", {{"/f/pedals", true}}},
        {true, false, {{"/f/amps", true}, {"ZORV_FX", false}, {"Zorv", false}}, "Zorv", {{"/f/pedals", true}}},
        {false, true, {{"/f/amps", true}, {"ZORV_FX", false}}, "ZORV_FX", {{"/f/pedals", true}, {"ZORV_Pedal", false}}},
    };
    for (const Case& c : cases) {
        // A new documents folder for each row, so a product folder made for one row cannot show up
        // in the next.
        TempDocumentsFolder documents;
        if (c.ampFolder)
            fs::create_directories(documents.path() / "Zorv");
        if (c.pedalFolder)
            fs::create_directories(documents.path() / "ZORV_Pedal");
        const PackFolderLists lists = makePackFolderLists(documents.string(), "/f/amps", "/f/pedals");
        EXPECT_EQ(lists.amps, c.amps);
        EXPECT_EQ(lists.userAmpBaseName, c.ampBase);
        EXPECT_EQ(lists.pedals, c.pedals);
        EXPECT_EQ(lists.userPedalBaseName, "ZORV_Pedal");
    }
}

TEST(PackFolderLists, FilledOncePerProcessAlsoFromTwoThreads) {
    EXPECT_TRUE(ampPackFolderList().empty());
    EXPECT_EQ(userAmpBaseName(), "Zorv") << "as it starts";
    TempDocumentsFolder documents;
    fs::create_directories(documents.path() / "Zorv");

    // Both threads may arrive first. A second fill that appended would show as doubled entries in
    // the comparisons below.
    std::thread other(fillPackFolderListsOnce);
    fillPackFolderListsOnce();
    other.join();
    const Entries amps{{getHtmlFactoryDefaultAmpsFolder(), true}, {"ZORV_FX", false}, {"Zorv", false}};
    EXPECT_EQ(ampPackFolderList(), amps);
    EXPECT_EQ(pedalPackFolderList(), (Entries{{getHtmlFactoryDefaultDistortionsFolder(), true}}));
    EXPECT_EQ(amps[0].text, appendPathComponent(TempInstallFolder::path(), "HTML/FactoryDefaultAmps"));

    // Later calls change nothing, whatever the folders do meanwhile.
    fs::remove_all(documents.path() / "Zorv");
    // A refill would now drop "Zorv" and add a second pedal entry, so the unchanged lists prove
    // that the later call did nothing.
    fs::create_directories(documents.path() / "ZORV_Pedal");
    fillPackFolderListsOnce();
    EXPECT_EQ(ampPackFolderList(), amps);
    EXPECT_EQ(userAmpBaseName(), "Zorv");
    EXPECT_EQ(pedalPackFolderList().size(), 1u);
}

}  // namespace
