/*
 * Exercises the choice of install folder: a setting reader is asked for keys in order, and a
 * fallback function answers when no key has a value. Most tests hand a FakeSetting's reader to
 * InstallFolders, then compare the returned folder, the keys asked and the log lines. A LogCapture
 * has to exist before the look-up, since the log counts are taken from it. The later tests cover
 * the JSON file behind the real setting and the folder of the running module.
 */
#include "src/AudioProcessor/utility/InstallFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

#include "tests/support/juce/LogCapture.h"

using zorv::InstallFolders;
using zorv::test::LogCapture;

namespace {

// An install setting in memory that records what was asked.
struct FakeSetting {
    std::map<std::string, std::string> values;
    std::vector<std::string> asked;
    std::mutex lock;

    InstallFolders::SettingReader reader() {
        // The lambda holds a pointer to this object, so the FakeSetting must outlive the
        // InstallFolders that got the reader; the tests declare it first.
        return [this](const std::string& key) {
            std::lock_guard<std::mutex> hold(lock);
            asked.push_back(key);
            // A key that is absent gives the same empty string as a key stored with an empty
            // value, so the reader's caller can't tell them apart.
            const auto it = values.find(key);
            return it == values.end() ? std::string() : it->second;
        };
    }
};

std::string fakeModuleFolder() { return "/opt/host/plugins"; }

const std::string wowFx = zorv::kMainFolderKeys[0];
const std::string plainFx = zorv::kMainFolderKeys[1];

}  // namespace

TEST(InstallFolders, MainFolderPrefersTheWow6432NodeValueThenThePlainOne) {
    struct Case {
        std::map<std::string, std::string> values;
        std::string folder;
        std::vector<std::string> asked;
        bool fallsBack;
    };
    // A value under the first key ends the search, so the second key is not asked. An empty first
    // value counts as none and the search goes on; the second case also shows that UTF-8 bytes
    // come through unchanged. With no value at all, both keys are asked and the module folder is
    // used.
    const Case cases[] = {
        {{{wowFx, "/opt/wow"}, {plainFx, "/opt/plain"}}, "/opt/wow", {wowFx}, false},
        {{{wowFx, ""}, {plainFx, "/opt/pl\xC3\xA4in"}}, "/opt/pl\xC3\xA4in", {wowFx, plainFx}, false},
        {{}, "/opt/host/plugins", {wowFx, plainFx}, true},
    };
    for (const auto& c : cases) {
        LogCapture log;
        FakeSetting setting;
        setting.values = c.values;
        InstallFolders folders(setting.reader(), &fakeModuleFolder);
        EXPECT_EQ(folders.mainFolder(), c.folder);
        EXPECT_EQ(setting.asked, c.asked);
        // The tab that follows the message is part of the match, so the logged folder must end
        // there. In the fallback case the line shows an empty value, "reg:" and then the tab, not
        // the folder finally used.
        EXPECT_EQ(log.count("get mainFolder from reg:" + (c.fallsBack ? std::string() : c.folder) + "\t"), 1);
        EXPECT_EQ(log.count("] fall back\t"), c.fallsBack ? 1 : 0);
    }
}

TEST(InstallFolders, MainFolderIsCachedAfterTheFirstCall) {
    LogCapture log;
    FakeSetting setting;
    setting.values[plainFx] = "/opt/first";
    InstallFolders folders(setting.reader(), &fakeModuleFolder);
    EXPECT_EQ(folders.mainFolder(), "/opt/first");
    // The stored value changes and the record of questions is cleared, so the next call must both
    // keep the old answer and leave the reader alone.
    setting.values[plainFx] = "/opt/second";
    setting.asked.clear();
    EXPECT_EQ(folders.mainFolder(), "/opt/first");
    EXPECT_TRUE(setting.asked.empty());
}

TEST(InstallFolders, ConcurrentFirstCallsMakeOneLookUp) {
    LogCapture log;
    // Atomic because the reader could run on both threads at once if the first calls were not
    // serialised.
    std::atomic<int> lookUps{0};
    InstallFolders folders(
        [&](const std::string&) {
            ++lookUps;
            // Hold the look-up open so that the other thread arrives meanwhile.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // A non-empty answer to the first key ends the look-up, so one look-up is exactly one
            // reader call. An empty answer would lead on to the second key and raise the count to
            // 2.
            return std::string("/opt/pack");
        },
        &fakeModuleFolder);
    // Each thread writes its own element and both are joined before the reads, so the array needs
    // no lock.
    std::string results[2];
    std::thread a([&] { results[0] = folders.mainFolder(); });
    std::thread b([&] { results[1] = folders.mainFolder(); });
    a.join();
    b.join();
    EXPECT_EQ(lookUps.load(), 1);
    EXPECT_EQ(results[0], "/opt/pack");
    EXPECT_EQ(results[1], "/opt/pack");
}

