/*
 * Checks how a pipe name becomes the name of a socket file, and which folder such files may lie
 * in. A name goes through encodePipeName first; newSocketFileName and socketFilePrefix then work
 * on the encoded form, and isSocketFileOf tells whether a file belongs to a prefix. The folder
 * tests change environment variables, links and permissions between calls of openSocketFolder,
 * which has to judge the state it finds at each call.
 */
#include "platform/ipc/SocketFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/TempRuntimeFolder.h"

namespace fs = std::filesystem;
using zorv::ipc::encodePipeName;

namespace {

// Bytes that may not stand in the file name become a percent sign and two hex digits, byte by
// byte: the UTF-8 letter ä is C3 A4 and gives %C3%A4. The percent sign is encoded too, since
// otherwise "a%2Fb" and "a/b" would share one file name. "." and ".." are refused because they
// name folders, while "..." is an ordinary name.
TEST(PipeName, BecomesALegalFileNameOrIsRefused) {
    const struct {
        std::string name;
        const char* encoded;  // null: refused
    } cases[] = {
        {"ZORV FX", "ZORV FX"},
        {"Plug-in_2.x", "Plug-in_2.x"},
        {"", nullptr},
        {".", nullptr},
        {"..", nullptr},
        {"...", "..."},
        {"../x", "..%2Fx"},
        {"a/b", "a%2Fb"},
        {std::string("a\0b", 3), "a%00b"},
        {"50%@home", "50%25%40home"},
        {"Verst\xC3\xA4rker", "Verst%C3%A4rker"},
        {"\xFF", "%FF"},
    };
    for (const auto& c : cases) {
        const auto encoded = encodePipeName(c.name);
        if (c.encoded == nullptr) {
            EXPECT_FALSE(encoded) << c.name;
            continue;
        }
        ASSERT_TRUE(encoded) << c.name;
        EXPECT_EQ(*encoded, c.encoded);
        EXPECT_EQ(encoded->find('/'), std::string::npos);
    }
}

TEST(SocketFileName, NamesOfOneNameSortOldestFirstAndNeverMatchAnotherName) {
    const std::string first = zorv::ipc::newSocketFileName("ZORV FX");
    const std::string second = zorv::ipc::newSocketFileName("ZORV FX");
    // Made back to back, so the order has to hold even for names created almost at the same
    // moment.
    EXPECT_LT(first, second);
    const std::string prefix = zorv::ipc::socketFilePrefix("ZORV FX");
    EXPECT_TRUE(zorv::ipc::isSocketFileOf(first, prefix));
    EXPECT_TRUE(zorv::ipc::isSocketFileOf(second, prefix));
    // "ZORV FX@x" encodes its "@", so its files never begin with "ZORV FX@".
    EXPECT_FALSE(zorv::ipc::isSocketFileOf(zorv::ipc::newSocketFileName(*encodePipeName("ZORV FX@x")), prefix));
    EXPECT_FALSE(zorv::ipc::isSocketFileOf("~" + first, prefix)) << "a server not listening yet";
    EXPECT_FALSE(zorv::ipc::isSocketFileOf(first + "x", prefix));
    EXPECT_FALSE(zorv::ipc::isSocketFileOf(prefix, prefix));
}

TEST(SocketFileName, ANameTooLongForASocketAddressIsRefused) {
    const std::string folder = "/run/user/1000/zorv-fx";
    EXPECT_TRUE(zorv::ipc::fitsSocketAddress(folder, "ZORV FX"));
    EXPECT_FALSE(zorv::ipc::fitsSocketAddress(folder, std::string(300, 'a')));
    // The longest that fits: the path, "/", the binding's "~", the name and its 35-byte suffix.
    const std::size_t longest = 107 - folder.size() - 1 - 1 - 35;
    // The folder has 22 characters, so 107 - 22 - 1 - 1 - 35 leaves 48: 48 letters fit and 49 do
    // not. A Linux socket path has 108 bytes, one of them for the closing zero.
    EXPECT_TRUE(zorv::ipc::fitsSocketAddress(folder, std::string(longest, 'a')));
    EXPECT_FALSE(zorv::ipc::fitsSocketAddress(folder, std::string(longest + 1, 'a')));
}

class SocketFolderTest : public ::testing::Test {
protected:
    zorv::test::TempRuntimeFolder runtime;
    std::string why;
};

TEST_F(SocketFolderTest, IsMadePrivateInTheRuntimeFolder) {
    const auto folder = zorv::ipc::openSocketFolder(true, why);
    ASSERT_TRUE(folder) << why;
    EXPECT_EQ(folder->path, runtime.socketFolder().string());
    // lstat does not follow links, so a link to a folder would fail the S_ISDIR check.
    struct stat info {};
    ASSERT_EQ(::lstat(folder->path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A client does not make it: no folder, no server.
    fs::remove(runtime.socketFolder());
    EXPECT_FALSE(zorv::ipc::openSocketFolder(false, why));
    EXPECT_FALSE(fs::exists(runtime.socketFolder()));
}

TEST_F(SocketFolderTest, AnUnusableRuntimeFolderFallsBackToAFolderOfTheUserUnderTheTemporaryOne) {
    const std::string temporary = (runtime.path() / "tmp").string();
    fs::create_directory(temporary);
    const char* before = ::getenv("TMPDIR");
    // Copied, because setenv may invalidate the pointer that getenv returned.
    const std::string previousTemporary = before != nullptr ? before : "";
    ::setenv("TMPDIR", temporary.c_str(), 1);
    const std::string expected = temporary + "/zorv-fx-" + std::to_string(::geteuid());
    const fs::path open = runtime.path() / "open";
    fs::create_directory(open);
    // Set after the creation, whose mode the umask would cut down.
    fs::permissions(open, fs::perms::all);
    for (const std::string& variable : {std::string(), std::string("relative/run"), open.string(),
                                        (runtime.path() / "missing").string()}) {
        if (variable.empty())
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            ::setenv("XDG_RUNTIME_DIR", variable.c_str(), 1);
        // From the second value on the folder exists already, so this also checks that an existing
        // fallback folder is accepted.
        const auto folder = zorv::ipc::openSocketFolder(true, why);
        ASSERT_TRUE(folder) << variable << ": " << why;
        EXPECT_EQ(folder->path, expected) << variable;
    }
    if (previousTemporary.empty())
        ::unsetenv("TMPDIR");
    else
        ::setenv("TMPDIR", previousTemporary.c_str(), 1);
}

TEST_F(SocketFolderTest, AFolderThatIsALinkAnotherUsersOrOpenToOthersIsRefused) {
    const fs::path folder = runtime.socketFolder();
    const fs::path elsewhere = runtime.path() / "elsewhere";
    fs::create_directory(elsewhere);
    // The target itself is private, so the link alone must cause the refusal.
    fs::permissions(elsewhere, fs::perms::owner_all);

    fs::create_directory_symlink(elsewhere, folder);
    EXPECT_FALSE(zorv::ipc::openSocketFolder(true, why));
    EXPECT_NE(why.find("symbolic link"), std::string::npos) << why;
    fs::remove(folder);

    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    EXPECT_FALSE(zorv::ipc::openSocketFolder(true, why));
    EXPECT_NE(why.find("open to other users"), std::string::npos) << why;
    // Only the mode changes here, which shows that it alone caused the refusal above.
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_TRUE(zorv::ipc::openSocketFolder(true, why)) << why;

    // Giving a folder to another user normally takes root, so other users skip this part.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);  // nobody
        EXPECT_FALSE(zorv::ipc::openSocketFolder(true, why));
        EXPECT_NE(why.find("belongs to user 65534"), std::string::npos) << why;
    }
}

}  // namespace
