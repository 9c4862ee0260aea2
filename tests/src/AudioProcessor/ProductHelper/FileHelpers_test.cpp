/*
 * Exercises the file helpers on real files inside temporary folders: name checks, folder listing,
 * copying, deleting, whole-file writes and saves of several files at once. Most tests build a
 * small tree, call one helper and then compare both file contents and the complete list of folder
 * entries, so that a leftover temporary file shows up as an extra name. Failures are provoked with
 * things the file system itself refuses, such as a non-empty folder where a file should go, a
 * missing parent folder or a pipe in the source. The common rule is that a failed operation leaves
 * the old target as it was.
 */
#include "src/AudioProcessor/ProductHelper/FileHelpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TempDocumentsFolder.h"
#include "tests/support/juce/LogCapture.h"

using zorv::test::TempDocumentsFolder;

namespace fs = std::filesystem;

namespace {

// Initialised before main, so the environment is registered before the tests run. GoogleTest takes
// ownership of it, hence the plain new without a delete.
const auto* const documentsNet = ::testing::AddGlobalTestEnvironment(new zorv::test::DocumentsSafetyNet);

// Creates missing parent folders first, so a test can lay out a nested tree by naming just its
// files.
void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

std::string contentsOf(const fs::path& file) {
    // Binary mode keeps the bytes as stored, so the comparisons also hold for content with NUL
    // bytes or line ends.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Lists one level only, files and folders alike.
std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The order of directory_iterator is unspecified, so the names are sorted to be comparable
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FileHelpers, APlainPathComponentNamesOneEntryOfAFolder) {
    // Only the exact names "." and ".." are refused for their dots, so "..." and ".hidden" pass.
    // Backslash and colon are refused on this platform too. The last case gives its length
    // explicitly, because a plain literal would end at the NUL and test just "a".
    const struct {
        std::string name;
        bool plain;
    } cases[] = {
        {"JCM800", true},
        {"zorv.eq1", true},
        {".hidden", true},
        {"...", true},
        {"with space", true},
        {"\xc3\xa9t\xc3\xa9", true},  // bytes as they are
        {"", false},
        {".", false},
        {"..", false},
        {"a/b", false},
        {"/abs", false},
        {"trailing/", false},
        {"a\\b", false},
        {"c:x", false},
        {"../x", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isPlainPathComponent(c.name), c.plain) << '"' << c.name << '"';
}

TEST(FileHelpers, SubfoldersAreListedByteWiseWithHiddenOnesAndWithoutFiles) {
    TempDocumentsFolder root;
    for (const char* name : {"b", "a", ".hidden", "Z", "\xc3\xa9", "a b"})
        fs::create_directories(root.path() / name);
    writeFile(root.path() / "file.json", "{}");
    // A link to a folder is expected in the listing like a folder, under the link's own name.
    fs::create_directory_symlink(root.path() / "b", root.path() / "link");

    // Order by unsigned byte value: '.' is 0x2E, 'Z' is 0x5A, 'a' is 0x61 and the first byte of
    // the accented name is 0xC3. Upper case therefore comes before lower case, and "a" before the
    // longer "a b".
    const std::vector<std::string> expected{".hidden", "Z", "a", "a b", "b", "link", "\xc3\xa9"};
    EXPECT_EQ(listSubfolderNames(root.string()), expected);
    // A missing folder, a file and an empty path all give an empty list, so the caller cannot tell
    // them apart from a folder without subfolders.
    EXPECT_TRUE(listSubfolderNames((root.path() / "missing").string()).empty());
    EXPECT_TRUE(listSubfolderNames((root.path() / "file.json").string()).empty());
    EXPECT_TRUE(listSubfolderNames("").empty());
}

TEST(FileHelpers, NoPathIsBuiltOnAnEmptyFolder) {
    // An empty folder gives an empty path, not "/meta.json", which would point to the root of the
    // file system. appendPathComponent behaves differently and does put the separator in front.
    EXPECT_EQ(pathInFolder("", "meta.json"), "");
    EXPECT_EQ(pathInFolder("/a", "meta.json"), "/a/meta.json");
    EXPECT_EQ(pathInFolder("/a/", "meta.json"), "/a/meta.json");
}

TEST(FileHelpers, CreateCopyAndDeleteAnswerForAnEmptyPathWithoutTouchingTheWorkingFolder) {
    TempDocumentsFolder root;
    const fs::path before = fs::current_path();
    // The temporary folder becomes the working folder, so a helper that took "" for the current
    // folder would change or delete "kept" and be noticed.
    fs::current_path(root.path());
    writeFile(root.path() / "kept", "x");
    EXPECT_FALSE(deleteRecursively(""));
    EXPECT_FALSE(createFolder(""));
    EXPECT_FALSE(copyFileIfPresent("kept", ""));
    EXPECT_FALSE(copyFileIfPresent("", "kept"));
    copyMissingSubfolders(root.string(), "", true);
    // The working folder is put back before root goes away at the end of the test. The checks
    // above are EXPECT, not ASSERT, so a failure cannot skip this step.
    fs::current_path(before);
    EXPECT_EQ(entriesOf(root.path()), std::vector<std::string>{"kept"});
    EXPECT_EQ(contentsOf(root.path() / "kept"), "x");
}

TEST(FileHelpers, CreateFolderAndDeleteRecursively) {
    TempDocumentsFolder root;
    const fs::path nested = root.path() / "a" / "b" / "c";
    EXPECT_TRUE(createFolder(nested.string()));
    // The result says whether the folder exists afterwards, not whether this call made it.
    EXPECT_TRUE(createFolder(nested.string())) << "already there";
    writeFile(nested / "f", "x");
    writeFile(root.path() / "file", "x");
    EXPECT_FALSE(createFolder((root.path() / "file").string())) << "a file stands there";

    EXPECT_TRUE(deleteRecursively((root.path() / "a").string()));
    EXPECT_FALSE(fs::exists(root.path() / "a"));
    EXPECT_TRUE(deleteRecursively((root.path() / "file").string()));
    // Likewise, deleting succeeds when nothing is there to delete; only the end state counts.
    EXPECT_TRUE(deleteRecursively((root.path() / "missing").string())) << "nothing is left there";
}

TEST(FileHelpers, CopyFileIfPresentReplacesTheTargetOnlyWithAFile) {
    TempDocumentsFolder root;
    const fs::path source = root.path() / "source.json";
    const fs::path target = root.path() / "target.json";
    writeFile(source, "new");
    writeFile(target, "old");
    EXPECT_TRUE(copyFileIfPresent(source.string(), target.string()));
    EXPECT_EQ(contentsOf(target), "new");

    writeFile(target, "old");
    EXPECT_FALSE(copyFileIfPresent((root.path() / "missing").string(), target.string()));
    // A folder as source is treated like a missing file: the answer is false and the target keeps
    // its content.
    fs::create_directories(root.path() / "folder");
    EXPECT_FALSE(copyFileIfPresent((root.path() / "folder").string(), target.string()));
    EXPECT_EQ(contentsOf(target), "old");

    // A target that cannot be replaced keeps what it holds, and no
    // temporary file is left beside it.
    writeFile(root.path() / "busy" / "inside", "x");
    // A file cannot take the place of a folder that is not empty, so the last step of the copy
    // fails after the source was readable.
    EXPECT_FALSE(copyFileIfPresent(source.string(), (root.path() / "busy").string()));
    EXPECT_EQ(entriesOf(root.path()), (std::vector<std::string>{"busy", "folder", "source.json", "target.json"}));
}

// Provides a source tree with two subfolders, one of them nested, and a loose file that must not
// be copied. The target does not exist at the start, nor does its parent "user".
class CopyMissingSubfolders : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(factory() / "M1" / "a.json", "factory a");
        writeFile(factory() / "M1" / "deep" / "b.json", "factory b");
        writeFile(factory() / "M2" / "c.json", "factory c");
        writeFile(factory() / "loose.json", "not a module");
    }
    fs::path factory() const { return root_.path() / "factory"; }
    fs::path target() const { return root_.path() / "user" / "ModulePresets"; }

