/*
 * Tests the functions that decide about an installer package and start its program. The defaults
 * refuse; spawnInstaller turns a command into a launcher that adds the package path as the last
 * argument. A small Python program stands in for the installer and writes down the arguments it
 * got.
 */
#include "platform/installer/Installer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace zorv::installer;

namespace {

// Waits for a file the started program writes; empty when it never came.
std::string awaitFile(const fs::path& file) {
    // Looks 1000 times with 10 ms between, so it gives up after about 10 seconds.
    for (int i = 0; i < 1000 && !fs::exists(file); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The file exists as soon as it is opened, so the writer gets a moment more to fill it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(Installer, DefaultsNeitherVerifyNorStart) {
    EXPECT_FALSE(refuseEveryPackage("/tmp/package.deb"));
    EXPECT_FALSE(startNoInstaller("/tmp/package.deb"));
}

TEST(Installer, SpawnPassesThePathAsOneArgumentWithoutAShell) {
    const fs::path folder = fs::temp_directory_path() / ("zorv installer " + std::to_string(::getpid()));
    fs::create_directories(folder);
    // A name a shell would split and expand.
    const fs::path package = folder / "My Package; $(touch pwned) *.deb";
    const fs::path record = folder / "arguments.txt";
    // After -c, sys.argv[1] is the record file and the rest is what the launcher added. A path
    // split at its blanks would be joined by line breaks and differ.
    const InstallerLauncher launch = spawnInstaller(
        {ZORV_TEST_PYTHON, "-c", "import sys; open(sys.argv[1], 'w').write('\\n'.join(sys.argv[2:]))",
         record.string()});
    ASSERT_TRUE(launch(package.string()));
    EXPECT_EQ(awaitFile(record), package.string());
    // A shell would run touch in the current folder, so both places are checked.
    EXPECT_FALSE(fs::exists(folder / "pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
    fs::remove_all(folder);
}

TEST(Installer, SpawnOfNothingOrAMissingProgramFails) {
    EXPECT_FALSE(spawnInstaller({})("/tmp/package.deb"));
    // A program that cannot be started is reported to the caller as false.
    EXPECT_FALSE(spawnInstaller({"/nonexistent/installer"})("/tmp/package.deb"));
}
