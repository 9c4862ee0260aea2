/*
 * Checks the path, identifier and file functions that the product's data storage builds on. The
 * folder getters are compared against a temporary documents folder and must not create anything
 * themselves. Reading has to leave the caller's string alone on failure, and replacing a file has
 * to keep the old target and leave no temporary file behind when it cannot finish.
 */
#include "src/AudioProcessor/ProductHelper/ProductHelper.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/TempDocumentsFolder.h"
#include "tests/support/UuidText.h"

using zorv::test::TempDocumentsFolder;

namespace fs = std::filesystem;

namespace {

// Registered during static initialisation, before the tests run; GoogleTest owns and deletes the
// environment.
const auto* const documentsNet = ::testing::AddGlobalTestEnvironment(new zorv::test::DocumentsSafetyNet);

std::string contentsOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ProductHelper, AppendPathComponentAddsOneSeparator) {
    EXPECT_EQ(appendPathComponent("/a/", "b"), "/a/b");
    EXPECT_EQ(appendPathComponent("/a", "b"), "/a/b");
    // An empty folder still gets the separator, so the result is an absolute path at the root.
    // Callers that may have an empty folder must check for it first.
    EXPECT_EQ(appendPathComponent("", "b"), "/b");
}

TEST(ProductHelper, UuidTextsAreUpperCaseHexInGroupsAndNeverRepeat) {
    const std::string a = makeUuidString();
    EXPECT_TRUE(zorv::test::isUuidText(a)) << a;
    // These two lines test the checker itself, so that the check above means something: one text
    // has lower-case digits, the other a 0 where the first hyphen belongs.
    EXPECT_FALSE(zorv::test::isUuidText("0123abcd-CDEF-0123-4567-89ABCDEF0123")) << "lower case";
    EXPECT_FALSE(zorv::test::isUuidText("0123ABCD0CDEF-0123-4567-89ABCDEF0123"));
    EXPECT_NE(a, makeUuidString());
}

TEST(ProductHelper, FoldersHangUnderTheDocumentsFolder) {
    TempDocumentsFolder documents;
    EXPECT_EQ(getProductDataFolder(), appendPathComponent(documents.string(), "ZORV_FX"));
    EXPECT_EQ(getAppModelFilePath("0"), appendPathComponent(getProductDataFolder(), "appModel_0.json"));
    // Each call makes a new name, so a caller that needs the same backup folder twice has to keep
    // the result.
    const std::string first = getBackupFolder();
    const std::string second = getBackupFolder();
    EXPECT_NE(first, second);
    // rfind with start position 0 can match only at the very beginning, so this is a prefix test;
    // the rest of the name varies.
    EXPECT_EQ(first.rfind(appendPathComponent(documents.string(), "ZORV_FX_BACKUP-"), 0), 0u) << first;
    EXPECT_FALSE(fileExists(getProductDataFolder())) << "getters create nothing";
}

TEST(ProductHelper, ReadFileToStringReadsWholeFilesAndLeavesTheOutputOnFailure) {
    TempDocumentsFolder folder;
    const fs::path empty = folder.path() / "empty";
    std::ofstream(empty).close();
    const fs::path binary = folder.path() / "binary";
    // Length 5 counts the NUL inside the text. The bytes also include \r\n, so a read that stopped
    // at NUL or converted line ends would show.
    std::ofstream(binary, std::ios::binary) << std::string("a\0b\r\n", 5);

    // A non-empty start value tells the two outcomes apart: reading an empty file succeeds and
    // clears the string, while a failed read leaves "kept".
    std::string out = "kept";
    EXPECT_TRUE(readFileToString(empty.string(), out));
    EXPECT_EQ(out, "");
    EXPECT_TRUE(readFileToString(binary.string(), out));
    EXPECT_EQ(out, std::string("a\0b\r\n", 5));

    out = "kept";
    EXPECT_FALSE(readFileToString((folder.path() / "missing").string(), out));
    EXPECT_FALSE(readFileToString(folder.string(), out)) << "a folder is no file";
    EXPECT_EQ(out, "kept");
    // fileExists is true for a folder as well, so it does not promise that readFileToString will
    // succeed.
    EXPECT_TRUE(fileExists(folder.string()));
    EXPECT_TRUE(fileExists(empty.string()));
    EXPECT_FALSE(fileExists(""));
}

TEST(ProductHelper, ReplaceFileContentsGoesThroughATemporaryFile) {
    TempDocumentsFolder folder;
    const fs::path target = folder.path() / "preset.xml";
    std::ofstream(target) << "old";
    EXPECT_TRUE(replaceFileContents(target.string(), "new"));
    EXPECT_EQ(contentsOf(target), "new");

    // A target that cannot be replaced (a folder with something in it): the
    // old one stays and no temporary file is left.
    const fs::path occupied = folder.path() / "occupied";
    fs::create_directories(occupied / "inside");
    EXPECT_FALSE(replaceFileContents(occupied.string(), "text"));
    EXPECT_TRUE(fs::is_directory(occupied / "inside"));
    EXPECT_FALSE(replaceFileContents((folder.path() / "missing" / "file").string(), "text"));
    // Counting the entries proves that neither failed call left a temporary file and that
    // "missing" was not created.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path()))
        ++entries;
    EXPECT_EQ(entries, 2) << "preset.xml and occupied only";
}

}  // namespace