    TempDocumentsFolder root_;
};

TEST_F(CopyMissingSubfolders, CopiesWholeSubfoldersIntoANewTarget) {
    for (const bool overwrite : {false, true}) {
        // Removes the parent as well, so both rounds start without "user" and the helper has to
        // create more than one level.
        fs::remove_all(target().parent_path());
        copyMissingSubfolders(factory().string(), target().string(), overwrite);
        EXPECT_EQ(entriesOf(target()), (std::vector<std::string>{"M1", "M2"})) << "files of the source stay behind";
        EXPECT_EQ(contentsOf(target() / "M1" / "deep" / "b.json"), "factory b");
        EXPECT_EQ(contentsOf(target() / "M2" / "c.json"), "factory c");
    }
    fs::remove_all(target().parent_path());
    copyMissingSubfolders((root_.path() / "missing").string(), target().string(), false);
    EXPECT_TRUE(fs::is_directory(target())) << "the target is made even with nothing to copy";
}

// A subfolder that exists on both sides is either kept or replaced as a whole. With overwrite off,
// M1 keeps "user a" and mine.json and gains no "deep"; with overwrite on, it holds the factory
// files and mine.json is gone. "Mine", which the source lacks, survives both ways, and M2 is added
// both ways.
TEST_F(CopyMissingSubfolders, KeepsAUserFolderOrReplacesItWhole) {
    for (const bool overwrite : {false, true}) {
        // Clears what the previous round left, so that the second round does not start from its
        // result.
        fs::remove_all(target());
        writeFile(target() / "M1" / "a.json", "user a");
        writeFile(target() / "M1" / "mine.json", "user only");
        writeFile(target() / "Mine" / "x.json", "user module");
        copyMissingSubfolders(factory().string(), target().string(), overwrite);

        EXPECT_EQ(contentsOf(target() / "M1" / "a.json"), overwrite ? "factory a" : "user a");
        EXPECT_EQ(fs::exists(target() / "M1" / "mine.json"), !overwrite) << "never merged";
        EXPECT_EQ(fs::exists(target() / "M1" / "deep"), overwrite);
        EXPECT_EQ(contentsOf(target() / "Mine" / "x.json"), "user module");
        EXPECT_EQ(entriesOf(target()), (std::vector<std::string>{"M1", "M2", "Mine"})) << "no temporary left";
    }
}

