/*
 * Checks how catalogue text becomes a list of amp ids. Cases write a file under the temporary
 * install folder, then compare the parsed JSON, or the ids taken from it, with what the text
 * should give. The last test goes through the list kept for the process, where a changed file
 * shows only after a reset.
 */
#include "src/AudioProcessor/GearCatalogue/GearCatalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TempInstallFolder.h"

using zorv::test::TempInstallFolder;

namespace {

// GoogleTest takes ownership of the environment and deletes it. Registering it from a static
// initialiser puts it in place before the tests run.
const auto* const installFolder = ::testing::AddGlobalTestEnvironment(new TempInstallFolder);

using Ids = std::vector<std::string>;

// The amp ids of a catalogue file with the text.
Ids ampIdsOfFile(const std::string& text) {
    const std::string file = TempInstallFolder::path() + "/catalogue-case.cfg";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read.
    std::ofstream(file, std::ios::trunc) << text;
    return zorv::catalogueAmpIds(readGearCatalogue(file));
}

}  // namespace

TEST(GearCatalogue, ReadAnswersTheParsedFileOrNull) {
    const std::string file = TempInstallFolder::path() + "/catalogue-read.cfg";
    std::ofstream(file) << "// shipped with the packs\n{ \"JCM800\": { \"StoreCategory\": \"Amp\" } }";
    const Json::Value parsed = readGearCatalogue(file);
    ASSERT_TRUE(parsed.isObject());
    EXPECT_EQ(parsed["JCM800"]["StoreCategory"].asString(), "Amp");

    std::ofstream(file, std::ios::trunc) << "{ \"JCM800\": ";
    EXPECT_TRUE(readGearCatalogue(file).isNull());
    EXPECT_TRUE(readGearCatalogue(TempInstallFolder::path() + "/no-such.cfg").isNull());
    // The brackets balance, so it is the depth of 5000 that must end in null and not in an
    // exhausted stack.
    std::ofstream(file, std::ios::trunc) << std::string(5000, '[') << std::string(5000, ']');
    EXPECT_TRUE(readGearCatalogue(file).isNull());
}

TEST(GearCatalogue, AmpIdsAreTheMembersWhoseStoreCategoryIsTheTextAmp) {
    struct Case {
        const char* text;
        Ids ids;
    };
    const Case cases[] = {
        // Member order is the JSON library's: sorted by bytes, not file order.
        {R"({"Twin": {"StoreCategory": "Amp"}, "DistortionTS9": {"StoreCategory": "Pedal"},
             "JCM800": {"StoreCategory": "Amp", "Other": 1}})",
         {"JCM800", "Twin"}},
        {R"({"amp": {"StoreCategory": "amp"}, "AMP": {"StoreCategory": "AMP"}})", {}},
        {R"({"A": {"StoreCategory": 1}, "B": {"StoreCategory": ["Amp"]}, "C": {}, "D": "Amp", "E": {"StoreCategory": "Amp"}})",
         {"E"}},
        {R"(["Amp"])", {}},
        {"not json", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ampIdsOfFile(c.text), c.ids) << c.text;
}

TEST(GearCatalogue, TheInstallFolderCatalogueIsReadOncePerProcess) {
    // A test that ran earlier in this process may have filled the kept list.
    zorv::resetCatalogueAmpIds();
    TempInstallFolder::writeGearCatalogue(R"({"Twin": {"StoreCategory": "Amp"}})");
    EXPECT_EQ(zorv::catalogueAmpIdsIn(TempInstallFolder::path()), Ids{"Twin"});
    EXPECT_EQ(listCatalogueAmpIds(), Ids{"Twin"});

    TempInstallFolder::writeGearCatalogue(R"({"JCM800": {"StoreCategory": "Amp"}})");
    EXPECT_EQ(listCatalogueAmpIds(), Ids{"Twin"});  // kept, although the file changed
    zorv::resetCatalogueAmpIds();
    EXPECT_EQ(listCatalogueAmpIds(), Ids{"JCM800"});

    TempInstallFolder::writeGearCatalogue("");
    zorv::resetCatalogueAmpIds();
    EXPECT_EQ(listCatalogueAmpIds(), Ids{});
    // Unreadable text gives an empty list, just as the empty file does.
    TempInstallFolder::writeGearCatalogue("{ broken");
    zorv::resetCatalogueAmpIds();
    EXPECT_EQ(listCatalogueAmpIds(), Ids{});
}
