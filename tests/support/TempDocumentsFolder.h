#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/documents/DocumentsFolder.h"

namespace zorv::test {

// A documents folder of its own for a test: a new empty temporary folder that
// the documents layer answers while the scope lives, removed afterwards.
class TempDocumentsFolder {
public:
    TempDocumentsFolder() {
        static std::atomic<int> count{0};
        path_ = std::filesystem::temp_directory_path() /
                ("zorv-documents-" + std::to_string(::getpid()) + "-" + std::to_string(count++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        zorv::documents::setDocumentsFolder(path_.string());
    }
    ~TempDocumentsFolder() {
        zorv::documents::setDocumentsFolder("");
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDocumentsFolder(const TempDocumentsFolder&) = delete;
    TempDocumentsFolder& operator=(const TempDocumentsFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string string() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// For a whole test binary: points ZORV_DOCUMENTS at a temporary folder before
// any test runs, so that nothing reaches the real documents folder even
// outside a TempDocumentsFolder scope. Register it once:
//
//   const auto* documents = ::testing::AddGlobalTestEnvironment(new zorv::test::DocumentsSafetyNet);
class DocumentsSafetyNet : public ::testing::Environment {
public:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() / ("zorv-documents-net-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root_);
        ::setenv(zorv::documents::kDocumentsVariable, root_.c_str(), 1);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

private:
    std::filesystem::path root_;
};

}  // namespace zorv::test