TEST_F(CopyMissingSubfolders, AFailedCopyIsLoggedAndKeepsTheOldFolder) {
    // A pipe in the source cannot be copied (also not by root).
    ASSERT_EQ(::mkfifo((factory() / "M1" / "pipe").c_str(), 0600), 0);
    writeFile(target() / "M1" / "a.json", "user a");
    zorv::test::LogCapture log;
    copyMissingSubfolders(factory().string(), target().string(), true);

    // The old M1 may be removed only after its replacement is complete. Deleting it first would
    // leave the user with nothing, or with part of a copy, once the pipe stops the copying.
    EXPECT_EQ(entriesOf(target() / "M1"), std::vector<std::string>{"a.json"});
    EXPECT_EQ(contentsOf(target() / "M1" / "a.json"), "user a");
    EXPECT_EQ(contentsOf(target() / "M2" / "c.json"), "factory c") << "the other modules still come";
    EXPECT_EQ(entriesOf(target()), (std::vector<std::string>{"M1", "M2"})) << "no temporary left";
    EXPECT_TRUE(log.contains("Cannot copy the folder M1")) << ::testing::PrintToString(log.lines());

    // Second case: without an old M1 there is nothing to keep, and the failed copy must not leave
    // a partial M1 that a later run without overwrite would take for an existing folder.
    fs::remove_all(target() / "M1");
    copyMissingSubfolders(factory().string(), target().string(), false);
    EXPECT_FALSE(fs::exists(target() / "M1")) << "no half copy stands under the module's name";
}

}  // namespace