TEST(InstallFolders, AmpPackTriesItsFourKeysInOrderUncached) {
    const auto& keys = zorv::kAmpPackKeys;
    // Each round stores a value under one key and leaves the others absent. With found = 2, keys 0
    // and 1 come back empty, key 2 answers, and the record holds keys 0 to 2, three entries.
    for (std::size_t found = 0; found < 4; ++found) {
        LogCapture log;
        FakeSetting setting;
        setting.values[keys[found]] = "/opt/amp" + std::to_string(found);
        InstallFolders folders(setting.reader(), &fakeModuleFolder);
        EXPECT_EQ(folders.ampPackFolder(), "/opt/amp" + std::to_string(found));
        EXPECT_EQ(setting.asked, std::vector<std::string>(keys, keys + found + 1));
        EXPECT_EQ(log.count("get mainFolder from reg:/opt/amp" + std::to_string(found) + "\t"), 1);
        EXPECT_FALSE(log.contains("fall back"));
        // Not cached: a changed setting is read on the next call.
        setting.values[keys[found]] = "/opt/changed";
        EXPECT_EQ(folders.ampPackFolder(), "/opt/changed");
    }

    LogCapture log;
    FakeSetting empty;
    InstallFolders folders(empty.reader(), &fakeModuleFolder);
    EXPECT_EQ(folders.ampPackFolder(), "/opt/host/plugins");
    EXPECT_EQ(empty.asked.size(), 4u);
    // One line sums up the whole search, with an empty value, rather than one line for each of the
    // four keys.
    EXPECT_EQ(log.count("get mainFolder from reg:\t"), 1);
    EXPECT_EQ(log.count("] fall back\t"), 1);
}

TEST(InstallSetting, ReadsTheJsonFileNamedByTheEnvironment) {
    namespace fs = std::filesystem;
    // The process id keeps test programs that run at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("zorv-install-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string file = (folder / "install.json").string();
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the next read. Each write replaces the former content.
    auto write = [&](const std::string& text) { std::ofstream(file, std::ios::binary) << text; };

    // Four backslashes here are two in the file, which JSON reads as one, so the decoded name
    // equals the key in plainFx.
    write("{\"Software\\\\Quorzen\\\\ZORV FX Plugins Pack (64bit)\\\\InstallDir\": \"/opt/zorv fx\","
          " \"number\": 3}");
    EXPECT_EQ(zorv::readInstallSettingFrom(file, plainFx), "/opt/zorv fx");
    EXPECT_EQ(zorv::readInstallSettingFrom(file, wowFx), "");
    EXPECT_EQ(zorv::readInstallSettingFrom(file, "number"), "");  // not a text
    ::setenv(zorv::kInstallSettingsVariable, file.c_str(), 1);
    EXPECT_EQ(zorv::readInstallSetting(plainFx), "/opt/zorv fx");

    // Broken JSON, an array at the top level and a missing file all give an empty string, just
    // like an absent key.
    write("{ broken");
    EXPECT_EQ(zorv::readInstallSettingFrom(file, plainFx), "");
    write("[\"an array\"]");
    EXPECT_EQ(zorv::readInstallSettingFrom(file, plainFx), "");
    EXPECT_EQ(zorv::readInstallSettingFrom((folder / "missing.json").string(), plainFx), "");

    ::unsetenv(zorv::kInstallSettingsVariable);
    fs::remove_all(folder);
}

TEST(ModuleFolder, IsTheAbsoluteFolderOfTheModuleHoldingTheCode) {
    // The library is linked into this test program, so its module is the program.
    const auto exe = std::filesystem::canonical("/proc/self/exe");
    const std::string folder = zorv::moduleFolder();
    // Both sides are made canonical, so a symbolic link in the path doesn't make them differ. The
    // checks below look at the returned text itself: absolute, with no slash at the end.
    EXPECT_EQ(std::filesystem::canonical(folder), exe.parent_path());
    EXPECT_EQ(folder.front(), '/');
    EXPECT_NE(folder.back(), '/');
}
