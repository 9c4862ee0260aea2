/*
 * Runs PrivateFolder against real folders in temporary places and looks at modes, contents and
 * refusal texts. Folders it makes must be closed to other users, and folders that others own or
 * could write to must be refused with a reason. Once opened, the object stays tied to the folder
 * it checked, even when the path later leads elsewhere.
 */
#include "platform/files/PrivateFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/logfile/LogFileTesting.h"

namespace fs = std::filesystem;
using zorv::files::PrivateFolder;
using zorv::test::readBytes;
using zorv::test::TempFolder;
using zorv::test::writeBytes;

namespace {

unsigned modeOf(const fs::path& path) {
    struct stat info {};
    // lstat reports on a link itself and not on its target. The mask keeps the permission bits
    // plus set-id and sticky bits; a path that cannot be read gives 0, which matches no mode
    // expected here.
    return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

void append(const PrivateFolder& folder, const std::string& name, const std::string& text) {
    // Without O_TRUNC or O_EXCL the same call serves for a new file and for one that already
    // exists.
    const int fd = folder.openFile(name, O_WRONLY | O_APPEND | O_CREAT);
    // A failed ASSERT only leaves this helper; the calling test runs on, but is marked as failed.
    ASSERT_GE(fd, 0) << name;
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
}

}  // namespace

TEST(PrivateFolder, MakesMissingFoldersForOurEyesOnly) {
    TempFolder temp;
    ::chmod(temp.path().c_str(), 0755);
    // Two levels are missing, so the test also covers the folder made on the way to the last one.
    const fs::path folder = temp.path() / "ZORV_FX" / "Log";
    std::string why;
    const PrivateFolder opened = PrivateFolder::open(folder, why);
    ASSERT_TRUE(opened.isOpen()) << why;
    EXPECT_EQ(modeOf(temp.path()), 0755u);  // an existing parent is left alone
    EXPECT_EQ(modeOf(temp.path() / "ZORV_FX"), 0700u);
    EXPECT_EQ(modeOf(folder), 0700u);

    append(opened, "log", "a");
    EXPECT_EQ(modeOf(folder / "log"), 0600u);
    // Both names are relative to the opened folder, as the read of "kept" below confirms.
    EXPECT_TRUE(opened.renameFile("log", "kept"));
    EXPECT_EQ(readBytes(folder / "kept"), "a");
}

TEST(PrivateFolder, RefusesWhatOthersCouldChange) {
    TempFolder temp;
    TempFolder elsewhere;
    struct Case {
        const char* name;
        void (*plant)(const fs::path& folder, const fs::path& elsewhere);
        const char* reason;
    };
    // The two writable cases set one foreign write bit each, 0770 for the group and 0707 for the
    // rest, so a check that looks at only one of them fails here.
    const Case cases[] = {
        {"link", [](const fs::path& f, const fs::path& e) { fs::create_directory_symlink(e, f); },
         "is a symbolic link"},
        {"group-writable",
         [](const fs::path& f, const fs::path&) {
             // The mode is set by a separate chmod, because the umask could take away write bits
             // given at creation.
             fs::create_directory(f);
             ::chmod(f.c_str(), 0770);
         },
         "is writable by other users"},
        {"world-writable",
         [](const fs::path& f, const fs::path&) {
             fs::create_directory(f);
             ::chmod(f.c_str(), 0707);
         },
         "is writable by other users"},
        {"file", [](const fs::path& f, const fs::path&) { writeBytes(f, "x"); }, "cannot be opened"},
    };
    for (const auto& c : cases) {
        const fs::path folder = temp.path() / c.name;
        c.plant(folder, elsewhere.path());
        std::string why;
        EXPECT_FALSE(PrivateFolder::open(folder, why).isOpen()) << c.name;
        // The text must hold the full path followed by the reason, so a refusal for some other
        // cause does not pass.
        EXPECT_NE(why.find(folder.string() + " " + c.reason), std::string::npos) << c.name << ": " << why;
    }

    // Another user's folder; only root can make one here.
    const fs::path theirs = temp.path() / "theirs";
    fs::create_directory(theirs);
    ::chmod(theirs.c_str(), 0700);
    // An ordinary user may not give files away, so the rest is skipped; the cases above have run
    // by then.
    if (::chown(theirs.c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "cannot give a folder to another user here";
    std::string why;
    EXPECT_FALSE(PrivateFolder::open(theirs, why).isOpen());
    EXPECT_NE(why.find("belongs to user 65534"), std::string::npos) << why;
}

TEST(PrivateFolder, NeverWritesThroughALinkOrIntoASwappedFolder) {
    TempFolder temp;
    TempFolder elsewhere;
    const fs::path folder = temp.path() / "Log";
    std::string why;
    const PrivateFolder opened = PrivateFolder::open(folder, why);
    ASSERT_TRUE(opened.isOpen()) << why;

    // A link planted under the file's name is not followed.
    writeBytes(elsewhere.path() / "target", "untouched");
    fs::create_symlink(elsewhere.path() / "target", folder / "log");
    // A negative descriptor is the refusal. O_CREAT must not help either, since the link already
    // occupies the name.
    EXPECT_LT(opened.openFile("log", O_WRONLY | O_APPEND | O_CREAT), 0);
    EXPECT_EQ(readBytes(elsewhere.path() / "target"), "untouched");
    fs::remove(folder / "log");

    // The folder moved away and a link put in its place: writes still go to
    // the folder that was checked.
    fs::rename(folder, temp.path() / "moved");
    fs::create_directory_symlink(elsewhere.path(), folder);
    // The path now leads to the other folder, so a write that resolved it again would land there.
    append(opened, "log", "ours");
    EXPECT_EQ(readBytes(temp.path() / "moved" / "log"), "ours");
    EXPECT_FALSE(fs::exists(elsewhere.path() / "log"));
}