namespace {

// --- whole-file writes ----------------------------------------------------------------------

TEST(FileHelpers, JsonAndNewlineFilesReplaceTheContentAndSayWhetherTheyDid) {
    TempDocumentsFolder folder;
    const fs::path file = folder.path() / "meta.json";
    writeFile(file, "old");
    Json::Value meta(Json::objectValue);
    meta["id"] = "A";
    EXPECT_TRUE(writeJsonFile(meta, file.string()));
    // The expected text is the styled JSON form, with an indent of three spaces and a newline at
    // the end.
    EXPECT_EQ(contentsOf(file), "{\n   \"id\" : \"A\"\n}\n");
    EXPECT_TRUE(writeNewlineFile((folder.path() / "marker").string()));
    EXPECT_EQ(contentsOf(folder.path() / "marker"), "\n");

    // No folder to write into, or a folder where the file goes.
    EXPECT_FALSE(writeJsonFile(meta, (folder.path() / "missing" / "meta.json").string()));
    // "taken" gets an entry of its own because an empty folder could be easier to replace than one
    // with content.
    fs::create_directories(folder.path() / "taken" / "inside");
    EXPECT_FALSE(writeNewlineFile((folder.path() / "taken").string()));
    // The listing also shows that the missing folder was not created and that no temporary file
    // remained.
    EXPECT_EQ(entriesOf(folder.path()), (std::vector<std::string>{"marker", "meta.json", "taken"}));
}

// --- staged saves ---------------------------------------------------------------------------

class StagedSave : public ::testing::Test {
protected:
    std::string path(const char* name) const { return (folder.path() / name).string(); }
    TempDocumentsFolder folder;
};

TEST_F(StagedSave, EveryFileLandsOnlyAtCommit) {
    writeFile(path("data.json"), "old data");
    {
        // The inner block makes the save go out of scope before the checks, so they also cover
        // what its destructor does after a commit.
        StagedFiles save;
        EXPECT_TRUE(save.stage(path("data.json"), "new data"));
        // The explicit length 5 keeps the trailing NUL, which shows that the content is handled as
        // bytes and not as a C string.
        EXPECT_TRUE(save.stage(path("icon.png"), std::string("\x89PNG\0", 5)));
        EXPECT_EQ(contentsOf(path("data.json")), "old data") << "not yet";
        EXPECT_FALSE(fs::exists(path("icon.png")));
        EXPECT_TRUE(save.commit());
    }
    EXPECT_EQ(contentsOf(path("data.json")), "new data");
    EXPECT_EQ(contentsOf(path("icon.png")), std::string("\x89PNG\0", 5));
    EXPECT_EQ(entriesOf(folder.path()), (std::vector<std::string>{"data.json", "icon.png"}));
}

TEST_F(StagedSave, AFailedSaveLeavesEveryTargetAsItWasAndNothingBeside) {
    writeFile(path("data.json"), "old data");
    writeFile(path("meta.json"), "old meta");
    // Taken while just the two old files exist. The last check compares against it after four
    // failed or dropped saves, so a leftover from any of them is caught.
    const std::vector<std::string> before = entriesOf(folder.path());

    // A folder where a file must go: refused before anything is renamed.
    fs::create_directories(folder.path() / "template.json" / "inside");
    {
        StagedFiles save;
        save.stage(path("data.json"), "new");
        save.stage(path("template.json"), "new");
        EXPECT_FALSE(save.commit());
    }
    EXPECT_EQ(contentsOf(path("data.json")), "old data");
    // Removed again so that the folder matches the earlier listing.
    fs::remove_all(folder.path() / "template.json");

    // A file that cannot be written fails the whole save.
    {
        StagedFiles save;
        save.stage(path("data.json"), "new");
        // The parent folder is missing, so staging fails at once. The save remembers this: commit
        // refuses even though data.json was staged without trouble.
        EXPECT_FALSE(save.stage(path("missing/meta.json"), "new"));
        EXPECT_FALSE(save.commit());
    }
    EXPECT_EQ(contentsOf(path("data.json")), "old data");

    // A rename that fails part-way: the files renamed before it get their
    // old content back, and a new one goes again.
    {
        StagedFiles save;
        save.stage(path("data.json"), "new data");
        save.stage(path("new.json"), "new file");
        // adopt takes the target first and then a file that is already written. This one never
        // existed, so its rename fails after those of data.json and new.json, which forces the
        // rollback.
        save.adopt(path("meta.json"), path("vanished.tmp"));
        EXPECT_FALSE(save.commit());
    }
    EXPECT_EQ(contentsOf(path("data.json")), "old data");
    EXPECT_EQ(contentsOf(path("meta.json")), "old meta");

    // Dropped without a commit.
    {
        StagedFiles save;
        // No commit follows, so the destructor has to remove the staged file and leave the target
        // alone.
        save.stage(path("data.json"), "new");
    }
    EXPECT_EQ(contentsOf(path("data.json")), "old data");
    EXPECT_EQ(entriesOf(folder.path()), before);
}

}  // namespace
