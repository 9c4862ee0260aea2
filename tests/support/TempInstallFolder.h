#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace zorv::test {

// A temporary install folder for a whole test binary, so that no test reads
// the machine's install setting. Register it before any test runs (the main
// folder is looked up once per process and kept):
//
//   const auto* installFolder = ::testing::AddGlobalTestEnvironment(new zorv::test::TempInstallFolder);
//
// It writes an install setting that names the folder and points
// ZORV_INSTALL_SETTINGS at it; TempInstallFolder::path() is the folder.
class TempInstallFolder : public ::testing::Environment {
public:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() / ("zorv-install-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root_ / "HTML" / "Config");
        const std::filesystem::path settings = root_ / "install.json";
        std::ofstream(settings) << "{ \"Software\\\\Quorzen\\\\ZORV FX Plugins Pack (64bit)\\\\InstallDir\": \""
                                << root_.string() << "\" }\n";
        ::setenv("ZORV_INSTALL_SETTINGS", settings.c_str(), 1);
        current() = root_.string();
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    static const std::string& path() { return current(); }

    // Replaces HTML/Config/Gear.cfg with the text; an empty text removes it.
    static void writeGearCatalogue(const std::string& text) {
        const std::filesystem::path file = std::filesystem::path(current()) / "HTML" / "Config" / "Gear.cfg";
        std::error_code ec;
        if (text.empty())
            std::filesystem::remove(file, ec);
        else
            std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }

private:
    static std::string& current() {
        static std::string folder;
        return folder;
    }

    std::filesystem::path root_;
};

}  // namespace zorv::test
